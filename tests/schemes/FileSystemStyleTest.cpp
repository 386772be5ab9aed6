/*
 * Checks the scheme that leaves good image blocks in place, gives each bad block the next good
 * block of a reserved area at the device's end, and writes those pairs into page 0 of block 0. A
 * test sets the geometry and options first, builds the scheme, then feeds PowerUp one bad-block
 * set per socket. From there it reads the result in three ways: block translation, the page handed
 * out for block 0, and the contents of the programmed devices. Settings with no room for the area
 * or the map must already fail in Initialize.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <string>
#include <vector>

#include "RelocationTableRig.h"
#include "bbm/BbmTestUtil.h"
#include "schemes/table/BBMgrFS.h"

namespace {
using bbmtest::HasLine;
using rig::BlockSet;

class FileSystemStyleTest : public reltable::RelocationRig {
 protected:
  // 4,096 blocks of 2,048 + 64-byte pages, the last 80 reserved.
  void SetUp() override {
    LargePage(4096, 2);
    geometry.blkBadMax = 80;
  }
  // The map differs between sockets, so the page must come in set mode, with data per socket, and
  // not in gang mode. The bytes are copied out, so a later hand-out cannot change a page under
  // comparison.
  std::vector<u8> MapPage(int dut) {
    BadBlockMgr::DATA_MODE_E mode;
    const std::vector<const u8*> data = PageData(0, 0, mode);
    EXPECT_EQ(mode, BadBlockMgr::DATA_MODE_SET);
    return std::vector<u8>(data[dut], data[dut] + geometry.PageBytes());
  }
  void ExpectRefused(const std::string& message, u32 code = ALG_ERR_SETTING) {
    Construct(BBMgrFS::kId);
    EXPECT_HOST_ERROR(scheme->Initialize(), code, message);
  }
};

TEST_F(FileSystemStyleTest, TheReservedAreaIsTheLastMaxBadBlocksOfTheDevice) {
  Build(BBMgrFS::kId);
  EXPECT_TRUE(HasLine(host.EventLog(), "No image page get.\n"));
  EXPECT_TRUE(HasLine(host.EventLog(), "m_usRBAStartNo=4016, m_usRBABlkAmount=80"));
  EXPECT_TRUE(HasLine(host.EventLog(), "m_usUBAStartNo=0"));
  EXPECT_EQ(scheme->NumBlocksProgGet(), 2u);
}

TEST_F(FileSystemStyleTest, BadBlocksTakeTheGoodReservedBlocksUpwardInListOrder) {
  LargePage(4096, 8);
  geometry.blkBadMax = 80;
  Build(BBMgrFS::kId);
  // Bad blocks of the reserved area are listed too. Block 5 takes 4016; 4017 and 4018 then go to
  // 4019 and 4020. Pair n, counted from 1, has its replacement at byte 6 + 4n, so the first is at
  // byte 10, behind the bad block's number at byte 8.
  const BlockSet bad = {5, 4017, 4018};
  ASSERT_FALSE(PowerUp({BlockSet{}, bad, {}, {}}));
  EXPECT_EQ(Phys(5, 1), 4016u);
  EXPECT_EQ(Phys(5, 0), 5u);
  EXPECT_EQ(Phys(1, 1), 1u);
  const std::vector<u8> map = MapPage(1);
  const std::vector<u8> golden = {0x05, 0x00, 0xB0, 0x0F, 0xB1, 0x0F, 0xB3, 0x0F, 0xB2, 0x0F, 0xB4, 0x0F};
  EXPECT_EQ(Part(map, 8, 12), golden);
  for (u32 rank = 1; rank <= bad.size(); ++rank)
    EXPECT_EQ(hw::LoadLE16(&map[6 + 4 * rank]), reltable::RankedBlockUp(bad, rank, 4016, 4096));
}

struct ByteOrderCase {
  u8 busWidth;
  bool option8;
  std::vector<u8> pair;
};

class FileSystemStyleByteOrderTest : public FileSystemStyleTest, public ::testing::WithParamInterface<ByteOrderCase> {};

// Block 0x0105 has two different bytes, so an exchange is visible. A 16-bit bus turns 05 01 into
// 01 05 unless the byte-order option is on.
TEST_P(FileSystemStyleByteOrderTest, ThePairsFollowTheImageWordOrderOfTheBus) {
  const ByteOrderCase& c = GetParam();
  LargePage(4096, 2, c.busWidth);
  geometry.blkBadMax = 80;
  host.SetOption(OPTION_WORD_BYTE_ORDER, c.option8);
  Build(BBMgrFS::kId);
  ASSERT_FALSE(PowerUp({BlockSet{}, {}, {0x0105}, {}}));
  EXPECT_EQ(Part(MapPage(2), 8, 4), c.pair);
}

INSTANTIATE_TEST_SUITE_P(Buses, FileSystemStyleByteOrderTest,
                         ::testing::Values(ByteOrderCase{8, false, {0x05, 0x01, 0xB0, 0x0F}},
                                           ByteOrderCase{16, false, {0x01, 0x05, 0x0F, 0xB0}},
                                           ByteOrderCase{16, true, {0x05, 0x01, 0xB0, 0x0F}}));

// The first 8 bytes come from the image and everything behind the pairs is 0xFF, so a single pair
// ends the written part at byte 12. Page 1 goes out in gang mode with plain image data.
TEST_F(FileSystemStyleTest, BlockZeroPageZeroKeepsTheImageHeadAndAnErasedSpareArea) {
  Build(BBMgrFS::kId);
  ASSERT_FALSE(PowerUp({BlockSet{}, {7}, {}, {}}));
  const std::vector<u8> image = ImagePage(0, 0);
  for (int dut : {0, 1}) {
    const std::vector<u8> map = MapPage(dut);
    EXPECT_EQ(Part(map, 0, 8), Part(image, 0, 8));
    EXPECT_EQ(Part(map, 2048, 64), std::vector<u8>(64, 0xFF));
  }
  EXPECT_EQ(Part(MapPage(0), 8, geometry.PageBytes() - 8), std::vector<u8>(geometry.PageBytes() - 8, 0xFF));
  EXPECT_EQ(Part(MapPage(1), 12, geometry.PageBytes() - 12), std::vector<u8>(geometry.PageBytes() - 12, 0xFF));
  BadBlockMgr::DATA_MODE_E mode;
  const std::vector<const u8*> other = PageData(0, 1, mode);
  EXPECT_EQ(mode, BadBlockMgr::DATA_MODE_GANG);
  EXPECT_EQ(std::vector<u8>(other[1], other[1] + geometry.PageBytes()), ImagePage(0, 1));
}

TEST_F(FileSystemStyleTest, TheProgrammedDevicesHoldTheImageInPlaceAndTheMapInBlockZero) {
  LargePage(128, 3);
  geometry.blkBadMax = 4;
  Build(BBMgrFS::kId);
  // The reserved blocks are 124 to 127. Socket 3 sends 1 to 124, 2 to 126 and the reserved bad
  // block 125 to 127, which uses the area up.
  const rig::DutBlocks bad = {BlockSet{}, {1}, {2, 124}, {1, 2, 125}};
  ASSERT_FALSE(PowerUp(bad));
  Program();
  EXPECT_TRUE(Verify().empty());
  for (int dut = 0; dut < MAX_SOCKET_NUM; ++dut) {
    const BlockSet& dutBad = bad[dut];
    const auto replacement = [&](u32 blk) {
      const u32 rank = static_cast<u32>(std::distance(dutBad.begin(), dutBad.find(blk))) + 1;
      return reltable::RankedBlockUp(dutBad, rank, 124, 128);
    };
    const auto physOf = [&](u32 blk) { return dutBad.count(blk) == 0 ? blk : replacement(blk); };
    rig::DeviceContents expected = rig::LinearLayout(geometry, host.Image(), 3, physOf, geometry.PageBytes());
    std::vector<u8>& map = expected[{physOf(0), 0}];
    // The fill starts behind the image's 8-byte head and runs through the spare area. It must come
    // before the pairs are stored, or it would wipe them.
    std::fill(map.begin() + 8, map.end(), 0xFF);
    u32 at = 8;
    for (u32 blk : dutBad) {
      hw::StoreLE16(&map[at], static_cast<u16>(blk));
      hw::StoreLE16(&map[at + 2], static_cast<u16>(replacement(blk)));
      at += 4;
    }
    EXPECT_EQ(Device(dut), expected) << "DUT" << dut + 1;
  }
}

// Bad blocks inside the area leave fewer good ones than the list needs: the walk would run past the device.
TEST_F(FileSystemStyleTest, AnAreaWithTooFewGoodBlocksRefusesTheSocketInsteadOfRunningPastTheDevice) {
  LargePage(128, 2);
  // The area is 126 and 127. Two bad blocks match its size, but 127 is one of them, so a check of
  // the count alone would pass and the walk would need a block 128.
  geometry.blkBadMax = 2;
  Build(BBMgrFS::kId);
  host.SetFailPolicy(sim::FailPolicy::AlwaysEnd);
  EXPECT_TRUE(PowerUp({BlockSet{}, {1, 127}, {}, {}}));
  EXPECT_TRUE(HasLine(host.EventLog(),
                      "Reserved block array too small, too many bad blocks, need:2 blocks on DUT2 \n"));
  EXPECT_LT(Phys(1, 1), 128u);
  EXPECT_EQ(Part(MapPage(1), 8, 8), std::vector<u8>(8, 0xFF));
}

TEST_F(FileSystemStyleTest, ABadBlockZeroIsReportedAndTheMapStillBuilt) {
  Build(BBMgrFS::kId);
  host.SetFailPolicy(sim::FailPolicy::AlwaysGoOn);
  PowerUp({BlockSet{}, {}, {0}, {}});
  EXPECT_TRUE(HasLine(host.EventLog(), "Block 0 for map table is bad on DUT3."));
  EXPECT_EQ(Part(MapPage(2), 8, 4), (std::vector<u8>{0x00, 0x00, 0xB0, 0x0F}));
}

TEST_F(FileSystemStyleTest, TranslationRefusesBlocksOutsideTheUserArea) {
  Build(BBMgrFS::kId);
  ASSERT_FALSE(PowerUp({}));
  u32 phys[MAX_SOCKET_NUM] = {};
  EXPECT_HOST_ERROR(scheme->BlockNumTranslate(2, phys), ALG_ERR_ADDRESS, "");
}

struct RefusalCase {
  u32 devBlocks;
  u32 imgBlocks;
  u32 blkBadMax;
  std::string message;
};

class FileSystemStyleRefusalTest : public FileSystemStyleTest, public ::testing::WithParamInterface<RefusalCase> {};

TEST_P(FileSystemStyleRefusalTest, AreasTheDeviceCannotHoldAreRefused) {
  const RefusalCase& c = GetParam();
  LargePage(c.devBlocks, 2);
  geometry.imgBlocks = c.imgBlocks;
  geometry.blkBadMax = c.blkBadMax;
  ExpectRefused(c.message);
}

// A reserve of 128 starts at block 0, on top of the image. 511 pairs need 8 + 4 x 511 = 2,052
// bytes; 510 would fill the 2,048 exactly.
INSTANTIATE_TEST_SUITE_P(
    Settings, FileSystemStyleRefusalTest,
    ::testing::Values(RefusalCase{128, 129, 4, "Image blks exceed device blks"},
                      RefusalCase{128, 2, 128, "UBA start block is in RBA area."},
                      RefusalCase{128, 2, 129, "Max bad blocks 129 exceed the device's 128 blocks"},
                      RefusalCase{1024, 2, 511, "Max bad blocks 511: a map of 511 pairs does not fit the 2048-byte main area"}));

}  // namespace
