// The Mode4 and Mode5 table-page schemes through the rig: the image one good block higher than the plain skip,
// each socket's table page on every page of its first good block (decoded against a model of its own), the
// offset that moves the image up and leaves the table out, the count wrap, and the refusals.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "SchemeRig.h"
#include "schemes/skip/BBMgr_MODE4.h"
#include "schemes/skip/BBMgr_MODE5.h"

namespace {
using rig::BlockSet;
using rig::DutBlocks;
using rig::PageKey;

// DUT 2 has exactly the allowed three bad blocks.
const DutBlocks kBad = {BlockSet{}, {1}, {3, 7, 9}, {14, 15}};

struct Mode {
  u32 id;
  const char* name;
  u32 countBytes;
};
const Mode kMode4 = {BBMgr_MODE4::kId, "NAND128MMODE4", 1};
const Mode kMode5 = {BBMgr_MODE5::kId, "NAND002GMODE5", 2};

// The table page: name, 0, FF FF, the count of listed blocks + 1, two zero bytes, the blocks as 16-bit LE.
std::vector<u8> TableModel(const Mode& mode, const BlockSet& bad, u32 pageBytes) {
  std::vector<u8> page(pageBytes, 0xFF);
  std::memcpy(page.data(), mode.name, 13);
  page[13] = 0;
  const u32 count = static_cast<u32>(bad.size()) + 1;
  page[16] = static_cast<u8>(count);
  if (mode.countBytes == 2) page[17] = static_cast<u8>(count >> 8);
  u32 at = 16 + mode.countBytes;
  page[at++] = 0;
  page[at++] = 0;
  for (u32 blk : bad) {
    page[at++] = static_cast<u8>(blk);
    page[at++] = static_cast<u8>(blk >> 8);
  }
  return page;
}

class TablePageFixture : public rig::SchemeRig {
 protected:
  void SetUp() override {
    geometry.devBlocks = 16;
    geometry.imgBlocks = 16;
    geometry.pagesPerBlock = 2;
    geometry.blkBadMax = 3;
    geometry.mainWords = 32;
    geometry.spareWords = 8;
    SetImage(16);
  }
  void SetImage(u32 blocks) {
    geometry.imgBlocks = blocks;
    image = rig::PatternImage(geometry, blocks);
    host.SetImage(image);
  }
  void ProgramAll(const DutBlocks& bad) {
    ASSERT_FALSE(PowerUp(bad));
    host.SetOperation(HOST_OP_PROGRAM);
    Program();
    host.SetOperation(HOST_OP_VERIFY);
    EXPECT_TRUE(Verify().empty());
  }
  // Image blocks [0, count) on the (b + shift)-th good block, and with `table` the table page on every page
  // of the first good block.
  rig::DeviceContents Expected(const Mode* table, int dut, u32 count, u32 shift) const {
    const auto physOf = [&](u32 logBlk) { return rig::KthGoodBlock(kBad[dut], logBlk + shift); };
    rig::DeviceContents expected = rig::LinearLayout(geometry, image, count, physOf, geometry.PageBytes());
    if (table == nullptr) return expected;
    for (u32 page = 0; page < geometry.pagesPerBlock; ++page)
      expected[PageKey{rig::KthGoodBlock(kBad[dut], 0), page}] = TableModel(*table, kBad[dut], geometry.PageBytes());
    return expected;
  }
  std::vector<u8> image;
};

class TablePageSkipTest : public TablePageFixture, public ::testing::WithParamInterface<Mode> {};

TEST_P(TablePageSkipTest, EachSocketHoldsItsTableOnItsFirstGoodBlockAndTheImageOneGoodBlockHigher) {
  Build(GetParam().id);
  // 16 blocks less 3 allowed bad ones hold the table block and 12 image blocks.
  EXPECT_EQ(scheme->NumBlocksProgGet(), 13u);
  EXPECT_EQ(scheme->NumBlocksReadGet(), 12u);
  ProgramAll(kBad);
  for (int dut = 0; dut < 4; ++dut) EXPECT_EQ(Device(dut), Expected(&GetParam(), dut, 12, 1)) << "DUT " << dut;
}

TEST_P(TablePageSkipTest, AnOffsetMovesTheImageUpAndLeavesTheTableOut) {
  host.SetFeature(TablePageSkip::kOffsetSetting, 3);
  Build(GetParam().id);
  EXPECT_EQ(scheme->NumBlocksProgGet(), 9u);
  EXPECT_EQ(scheme->NumBlocksReadGet(), 9u);
  ProgramAll(kBad);
  // Image block 0 on the fifth good block.
  for (int dut = 0; dut < 4; ++dut) EXPECT_EQ(Device(dut), Expected(nullptr, dut, 9, 4)) << "DUT " << dut;
}

TEST_P(TablePageSkipTest, AnOffsetThatLeavesNoImageBlockIsRefused) {
  host.SetFeature(TablePageSkip::kOffsetSetting, 13);
  Construct(GetParam().id);
  EXPECT_HOST_ERROR(Start(), ALG_ERR_SETTING,
                    "\"device blocks offset\" = 13 leaves no block for the image on 16 blocks with 3 bad blocks "
                    "allowed");
}

TEST_P(TablePageSkipTest, APageThatCannotHoldTheTableIsRefused) {
  geometry.mainWords = 16;
  geometry.spareWords = 4;
  Construct(GetParam().id);
  EXPECT_HOST_ERROR(Start(), ALG_ERR_CONFIG, "A 20-byte page cannot hold a table of 4 bad blocks");
}

TEST_P(TablePageSkipTest, OnA16BitBusTheTableGoesOutInDeviceByteOrder) {
  geometry.busWidth = 16;
  geometry.mainWords = 16;
  geometry.spareWords = 4;
  SetImage(16);
  Build(GetParam().id);
  ASSERT_FALSE(PowerUp(kBad));
  u8* data[MAX_SOCKET_NUM] = {};
  BadBlockMgr::DATA_MODE_E mode = BadBlockMgr::DATA_MODE_GANG;
  ImagePageInfo window = Window(image, geometry, 0, 16);
  scheme->PageDataGet(scheme->NumBlocksProgGet() - 1, 1, mode, data, window);
  ASSERT_EQ(mode, BadBlockMgr::DATA_MODE_SET);
  for (int dut = 0; dut < 4; ++dut) {
    std::vector<u8> expected = TableModel(GetParam(), kBad[dut], 40);
    for (u32 i = 0; i < expected.size(); i += 2) std::swap(expected[i], expected[i + 1]);
    EXPECT_EQ(std::vector<u8>(data[dut], data[dut] + 40), expected) << "DUT " << dut;
  }
}

TEST_P(TablePageSkipTest, AnEmptyListCountsOne) {
  Build(GetParam().id);
  ASSERT_FALSE(PowerUp({}));
  u8* data[MAX_SOCKET_NUM] = {};
  BadBlockMgr::DATA_MODE_E mode = BadBlockMgr::DATA_MODE_GANG;
  ImagePageInfo window = Window(image, geometry, 0, 16);
  scheme->PageDataGet(12, 0, mode, data, window);
  std::vector<u8> golden(data[0], data[0] + 40);
  std::vector<u8> expected(GetParam().name, GetParam().name + 13);
  const std::vector<u8> fields = GetParam().countBytes == 1 ? std::vector<u8>{0, 0xFF, 0xFF, 1, 0, 0}
                                                            : std::vector<u8>{0, 0xFF, 0xFF, 1, 0, 0, 0};
  expected.insert(expected.end(), fields.begin(), fields.end());
  expected.resize(40, 0xFF);
  EXPECT_EQ(golden, expected);
}

INSTANTIATE_TEST_SUITE_P(Modes, TablePageSkipTest, ::testing::Values(kMode4, kMode5),
                         [](const auto& info) { return "Id" + std::to_string(info.param.id); });

class TablePageCountTest : public rig::SchemeRig {};

TEST_F(TablePageCountTest, With255ListedBlocksMode4sCountByteWrapsAndMode5sCountHolds256) {
  geometry.devBlocks = 300;
  geometry.imgBlocks = 8;
  geometry.pagesPerBlock = 1;
  geometry.blkBadMax = 255;
  geometry.mainWords = 512;
  geometry.spareWords = 32;
  std::vector<u8> image = rig::PatternImage(geometry, 8);
  host.SetImage(image);
  BlockSet bad;
  for (u32 blk = 1; blk <= 255; ++blk) bad.insert(blk);
  for (const Mode& mode : {kMode4, kMode5}) {
    SCOPED_TRACE(mode.name);
    Build(mode.id);
    ASSERT_FALSE(PowerUp({bad, bad, bad, bad}));
    u8* data[MAX_SOCKET_NUM] = {};
    BadBlockMgr::DATA_MODE_E dataMode = BadBlockMgr::DATA_MODE_GANG;
    ImagePageInfo window = Window(image, geometry, 0, 8);
    // An 8-block image within the room: Mode4 adds the table block, Mode5 gives it the image's last block.
    const u32 tableBlock = mode.id == kMode4.id ? 8 : 7;
    EXPECT_EQ(scheme->NumBlocksProgGet(), tableBlock + 1);
    scheme->PageDataGet(tableBlock, 0, dataMode, data, window);
    EXPECT_EQ(std::vector<u8>(data[3], data[3] + 544), TableModel(mode, bad, 544));
    EXPECT_EQ(data[3][16], 0x00);
    if (mode.countBytes == 2) {
      EXPECT_EQ(data[3][17], 0x01);
    }
    scheme->DeleteObj();
    scheme = nullptr;
  }
}

class TablePageMode5Test : public TablePageFixture {};

TEST_F(TablePageMode5Test, AShortImageGivesItsLastBlockToTheTableAndTheTableBlockJoinsTheJob) {
  SetImage(8);
  host.DeselectBlock(BLOCK_OP_PROGRAM, 7);
  Build(kMode5.id);
  EXPECT_EQ(scheme->NumBlocksProgGet(), 8u);
  const std::vector<std::pair<u32, u32>> selected = {{7, 1}};
  EXPECT_EQ(host.BlockEnableChanges(BLOCK_OP_PROGRAM), selected);
  EXPECT_EQ(host.BlockEnableChanges(BLOCK_OP_ERASE), selected);
  EXPECT_EQ(host.BlockEnableCommits(), 1u);
  ProgramAll(kBad);
  for (int dut = 0; dut < 4; ++dut) EXPECT_EQ(Device(dut), Expected(&kMode5, dut, 7, 1)) << "DUT " << dut;
}

TEST_F(TablePageMode5Test, Mode4LeavesTheSelectionAloneAndAddsTheTableBlockBehindAShortImage) {
  SetImage(8);
  Build(kMode4.id);
  EXPECT_EQ(scheme->NumBlocksProgGet(), 9u);
  EXPECT_TRUE(host.BlockEnableChanges(BLOCK_OP_PROGRAM).empty());
  EXPECT_TRUE(host.BlockEnableChanges(BLOCK_OP_ERASE).empty());
}
}  // namespace
