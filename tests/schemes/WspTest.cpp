#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "RelocationTableRig.h"
#include "bbm/BbmTestUtil.h"
#include "ecc/HammingWords.h"
#include "hw/ByteOrder.h"
#include "schemes/table/BBMgr_MTK_WSP.h"

namespace {
using bbmtest::HasLine;
using reltable::Exchanged;
using rig::BlockSet;

class WspTest : public reltable::RelocationRig {
 protected:
  // A whole-device image on small pages (512 + 16 bytes, five a block).
  void SetUp() override { Shape(4096, 40, 507); }
  void Shape(u32 blocks, u32 tableSize, u32 maskSize, u32 mainWords = 512, u32 spareWords = 16, u8 busWidth = 8,
             u32 pagesPerBlock = 5) {
    geometry.devBlocks = blocks;
    geometry.imgBlocks = blocks;
    geometry.pagesPerBlock = pagesPerBlock;
    geometry.mainWords = mainWords;
    geometry.spareWords = spareWords;
    geometry.busWidth = busWidth;
    geometry.blkBadMax = 0;
    host.SetFeature("Bad Block Table Size", tableSize);
    host.SetFeature("Bit Mask Table Size", maskSize);
    host.SetImage(rig::PatternImage(geometry, blocks));
  }
  std::vector<u8> Generated(u32 blk, u32 page, int dut) {
    BadBlockMgr::DATA_MODE_E mode;
    const std::vector<const u8*> data = PageData(blk, page, mode);
    EXPECT_EQ(mode, BadBlockMgr::DATA_MODE_SET);
    return std::vector<u8>(data[dut], data[dut] + geometry.PageBytes());
  }
  void ExpectRefused(u32 code, const std::string& message) {
    Construct(BBMgr_MTK_WSP::kId);
    EXPECT_HOST_ERROR(scheme->Initialize(), code, message);
  }
};

TEST_F(WspTest, TheReserveFollowsTheUserAreaAndOnlyTheTwoTableBlocksAboveItAreProgrammed) {
  Build(BBMgr_MTK_WSP::kId);
  EXPECT_NE(Debug().find("BBMgr_MTK_WSP::ctor\nm_usBBTSize = 40\nm_usBitMaskSize = 507\n"), std::string::npos);
  EXPECT_EQ(scheme->NumBlocksProgGet(), 4096u);
  EXPECT_EQ(scheme->NumBlocksReadGet(), 4096u);
  const std::vector<std::pair<u32, u32>>& changes = host.BlockEnableChanges(BLOCK_OP_PROGRAM);
  ASSERT_EQ(changes.size(), 42u);
  for (u32 i = 0; i < 40; ++i) EXPECT_EQ(changes[i], std::make_pair(4093u - i, 0u));
  EXPECT_EQ(changes[40], std::make_pair(4095u, 1u));
  EXPECT_EQ(changes[41], std::make_pair(4094u, 1u));
}

// Bad blocks 10 and 4055: 10 takes 4054, 4055 keeps itself and the next free block stays on it.
TEST_F(WspTest, TheTablePagesOfTheGoldenCaseCarryNextFreeTheMaskAndTheTable) {
  Build(BBMgr_MTK_WSP::kId);
  ASSERT_FALSE(PowerUp({BlockSet{}, {10, 4055}, {}, {}}));
  EXPECT_EQ(Phys(10, 1), 4054u);
  EXPECT_EQ(Phys(4055, 1), 4055u);
  EXPECT_EQ(Phys(11, 1), 11u);
  EXPECT_EQ(Phys(10, 0), 10u);
  EXPECT_EQ(Phys(4095, 1), 4095u);
  EXPECT_EQ(Phys(4094, 1), 4094u);
  for (u32 blk : {4094u, 4095u}) {
    const std::vector<u8> nextFree = Generated(blk, 0, 1);
    EXPECT_EQ(Part(nextFree, 12, 2), (std::vector<u8>{0xD7, 0x0F}));
    std::vector<u8> image = ImagePage(blk, 0);
    image[12] = 0xD7;
    image[13] = 0x0F;
    EXPECT_EQ(nextFree, image) << "only bytes 12-13 change, the spare area included";
    EXPECT_EQ(Part(Generated(blk, 0, 0), 12, 2), (std::vector<u8>{0xD6, 0x0F}));

    const std::vector<u8> mask = Generated(blk, 3, 1);
    std::vector<u8> expectedMask(507, 0xFF);
    expectedMask[1] = 0xFB;
    EXPECT_EQ(Part(mask, 0, 507), expectedMask);
    EXPECT_EQ(Part(mask, 507, geometry.PageBytes() - 507), Part(ImagePage(blk, 3), 507, geometry.PageBytes() - 507));

    const std::vector<u8> table = Generated(blk, 4, 1);
    std::vector<u8> expectedTable(40, 0xFF);
    expectedTable[0] = 0x0A;
    expectedTable[1] = 0x00;
    EXPECT_EQ(Part(table, 0, 40), expectedTable);
    EXPECT_EQ(Part(table, 40, geometry.PageBytes() - 40), Part(ImagePage(blk, 4), 40, geometry.PageBytes() - 40));
  }
  EXPECT_NE(Debug().find("Make BitMaskTable : blk = 4095, page = 3\n"), std::string::npos);
  EXPECT_NE(Debug().find("Make BadBlkTable : blk = 4095, page = 4\n"), std::string::npos);
}

TEST_F(WspTest, ABadLastBlockMovesBothTableBlocksDown) {
  Build(BBMgr_MTK_WSP::kId);
  ASSERT_FALSE(PowerUp({BlockSet{}, {}, {4095}, {}}));
  EXPECT_EQ(Phys(4095, 2), 4094u);
  EXPECT_EQ(Phys(4094, 2), 4093u);
  EXPECT_EQ(Phys(4095, 0), 4095u);
  EXPECT_EQ(Part(Generated(4095, 0, 2), 12, 2), (std::vector<u8>{0xD6, 0x0F}));
  EXPECT_EQ(Part(Generated(4095, 4, 2), 0, 2), (std::vector<u8>{0xFF, 0xFF})) << "4095 is not a user-area block";
}

TEST_F(WspTest, PagesOfNoTableAreTheImageAndTheReserveGetsNothing) {
  Build(BBMgr_MTK_WSP::kId);
  ASSERT_FALSE(PowerUp({}));
  for (const auto& page : std::vector<std::pair<u32, u32>>{{4094, 1}, {4095, 2}, {0, 0}, {4053, 4}}) {
    BadBlockMgr::DATA_MODE_E mode;
    const std::vector<const u8*> data = PageData(page.first, page.second, mode);
    EXPECT_EQ(mode, BadBlockMgr::DATA_MODE_GANG);
    ASSERT_NE(data[0], nullptr);
    EXPECT_EQ(std::vector<u8>(data[0], data[0] + geometry.PageBytes()), ImagePage(page.first, page.second));
  }
  for (u32 blk : {4054u, 4093u}) {
    BadBlockMgr::DATA_MODE_E mode;
    EXPECT_EQ(PageData(blk, 0, mode)[0], nullptr) << blk;
  }
}

TEST_F(WspTest, BlocksAndPagesPastTheDeviceAreRefused) {
  Build(BBMgr_MTK_WSP::kId);
  ASSERT_FALSE(PowerUp({}));
  u32 phys[MAX_SOCKET_NUM] = {};
  EXPECT_HOST_ERROR(scheme->BlockNumTranslate(4096, phys), ALG_ERR_ADDRESS, "");
  BadBlockMgr::DATA_MODE_E mode;
  EXPECT_HOST_ERROR(PageData(4096, 0, mode), ALG_ERR_ADDRESS, "");
  EXPECT_HOST_ERROR(PageData(4095, 5, mode), ALG_ERR_ADDRESS, "");
}

// Eight table bytes hold four entries; a fifth user-area bad block would be written past them.
TEST_F(WspTest, TheTableHoldsEveryUserBadBlockItAcceptsAndAFullerSocketIsRefused) {
  Shape(64, 8, 7);
  Build(BBMgr_MTK_WSP::kId);
  host.SetFailPolicy(sim::FailPolicy::AlwaysEnd);
  const BlockSet four = {3, 9, 20, 31, 55};
  const BlockSet five = {3, 9, 20, 31, 40};
  EXPECT_TRUE(PowerUp({BlockSet{}, five, four, {}}));
  EXPECT_TRUE(HasLine(host.EventLog(), "Bad block Table overflow : 5 bad blocks on DUT2 \n"));
  ASSERT_EQ(host.FailReports().size(), 1u);
  EXPECT_EQ(host.FailReports()[0].dutMask, 2u);
  EXPECT_EQ(Part(Generated(63, 4, 2), 0, 8), (std::vector<u8>{3, 0, 9, 0, 20, 0, 31, 0})) << "55 lies in the reserve";
  EXPECT_EQ(Phys(3, 2), 54u);
  EXPECT_EQ(Phys(9, 2), 56u);
  EXPECT_EQ(Phys(55, 2), 55u);
}

TEST_F(WspTest, AnOddTableSizeLeavesItsLastByteErased) {
  Shape(64, 9, 7);
  Build(BBMgr_MTK_WSP::kId);
  ASSERT_FALSE(PowerUp({BlockSet{}, {1, 2, 3, 4}, {}, {}}));
  EXPECT_EQ(Part(Generated(62, 4, 1), 0, 9), (std::vector<u8>{1, 0, 2, 0, 3, 0, 4, 0, 0xFF}));
}

// The page model: the image page in device byte order, the table bytes over it, the spare code of the
// large page, then back to bus order.
std::vector<u8> TablePageModel(std::vector<u8> image, u32 at, const std::vector<u8>& bytes, bool wordBus) {
  if (wordBus) image = Exchanged(image);
  std::copy(bytes.begin(), bytes.end(), image.begin() + at);
  ecc::UpdateECCLargeBlk(image.data(), image.data() + 2048);
  return wordBus ? Exchanged(image) : image;
}

class WspLargePageTest : public WspTest, public ::testing::WithParamInterface<u32> {};

// 2,048-byte main areas: the table fits page 4 (half a main area is 1,024 bytes) and the spare area gets
// the line/column parity of every generated page.
TEST_P(WspLargePageTest, GeneratedPagesCarryTheSpareCodeOverTheDeviceOrderBytes) {
  const u32 bus = GetParam();
  Shape(64, 40, 3, 2048 * 8 / bus, 64 * 8 / bus, static_cast<u8>(bus));
  Build(BBMgr_MTK_WSP::kId);
  ASSERT_FALSE(PowerUp({BlockSet{}, {}, {}, {5, 12}}));
  std::vector<u8> table(40, 0xFF);
  table[0] = 5;
  table[1] = 0;
  table[2] = 12;
  table[3] = 0;
  const bool wordBus = bus == 16;
  EXPECT_EQ(Generated(63, 0, 3), TablePageModel(ImagePage(63, 0), 12, {24, 0}, wordBus));
  EXPECT_EQ(Generated(63, 3, 3), TablePageModel(ImagePage(63, 3), 0, {0xDF, 0xEF, 0xFF}, wordBus));
  EXPECT_EQ(Generated(62, 4, 3), TablePageModel(ImagePage(62, 4), 0, table, wordBus));
  EXPECT_EQ(Generated(62, 0, 0), TablePageModel(ImagePage(62, 0), 12, {22, 0}, wordBus));
  EXPECT_EQ(Phys(12, 3), 23u);
}

INSTANTIATE_TEST_SUITE_P(Buses, WspLargePageTest, ::testing::Values(8u, 16u));

TEST_F(WspTest, OnA16BitBusOfSmallPagesTheTableBytesAreExchangedWithoutASpareCode) {
  Shape(64, 8, 7, 256, 8, 16);
  Build(BBMgr_MTK_WSP::kId);
  ASSERT_FALSE(PowerUp({BlockSet{}, {7}, {}, {}}));
  std::vector<u8> expected = Exchanged(ImagePage(63, 0));
  expected[12] = 55;
  expected[13] = 0;
  EXPECT_EQ(Generated(63, 0, 1), Exchanged(expected));
}

struct RefusalCase {
  const char* what;
  u32 blocks, imgBlocks, tableSize, maskSize, mainWords, spareWords, pagesPerBlock;
  u32 code;
  std::string message;
};

void PrintTo(const RefusalCase& c, std::ostream* os) { *os << c.what; }

class WspRefusalTest : public WspTest, public ::testing::WithParamInterface<RefusalCase> {};

TEST_P(WspRefusalTest, SettingsAndGeometriesTheTablesCannotServeAreRefused) {
  const RefusalCase& c = GetParam();
  Shape(c.blocks, c.tableSize, c.maskSize, c.mainWords, c.spareWords, 8, c.pagesPerBlock);
  geometry.imgBlocks = c.imgBlocks;
  ExpectRefused(c.code, c.message);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, WspRefusalTest,
    ::testing::Values(
        RefusalCase{"table size above the device", 64, 64, 65, 7, 512, 16, 5, ALG_ERR_SETTING,
                    "Bad Block Table Size 65 exceeds the device's 64 blocks"},
        RefusalCase{"reserve start wrapped", 64, 64, 63, 7, 512, 16, 5, ALG_ERR_SETTING,
                    "RBA area exceeds device size."},
        RefusalCase{"no user area", 64, 64, 62, 7, 512, 16, 5, ALG_ERR_SETTING, "UBA start block is in RBA area."},
        RefusalCase{"image past the device", 64, 65, 8, 7, 512, 16, 5, ALG_ERR_SETTING,
                    "Image blks exceed device blks"},
        RefusalCase{"image shorter than the reserve", 64, 9, 8, 7, 512, 16, 5, ALG_ERR_SETTING,
                    "Image of 9 blocks ends before the table blocks 62 and 63"},
        RefusalCase{"image short of the last table block", 64, 63, 8, 7, 512, 16, 5, ALG_ERR_SETTING,
                    "Image of 63 blocks ends before the table blocks 62 and 63"},
        RefusalCase{"mask without a bit per user block", 64, 64, 8, 6, 512, 16, 5, ALG_ERR_SETTING,
                    "Bit Mask Table Size 6: 48 bits for 54 user area blocks"},
        RefusalCase{"mask past the main area", 64, 64, 8, 513, 512, 16, 5, ALG_ERR_CONFIG,
                    "A bit mask table of 513 bytes does not fit the 512-byte main area"},
        RefusalCase{"main area without room for next free", 64, 64, 8, 7, 8, 16, 5, ALG_ERR_CONFIG,
                    "Main area of 8 bytes cannot hold the next free block at bytes 12-13"},
        RefusalCase{"table pages past the block", 512, 512, 300, 27, 512, 16, 5, ALG_ERR_CONFIG,
                    "Table pages 0 to 5 do not fit a 5-page block"},
        RefusalCase{"no room for the mask page", 64, 64, 0, 8, 512, 16, 3, ALG_ERR_CONFIG,
                    "Table pages 0 to 3 do not fit a 3-page block"},
        RefusalCase{"spare code on 1,024-byte pages", 64, 64, 8, 7, 1024, 32, 5, ALG_ERR_CONFIG,
                    "The table pages' spare area code needs 2048 + 64-byte pages, not 1024 + 32"},
        RefusalCase{"spare code on 4,096-byte pages", 64, 64, 8, 7, 4096, 128, 5, ALG_ERR_CONFIG,
                    "The table pages' spare area code needs 2048 + 64-byte pages, not 4096 + 128"},
        RefusalCase{"spare code with a larger spare area", 64, 64, 8, 7, 2048, 128, 5, ALG_ERR_CONFIG,
                    "The table pages' spare area code needs 2048 + 64-byte pages, not 2048 + 128"}));

TEST_F(WspTest, BlockNumbersPast16BitsAreRefused) {
  Shape(64, 8, 8192);
  geometry.devBlocks = geometry.imgBlocks = 65537;
  ExpectRefused(ALG_ERR_CONFIG, "A device of 65537 blocks: block numbers do not fit the 16-bit table entries");
}

TEST_F(WspTest, TheTableSizeIsTheBadBlockLimit) {
  Shape(64, 8, 7);
  Build(BBMgr_MTK_WSP::kId);
  host.SetFailPolicy(sim::FailPolicy::AlwaysEnd);
  EXPECT_TRUE(PowerUp({BlockSet{}, {}, {}, {1, 2, 3, 4, 5, 6, 7, 8, 9}}));
  EXPECT_TRUE(HasLine(host.EventLog(), "To many bad blocks on Skt1, need:10 blocks"));
}

TEST_F(WspTest, AnImageThatEndsBeforeTheTableBlocksIsRefused) {
  Shape(64, 8, 7);
  host.Image().resize(63 * 5 * 528);
  ExpectRefused(ALG_ERR_SETTING, "Image of 166320 bytes ends before the table blocks 62 and 63");
}

class WspMissingTest : public WspTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(WspMissingTest, BothSizesAreMandatory) {
  Shape(64, 8, 7);
  host.ClearFeature(GetParam());
  ExpectRefused(ALG_ERR_SETTING, std::string("Missing parameter: ") + GetParam());
}

INSTANTIATE_TEST_SUITE_P(Features, WspMissingTest, ::testing::Values("Bad Block Table Size", "Bit Mask Table Size"));

}  // namespace
