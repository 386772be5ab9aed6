// The Windows CE style scheme on the rig: the table block and replacements each socket's list gives, the
// BBFI table pages, the image laid out one page later, and the geometries the table cannot serve.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "RelocationTableRig.h"
#include "bbm/BbmTestUtil.h"
#include "ecc/Hamming.h"
#include "hw/ByteOrder.h"
#include "schemes/table/BBMgr_SamMS.h"

namespace {
using bbmtest::HasLine;
using rig::BlockSet;

constexpr u32 kMainBytes = 512;
constexpr u32 kSpareBytes = 16;
constexpr u32 kWords = kMainBytes / 2;
constexpr u16 kGood = 0xFFFF;

class WindowsCeTableTest : public reltable::RelocationRig {
 protected:
  // 16-bit pages of 512 + 16 bytes, four a block: three table pages of 256 entries.
  void SetUp() override { Shape(512, 16); }
  void Shape(u32 blocks, u32 badMax, u32 imageBlocks = 0) {
    geometry.devBlocks = blocks;
    geometry.imgBlocks = blocks;
    geometry.pagesPerBlock = 4;
    geometry.busWidth = 16;
    geometry.mainWords = kWords;
    geometry.spareWords = kSpareBytes / 2;
    geometry.blkBadMax = badMax;
    host.SetImage(rig::PatternImage(geometry, imageBlocks == 0 ? blocks : imageBlocks));
  }
  u32 TableBlock() const { return geometry.devBlocks - geometry.blkBadMax - 1; }
  // Page p (from 1) of DUT d's table block as handed out.
  std::vector<u8> TablePage(u32 p, int dut) {
    BadBlockMgr::DATA_MODE_E mode;
    const std::vector<const u8*> data = PageData(TableBlock(), p, mode);
    EXPECT_EQ(mode, BadBlockMgr::DATA_MODE_SET);
    return std::vector<u8>(data[dut], data[dut] + geometry.PageBytes());
  }
  // Entry n of DUT d's table, decoded from its pages.
  u16 Entry(u32 n, int dut) {
    const std::vector<u8> page = TablePage(1 + n / kWords, dut);
    return hw::LoadLE16(&page[2 * (n % kWords)]);
  }
};

struct WalkCase {
  BlockSet bad;
  u32 tableBlock;
  u16 count;
  std::vector<std::pair<u32, u16>> entries;  // block, entry
};

class WindowsCeWalkTest : public WindowsCeTableTest, public ::testing::WithParamInterface<WalkCase> {};

TEST_P(WindowsCeWalkTest, TheTableBlockAndTheReplacementsFollowTheSocketsList) {
  const WalkCase& c = GetParam();
  Build(BBMgr_SamMS::kId);
  ASSERT_FALSE(PowerUp({BlockSet{}, {}, c.bad, {}}));
  EXPECT_EQ(Phys(TableBlock(), 2), c.tableBlock);
  EXPECT_EQ(Entry(0, 2), c.count);
  for (const auto& e : c.entries) {
    EXPECT_EQ(Entry(e.first + 1, 2), e.second) << e.first;
    EXPECT_EQ(Phys(e.first, 2), e.second == kGood ? e.first : e.second) << e.first;
  }
  EXPECT_EQ(Phys(TableBlock(), 3), 511u);
  EXPECT_EQ(Entry(0, 3), 0u);
}

INSTANTIATE_TEST_SUITE_P(
    On512Blocks, WindowsCeWalkTest,
    ::testing::Values(WalkCase{{}, 511, 0, {{0, kGood}, {7, kGood}, {511, kGood}}},
                      WalkCase{{510, 511}, 509, 4, {{509, kGood}, {510, 508}, {511, 507}}},
                      WalkCase{{5, 510}, 511, 3, {{5, 509}, {6, kGood}, {510, 508}}},
                      WalkCase{{5, 300, 509}, 511, 4, {{5, 510}, {300, 508}, {509, 507}}}));

TEST_F(WindowsCeTableTest, FullTablePagesCarryTheFirstPagesSpareWithTheirEccAndTheRestStaysErased) {
  std::vector<u8>& image = host.Image();
  for (u32 i = 0; i < kSpareBytes; ++i) image[kMainBytes + i] = static_cast<u8>(0xA0 + i);
  Build(BBMgr_SamMS::kId);
  ASSERT_FALSE(PowerUp({BlockSet{}, {3}, {}, {}}));
  std::vector<u8> spare(image.begin() + kMainBytes, image.begin() + kMainBytes + kSpareBytes);
  for (u32 p : {1u, 2u}) {
    const std::vector<u8> page = TablePage(p, 1);
    ecc::make_ecc_512(page.data(), &spare[8]);
    EXPECT_EQ(Part(page, kMainBytes, kSpareBytes), spare) << p;
  }
  // 513 entries: the third page holds one word and is not full.
  const std::vector<u8> third = TablePage(3, 1);
  EXPECT_EQ(Part(third, 0, 2), (std::vector<u8>{0xFF, 0xFF}));
  EXPECT_EQ(Part(third, 2, third.size() - 2), std::vector<u8>(third.size() - 2, 0xFF));
  EXPECT_EQ(Part(TablePage(1, 1), 0, 10), (std::vector<u8>{0x01, 0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFE, 0x01}));
}

TEST_F(WindowsCeTableTest, TheFirstFullPagesEccCoversTheZeroCountOfAGoodDevice) {
  Build(BBMgr_SamMS::kId);
  ASSERT_FALSE(PowerUp({}));
  std::vector<u8> main(kMainBytes, 0xFF);
  main[0] = main[1] = 0x00;
  u8 ecc[3];
  ecc::make_ecc_512(main.data(), ecc);
  const std::vector<u8> page = TablePage(1, 0);
  EXPECT_EQ(Part(page, 0, kMainBytes), main);
  EXPECT_EQ(Part(page, kMainBytes + 8, 3), std::vector<u8>(ecc, ecc + 3));
}

TEST_F(WindowsCeTableTest, EveryDevicePageCarriesTheImagePageAfterItAndTheTableBlockTheFirstPage) {
  Build(BBMgr_SamMS::kId);
  ASSERT_FALSE(PowerUp({}));
  BadBlockMgr::DATA_MODE_E mode;
  for (const auto& at : std::vector<std::pair<u32, u32>>{{0, 0}, {0, 2}, {7, 1}}) {
    const std::vector<const u8*> data = PageData(at.first, at.second, mode);
    EXPECT_EQ(mode, BadBlockMgr::DATA_MODE_GANG);
    EXPECT_EQ(std::vector<u8>(data[0], data[0] + geometry.PageBytes()), ImagePage(at.first, at.second + 1));
  }
  const std::vector<const u8*> last = PageData(7, 3, mode);
  EXPECT_EQ(std::vector<u8>(last[0], last[0] + geometry.PageBytes()), ImagePage(8, 0));
  const std::vector<const u8*> first = PageData(TableBlock(), 0, mode);
  EXPECT_EQ(mode, BadBlockMgr::DATA_MODE_SET);
  for (int dut = 0; dut < MAX_SOCKET_NUM; ++dut)
    EXPECT_EQ(std::vector<u8>(first[dut], first[dut] + geometry.PageBytes()), ImagePage(0, 0));
}

// 32 blocks with a limit of 8: the table block is 23 and the image reaches it.
TEST_F(WindowsCeTableTest, TheLastPageOfAWindowComesFromTheImagePastIt) {
  Shape(32, 8, 24);
  Build(BBMgr_SamMS::kId);
  ASSERT_FALSE(PowerUp({}));
  std::vector<u8> buffer = Part(host.Image(), 4 * geometry.BlockBytes(), 4 * geometry.BlockBytes());
  ImagePageInfo window = Window(buffer, geometry, 4, 4);
  BadBlockMgr::DATA_MODE_E mode;
  u8* data[MAX_SOCKET_NUM] = {};
  scheme->PageDataGet(7, 3, mode, data, window);
  EXPECT_EQ(mode, BadBlockMgr::DATA_MODE_GANG);
  EXPECT_EQ(std::vector<u8>(data[0], data[0] + geometry.PageBytes()), ImagePage(8, 0));
}

TEST_F(WindowsCeTableTest, AnImageEndingInsideThePagePastTheWindowIsRefused) {
  Shape(32, 8, 24);
  host.Image().resize(23 * geometry.BlockBytes() + 8);
  Build(BBMgr_SamMS::kId);
  ASSERT_FALSE(PowerUp({}));
  std::vector<u8> buffer = Part(host.Image(), 19 * geometry.BlockBytes(), 4 * geometry.BlockBytes());
  ImagePageInfo window = Window(buffer, geometry, 19, 4);
  BadBlockMgr::DATA_MODE_E mode;
  u8* data[MAX_SOCKET_NUM] = {};
  EXPECT_HOST_ERROR(scheme->PageDataGet(22, 3, mode, data, window), ALG_ERR_ADDRESS, "");
}

TEST_F(WindowsCeTableTest, AnImageThatEndsBeforeTheTableBlockIsRefused) {
  Shape(32, 8, 23);
  Construct(BBMgr_SamMS::kId);
  EXPECT_HOST_ERROR(scheme->Initialize(), ALG_ERR_SETTING, "Image of 48576 bytes ends before the BBFI table block 23");
}

TEST_F(WindowsCeTableTest, TheMarkOffsetIsTwo) {
  Construct(BBMgr_SamMS::kId);
  EXPECT_EQ(scheme->GetBadBlockMarkOffset(), 2u);
  Start();
  EXPECT_EQ(scheme->NumBlocksProgGet(), 496u);
}

struct LimitCase {
  BlockSet bad;
  u16 failedMask;
};

class WindowsCeLimitTest : public WindowsCeTableTest, public ::testing::WithParamInterface<LimitCase> {};

TEST_P(WindowsCeLimitTest, ASocketWhoseCountReachesTheLimitIsRefused) {
  const LimitCase& c = GetParam();
  Build(BBMgr_SamMS::kId);
  host.SetFailPolicy(sim::FailPolicy::AlwaysEnd);
  EXPECT_TRUE(PowerUp({BlockSet{}, {}, c.bad, {}}));
  EXPECT_TRUE(HasLine(host.EventLog(), "Number of bad blocks exceeds maximum on dut2"));
  ASSERT_EQ(host.FailReports().size(), 1u);
  EXPECT_EQ(host.FailReports()[0].dutMask, c.failedMask);
}

BlockSet Range(u32 first, u32 last) {
  BlockSet blocks;
  for (u32 blk = first; blk <= last; ++blk) blocks.insert(blk);
  return blocks;
}

INSTANTIATE_TEST_SUITE_P(On512Blocks, WindowsCeLimitTest,
                         ::testing::Values(LimitCase{Range(496, 511), 4},  // 16 in a row at the top
                                           LimitCase{Range(504, 511), 4}   // 8 counted twice
                                           ));

// The walk above the limit takes candidates untested and steps below block 0 on a small device; no entry may
// then name a block past the device.
TEST_F(WindowsCeTableTest, ACandidateWalkPastBlockZeroLeavesNoEntryOutsideTheDevice) {
  Shape(8, 6);
  Build(BBMgr_SamMS::kId);
  host.SetFailPolicy(sim::FailPolicy::AlwaysGoOn);
  ASSERT_FALSE(PowerUp({BlockSet{}, {1, 2, 3, 4, 5}, {}, {}}));
  EXPECT_TRUE(HasLine(host.EventLog(), "Number of bad blocks exceeds maximum on dut3"));
  EXPECT_EQ(Entry(0, 1), 10u);
  const std::vector<std::pair<u32, u16>> entries = {{1, 6}, {2, 0}, {3, kGood}, {4, kGood}, {5, kGood}};
  for (const auto& e : entries) EXPECT_EQ(Entry(e.first + 1, 1), e.second) << e.first;
}

TEST_F(WindowsCeTableTest, TranslationRefusesBlocksPastTheDevice) {
  Build(BBMgr_SamMS::kId);
  ASSERT_FALSE(PowerUp({}));
  u32 phys[MAX_SOCKET_NUM] = {};
  EXPECT_HOST_ERROR(scheme->BlockNumTranslate(512, phys), ALG_ERR_ADDRESS, "");
}

struct RefusalCase {
  u8 busWidth;
  u32 blocks;
  u32 pagesPerBlock;
  u32 mainBytes;
  u32 spareBytes;
  u32 badMax;
  std::string message;
};

class WindowsCeRefusalTest : public WindowsCeTableTest, public ::testing::WithParamInterface<RefusalCase> {};

TEST_P(WindowsCeRefusalTest, AGeometryTheTableCannotServeIsRefused) {
  const RefusalCase& c = GetParam();
  geometry.busWidth = c.busWidth;
  geometry.devBlocks = geometry.imgBlocks = c.blocks;
  geometry.pagesPerBlock = c.pagesPerBlock;
  geometry.mainWords = c.mainBytes * 8 / c.busWidth;
  geometry.spareWords = c.spareBytes * 8 / c.busWidth;
  geometry.blkBadMax = c.badMax;
  host.SetImage(rig::PatternImage(geometry, 2));
  Construct(BBMgr_SamMS::kId);
  EXPECT_HOST_ERROR(scheme->Initialize(), ALG_ERR_CONFIG, c.message);
}

INSTANTIATE_TEST_SUITE_P(
    Geometries, WindowsCeRefusalTest,
    ::testing::Values(
        RefusalCase{8, 512, 4, 512, 16, 16, "The BBFI table needs a 16-bit bus"},
        RefusalCase{16, 768, 4, 512, 16, 16, "The BBFI table holds 767 blocks, the device has 768"},
        RefusalCase{16, 65536, 128, 2048, 64, 16, "The BBFI table holds 65535 blocks, the device has 65536"},
        RefusalCase{16, 512, 1, 512, 16, 16, "The BBFI table holds 0 blocks, the device has 512"},
        RefusalCase{16, 17, 4, 512, 16, 16, "A bad block limit of 16 leaves no BBFI table block in 17 blocks"},
        RefusalCase{16, 64, 8, 256, 16, 4, "The BBFI page ECC does not fit a page of 256 + 16 bytes"},
        RefusalCase{16, 64, 4, 512, 8, 4, "The BBFI page ECC does not fit a page of 512 + 8 bytes"}));

}  // namespace
