// Skip from block 0 with the SMP settings in bytes and the i.MX51 two-bit flash table in the last two blocks.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "PartitionLayout.h"
#include "bbm/BbmTestUtil.h"
#include "ecc/Bch4.h"
#include "schemes/partition/BBMgr_Skip_iMX51_2Kpage.h"

namespace {
using rig::BlockSet;
using rig::DutBlocks;
using Changes = std::vector<std::pair<u32, u32>>;

constexpr u32 kPageBytes = 2048 + 64;

class SkipIMX51Test : public parttest::PartitionRig {
 protected:
  void SetUp() override {
    PartitionRig::SetUp();
    geometry.mainWords = 2048;
    geometry.spareWords = 64;
  }
  u32 BlockUnit() const { return geometry.pagesPerBlock * geometry.mainWords * geometry.WordBytes(); }
  // One partition of whole blocks, in the byte units of the settings.
  void SetPartition(u32 number, u32 start, u32 end, u32 length) {
    parttest::SetSmpPartitionPages(host, number, start * BlockUnit(), (end + 1) * BlockUnit() - 1,
                                   length * BlockUnit());
  }
  void SetOnePartition(u32 start, u32 end, u32 length) {
    host.SetFeature("SMP Partition Number", 1);
    SetPartition(1, start, end, length);
  }
  // Page `page` of logical block blk as the scheme hands it to socket dut, in device byte order.
  std::vector<u8> PageOf(u32 blk, u32 page, int dut) {
    std::vector<u8> bytes = PageFor(blk, page, dut);
    if (geometry.busWidth == 16)
      for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) std::swap(bytes[i], bytes[i + 1]);
    return bytes;
  }
  std::vector<u8> MirrorPage(int dut) { return PageOf(geometry.devBlocks - 2, 0, dut); }
  std::vector<u8> MainPage(int dut) { return PageOf(geometry.devBlocks - 1, 0, dut); }
};

// The table bytes of a socket with these bad blocks: all ones, the listed blocks' bit pairs cleared.
std::vector<u8> TableOf(const BlockSet& bad) {
  std::vector<u8> table(512, 0xFF);
  for (u32 blk : bad) table[blk / 4] = static_cast<u8>(table[blk / 4] & ~(3u << (2 * (blk % 4))));
  return table;
}

void ExpectTablePage(const std::vector<u8>& page, const BlockSet& bad, const std::string& pattern) {
  ASSERT_EQ(page.size(), kPageBytes);
  EXPECT_EQ(std::vector<u8>(page.begin(), page.begin() + 512), TableOf(bad));
  EXPECT_EQ(std::string(page.begin() + 512, page.begin() + 516), pattern);
  EXPECT_EQ(std::vector<u8>(page.begin() + 516, page.begin() + 520), (std::vector<u8>{0x01, 0xFF, 0xFF, 0xFF}));
  std::vector<u8> code(8);
  ecc::ECC_Skip_iMX51_8BYTE(page.data(), code.data());
  EXPECT_EQ(std::vector<u8>(page.begin() + 520, page.begin() + 528), code);
  EXPECT_EQ(std::vector<u8>(page.begin() + 528, page.end()), std::vector<u8>(kPageBytes - 528, 0xFF));
}

TEST_F(SkipIMX51Test, EachSocketsTablesListItsOwnBadBlocks) {
  SetOnePartition(0, 39, 30);
  Build(BBMgr_Skip_iMX51_2Kpage::kId);
  const DutBlocks bad = {BlockSet{5, 6}, {4, 5, 6}, {}, {1, 22, 40}};
  ASSERT_FALSE(PowerUp(bad));
  EXPECT_EQ(MirrorPage(0)[1], 0xC3);
  EXPECT_EQ(MainPage(0)[1], 0xC3);
  EXPECT_EQ(MainPage(1)[1], 0xC0);
  EXPECT_EQ(MainPage(2)[1], 0xFF);
  for (int dut = 0; dut < 4; ++dut) {
    SCOPED_TRACE("DUT " + std::to_string(dut));
    ExpectTablePage(MirrorPage(dut), bad[dut], "1tbB");
    ExpectTablePage(MainPage(dut), bad[dut], "Bbt0");
  }
}

