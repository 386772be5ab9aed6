// The generic multiple-partition layout with each socket's two-bit bad-block table in page 0 of the last two
// blocks, in the i.MX controller's interleaved sectors with their Reed-Solomon parity, and the scheme's
// page-check detection.
#include <gtest/gtest.h>

#include <string>
#include <typeinfo>
#include <utility>
#include <vector>

#include "PartitionLayout.h"
#include "bbm/BbmTestUtil.h"
#include "ecc/ReedSolomon.h"
#include "schemes/partition/BBMgr_MPF_Uboot.h"

namespace {
using bbmtest::HasLine;
using parttest::Partition;
using rig::BlockSet;
using rig::DutBlocks;

constexpr u32 kMain = 2048;
constexpr u32 kPage = 2048 + 64;
constexpr u32 kChunk = 528;

// The controller's order back into main then spare bytes: chunk c holds sector c, then its 16 spare bytes.
std::vector<u8> Deinterleaved(const std::vector<u8>& page) {
  std::vector<u8> plain(kPage);
  for (u32 p = 0; p < kPage; ++p) {
    const u32 c = p / kChunk, q = p % kChunk;
    plain[q < 512 ? 512 * c + q : kMain + 16 * c + (q - 512)] = page[p];
  }
  return plain;
}

class MpfUbootTest : public parttest::PartitionRig {
 protected:
  void SetUp() override {
    PartitionRig::SetUp();
    geometry.mainWords = kMain;
    geometry.spareWords = 64;
    SetPartitions(layout);
  }
  void SetPartitions(const std::vector<Partition>& list) { parttest::SetQmpPartitions(host, list); }
  u32 Last() const { return geometry.devBlocks - 1; }
  const std::vector<Partition> layout = {{2, 13, 9}, {16, 55, 30}};
};

TEST_F(MpfUbootTest, ItsIdentifierBuildsItsClassUnderItsName) {
  rig::ExpectRegisteredAs(BBMgr_MPF_Uboot::kId, "Multiple Partition Uboot", "BBMgr_MPF_Uboot.cpp",
                          "    Multiple Partition Uboot      \tID=0xB8  FileName=BBMgr_MPF_Uboot.cpp \n");
  Construct(BBMgr_MPF_Uboot::kId);
  EXPECT_EQ(typeid(*scheme), typeid(BBMgr_MPF_Uboot));
  ose::DebugOutputClear();
  scheme->DeleteObj();
  scheme = nullptr;
  EXPECT_EQ(Debug(), "BBMgr_GenericMPF: dtor\nBBMgr_Qualcomm: dtor\nBBMgr_Skip: dtor\nBadBlockMgr: dtor\n");
}

TEST_F(MpfUbootTest, TheGenericSelectionIsFollowedByTheTwoTableBlocksEachWithACommit) {
  Build(BBMgr_MPF_Uboot::kId);
  std::vector<std::pair<u32, u32>> expected;
  for (u32 blk = 0; blk < 64; ++blk) expected.push_back({blk, 0});
  for (const Partition& p : layout)
    for (u32 i = 0; i < p.length; ++i) expected.push_back({p.start + i, 1});
  expected.push_back({62, 1});
  expected.push_back({63, 1});
  EXPECT_EQ(host.BlockEnableChanges(BLOCK_OP_PROGRAM), expected);
  EXPECT_EQ(host.BlockEnableCommits(), 2u);
  EXPECT_EQ(scheme->NumBlocksProgGet(), 64u);
}

TEST_F(MpfUbootTest, TheTableBlocksAreAddressedAsThemselvesAndTheOthersThroughThePartitionMaps) {
  Build(BBMgr_MPF_Uboot::kId);
  PowerUp({BlockSet{2}, {62}, {}, {}});
  for (u32 blk : {62u, 63u})
    for (int dut = 0; dut < 4; ++dut) EXPECT_EQ(Translate(blk, dut), blk);
  EXPECT_EQ(Translate(2, 0), 3u);
  EXPECT_EQ(Translate(58, 1), 0xFFFFFFFFu);
}

// Bad blocks 5 and 4,000 of a 4,096-block device: byte 1 = 0xF3, byte 1,000 = 0xFC.
TEST_F(MpfUbootTest, TheMainTableOfASocketHoldsTwoBitsABlock) {
  geometry.devBlocks = geometry.imgBlocks = 4096;
  Build(BBMgr_MPF_Uboot::kId);
  PowerUp({BlockSet{5, 4000}, {}, {}, {}});
  const std::vector<u8> table = Deinterleaved(PageFor(4095, 0, 0));
  std::vector<u8> main(kMain, 0xFF);
  main[1] = 0xF3;
  main[1000] = 0xFC;
  EXPECT_EQ(std::vector<u8>(table.begin(), table.begin() + kMain), main);
  EXPECT_EQ(Deinterleaved(PageFor(4095, 0, 1))[1], 0xFF);
}

TEST_F(MpfUbootTest, EachTablePageCarriesItsPatternAndTheParityOfEverySector) {
  Build(BBMgr_MPF_Uboot::kId);
  PowerUp({BlockSet{}, {5, 6}, {}, {}});
  for (const auto& table : {std::make_pair(63u, "Bbt0"), std::make_pair(62u, "1tbB")}) {
    SCOPED_TRACE(table.second);
    const std::vector<u8> page = PageFor(table.first, 0, 1);
    EXPECT_EQ(std::string(page.begin() + 512, page.begin() + 516), table.second);
    EXPECT_EQ(page[516], 0x00);
    EXPECT_EQ(page[0], 0xFF);
    EXPECT_EQ(page[1], 0xC3) << "blocks 5 and 6";
    for (u32 c = 0; c < 4; ++c) {
      std::vector<u8> chunk(page.begin() + c * kChunk, page.begin() + (c + 1) * kChunk);
      std::vector<u8> parity(chunk.begin(), chunk.end());
      ecc::calc_ecc(chunk.data(), parity.data() + 512);
      EXPECT_EQ(chunk, parity) << "sector " << c;
    }
    // Sectors 1 to 3 are erased: the parity of all ones is all ones.
    EXPECT_EQ(std::vector<u8>(page.begin() + kChunk, page.end()), std::vector<u8>(kPage - kChunk, 0xFF));
  }
}

TEST_F(MpfUbootTest, TheOtherPagesOfTheTableBlocksAreBlankForEverySocket) {
  Build(BBMgr_MPF_Uboot::kId);
  PowerUp({});
  std::vector<u8> buffer(geometry.BlockBytes(), kWindowByte);
  ImagePageInfo window = Window(buffer, geometry, 62, 1);
  BadBlockMgr::DATA_MODE_E mode = BadBlockMgr::DATA_MODE_SET;
  u8* data[MAX_SOCKET_NUM] = {};
  scheme->PageDataGet(62, 1, mode, data, window);
  EXPECT_EQ(mode, BadBlockMgr::DATA_MODE_GANG);
  EXPECT_EQ(std::vector<u8>(data[0], data[0] + kPage), std::vector<u8>(kPage, 0xFF));
  EXPECT_EQ(PageFor(61, 1, 0), std::vector<u8>(kPage, kWindowByte));
}

TEST_F(MpfUbootTest, EverySocketHoldsThePartitionsAndItsOwnTables) {
  const std::vector<u8> image = rig::PatternImage(geometry, 64);
  host.SetImage(image);
  Build(BBMgr_MPF_Uboot::kId);
  const DutBlocks bad = {BlockSet{3}, {}, {12, 13, 40}, {1, 2}};
  ASSERT_FALSE(PowerUp(bad));
  Program();
  for (int dut = 0; dut < 4; ++dut) {
    rig::DeviceContents expected = parttest::PartitionLayout(geometry, image, layout, bad[dut]);
    for (u32 blk : {62u, 63u})
      for (u32 page = 0; page < geometry.pagesPerBlock; ++page) expected[{blk, page}] = PageFor(blk, page, dut);
    EXPECT_EQ(Device(dut), expected) << "DUT " << dut;
  }
}

TEST_F(MpfUbootTest, ABadBlockInTheLastFourBlocksFailsTheSocketButNotTheResult) {
  host.SetFailPolicy(sim::FailPolicy::AlwaysEnd);
  Build(BBMgr_MPF_Uboot::kId);
  EXPECT_FALSE(PowerUp({BlockSet{}, {}, {61, 63}, {59}}));
  EXPECT_TRUE(HasLine(host.EventLog(), "Device failed due to bad block in table area: skt:2 blkNum:61"));
  ASSERT_EQ(host.FailReports().size(), 1u);
  EXPECT_EQ(host.FailReports()[0].op, AlgorithmTypes::DEV_OP_BAD_BLOCK);
  EXPECT_EQ(host.FailReports()[0].dutMask, 0x4);
  EXPECT_EQ(host.FailReports()[0].address, 0u);
  EXPECT_EQ(host.FailReports()[0].data, 0u);
}

// --- the page-check detection ---

TEST_F(MpfUbootTest, TheDetectionFindsABlockWhoseThreeMarkBytesAreAllWritten) {
  detection = true;
  Build(BBMgr_MPF_Uboot::kId);
  ASSERT_EQ(markStyle, BBMARK_PAGECHECK);
  std::vector<u8> marked(kPage, 0xFF);
  for (u32 byte : {512u, 517u, 2048u}) marked[byte] = 0x00;
  Preload(1, 20, 0, marked);
  std::vector<u8> twoOfThree = marked;
  twoOfThree[517] = 0xFF;
  Preload(2, 30, 0, twoOfThree);
  Preload(3, 31, 1, marked);
  PowerUp({});
  ASSERT_TRUE(schemeScanAccepted);
  EXPECT_EQ(badBlocks, (DutBlocks{BlockSet{}, {20}, {}, {}}));
  // A later scan starts from no bad block.
  Preload(1, 20, 0, std::vector<u8>(kPage, 0xFF));
  PowerUp({});
  EXPECT_EQ(badBlocks, DutBlocks{});
}

// --- refusals ---

struct Refusal {
  const char* name;
  void (*reshape)(rig::Geometry& g);  // from an 8-bit device of 64 blocks with 2048 + 64-byte pages
  u32 code;
  const char* message;
};

class MpfUbootRefusalTest : public MpfUbootTest, public ::testing::WithParamInterface<Refusal> {};

TEST_P(MpfUbootRefusalTest, IsRefusedAtTheStart) {
  GetParam().reshape(geometry);
  geometry.imgBlocks = geometry.devBlocks;
  try {
    Build(BBMgr_MPF_Uboot::kId);
    ADD_FAILURE() << "accepted";
  } catch (const sim::HostException& e) {
    EXPECT_EQ(e.code, GetParam().code);
    // Some texts stand where the source file's name goes.
    EXPECT_EQ(e.message.empty() ? e.file : e.message, GetParam().message);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, MpfUbootRefusalTest,
    ::testing::Values(
        Refusal{"SmallPages",
                [](rig::Geometry& g) {
                  g.mainWords = 512;
                  g.spareWords = 16;
                },
                ALG_ERR_CONFIG,
                "Multiple Partition Uboot needs an 8-bit bus, pages of 2048 + 64 bytes and 4 blocks at least; the "
                "device has 8 bits, 512 + 16 bytes and 64 blocks."},
        Refusal{"SixteenBitBus",
                [](rig::Geometry& g) {
                  g.busWidth = 16;
                  g.mainWords = 1024;
                  g.spareWords = 32;
                },
                ALG_ERR_CONFIG,
                "Multiple Partition Uboot needs an 8-bit bus, pages of 2048 + 64 bytes and 4 blocks at least; the "
                "device has 16 bits, 2048 + 64 bytes and 64 blocks."},
        Refusal{"NoTableArea", [](rig::Geometry& g) { g.devBlocks = 3; }, ALG_ERR_CONFIG,
                "Multiple Partition Uboot needs an 8-bit bus, pages of 2048 + 64 bytes and 4 blocks at least; the "
                "device has 8 bits, 2048 + 64 bytes and 3 blocks."},
        // 8,193 blocks need 2,049 table bytes.
        Refusal{"TableLargerThanAPage", [](rig::Geometry& g) { g.devBlocks = 8193; }, ALG_ERR_SETTING,
                "Bad block manager does not support creating tables larger than 1 page."}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(MpfUbootTest, ATableOfAPageIsAccepted) {
  geometry.devBlocks = geometry.imgBlocks = 8192;
  Build(BBMgr_MPF_Uboot::kId);
  PowerUp({BlockSet{8188}, {}, {}, {}});
  EXPECT_EQ(Deinterleaved(PageFor(8191, 0, 0))[2047], 0xFC);
}

TEST_F(MpfUbootTest, APartitionReachingIntoTheTableBlocksIsRefused) {
  SetPartitions({{2, 13, 9}, {16, 62, 30}});
  Construct(BBMgr_MPF_Uboot::kId);
  EXPECT_HOST_ERROR(scheme->Initialize(), ALG_ERR_SETTING,
                    "Partition 2 reaches into the bad-block table blocks 62 and 63.");
}

}  // namespace
