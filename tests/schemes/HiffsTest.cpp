#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "RelocationTableRig.h"
#include "bbm/BbmTestUtil.h"
#include "hw/ByteOrder.h"
#include "schemes/table/BBMgr_TD_HIFFS.h"

namespace {
using rig::BlockSet;

class HiffsTest : public reltable::RelocationRig {
 protected:
  // A whole-device image on small pages (512 + 16 bytes, two a block), a limit of 80.
  void SetUp() override { SmallPage(4096); }
  void SmallPage(u32 blocks, u32 mainBytes = 512) {
    geometry.devBlocks = blocks;
    geometry.imgBlocks = blocks;
    geometry.pagesPerBlock = 2;
    geometry.mainWords = mainBytes;
    geometry.spareWords = 16;
    geometry.blkBadMax = 80;
    host.SetImage(rig::PatternImage(geometry, blocks));
  }
  std::vector<u8> Sector(u32 blk, int dut) {
    BadBlockMgr::DATA_MODE_E mode;
    const std::vector<const u8*> data = PageData(blk, 0, mode);
    EXPECT_EQ(mode, BadBlockMgr::DATA_MODE_SET);
    return std::vector<u8>(data[dut], data[dut] + geometry.PageBytes());
  }
  static std::vector<u8> Entry(const std::vector<u8>& sector, u32 e) { return Part(sector, 12 + 4 * e, 4); }
  static u32 WordSum(const std::vector<u8>& sector) {
    u32 sum = 0;
    for (u32 at = 0; at < 508; at += 4) sum += hw::LoadLE32(&sector[at]);
    return sum;
  }
  void ExpectRefused(const std::string& message, u32 code = ALG_ERR_SETTING) {
    Construct(BBMgr_TD_HIFFS::kId);
    EXPECT_HOST_ERROR(scheme->Initialize(), code, message);
  }
};

const std::vector<u8> kMapBlock = {0xFC, 0xFF, 0xFF, 0x00};
const std::vector<u8> kBad = {0xF9, 0xFF, 0xFF, 0x00};
const std::vector<u8> kFree = {0xFF, 0xFF, 0xFF, 0x00};

TEST_F(HiffsTest, TheTwoMapBlocksOpenTheReserveAndTheRestOfItIsNotProgrammedFromTheImage) {
  Build(BBMgr_TD_HIFFS::kId);
  const std::vector<std::pair<u32, u32>>& changes = host.BlockEnableChanges(BLOCK_OP_PROGRAM);
  ASSERT_EQ(changes.size(), 82u);
  EXPECT_EQ(changes[0], std::make_pair(4015u, 1u));
  EXPECT_EQ(changes[1], std::make_pair(4014u, 1u));
  for (u32 i = 0; i < 80; ++i) EXPECT_EQ(changes[2 + i], std::make_pair(4095u - i, 0u));
  for (const std::string& line : host.EventLog()) EXPECT_LE(line.size(), EVT_LOG_LINE_MAX) << line;
  ASSERT_FALSE(PowerUp({}));
  const std::vector<u8> copy1 = Sector(4015, 0);
  const std::vector<u8> copy2 = Sector(4014, 0);
  EXPECT_EQ(Part(copy2, 0, 12), (std::vector<u8>{0x0E, 0xC7, 0xB3, 0x5D, 1, 0, 0, 0, 0, 0, 0, 0}));
  EXPECT_EQ(copy1[4], 0);
  EXPECT_EQ(Entry(copy2, 0), kMapBlock);
  EXPECT_EQ(Entry(copy2, 1), kMapBlock);
  for (u32 e = 2; e < 82; ++e) EXPECT_EQ(Entry(copy2, e), kFree) << e;
  EXPECT_EQ(Part(copy2, 12 + 4 * 82, 492 - 12 - 4 * 82), std::vector<u8>(492 - 12 - 4 * 82, 0xFF));
  EXPECT_EQ(Part(copy2, 492, 16), std::vector<u8>(16, 0));
  EXPECT_EQ(Part(copy2, 512, geometry.PageBytes() - 512), std::vector<u8>(geometry.PageBytes() - 512, 0xFF));
}

struct MapCase {
  BlockSet bad;
  std::vector<std::pair<u32, u32>> translated;
  std::vector<std::pair<u32, std::vector<u8>>> entries;
  u32 copy1Block;
  u32 copy2Block;
};

class HiffsMapTest : public HiffsTest, public ::testing::WithParamInterface<MapCase> {};

TEST_P(HiffsMapTest, ReplacementsComeDownFromTheLastBlockAndTheSectorDescribesTheReserve) {
  const MapCase& c = GetParam();
  Build(BBMgr_TD_HIFFS::kId);
  ASSERT_FALSE(PowerUp({BlockSet{}, c.bad, {}, {}}));
  for (const auto& t : c.translated) EXPECT_EQ(Phys(t.first, 1), t.second) << t.first;
  EXPECT_EQ(Phys(4015, 1), c.copy1Block);
  EXPECT_EQ(Phys(4014, 1), c.copy2Block);
  const std::vector<u8> copy1 = Sector(4015, 1);
  const std::vector<u8> copy2 = Sector(4014, 1);
  for (const auto& e : c.entries) EXPECT_EQ(Entry(copy2, e.first), e.second) << e.first;
  EXPECT_EQ(hw::LoadLE32(&copy2[508]), WordSum(copy2));
  EXPECT_EQ(hw::LoadLE32(&copy1[508]), WordSum(copy1));
  EXPECT_EQ(hw::LoadLE32(&copy1[508]), hw::LoadLE32(&copy2[508]) - 1);
  EXPECT_EQ(Part(copy1, 5, 503), Part(copy2, 5, 503));
}

INSTANTIATE_TEST_SUITE_P(
    On4096Blocks, HiffsMapTest,
    ::testing::Values(MapCase{{7, 9},
                              {{7, 4095}, {9, 4094}, {8, 8}},
                              {{81, {0x07, 0, 0, 0}}, {80, {0x09, 0, 0, 0}}, {0, kMapBlock}},
                              4015,
                              4014},
                      MapCase{{7, 4095}, {{7, 4094}}, {{81, kBad}, {80, {0x07, 0, 0, 0}}}, 4015, 4014},
                      MapCase{{4014}, {}, {{0, kBad}, {1, kMapBlock}, {2, kMapBlock}, {3, kFree}}, 4016, 4015}));

TEST_F(HiffsTest, TranslationRefusesBlocksPastTheImage) {
  Build(BBMgr_TD_HIFFS::kId);
  ASSERT_FALSE(PowerUp({}));
  u32 phys[MAX_SOCKET_NUM] = {};
  EXPECT_HOST_ERROR(scheme->BlockNumTranslate(4096, phys), ALG_ERR_ADDRESS, "");
}

TEST_F(HiffsTest, ALimitAbove120IsRefusedWithItsEventLine) {
  geometry.blkBadMax = 121;
  ExpectRefused("Too many bad block allowed");
  EXPECT_TRUE(bbmtest::HasLine(
      host.EventLog(), "ERROR: ONLY 120 bad blocks at maximum supported!, but currently m_blk_bad_max = #121\n"));
}

// Entries 120 and 121 would fall on the sector's trailing zeros.
TEST_F(HiffsTest, ALimitWhoseEntriesRunIntoTheTrailingZerosIsRefused) {
  geometry.blkBadMax = 119;
  ExpectRefused("Max bad blocks 119: the map sector holds the entries of 118 at most");
}

TEST_F(HiffsTest, ALimitOf118StillFitsTheSector) {
  geometry.blkBadMax = 118;
  Build(BBMgr_TD_HIFFS::kId);
  ASSERT_FALSE(PowerUp({BlockSet{}, {7}, {}, {}}));
  const std::vector<u8> copy2 = Sector(geometry.devBlocks - 120, 1);
  EXPECT_EQ(Entry(copy2, 119), (std::vector<u8>{0x07, 0, 0, 0}));
  EXPECT_EQ(Part(copy2, 492, 16), std::vector<u8>(16, 0));
}

TEST_F(HiffsTest, AnImageThatEndsBeforeTheMapBlocksIsRefused) {
  host.Image().resize(4015 * 2 * 528);
  ExpectRefused("Image of 4239840 bytes ends before the BBM map blocks 4015 and 4014");
}

TEST_F(HiffsTest, AMainAreaSmallerThanTheSectorIsRefused) {
  SmallPage(1024, 256);
  ExpectRefused("A 256-byte main area cannot hold the 512-byte bad block map sector", ALG_ERR_CONFIG);
}

}  // namespace
