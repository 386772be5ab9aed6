#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "MtkLayout.h"
#include "bbm/BbmTestUtil.h"
#include "ecc/HammingWords.h"
#include "schemes/fs/BBMgr_MTK_FDM45.h"

namespace {
using mtktest::Fs;
using mtktest::kUnused;
using mtktest::Partition;
using rig::BlockSet;
using rig::DutBlocks;
using rig::KthGoodBlock;

// Boot code, the FOTA block, a block-map partition with a reserve of 4, a "RESB" partition, one FS region.
const std::vector<Partition> kParts = {
    {0, 2, 1, 0, 0}, {2, 1, 1, 0, 0}, {3, 2, 1, 1, 4}, {7, 2, 1, 2, 0}, {12, 256, 0, 0, 6}};
const Fs kFs = {12, 1, 6};
// DUT 2 has two bad blocks inside the reserve of partition 3.
const DutBlocks kBad = {BlockSet{}, {1}, {4, 5}, {8, 20}};

// Each socket's FOTA placement: blocks 0-2 over the good blocks; partition 3 behind the FOTA block,
// partition 4 four blocks behind partition 3's start.
struct FotaModel {
  explicit FotaModel(const BlockSet& bad) {
    for (u32 i = 0; i < 3; ++i) code.push_back(KthGoodBlock(bad, i));
    const u32 p3 = code[2] + 1;
    code.push_back(KthGoodBlock(bad, 0, p3));
    code.push_back(KthGoodBlock(bad, 1, p3));
    p4 = {KthGoodBlock(bad, 0, code[3] + 4), KthGoodBlock(bad, 1, code[3] + 4)};
  }
  std::vector<u32> code;  // logical blocks 0 to 4
  std::vector<u32> p4;    // logical blocks 7 and 8
};

class MtkFdm45Test : public mtktest::MtkRig {
 protected:
  void SetUp() override {
    geometry.devBlocks = 276;
    geometry.pagesPerBlock = 4;
    geometry.mainWords = 512;
    geometry.spareWords = 16;
    Use(kParts, 0, 0);
  }
  void Use(const std::vector<Partition>& parts, u32 version, u32 featureSet) {
    mtktest::SetPartitions(host, parts, true);
    host.SetFeature("Version", version);
    host.SetFeature("Feature set", featureSet);
    geometry.imgBlocks = kFs.ImageBlocks();
    host.SetImage(mtktest::ImageWithTable(geometry, kFs, mtktest::DenseTable(kFs.logical)));
  }
};

TEST_F(MtkFdm45Test, TheFotaLayoutStartsEachPartitionBehindItsPredecessorsReserve) {
  Build(BBMgr_MTK_FDM45::kId);
  ASSERT_FALSE(PowerUp(kBad));
  for (int dut = 0; dut < 4; ++dut) {
    const FotaModel m(kBad[dut]);
    for (u32 i = 0; i < 5; ++i) EXPECT_EQ(Translate(i, dut), m.code[i]) << "DUT " << dut << " block " << i;
    EXPECT_EQ(Translate(7, dut), m.p4[0]) << "DUT " << dut;
    EXPECT_EQ(Translate(8, dut), m.p4[1]) << "DUT " << dut;
    const mtktest::Placement fs = mtktest::DensePlacement(kFs, kBad[dut]);
    for (u32 l = 0; l < kFs.logical; ++l) EXPECT_EQ(Translate(kFs.start + l, dut), fs.fs[l]) << "DUT " << dut;
  }
  // Two bad blocks inside the reserve do not move the next partition.
  EXPECT_EQ(Translate(4, 2), 6u);
  EXPECT_EQ(Translate(7, 2), 7u);
  // Between the placed partitions no block is programmed.
  for (u32 blk : {5u, 6u, 9u, 10u, 11u}) EXPECT_FALSE(host.BlockEnableGet(BLOCK_OP_PROGRAM, blk)) << blk;
  for (u32 blk : {3u, 4u, 7u, 8u}) EXPECT_TRUE(host.BlockEnableGet(BLOCK_OP_PROGRAM, blk)) << blk;
}

TEST_F(MtkFdm45Test, TheFotaBlockHoldsTheHeaderTheListAndThePartitionPagesOfEachSocket) {
  Build(BBMgr_MTK_FDM45::kId);
  ASSERT_FALSE(PowerUp(kBad));
  Program();
  for (int dut = 0; dut < 4; ++dut) {
    SCOPED_TRACE(dut);
    const FotaModel m(kBad[dut]);
    const u32 fotaBlock = m.code[2];
    std::vector<u8> header = ImagePage(2, 0);
    std::memcpy(header.data(), "MTK_FOTA_SUPER_BLOCK_HEADER_V01", 31);
    EXPECT_EQ(DevicePage(dut, fotaBlock, 0), header);

    const std::vector<u8>& list = DevicePage(dut, fotaBlock, 1);
    EXPECT_TRUE(std::equal(&list[0], &list[4], &ImagePage(2, 1)[0]));
    EXPECT_EQ(hw::LoadLE32(&list[4]), 2u);
    const u32 records[2][3] = {{m.code[3], m.code[4], m.code[3] + 3}, {m.p4[0], m.p4[1], m.p4[1]}};
    for (u32 r = 0; r < 2; ++r)
      for (u32 f = 0; f < 3; ++f) EXPECT_EQ(hw::LoadLE32(&list[8 + 12 * r + 4 * f]), records[r][f]) << r << f;
    for (u32 at = 8 + 24; at < 128; ++at) ASSERT_EQ(list[at], 0) << at;
    for (u32 at = 128; at < 144; ++at) ASSERT_EQ(list[at], 0xFF) << at;
    for (u32 at = 144; at < 268; ++at) ASSERT_EQ(list[at], 0) << at;
    u32 sum = 0;
    for (u32 at = 0; at < 268; at += 4) sum += hw::LoadLE32(&list[at]);
    EXPECT_EQ(hw::LoadLE32(&list[268]), sum);

    const std::vector<u8>& parts = DevicePage(dut, fotaBlock, 2);
    const std::vector<u8> image = ImagePage(2, 2);
    EXPECT_EQ(hw::LoadLE32(&parts[8]), m.code[3]);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&parts[12]), 4), "ENFB");
    EXPECT_EQ(hw::LoadLE32(&parts[16 + 8]), m.p4[0]);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&parts[16 + 12]), 4), "RESB");
    for (u32 r = 2; r < 10; ++r) {
      EXPECT_EQ(hw::LoadLE32(&parts[16 * r + 8]), 0u);
      EXPECT_TRUE(std::equal(&parts[16 * r + 12], &parts[16 * r + 16], &image[16 * r + 12]));
    }
    EXPECT_EQ(hw::LoadLE32(&parts[160]), 2u);
    // Version 0: the line/column code of sector 0 and the checksum.
    u8 code[4];
    ecc::GetECCVal(parts.data(), code);
    EXPECT_TRUE(std::equal(code, code + 4, &parts[Main() + 8]));
    // The block map lists logical blocks 4 and 5; 5 belongs to no partition.
    const std::vector<u8>& map = DevicePage(dut, m.code[3], 0);
    EXPECT_EQ(hw::LoadLE32(&map[0]), m.code[4]);
    EXPECT_EQ(hw::LoadLE32(&map[4]), 0xFFFFFFFFu);
  }
}

