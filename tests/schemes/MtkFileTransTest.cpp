#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "MtkLayout.h"
#include "bbm/BbmTestUtil.h"
#include "ecc/HammingWords.h"
#include "schemes/fs/BBMgr_MTK.h"

namespace {
using bbmtest::HasLine;
using mtktest::Fs;
using mtktest::kUnused;
using mtktest::Partition;
using rig::BlockSet;
using rig::DutBlocks;

// Boot code in blocks 0-1, two block-map partitions (2-4, 6-7), the FS partition of two regions from 10.
const std::vector<Partition> kParts = {{0, 2, 1, 0}, {2, 3, 1, 1}, {6, 2, 1, 1}, {10, 512, 0, 250}};
const Fs kFs = {10, 2, 250};
const DutBlocks kBad = {BlockSet{}, {3, 12}, {10, 266}, {1, 5, 300}};

class MtkFileTransTest : public mtktest::MtkRig {
 protected:
  void SetUp() override {
    geometry.devBlocks = 530;
    geometry.pagesPerBlock = 2;
    geometry.mainWords = 512;
    geometry.spareWords = 16;
    Use(kParts, kFs, mtktest::DenseTable(kFs.logical));
  }
  void Use(const std::vector<Partition>& parts, const Fs& fs, const std::vector<u32>& table) {
    mtktest::SetPartitions(host, parts, false);
    geometry.imgBlocks = fs.ImageBlocks();
    host.SetImage(mtktest::ImageWithTable(geometry, fs, table));
  }
};

// The model of the generated pages on the small layout: one sector code, and a checksum or the header value.
void CodeSpare(std::vector<u8>& page, u32 main) {
  ecc::GetECCVal(page.data(), page.data() + main + 8);
  u32 sum = 0;
  for (u32 k = 0; k + 2 < page.size() - main; k += 2) sum += hw::LoadLE16(page.data() + main + k);
  hw::StoreLE16(page.data() + page.size() - 2, static_cast<u16>(sum));
}
void HeaderSpare(std::vector<u8>& page, u32 main, u32 value) {
  ecc::GetECCVal(page.data(), page.data() + main);
  hw::StoreLE32(page.data() + main + 12, value);
}

TEST_F(MtkFileTransTest, EachSocketsBlocksFollowItsBadBlocksThroughCodeAreaAndRegions) {
  Build(BBMgr_MTK::kId);
  ASSERT_FALSE(PowerUp(kBad));
  for (int dut = 0; dut < 4; ++dut) {
    const mtktest::Placement p = mtktest::DensePlacement(kFs, kBad[dut]);
    for (u32 i = 0; i < kFs.start; ++i) EXPECT_EQ(Translate(i, dut), p.code[i]) << "DUT " << dut << " code " << i;
    for (u32 l = 0; l < kFs.logical; ++l) EXPECT_EQ(Translate(kFs.start + l, dut), p.fs[l]) << "DUT " << dut << " FS " << l;
    for (u32 r = 0; r < kFs.regions; ++r) EXPECT_EQ(Translate(kFs.HeaderBlock(r), dut), p.header[r]) << "DUT " << dut;
  }
  // A bad first block moves the region's header to the next good block and its FS blocks behind it.
  EXPECT_EQ(Translate(kFs.HeaderBlock(0), 2), 11u);
  EXPECT_EQ(Translate(kFs.start, 2), 12u);
  EXPECT_EQ(Translate(kFs.HeaderBlock(1), 2), 267u);
  // DUT 1's region 0 holds 243 FS blocks, so block 243 opens region 1 on its second good block.
  EXPECT_EQ(Translate(kFs.start + 243, 1), 267u);
}

TEST_F(MtkFileTransTest, TheDevicesHoldTheImageWithTheGeneratedPagesOfEachSocket) {
  Build(BBMgr_MTK::kId);
  ASSERT_FALSE(PowerUp(kBad));
  Program();
  for (int dut = 0; dut < 4; ++dut) {
    const mtktest::Placement p = mtktest::DensePlacement(kFs, kBad[dut]);
    auto phys = [&](u32 blk) {
      if (blk < kFs.start) return p.code[blk];
      if (blk < kFs.start + kFs.logical) return p.fs[blk - kFs.start];
      return p.header[blk - kFs.HeaderBlock(0)];
    };
    rig::DeviceContents expected;
    for (u32 blk = 0; blk < kFs.TableBlock(); ++blk) {
      if (blk == 8 || blk == 9) continue;  // behind the last code partition
      for (u32 page = 0; page < geometry.pagesPerBlock; ++page) {
        std::vector<u8> bytes = ImagePage(blk, page);
        if (blk == 0 && page == 0) {
          for (u32 g = 0; g < 8; ++g)
            for (u32 j = 1; j <= 6; ++j) hw::StoreLE16(&bytes[64 * g + 50 + 2 * (j - 1)], j < 2 ? p.code[j] : 0);
          CodeSpare(bytes, Main());
        } else if (blk == 2 && page == 1) {
          for (u32 j = 1; j <= 10; ++j) hw::StoreLE32(&bytes[16 * j - 8], j < 3 ? p.code[kParts[j].start] : 0);
          std::memcpy(&bytes[16 * 1 - 4], "ENFB", 4);
          std::memcpy(&bytes[16 * 2 - 4], "ENFB", 4);
          hw::StoreLE16(&bytes[160], 2);
          CodeSpare(bytes, Main());
        } else if ((blk == 2 || blk == 6) && page == 0) {
          const u32 size = blk == 2 ? 3 : 2;
          for (u32 k = 0; k < size; ++k) hw::StoreLE32(&bytes[4 * k], p.code[blk + k + 1]);
          CodeSpare(bytes, Main());
        } else if (blk >= kFs.HeaderBlock(0) && page == 0) {
          const u32 value = p.badInRegion[blk - kFs.HeaderBlock(0)] + 12;
          hw::StoreLE32(&bytes[64], value);
          hw::StoreLE32(&bytes[320], value);
          HeaderSpare(bytes, Main(), value);
        }
        expected[{phys(blk), page}] = bytes;
      }
    }
    EXPECT_EQ(Device(dut), expected) << "DUT " << dut;
  }
  // The header value is the region's bad blocks plus 12, at bytes 64 and 320 and in the spare area.
  const std::vector<u8>& header = DevicePage(2, 11, 0);
  EXPECT_EQ(hw::LoadLE32(&header[64]), 13u);
  EXPECT_EQ(hw::LoadLE32(&header[320]), 13u);
  EXPECT_EQ(hw::LoadLE32(&header[Main() + 12]), 13u);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(&DevicePage(0, 2, 1)[12]), 4), "ENFB");
}