TEST_F(SkipIMX51Test, BeforeTheFirstScanAndAtEachLaterOneTheTablesStartFromAllGood) {
  SetOnePartition(0, 39, 30);
  Build(BBMgr_Skip_iMX51_2Kpage::kId);
  ExpectTablePage(MainPage(3), {}, "Bbt0");
  ASSERT_FALSE(PowerUp({BlockSet{5, 6}, {}, {}, {}}));
  ASSERT_FALSE(PowerUp({BlockSet{9}, {}, {}, {}}));
  ExpectTablePage(MirrorPage(0), {9}, "1tbB");
  ExpectTablePage(MainPage(0), {9}, "Bbt0");
}

TEST_F(SkipIMX51Test, OnlyPageZeroOfTheTableBlocksCarriesATableTheOtherPagesTheImage) {
  SetOnePartition(0, 39, 30);
  Build(BBMgr_Skip_iMX51_2Kpage::kId);
  ASSERT_FALSE(PowerUp({}));
  EXPECT_EQ(PageOf(63, 1, 2), std::vector<u8>(kPageBytes, kWindowByte));
  EXPECT_EQ(PageOf(61, 0, 2), std::vector<u8>(kPageBytes, kWindowByte));
}

TEST_F(SkipIMX51Test, TheA16BitBusWith1024WordPagesIsServedInDeviceByteOrder) {
  geometry.busWidth = 16;
  geometry.mainWords = 1024;
  geometry.spareWords = 32;
  SetOnePartition(0, 39, 30);
  Build(BBMgr_Skip_iMX51_2Kpage::kId);
  ASSERT_FALSE(PowerUp({BlockSet{5, 6}, {}, {}, {}}));
  ExpectTablePage(MainPage(0), {5, 6}, "Bbt0");
}

TEST_F(SkipIMX51Test, TheImageGoesOverEachSocketsGoodBlocksFromBlockZeroAcrossPartitionsAndTheLastBlocksHaveNoMap) {
  host.SetFeature("SMP Partition Number", 2);
  SetPartition(1, 0, 9, 5);
  SetPartition(2, 10, 39, 20);
  Build(BBMgr_Skip_iMX51_2Kpage::kId);
  const DutBlocks bad = {BlockSet{3}, {}, {1, 2, 12}, {}};
  ASSERT_FALSE(PowerUp(bad));
  for (int dut = 0; dut < 4; ++dut)
    for (u32 logBlk = 0; logBlk < 64 - geometry.blkBadMax; ++logBlk)
      EXPECT_EQ(Translate(logBlk, dut), rig::KthGoodBlock(bad[dut], logBlk)) << dut << " " << logBlk;
  EXPECT_EQ(Translate(56, 0), 0xFFFFFFFFu);
  EXPECT_EQ(Translate(63, 2), 0xFFFFFFFFu);
}

TEST_F(SkipIMX51Test, TheSettingsInBytesChooseTheBlocksAndTheTableBlocksAreTakenIn) {
  geometry.pagesPerBlock = 64;
  geometry.devBlocks = 16;
  geometry.imgBlocks = 16;
  host.SetFeature("SMP Partition Number", 1);
  parttest::SetSmpPartitionPages(host, 1, 0, 1048575, 131072);
  Build(BBMgr_Skip_iMX51_2Kpage::kId);
  Changes expected = {{0, 1}};
  for (u32 blk = 1; blk < 14; ++blk) expected.push_back({blk, 0});
  expected.push_back({14, 1});
  expected.push_back({15, 1});
  EXPECT_EQ(host.BlockEnableChanges(BLOCK_OP_PROGRAM), expected);
  EXPECT_EQ(host.BlockEnableCommits(), 1u);
}

TEST_F(SkipIMX51Test, BlocksBetweenPartitionsStayAsTheHostHasThem) {
  host.SetFeature("SMP Partition Number", 2);
  SetPartition(1, 0, 1, 1);
  SetPartition(2, 4, 5, 2);
  geometry.devBlocks = 10;
  geometry.imgBlocks = 10;
  geometry.blkBadMax = 2;
  Build(BBMgr_Skip_iMX51_2Kpage::kId);
  EXPECT_EQ(host.BlockEnableChanges(BLOCK_OP_PROGRAM),
            (Changes{{0, 1}, {1, 0}, {4, 1}, {5, 1}, {6, 0}, {7, 0}, {8, 1}, {9, 1}}));
}

TEST_F(SkipIMX51Test, WithoutPartitionsOnlyTheTableBlocksAreProgrammed) {
  host.SetFeature("SMP Partition Number", 0);
  geometry.devBlocks = 6;
  geometry.imgBlocks = 6;
  geometry.blkBadMax = 2;
  Build(BBMgr_Skip_iMX51_2Kpage::kId);
  EXPECT_EQ(host.BlockEnableChanges(BLOCK_OP_PROGRAM), (Changes{{0, 0}, {1, 0}, {2, 0}, {3, 0}, {4, 1}, {5, 1}}));
}

