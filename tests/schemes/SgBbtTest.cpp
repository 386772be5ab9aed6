// The SG bad-block table in the two highest good blocks of each socket, with the image skip-mapped from
// block 0 or over 16 partitions.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "PartitionLayout.h"
#include "ecc/HammingWords.h"
#include "schemes/table/BBMgr_SG_BBT.h"
#include "schemes/table/BBMgr_SG_BBT_MPF.h"

namespace {
using parttest::Partition;
using rig::BlockSet;
using rig::DutBlocks;

constexpr u32 kMain = 2048;
constexpr u32 kSpare = 64;
constexpr u32 kWorkSpace = 0x8400;  // four pages of 2,112 bytes a socket

// The range must lie inside the page; nothing here checks it.
std::vector<u8> Bytes(const std::vector<u8>& page, u32 from, u32 count) {
  return std::vector<u8>(page.begin() + from, page.begin() + from + count);
}

// The table page the model expects: main area as given, in the spare area the 1-bit code of each 256-byte
// chunk low byte first, the rest erased.
std::vector<u8> WithSpareCode(std::vector<u8> main) {
  // The resize both adds the spare area and erases it to 0xFF, so the bytes behind the codes, from
  // 2064 on, stay 0xFF. The codes take 8 * 2 = 16 bytes, and code[1] is stored ahead of code[0].
  main.resize(kMain + kSpare, 0xFF);
  for (u32 k = 0; k < 8; ++k) {
    u8 code[2];
    ecc::NAND_m_Ecc1Calculate(main.data() + 256 * k, code, 256);
    main[kMain + 2 * k] = code[1];
    main[kMain + 2 * k + 1] = code[0];
  }
  return main;
}

// Bytes 0 to 30 are zero except for the fields set below, and the main area from byte 31 on is
// 0xFF. The bad-block count is stored low byte first in bytes 16 and 17.
std::vector<u8> HeaderModel(u32 copy, u32 badCount) {
  std::vector<u8> main(kMain, 0xFF);
  std::fill_n(main.begin(), 31, 0x00);
  main[0] = 'B';
  main[1] = 'B';
  main[2] = 'T';
  main[8] = static_cast<u8>(copy);
  main[13] = 0x02;
  main[16] = static_cast<u8>(badCount);
  main[17] = static_cast<u8>(badCount >> 8);
  return WithSpareCode(main);
}

// Each block has two bits, four blocks to a byte with the lowest block in the lowest bits; 11
// means good and 00 bad. Block 5 is pair 1 of byte 1, so that byte becomes 0xFF & ~0x0C = 0xF3. A
// main area of 2048 bytes has room for 8192 blocks.
std::vector<u8> StatusModel(const BlockSet& bad) {
  std::vector<u8> main(kMain, 0xFF);
  for (u32 blk : bad) main[blk / 4] &= static_cast<u8>(~(3u << (2 * (blk % 4))));
  return WithSpareCode(main);
}

// The n-th good block counted down from the top (n = 0: the highest).
u32 TopGoodBlock(const BlockSet& bad, u32 devBlocks, u32 n) {
  // The socket must have more than n good blocks, as the loop has no other end. The decrement of n
  // is reached only for a good block, so bad ones do not count: with 61 and 62 bad out of 64
  // blocks, n = 1 gives 60.
  for (u32 phys = devBlocks;; ) {
    --phys;
    if (bad.count(phys) == 0 && n-- == 0) return phys;
  }
}

// Sets up the large-page geometry and models the table pages that both table schemes must produce.
// A test that changes the block count or page size and then programs or reads image data has to
// rebuild the image.
class SgBbtTest : public parttest::PartitionRig {
 protected:
  void SetUp() override {
    // The base set-up runs first so that the values below stand. The pattern image follows the
    // geometry because its length depends on page size and pages per block.
    PartitionRig::SetUp();
    geometry.mainWords = kMain;
    geometry.spareWords = kSpare;
    geometry.pagesPerBlock = 4;
    image = rig::PatternImage(geometry, geometry.imgBlocks);
    host.SetImage(image);
    host.SetWorkSpaceSize(kWorkSpace);
  }
  // The table pages of every socket as the model has them, on the socket's two highest good blocks.
  void AddTables(rig::DeviceContents& expected, const BlockSet& bad) const {
    // Pages 0 and 1 are the socket's own, while later pages come from the image at logical block
    // 63 for copy 0 and 62 for copy 1 on a 64-block device, wherever the copy lies physically. The
    // image therefore has to cover all device blocks. Entries already in the expected contents are
    // replaced.
    for (u32 copy = 0; copy < 2; ++copy) {
      const u32 phys = TopGoodBlock(bad, geometry.devBlocks, copy);
      expected[{phys, 0}] = HeaderModel(copy, static_cast<u32>(bad.size()));
      expected[{phys, 1}] = StatusModel(bad);
      for (u32 page = 2; page < geometry.pagesPerBlock; ++page) {
        const std::size_t at = (std::size_t{geometry.devBlocks - 1 - copy} * geometry.pagesPerBlock + page) *
                               geometry.PageBytes();
        expected[{phys, page}] = std::vector<u8>(image.begin() + at, image.begin() + at + geometry.PageBytes());
      }
    }
  }
  std::vector<u8> image;
};

TEST_F(SgBbtTest, TheHeaderNamesTheTableItsCopyItsFormatAndTheBadBlockCount) {
  Build(BBMgr_SG_BBT::kId);
  ASSERT_FALSE(PowerUp({BlockSet{5}, {}, {}, {}}));
  const std::vector<u8> bbt0 = PageFor(63, 0, 0);
  EXPECT_EQ(Bytes(bbt0, 0, 20), (std::vector<u8>{0x42, 0x42, 0x54, 0x00, 0, 0, 0, 0, 0, 0, 0, 0, 0x00, 0x02, 0x00,
                                                 0x00, 0x01, 0x00, 0x00, 0x00}));
  EXPECT_EQ(bbt0, HeaderModel(0, 1));
  EXPECT_EQ(PageFor(62, 0, 0), HeaderModel(1, 1));
  EXPECT_EQ(Bytes(PageFor(62, 0, 0), 8, 4), (std::vector<u8>{0x01, 0x00, 0x00, 0x00}));
  // DUT 1 has no bad blocks, so its header differs from DUT 0's for the same logical page: the
  // tables are made per socket.
  EXPECT_EQ(PageFor(63, 0, 1), HeaderModel(0, 0));
}

TEST_F(SgBbtTest, BadBlockFiveClearsItsBitPairInByteOneOfBothStatusPages) {
  Build(BBMgr_SG_BBT::kId);
  ASSERT_FALSE(PowerUp({BlockSet{5}, {}, {}, {}}));
  for (u32 blk : {63u, 62u}) {
    const std::vector<u8> status = PageFor(blk, 1, 0);
    EXPECT_EQ(status[1], 0xF3);
    EXPECT_EQ(status, StatusModel({5}));
  }
  EXPECT_EQ(PageFor(63, 1, 2), StatusModel({}));
}

TEST_F(SgBbtTest, WithoutBadBlocksTheTablesTakeTheTopBlocksAndListNothing) {
  Build(BBMgr_SG_BBT::kId);
  ASSERT_FALSE(PowerUp({}));
  EXPECT_EQ(Translate(63, 0), 63u);
  EXPECT_EQ(Translate(62, 0), 62u);
  EXPECT_EQ(Bytes(PageFor(63, 0, 3), 16, 4), std::vector<u8>(4, 0x00));
  EXPECT_EQ(Bytes(PageFor(62, 1, 3), 0, kMain), std::vector<u8>(kMain, 0xFF));
}

TEST_F(SgBbtTest, ABadTopBlockMovesBothCopiesDownAndIsListedInBoth) {
  Build(BBMgr_SG_BBT::kId);
  ASSERT_FALSE(PowerUp({BlockSet{}, {63}, {62, 61}, {}}));
  EXPECT_EQ(Translate(63, 1), 62u);
  EXPECT_EQ(Translate(62, 1), 61u);
  EXPECT_EQ(Translate(63, 2), 63u);
  // Copy 0 keeps block 63 on DUT 2; copy 1 passes over 62 and 61 and lands on 60.
  EXPECT_EQ(Translate(62, 2), 60u);
  // Block 63 is the top bit pair of byte 63 / 4 = 15, so both copies must show it as 00 on DUT 1.
  for (u32 blk : {63u, 62u}) EXPECT_EQ(PageFor(blk, 1, 1)[15] >> 6, 0);
}

TEST_F(SgBbtTest, TablePagesTwoAndUpCarryTheImage) {
  Build(BBMgr_SG_BBT::kId);
  ASSERT_FALSE(PowerUp({}));
  // The comparison covers the spare area too, so no code is written over the image's own spare
  // bytes from page 2 on.
  EXPECT_EQ(PageFor(63, 2, 0), std::vector<u8>(geometry.PageBytes(), kWindowByte));
}

TEST_F(SgBbtTest, TheReserveBelowTheTablesHasNoBlockAndIsNotProgrammed) {
  Build(BBMgr_SG_BBT::kId);
  EXPECT_EQ(scheme->NumBlocksProgGet(), 64u);
  EXPECT_EQ(scheme->GetBadBlockMarkOffset(), 48u);
  std::vector<std::pair<u32, u32>> selection;
  // The order counts: the six reserve blocks are switched off from 61 down to 56, then the two
  // table blocks are switched on. Blocks 0 to 55 need no change.
  for (u32 blk = 61; blk >= 56; --blk) selection.push_back({blk, 0});
  selection.push_back({63, 1});
  selection.push_back({62, 1});
  EXPECT_EQ(host.BlockEnableChanges(BLOCK_OP_PROGRAM), selection);
  ASSERT_FALSE(PowerUp({BlockSet{3}, {}, {}, {}}));
  for (u32 blk = 56; blk < 62; ++blk) EXPECT_EQ(Translate(blk, 0), BadBlockMgr::kNoBlock) << blk;
  // The reserve has no logical blocks of its own but takes the overflow of the data: one bad block
  // pushes logical 55 onto physical 56.
  EXPECT_EQ(Translate(55, 0), 56u);
  EXPECT_EQ(Translate(2, 0), 2u);
  EXPECT_EQ(Translate(3, 0), 4u);
}

TEST_F(SgBbtTest, EverySocketHoldsTheImageOnItsGoodBlocksAndItsOwnTables) {
  Build(BBMgr_SG_BBT::kId);
  const DutBlocks bad = {BlockSet{}, {0 + 5, 40}, {63, 20, 21, 22}, {1, 62, 60}};
  ASSERT_FALSE(PowerUp(bad));
  Program();
  for (int dut = 0; dut < 4; ++dut) {
    // The partition values are start, end and number of data blocks: 64 less two tables and six
    // reserve blocks leaves 56. DUT 2 has three bad blocks among its data, so the data reaches
    // block 58, below its tables on 61 and 62.
    rig::DeviceContents expected = parttest::PartitionLayout(geometry, image, {{0, 63, 56}}, bad[dut]);
    AddTables(expected, bad[dut]);
    EXPECT_EQ(Device(dut), expected) << "DUT " << dut;
  }
  EXPECT_TRUE(Verify().empty());
}

TEST_F(SgBbtTest, APartitionTableMapsEachPartitionFromItsStartAndTheTablesAtTheTop) {
  parttest::SetQmpPartitions(host, parts);
  // The scheme wants the attribute of all 16 partitions, also of those not in use.
  for (u32 n = 1; n <= 16; ++n) host.SetFeature("QMP Partition " + std::to_string(n) + " Attribute", 0);
  Build(BBMgr_SG_BBT_MPF::kId);
  const DutBlocks bad = {BlockSet{}, {3, 63}, {16, 17, 50}, {2, 13, 62}};
  ASSERT_FALSE(PowerUp(bad));
  Program();
  for (int dut = 0; dut < 4; ++dut) {
    rig::DeviceContents expected = parttest::PartitionLayout(geometry, image, parts, bad[dut]);
    AddTables(expected, bad[dut]);
    EXPECT_EQ(Device(dut), expected) << "DUT " << dut;
  }
}

TEST_F(SgBbtTest, ThePartitionSchemeProgramsOnlyDataBlocksAndTheTableBlocks) {
  parttest::SetQmpPartitions(host, {{4, 9, 3}, {20, 30, 2}});
  for (u32 n = 1; n <= 16; ++n) host.SetFeature("QMP Partition " + std::to_string(n) + " Attribute", n);
  Build(BBMgr_SG_BBT_MPF::kId);
  std::vector<std::pair<u32, u32>> expected;
  // Everything is switched off first, then the used blocks are switched on: start 4 with length 3
  // gives 4 to 6, start 20 with length 2 gives 20 and 21, and the tables come last. Block 10 lies
  // in no partition and so has no physical block.
  for (u32 blk = 0; blk < 64; ++blk) expected.push_back({blk, 0});
  for (u32 blk : {4u, 5u, 6u, 20u, 21u, 63u, 62u}) expected.push_back({blk, 1});
  EXPECT_EQ(host.BlockEnableChanges(BLOCK_OP_PROGRAM), expected);
  EXPECT_EQ(host.BlockEnableCommits(), 1u);
  ASSERT_FALSE(PowerUp({}));
  EXPECT_EQ(Translate(10, 0), BadBlockMgr::kNoBlock);
}

TEST_F(SgBbtTest, APartitionShortOfGoodBlocksIsReportedWithItsIndexAndTheOtherSocketsGoOn) {
  geometry.devBlocks = 256;
  geometry.imgBlocks = 256;
  image = rig::PatternImage(geometry, 256);
  host.SetImage(image);
  // The third partition spans 100 blocks and needs 95 good ones; DUT 1 has six bad blocks there,
  // which leaves 94.
  parttest::SetQmpPartitions(host, {{0, 9, 8}, {10, 99, 40}, {100, 199, 95}});
  for (u32 n = 1; n <= 16; ++n) host.SetFeature("QMP Partition " + std::to_string(n) + " Attribute", 0);
  host.SetFeature("QMP Partition 4 End", 7);  // an unused partition's other values do not count
  host.SetFeature("QMP Partition 4 Length", 300);
  Build(BBMgr_SG_BBT_MPF::kId);
  EXPECT_FALSE(PowerUp({BlockSet{}, {100, 110, 120, 130, 140, 150}, {}, {}}));
  ASSERT_EQ(host.FailReports().size(), 1u);
  EXPECT_EQ(host.FailReports()[0].dutMask, 0x2);
  // The partition index counts from 0, so the third is 2. The socket number in the text runs
  // opposite to the mask: 0x2 is DUT 1, printed as DUT3.
  EXPECT_EQ(host.EventLog().back(), "Not enough blocks in partition 2 on DUT3 \n");
  // The short socket still gets a header with its full count of six bad blocks.
  EXPECT_EQ(PageFor(255, 0, 1), HeaderModel(0, 6));
}

// One job that must be refused: the geometry and work space to set, then the expected host error
// code and its message.
struct Refusal {
  const char* name;
  u32 mainWords;
  u32 spareWords;
  u8 busWidth;
  u32 devBlocks;
  u32 workSpace;
  u32 code;
  const char* message;
};

class SgBbtRefusalTest : public SgBbtTest, public ::testing::WithParamInterface<Refusal> {};

TEST_P(SgBbtRefusalTest, IsRefusedBeforeAnythingIsProgrammed) {
  const Refusal& r = GetParam();
  geometry.mainWords = r.mainWords;
  geometry.spareWords = r.spareWords;
  geometry.busWidth = r.busWidth;
  geometry.devBlocks = r.devBlocks;
  host.SetWorkSpaceSize(r.workSpace);
  for (u32 id : {BBMgr_SG_BBT::kId, BBMgr_SG_BBT_MPF::kId}) {
    // Valid partition settings are in place for both schemes, so the error can only come from the
    // geometry or the work space.
    parttest::SetQmpPartitions(host, {{0, 9, 8}});
    for (u32 n = 1; n <= 16; ++n) host.SetFeature("QMP Partition " + std::to_string(n) + " Attribute", 0);
    EXPECT_HOST_ERROR(Build(id), r.code, r.message);
    // A work-space refusal may come after the block selection has been made, so only the other
    // refusals must leave the selection untouched.
    EXPECT_TRUE(host.BlockEnableChanges(BLOCK_OP_PROGRAM).empty() || r.code == ALG_ERR_WORK_SPACE);
    if (scheme != nullptr) scheme->DeleteObj();
    scheme = nullptr;
  }
}

// Each row is meant to fail on one condition. The 16-bit row doubles the work space to 0x10800,
// since its pages are twice as many bytes. With 128 spare bytes, four pages for four sockets take
// 16 * 2176 = 34816 bytes, more than the 33792 given. The spare area needs 8 chunks * 2 code bytes
// = 16.
INSTANTIATE_TEST_SUITE_P(
    Cases, SgBbtRefusalTest,
    ::testing::Values(
        Refusal{"MainAreaOf512Words", 512, 16, 8, 64, kWorkSpace, ALG_ERR_SETTING, "Not supported NAND GEOMETRY "},
        Refusal{"SixteenBitBus", 2048, 64, 16, 64, 0x10800, ALG_ERR_CONFIG,
                "The SG bad-block table needs an 8-bit bus, the device has 16 bits."},
        Refusal{"SpareTooSmallForTheCode", 2048, 8, 8, 64, kWorkSpace, ALG_ERR_CONFIG,
                "The SG bad-block table needs 16 spare bytes, the device has 8."},
        Refusal{"MoreBlocksThanTheStatusPageHolds", 2048, 64, 8, 8193, kWorkSpace, ALG_ERR_CONFIG,
                "The SG bad-block table covers 2 to 8192 blocks, the device has 8193."},
        Refusal{"WorkSpaceOneByteShort", 2048, 64, 8, 64, kWorkSpace - 1, ALG_ERR_WORK_SPACE,
                "Work Space not large enough, check Database !!!"},
        Refusal{"WorkSpaceBelowLargerPages", 2048, 128, 8, 64, kWorkSpace, ALG_ERR_WORK_SPACE,
                "Work Space not large enough, check Database !!!"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(SgBbtTest, AMissingPartitionAttributeIsRefused) {
  parttest::SetQmpPartitions(host, parts);
  for (u32 n = 1; n <= 15; ++n) host.SetFeature("QMP Partition " + std::to_string(n) + " Attribute", 0);
  EXPECT_HOST_ERROR(Build(BBMgr_SG_BBT_MPF::kId), ALG_ERR_SETTING, "Missing parameter: QMP Partition 16 Attribute");
}

TEST_F(SgBbtTest, APartitionStartPastTheDeviceIsRefused) {
  // The second partition starts at 70, past the last block 63 and also past its own end at 60; the
  // message names the start.
  parttest::SetQmpPartitions(host, {{0, 9, 8}, {70, 60, 1}});
  for (u32 n = 1; n <= 16; ++n) host.SetFeature("QMP Partition " + std::to_string(n) + " Attribute", 0);
  EXPECT_HOST_ERROR(Build(BBMgr_SG_BBT_MPF::kId), ALG_ERR_SETTING, "Partition Start Address is invalid value.");
}

}  // namespace