TEST_F(MtkFileTransTest, SelectionTakesInTheCodeAndHeaderBlocksAndTakesOutTheGapAndEverythingFromTheTable) {
  Build(BBMgr_MTK::kId);
  for (u32 blk : {0u, 2u, 6u, kFs.HeaderBlock(0), kFs.HeaderBlock(1)})
    EXPECT_TRUE(host.BlockEnableGet(BLOCK_OP_PROGRAM, blk)) << blk;
  for (u32 blk : {8u, 9u, kFs.TableBlock(), geometry.devBlocks - 1})
    EXPECT_FALSE(host.BlockEnableGet(BLOCK_OP_PROGRAM, blk)) << blk;
  EXPECT_TRUE(host.BlockEnableGet(BLOCK_OP_PROGRAM, 5));
  EXPECT_EQ(host.BlockEnableCommits(), 1u);
}

class MtkBlockMapPages : public MtkFileTransTest, public ::testing::WithParamInterface<u32> {};

// n = 128 entries per page: a partition of 128 blocks fills page 0, one of 129 spills one entry to page 1.
TEST_P(MtkBlockMapPages, HoldAPageOfEntriesEachUpToThePartitionsSize) {
  const u32 size = GetParam();
  geometry.pagesPerBlock = 4;
  geometry.devBlocks = 700;
  Use({{0, 2, 1, 0}, {2, size, 1, 1}, {140, 512, 0, 4}}, {140, 2, 4}, mtktest::DenseTable(4));
  Build(BBMgr_MTK::kId);
  ASSERT_FALSE(PowerUp({BlockSet{}, {4}, {}, {}}));
  Program();
  const std::vector<u8>& page0 = DevicePage(1, 2, 0);
  for (u32 k = 0; k < 128; ++k) ASSERT_EQ(hw::LoadLE32(&page0[4 * k]), rig::KthGoodBlock({4}, 3 + k)) << k;
  std::vector<u8> page1 = DevicePage(1, 2, 1);
  if (size == 129) {
    EXPECT_EQ(hw::LoadLE32(&page1[0]), rig::KthGoodBlock({4}, 2 + 129));
    std::memcpy(&page1[0], &ImagePage(2, 1)[0], 4);
  }
  EXPECT_TRUE(std::equal(page1.begin(), page1.begin() + Main(), ImagePage(2, 1).begin()));
  // With c = S the page is the image page with its spare area rewritten; past that the image page.
  EXPECT_NE(page1, ImagePage(2, 1));
  EXPECT_EQ(DevicePage(1, 2, 2), ImagePage(2, 2));
}