TEST_F(SkipIMX51Test, TheMarkOffsetComesFromItsSettingWhenGiven) {
  Construct(BBMgr_Skip_iMX51_2Kpage::kId);
  EXPECT_EQ(scheme->GetBadBlockMarkOffset(), 0u);
  scheme->DeleteObj();
  host.SetFeature("Bad Block Marker Offset", 5);
  Construct(BBMgr_Skip_iMX51_2Kpage::kId);
  EXPECT_EQ(scheme->GetBadBlockMarkOffset(), 5u);
}

struct Refusal {
  const char* name;
  u8 busWidth;
  u32 mainWords;
  u32 spareWords;
  u32 devBlocks;
  u32 end;  // "SMP Partition 1 End"
  u32 code;
  const char* message;
};

class SkipIMX51RefusalTest : public SkipIMX51Test, public ::testing::WithParamInterface<Refusal> {};

TEST_P(SkipIMX51RefusalTest, IsRefusedBeforeAnyBlockIsSelected) {
  const Refusal& r = GetParam();
  geometry.busWidth = r.busWidth;
  geometry.mainWords = r.mainWords;
  geometry.spareWords = r.spareWords;
  geometry.devBlocks = r.devBlocks;
  host.SetFeature("SMP Partition Number", 1);
  parttest::SetSmpPartitionPages(host, 1, 0, r.end, 1);
  Construct(BBMgr_Skip_iMX51_2Kpage::kId);
  ose::DebugOutputClear();
  EXPECT_HOST_ERROR(scheme->Initialize(), r.code, r.message);
  EXPECT_TRUE(host.BlockEnableChanges(BLOCK_OP_PROGRAM).empty());
  const bool pageSizeLine =
      Debug().find("BBM Skip_iMX51_2Kpage only support device with 2048 bytes page size.\n") != std::string::npos;
  EXPECT_EQ(pageSizeLine, r.code == ALG_ERR_ADDRESS);
}

constexpr u32 kOneBlock = 4 * 2048;
INSTANTIATE_TEST_SUITE_P(
    Cases, SkipIMX51RefusalTest,
    ::testing::Values(
        Refusal{"MainAreaOf512Words", 16, 512, 16, 64, kOneBlock - 1, ALG_ERR_ADDRESS, ""},
        Refusal{"EndOfAllOnes", 8, 2048, 64, 64, 0xFFFFFFFF, ALG_ERR_SETTING,
                "Partition End Address exceeds device size."},
        Refusal{"EndShortOfOneBlock", 8, 2048, 64, 64, kOneBlock - 2, ALG_ERR_SETTING,
                "Partition End Address exceeds device size."},
        Refusal{"SpareAreaOf128Bytes", 8, 2048, 128, 64, kOneBlock - 1, ALG_ERR_CONFIG,
                "Skip_iMX51_2Kpage needs a spare area of 64 bytes, the device has 128."},
        Refusal{"MoreBlocksThanTheTableHolds", 8, 2048, 64, 2049, kOneBlock - 1, ALG_ERR_CONFIG,
                "Skip_iMX51_2Kpage keeps a table of at most 2048 blocks, the device has 2049."}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(SkipIMX51Test, OverlappingPartitionsAreRefused) {
  host.SetFeature("SMP Partition Number", 2);
  SetPartition(1, 0, 9, 5);
  SetPartition(2, 9, 20, 5);
  Construct(BBMgr_Skip_iMX51_2Kpage::kId);
  EXPECT_HOST_ERROR(scheme->Initialize(), ALG_ERR_SETTING,
                    "Partition 2 does not start behind the end of partition 1.");
}

TEST_F(SkipIMX51Test, ADeviceOf2048BlocksFillsTheWholeTable) {
  geometry.devBlocks = 2048;
  geometry.imgBlocks = 2048;
  geometry.pagesPerBlock = 1;
  SetOnePartition(0, 1000, 900);
  Build(BBMgr_Skip_iMX51_2Kpage::kId);
  ASSERT_FALSE(PowerUp({BlockSet{2047, 5}, {}, {}, {}}));
  EXPECT_EQ(MainPage(0)[511], 0x3F);
  ExpectTablePage(MainPage(0), {5, 2047}, "Bbt0");
}

}  // namespace