TEST_F(MtkFdm45Test, FeatureSetBitZeroKeepsTheSkipLayoutAndTheLastPageHoldsTheTableWithAWideCount) {
  Use(kParts, 0, 1);
  Build(BBMgr_MTK_FDM45::kId);
  ASSERT_FALSE(PowerUp(kBad));
  Program();
  for (u32 i = 0; i < 9; ++i) EXPECT_EQ(Translate(i, 1), KthGoodBlock(kBad[1], i)) << i;
  const u32 fotaBlock = KthGoodBlock(kBad[1], 2);
  for (u32 page = 0; page < 3; ++page) EXPECT_EQ(DevicePage(1, fotaBlock, page), ImagePage(2, page)) << page;
  const std::vector<u8>& table = DevicePage(1, fotaBlock, 3);
  EXPECT_EQ(hw::LoadLE32(&table[8]), KthGoodBlock(kBad[1], 2));
  EXPECT_EQ(hw::LoadLE32(&table[16 + 8]), KthGoodBlock(kBad[1], 3));
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(&table[16 + 12]), 4), "ENFB");
  EXPECT_EQ(hw::LoadLE32(&table[32 + 8]), KthGoodBlock(kBad[1], 7));
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(&table[32 + 12]), 4), "RESB");
  EXPECT_EQ(hw::LoadLE32(&table[160]), 3u);
}