INSTANTIATE_TEST_SUITE_P(Sizes, MtkBlockMapPages, ::testing::Values(128u, 129u));

TEST_F(MtkFileTransTest, ALargePageCodesFourSectorsAndAHeaderTwoWithTheValueInTheSpareArea) {
  geometry.mainWords = 2048;
  geometry.spareWords = 64;
  Use(kParts, kFs, mtktest::DenseTable(kFs.logical));
  Build(BBMgr_MTK::kId);
  ASSERT_FALSE(PowerUp(kBad));
  Program();
  const std::vector<u8>& boot = DevicePage(0, 0, 0);
  for (u32 i = 0; i < 4; ++i) {
    u8 code[4];
    ecc::GetECCVal(&boot[512 * i], code);
    EXPECT_TRUE(std::equal(code, code + 4, &boot[2048 + 44 + 4 * i])) << "sector " << i;
  }
  u32 sum = 0;
  for (u32 k = 0; k < 62; k += 2) sum += hw::LoadLE16(&boot[2048 + k]);
  EXPECT_EQ(hw::LoadLE16(&boot[2048 + 62]), static_cast<u16>(sum));
  const std::vector<u8>& header = DevicePage(2, 267, 0);  // region 1 of DUT 2: one bad block
  EXPECT_EQ(hw::LoadLE32(&header[64]), 13u);
  EXPECT_EQ(hw::LoadLE32(&header[2048 + 4]), 13u);
  for (u32 i = 0; i < 2; ++i) {
    u8 code[4];
    ecc::GetECCVal(&header[512 * i], code);
    EXPECT_TRUE(std::equal(code, code + 4, &header[2048 + 8 + 16 * i])) << "sector " << i;
  }
  const std::vector<u8> image = ImagePage(kFs.HeaderBlock(1), 0);
  EXPECT_TRUE(std::equal(&header[2048 + 62], &header[2048 + 64], &image[2048 + 62])) << "no checksum";
}

TEST_F(MtkFileTransTest, OnASixteenBitBusTheGeneratedBytesGoOutExchangedAndTheImagesKeepTheirPlaces) {
  geometry.busWidth = 16;
  geometry.mainWords = 256;
  geometry.spareWords = 8;
  Use(kParts, kFs, mtktest::DenseTable(kFs.logical));
  Build(BBMgr_MTK::kId);
  ASSERT_FALSE(PowerUp(kBad));
  Program();
  const std::vector<u8> header = mtktest::DeviceOrder(DevicePage(2, 11, 0), 16);
  std::vector<u8> expected = mtktest::DeviceOrder(ImagePage(kFs.HeaderBlock(0), 0), 16);
  hw::StoreLE32(&expected[64], 13);
  hw::StoreLE32(&expected[320], 13);
  HeaderSpare(expected, 512, 13);
  EXPECT_EQ(header, expected);
  // The FS map table is read from the image as it stands.
  EXPECT_EQ(Translate(kFs.start, 2), 12u);
}

