// QMP partitions with the bad-block list and status pages in block 0.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "PartitionLayout.h"
#include "ecc/Bch13.h"
#include "ecc/Crc.h"
#include "schemes/partition/BBMgr_MPF_BTTS.h"

namespace {
using parttest::Partition;
using rig::BlockSet;
using rig::DutBlocks;

constexpr u32 kMain = 2048;
constexpr u32 kPage = 2048 + 64;

class MpfBttsTest : public parttest::PartitionRig {
 protected:
  void SetUp() override {
    PartitionRig::SetUp();
    geometry.mainWords = kMain;
    geometry.spareWords = 64;
    geometry.pagesPerBlock = 8;
    image = rig::PatternImage(geometry, 64);
    host.SetWorkSpaceSize(0x4200);
    host.SetImage(image);
    SetPartitions(layout);
  }
  void SetPartitions(const std::vector<Partition>& partitions) {
    parttest::SetQmpPartitions(host, partitions);
    for (u32 n = 1; n <= 16; ++n) host.SetFeature("QMP Partition " + std::to_string(n) + " Attribute", n);
  }
  const std::vector<Partition> layout = {{0, 9, 8}, {10, 63, 40}};
  std::vector<u8> image;
};

std::vector<u8> Bytes(const std::vector<u8>& page, u32 from, u32 count) {
  return std::vector<u8>(page.begin() + from, page.begin() + from + count);
}

// The spare area: the parity of each main sector at 4 + 14 i, everything else erased.
void ExpectParity(const std::vector<u8>& page) {
  std::vector<u8> spare(64, 0xFF);
  ecc::CalcECC(page.data(), spare.data());
  EXPECT_EQ(Bytes(page, kMain, 64), spare);
  for (u32 i = 0; i < 4; ++i) EXPECT_EQ(page[kMain + 17 + 14 * i], 0xFF);
}

std::vector<u8> Crc(const std::vector<u8>& page, u32 bytes) {
  const u16 crc = ecc::CalcCRC(page.data(), bytes);
  return {static_cast<u8>(crc), static_cast<u8>(crc >> 8)};
}

TEST_F(MpfBttsTest, ASocketWithoutBadBlocksListsNoneAfterAScanThatListedSome) {
  Build(BBMgr_MPF_BTTS::kId);
  ASSERT_FALSE(PowerUp({BlockSet{}, {5, 20}, {}, {}}));
  ASSERT_FALSE(PowerUp({}));
  const std::vector<u8> empty = PageFor(0, 0, 1);
  EXPECT_EQ(Bytes(empty, 0, 6), (std::vector<u8>{0xBA, 0xDD, 0xB1, 0x0C, 0x00, 0x00}));
  EXPECT_EQ(Bytes(empty, 6, 2), Crc(empty, 6));
  EXPECT_EQ(Bytes(empty, 8, kMain - 8), std::vector<u8>(kMain - 8, 0xFF));
  ExpectParity(empty);
}

TEST_F(MpfBttsTest, TheListHoldsBlockNumbersBigEndianAndTheCrcLowByteFirst) {
  geometry.devBlocks = 512;
  geometry.imgBlocks = 64;
  SetPartitions({{0, 9, 8}, {10, 511, 40}});
  Build(BBMgr_MPF_BTTS::kId);
  ASSERT_FALSE(PowerUp({BlockSet{}, {5, 300}, {}, {}}));
  const std::vector<u8> list = PageFor(0, 1, 1);
  EXPECT_EQ(Bytes(list, 0, 10), (std::vector<u8>{0xBA, 0xDD, 0xB1, 0x0C, 0x00, 0x02, 0x00, 0x05, 0x01, 0x2C}));
  EXPECT_EQ(Bytes(list, 10, 2), Crc(list, 10));
  EXPECT_EQ(Bytes(list, 12, kMain - 12), std::vector<u8>(kMain - 12, 0xFF));
  ExpectParity(list);
}

TEST_F(MpfBttsTest, PagesZeroToTwoListPageThreeIsTheStatusPageFourIsTheImage) {
  Build(BBMgr_MPF_BTTS::kId);
  ASSERT_FALSE(PowerUp({BlockSet{7}, {}, {}, {}}));
  EXPECT_EQ(PageFor(0, 0, 0), PageFor(0, 2, 0));
  EXPECT_EQ(PageFor(0, 1, 0), PageFor(0, 2, 0));
  EXPECT_NE(PageFor(0, 0, 0), PageFor(0, 0, 1));
  const std::vector<u8> status = PageFor(0, 3, 0);
  std::vector<u8> main(kMain, 0xFF);
  const std::vector<u8> head = {'S', 'T', 'A', 'T', 0x00, 0x01, 0x00, 0x01, 0x00, 0x01, 0, 0, 0, 0, 0, 0};
  std::copy(head.begin(), head.end(), main.begin());
  std::fill_n(main.begin() + 0x4F2, 4, 0);
  const std::vector<u8> crc = Crc(status, 0x7E4);
  std::copy(crc.begin(), crc.end(), main.begin() + 0x7E4);
  EXPECT_EQ(Bytes(status, 0, kMain), main);
  ExpectParity(status);
  EXPECT_EQ(PageFor(0, 4, 0), std::vector<u8>(kPage, kWindowByte));
}

TEST_F(MpfBttsTest, EverySocketHoldsItsPagesInBlockZeroAndThePartitionsOnItsGoodBlocks) {
  Build(BBMgr_MPF_BTTS::kId);
  const DutBlocks bad = {BlockSet{3}, {}, {12, 13, 40}, {1, 2}};
  ASSERT_FALSE(PowerUp(bad));
  Program();
  for (int dut = 0; dut < 4; ++dut) {
    rig::DeviceContents expected = parttest::PartitionLayout(geometry, image, layout, bad[dut]);
    for (u32 page = 0; page < 4; ++page) expected[{0, page}] = PageFor(0, page, dut);
    EXPECT_EQ(Device(dut), expected) << "DUT " << dut;
  }
}

TEST_F(MpfBttsTest, EveryBlockGoesOutThenBlockZeroAndTheDataBlocksComeBackIn) {
  SetPartitions({{4, 9, 3}, {20, 30, 2}});
  Build(BBMgr_MPF_BTTS::kId);
  std::vector<std::pair<u32, u32>> expected;
  for (u32 blk = 0; blk < 64; ++blk) expected.push_back({blk, 0});
  for (u32 blk : {0u, 4u, 5u, 6u, 20u, 21u}) expected.push_back({blk, 1});
  EXPECT_EQ(host.BlockEnableChanges(BLOCK_OP_PROGRAM), expected);
  EXPECT_EQ(host.BlockEnableCommits(), 1u);
  EXPECT_FALSE(scheme->HasSpecialBBmark());
  EXPECT_EQ(scheme->NumBlocksProgGet(), 64u);
}

TEST_F(MpfBttsTest, TooManyBadBlocksInAPartitionReportTheSocket) {
  host.SetFailPolicy(sim::FailPolicy::AlwaysEnd);
  Build(BBMgr_MPF_BTTS::kId);
  EXPECT_FALSE(PowerUp({BlockSet{}, {2, 4, 6}, {}, {}}));
  ASSERT_EQ(host.FailReports().size(), 1u);
  EXPECT_EQ(host.FailReports()[0].dutMask, 0x2);
}

struct Refusal {
  const char* name;
  u32 mainWords;
  u32 spareWords;
  u32 devBlocks;
  u32 blkBadMax;
  u32 workSpace;
  u32 end2;     // End of partition 2, which starts at block 10
  u32 length2;
  const char* missing;  // a feature taken away, or null
  u32 code;
  const char* message;
};

class MpfBttsRefusalTest : public MpfBttsTest, public ::testing::WithParamInterface<Refusal> {};

TEST_P(MpfBttsRefusalTest, IsRefusedAtTheStart) {
  const Refusal& r = GetParam();
  geometry.mainWords = r.mainWords;
  geometry.spareWords = r.spareWords;
  geometry.devBlocks = r.devBlocks;
  geometry.blkBadMax = r.blkBadMax;
  host.SetWorkSpaceSize(r.workSpace);
  SetPartitions({{0, 9, 8}, {10, r.end2, r.length2}});
  if (r.missing != nullptr) host.ClearFeature(r.missing);
  Construct(BBMgr_MPF_BTTS::kId);
  EXPECT_HOST_ERROR(scheme->Initialize(), r.code, r.message);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, MpfBttsRefusalTest,
    ::testing::Values(
        Refusal{"WorkSpaceOneByteShort", 2048, 64, 64, 8, 0x41FF, 63, 40, nullptr, ALG_ERR_WORK_SPACE,
                "Work Space not large enough, check Database !!!"},
        Refusal{"WorkSpaceBelowTheLargerPages", 2048, 128, 64, 8, 0x4200, 63, 40, nullptr, ALG_ERR_WORK_SPACE,
                "Work Space not large enough, check Database !!!"},
        Refusal{"MissingAttribute", 2048, 64, 64, 8, 0x4200, 63, 40, "QMP Partition 7 Attribute", ALG_ERR_SETTING,
                "Missing parameter: QMP Partition 7 Attribute"},
        Refusal{"DataPastTheDevice", 2048, 64, 64, 8, 0x4200, 63, 55, nullptr, ALG_ERR_SETTING,
                "Partition Length is invalid value."},
        Refusal{"EndAtTheDeviceSize", 2048, 64, 64, 8, 0x4200, 64, 40, nullptr, ALG_ERR_SETTING,
                "Partition End Address exceeds device size."},
        Refusal{"MainAreaOf512Bytes", 512, 64, 64, 8, 0x4200, 63, 40, nullptr, ALG_ERR_CONFIG,
                "Skip MPF BTSS needs pages of 2048 main and at least 59 spare bytes."},
        Refusal{"BlocksPast16Bits", 2048, 64, 65537, 8, 0x4200, 65536, 40, nullptr, ALG_ERR_CONFIG,
                "Skip MPF BTSS lists blocks up to 65535, the device has 65537."},
        Refusal{"MoreBadBlocksThanAPageLists", 2048, 64, 2048, 1020, 0x4200, 2047, 40, nullptr, ALG_ERR_CONFIG,
                "Skip MPF BTSS cannot list 1020 bad blocks in one page."}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