TEST_F(MtkFdm45Test, WithoutAReserveTheFotaLayoutMapsTheCodeAreaAsTheSkipLayoutDoes) {
  std::vector<Partition> parts = kParts;
  parts[2].maxBlocks = 0;
  Use(parts, 0, 0);
  Build(BBMgr_MTK_FDM45::kId);
  ASSERT_FALSE(PowerUp(kBad));
  for (int dut = 0; dut < 4; ++dut)
    for (u32 i = 0; i < kFs.start; ++i) EXPECT_EQ(Translate(i, dut), KthGoodBlock(kBad[dut], i)) << dut << " " << i;
}

// Code that bad blocks push onto the FS start at 12, in either layout of the code area.
struct CodeOverflow {
  const char* name;
  u32 featureSet;
  BlockSet rejected;  // DUT 1's bad blocks
  BlockSet kept;      // DUT 2's: as many, but the layout still holds its code below the FS start
  const char* line;
};
class MtkFdm45CodeOverflow : public MtkFdm45Test, public ::testing::WithParamInterface<CodeOverflow> {};

TEST_P(MtkFdm45CodeOverflow, RejectsTheSocketAndLaysOutTheOthers) {
  const CodeOverflow& c = GetParam();
  Use(kParts, 0, c.featureSet);
  host.SetFailPolicy(sim::FailPolicy::TakeOutAndGoOn);
  Build(BBMgr_MTK_FDM45::kId);
  const DutBlocks bad = {BlockSet{}, c.rejected, c.kept, {8, 20}};
  EXPECT_FALSE(PowerUp(bad));
  EXPECT_TRUE(bbmtest::HasLine(host.EventLog(), c.line));
  ASSERT_EQ(host.FailReports().size(), 1u);
  EXPECT_EQ(host.FailReports()[0].dutMask, 0x2);
  EXPECT_EQ(Translate(kFs.start, 2), KthGoodBlock(bad[2], 1, kFs.start));
  Program();
  EXPECT_TRUE(Device(1).empty());
}