TEST_F(MtkFileTransTest, ATableValueThatJumpsARegionStillMapsThatRegionsHeader) {
  const Fs fs = {10, 3, 3};
  geometry.devBlocks = 10 + 768;
  Use({{0, 2, 1, 0}, {10, 768, 0, 3}}, fs, {0, 2 * 244, 2 * 244 + 1});
  Build(BBMgr_MTK::kId);
  ASSERT_FALSE(PowerUp({BlockSet{}, {}, {}, {10 + 512, 10 + 514}}));
  EXPECT_EQ(Translate(fs.start, 0), 11u);
  EXPECT_EQ(Translate(fs.HeaderBlock(1), 0), 266u);
  // Value 488 opens region 2 on each socket; DUT 3's header and FS blocks pass its two bad blocks there.
  EXPECT_EQ(Translate(fs.start + 1, 0), 10u + 512 + 1);
  EXPECT_EQ(Translate(fs.start + 2, 0), 10u + 512 + 2);
  EXPECT_EQ(Translate(fs.HeaderBlock(2), 3), 10u + 512 + 1);
  EXPECT_EQ(Translate(fs.start + 1, 3), 10u + 512 + 3);
  EXPECT_EQ(Translate(fs.start + 2, 3), 10u + 512 + 4);
}

TEST_F(MtkFileTransTest, AnUnusedFsPartitionSkipMapsTheWholeDeviceAndBuildsNoRegion) {
  mtktest::SetPartitions(host, {{0, 2, 1, 0}, {2, 3, 1, 1}, {kUnused, 512, 0, 250}}, false);
  geometry.imgBlocks = 12;
  host.SetImage(rig::PatternImage(geometry, 12));
  Build(BBMgr_MTK::kId);
  EXPECT_TRUE(host.BlockEnableChanges(BLOCK_OP_PROGRAM).empty());
  ASSERT_FALSE(PowerUp(kBad));
  EXPECT_EQ(Translate(500, 3), 503u);
  Program();
  // No code partition is counted: every record's block is 0, the count 0xFFFF, and no block map is made.
  const std::vector<u8>& table = DevicePage(0, 2, 1);
  for (u32 j = 1; j <= 10; ++j) EXPECT_EQ(hw::LoadLE32(&table[16 * j - 8]), 0u) << j;
  EXPECT_EQ(hw::LoadLE16(&table[160]), 0xFFFFu);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(&table[12]), 4), "ENFB");
  EXPECT_TRUE(std::equal(DevicePage(0, 2, 0).begin(), DevicePage(0, 2, 0).end(), ImagePage(2, 0).begin()));
}

TEST_F(MtkFileTransTest, MoreBadBlocksInTheFsAreaThanItCanSpareRejectsTheSocket) {
  // 2 x 244 - 250 = 238 spare blocks in the FS area.
  geometry.blkBadMax = 300;
  host.SetFailPolicy(sim::FailPolicy::TakeOutAndGoOn);
  Build(BBMgr_MTK::kId);
  BlockSet many;
  for (u32 b = 20; b < 20 + 239; ++b) many.insert(b);
  EXPECT_FALSE(PowerUp({BlockSet{}, {}, many, {}}));
  EXPECT_TRUE(HasLine(host.EventLog(), "Found too many bad blocks in FS area: 239, on DUT2, max allowed is 238 \n"));
  ASSERT_EQ(host.FailReports().size(), 1u);
  EXPECT_EQ(host.FailReports()[0].dutMask, 0x4);
  EXPECT_EQ(Translate(kFs.start, 0), 11u);
  host.SetFailPolicy(sim::FailPolicy::AlwaysEnd);
  EXPECT_TRUE(PowerUp({BlockSet{}, {}, many, {}}));
}

TEST_F(MtkFileTransTest, BadBlocksThatPushTheLastCodeBlockOntoTheFsStartRejectTheSocket) {
  // Code blocks 0-7 below the FS start 10 spare two blocks: a third bad one moves block 7 onto block 10.
  const DutBlocks bad = {BlockSet{}, {3, 12}, {1, 4, 8}, {1, 5, 300}};
  host.SetFailPolicy(sim::FailPolicy::TakeOutAndGoOn);
  Build(BBMgr_MTK::kId);
  EXPECT_FALSE(PowerUp(bad));
  EXPECT_TRUE(HasLine(host.EventLog(), "Found too many bad blocks in code area: 3, on DUT2, max allowed is 2 \n"));
  ASSERT_EQ(host.FailReports().size(), 1u);
  EXPECT_EQ(host.FailReports()[0].dutMask, 0x4);
  for (int dut : {0, 1, 3}) {
    const mtktest::Placement p = mtktest::DensePlacement(kFs, bad[dut]);
    for (u32 i = 0; i < kFs.start; ++i) EXPECT_EQ(Translate(i, dut), p.code[i]) << "DUT " << dut << " code " << i;
    for (u32 l = 0; l < kFs.logical; ++l) EXPECT_EQ(Translate(kFs.start + l, dut), p.fs[l]) << "DUT " << dut << " FS " << l;
  }
  Program();
  EXPECT_TRUE(Device(2).empty());
  EXPECT_EQ(Device(3).count({9, 0}), 1u);  // DUT 3's block 7, on its last block below the FS start
}

TEST_F(MtkFileTransTest, ARegionWithMoreThan244BadBlocksTakesNoFsBlock) {
  geometry.blkBadMax = 300;
  Use({{0, 2, 1, 0}, {10, 512, 0, 6}}, {10, 2, 6}, mtktest::DenseTable(6));
  Build(BBMgr_MTK::kId);
  BlockSet many;
  for (u32 b = 11; b < 11 + 245; ++b) many.insert(b);
  ASSERT_FALSE(PowerUp({BlockSet{}, many, {}, {}}));
  EXPECT_EQ(Translate(10 + 6, 1), 10u);  // region 0's header
  for (u32 l = 0; l < 6; ++l) EXPECT_EQ(Translate(10 + l, 1), 266u + 1 + l) << l;
}

TEST_F(MtkFileTransTest, AnUnmappedBlockTranslatesToTheLastDeviceBlock) {
  Build(BBMgr_MTK::kId);
  ASSERT_FALSE(PowerUp(kBad));
  ose::DebugOutputClear();
  EXPECT_EQ(Translate(kFs.TableBlock() + 1, 2), geometry.devBlocks - 1);
  EXPECT_NE(Debug().find("unused 263 blk in 2 has called\n"), std::string::npos);
}

TEST_F(MtkFileTransTest, AnFsPartitionAheadOfEveryCodePartitionTakesOutTheBlocksBelowIt) {
  Use({{10, 512, 0, 6}}, {10, 2, 6}, mtktest::DenseTable(6));
  Build(BBMgr_MTK::kId);
  for (u32 blk = 0; blk < 10; ++blk) EXPECT_FALSE(host.BlockEnableGet(BLOCK_OP_PROGRAM, blk)) << blk;
  EXPECT_TRUE(host.BlockEnableGet(BLOCK_OP_PROGRAM, 10));
  ASSERT_FALSE(PowerUp(kBad));
  EXPECT_EQ(Translate(10, 1), 11u);
}

struct Refusal {
  const char* name;
  std::vector<Partition> parts;
  u32 code;
  const char* message;
};