INSTANTIATE_TEST_SUITE_P(
    Layouts, MtkFdm45CodeOverflow,
    ::testing::Values(
        // Blocks 0-8 spare three below the FS start.
        CodeOverflow{"Skip", 1, {1, 2, 3, 4}, {1, 2, 3, 20}, "Found too many bad blocks in code area: 4, on DUT3, max allowed is 3 \n"},
        // Partition 4 takes two blocks from 7, behind partition 3's reserve: three spare; bad blocks inside
        // the reserve or behind partition 4 move nothing.
        CodeOverflow{"Fota", 0, {7, 8, 9, 10}, {5, 6, 9, 10}, "Found too many bad blocks in code area: 4, on DUT3, max allowed is 3 \n"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(MtkFdm45Test, VersionTwoCodesHalfSectorsAndHeaderPagesTheirSpareGroupsWithoutAChecksum) {
  geometry.mainWords = 2048;
  geometry.spareWords = 64;
  Use(kParts, 2, 0);
  Build(BBMgr_MTK_FDM45::kId);
  ASSERT_FALSE(PowerUp(kBad));
  Program();
  auto expectGroups = [&](const std::vector<u8>& page, const std::vector<u8>& image, u32 groups, bool header) {
    const u8* spare = &page[2048];
    for (u32 i = 0; i < 4; ++i) {
      u8 code[8];
      ecc::make_ecc_256_ECC2(code, &page[512 * i]);
      ecc::make_ecc_256_ECC2(code + 3, &page[512 * i + 256]);
      ecc::make_ecc_8_ECC2(code + 6, spare + 16 * i);
      const u32 coded = i < groups ? (header ? 8 : 6) : 0;
      EXPECT_TRUE(std::equal(code, code + coded, spare + 16 * i + 8)) << "group " << i;
      EXPECT_TRUE(std::equal(spare + 16 * i + 8 + coded, spare + 16 * i + 16, &image[2048 + 16 * i + 8 + coded]))
          << "group " << i;
      EXPECT_TRUE(std::equal(spare + 16 * i, spare + 16 * i + 8, &image[2048 + 16 * i])) << "group " << i;
    }
  };
  expectGroups(DevicePage(0, 0, 0), ImagePage(0, 0), 4, false);
  expectGroups(DevicePage(0, 2, 1), ImagePage(2, 1), 4, false);
  const std::vector<u8>& header = DevicePage(0, 12, 0);
  EXPECT_EQ(hw::LoadLE32(&header[64]), 12u);
  EXPECT_EQ(hw::LoadLE32(&header[320]), 12u);
  expectGroups(header, ImagePage(kFs.HeaderBlock(0), 0), 2, true);
  // The FOTA header page keeps the image's spare area.
  EXPECT_TRUE(std::equal(&DevicePage(0, 2, 0)[2048], &DevicePage(0, 2, 0)[2112], &ImagePage(2, 0)[2048]));
}

TEST_F(MtkFdm45Test, FewerThanTwoCodePartitionsGiveWrappedCountsAndEmptyRecordsWithTheirTags) {
  std::vector<Partition> parts = kParts;
  parts[4].start = kUnused;
  Use(parts, 0, 0);
  geometry.imgBlocks = 12;
  Build(BBMgr_MTK_FDM45::kId);
  ASSERT_FALSE(PowerUp(kBad));
  Program();
  const std::vector<u8>& list = DevicePage(0, 2, 1);
  EXPECT_EQ(hw::LoadLE32(&list[4]), 0xFFFFFFFEu);
  for (u32 at = 8; at < 128; ++at) ASSERT_EQ(list[at], 0) << at;
  const std::vector<u8>& parts2 = DevicePage(0, 2, 2);
  EXPECT_EQ(hw::LoadLE32(&parts2[160]), 0xFFFFFFFEu);
  EXPECT_EQ(hw::LoadLE32(&parts2[8]), 0u);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(&parts2[12]), 4), "ENFB");
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(&parts2[28]), 4), "RESB");
}

TEST_F(MtkFdm45Test, AnUnusedPartitionEndsTheFotaPartitionsWhenThereIsNoFsPartition) {
  Use({{0, 2, 1, 0, 0}, {2, 1, 1, 0, 0}, {3, 2, 1, 1, 4}}, 0, 0);
  geometry.imgBlocks = 12;
  Build(BBMgr_MTK_FDM45::kId);
  ASSERT_FALSE(PowerUp(kBad));
  EXPECT_EQ(Translate(4, 2), 6u);
  EXPECT_EQ(Translate(5, 2), geometry.devBlocks - 1);
  EXPECT_FALSE(host.BlockEnableGet(BLOCK_OP_PROGRAM, 5));
}

TEST_F(MtkFdm45Test, VersionAndFeatureSetAreMandatory) {
  host.ClearFeature("Feature set");
  Construct(BBMgr_MTK_FDM45::kId);
  EXPECT_HOST_ERROR(scheme->Initialize(), ALG_ERR_SETTING, "Missing parameter: Feature set");
  scheme->DeleteObj();
  scheme = nullptr;
  host.ClearFeature("MTK Partition 16 Max blocks");
  Construct(BBMgr_MTK_FDM45::kId);
  EXPECT_HOST_ERROR(scheme->Initialize(), ALG_ERR_SETTING, "Missing parameter: MTK Partition 16 Max blocks");
}

TEST_F(MtkFdm45Test, APlacedPartitionReachingPastTheDeviceIsRefused) {
  std::vector<Partition> parts = kParts;
  parts[4].start = kUnused;
  parts[3] = {270, 7, 1, 0, 0};
  Use(parts, 0, 0);
  Construct(BBMgr_MTK_FDM45::kId);
  EXPECT_HOST_ERROR(scheme->Initialize(), ALG_ERR_SETTING, "MTK Partition 4 Size 7 reaches past the device end.");
}

}  // namespace