class MtkFileTransRefusal : public MtkFileTransTest, public ::testing::WithParamInterface<Refusal> {};

TEST_P(MtkFileTransRefusal, IsError553BeforeAnyBlockIsSelected) {
  mtktest::SetPartitions(host, GetParam().parts, false);
  Construct(BBMgr_MTK::kId);
  EXPECT_HOST_ERROR(scheme->Initialize(), GetParam().code, GetParam().message);
  EXPECT_TRUE(host.BlockEnableChanges(BLOCK_OP_PROGRAM).empty());
}

INSTANTIATE_TEST_SUITE_P(
    Settings, MtkFileTransRefusal,
    ::testing::Values(
        Refusal{"UnusedCodePartition", {{0, 2, 1, 0}, {kUnused, 3, 1, 1}, {10, 512, 0, 6}}, ALG_ERR_SETTING,
                "MTK Partition 2 lies ahead of the FS partition but its Start is 0xFFFFFFFF."},
        Refusal{"StartAtTheDeviceEnd", {{0, 2, 1, 0}, {530, 3, 1, 1}, {10, 512, 0, 6}}, ALG_ERR_SETTING,
                "Partition Address exceeds device size."},
        Refusal{"CodeSizePastTheDevice", {{0, 2, 1, 0}, {520, 11, 1, 0}, {10, 512, 0, 6}}, ALG_ERR_SETTING,
                "MTK Partition 2 Size 11 reaches past the device end."},
        Refusal{"BlockMapPastTheDevice", {{0, 2, 1, 0}, {520, 10, 1, 1}, {10, 512, 0, 6}}, ALG_ERR_SETTING,
                "MTK Partition 2 Size 10 reaches past the device end."},
        Refusal{"FsSizePastTheDevice", {{0, 2, 1, 0}, {20, 512, 0, 6}}, ALG_ERR_SETTING,
                "MTK Partition 2 Size 512 reaches past the device end."},
        Refusal{"MoreFsBlocksThanTheRegionsHold", {{0, 2, 1, 0}, {10, 512, 0, 489}}, ALG_ERR_SETTING,
                "MTK Partition 2 holds 489 FS blocks, its 2 regions at most 488."}),
    [](const ::testing::TestParamInfo<Refusal>& info) { return std::string(info.param.name); });

TEST_F(MtkFileTransTest, AMissingSettingAndATooSmallSpareAreaAreRefused) {
  host.ClearFeature("MTK Partition 7 MFlag");
  Construct(BBMgr_MTK::kId);
  EXPECT_HOST_ERROR(scheme->Initialize(), ALG_ERR_SETTING, "Missing parameter: MTK Partition 7 MFlag");
  scheme->DeleteObj();
  scheme = nullptr;
  mtktest::SetPartitions(host, kParts, false);
  geometry.spareWords = 8;
  Construct(BBMgr_MTK::kId);
  EXPECT_HOST_ERROR(scheme->Initialize(), ALG_ERR_CONFIG,
                    "The MTK page layout needs a main area of 512 bytes and a spare area of 16 bytes.");
}

TEST_F(MtkFileTransTest, AMapTableThatLeavesTheRegionsOrOverfillsOneIsRefusedAtPowerUp) {
  Use(kParts, kFs, {0, 1, 2, 3, 4, 488});
  Build(BBMgr_MTK::kId);
  EXPECT_HOST_ERROR(PowerUp(kBad), ALG_ERR_SETTING,
                    "FS map table value 488 of FS block 5 lies beyond the last FS region on DUT4.");
  scheme->DeleteObj();
  scheme = nullptr;
  std::vector<u32> crowded(kFs.logical, 0);
  Use(kParts, kFs, crowded);
  Build(BBMgr_MTK::kId);
  EXPECT_HOST_ERROR(PowerUp(kBad), ALG_ERR_SETTING,
                    "FS map table puts more blocks into FS region 0 than it holds on DUT4.");
}

}  // namespace
