// The PocketMory scheme on the rig: banks, the blocks left out between the areas, each area's translation, the
// generated pages, and the settings and geometries it refuses.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <string>
#include <utility>
#include <vector>

#include "PocketMoryModel.h"
#include "RelocationTableRig.h"
#include "bbm/BbmTestUtil.h"
#include "schemes/xsr/BBMgr_SAMSUNG_Pocketmory.h"

namespace {
using bbmtest::HasLine;
using rig::BlockSet;
using Bytes = std::vector<u8>;

// Block numbers count from the start of a bank and `end` is the last block of the area, itself
// included. `length` counts the data blocks from `start`, and the rest up to `end` are spares.
// Area 7 with {16, 19, 2} holds data on 16 and 17 and has 18 and 19 behind it.
struct AreaSetting {
  u32 start, end, length;
};
// Areas 1 to 7; the gaps in front of areas 1, 3 and 4 and behind area 7's data are left out.
constexpr AreaSetting kAreas[7] = {{1, 1, 1},   {2, 3, 1},   {4, 7, 2},  {8, 9, 2},
                                   {10, 13, 4}, {14, 15, 2}, {16, 19, 2}};
// First block of area 5. Its page 0 is where the tests look for the generated context page, and in
// the second bank the same block is logical 20 + 10 = 30.
constexpr u32 kContextArea = 10;

class PocketMoryTest : public reltable::RelocationRig {
 protected:
  // 2,048 + 64-byte pages, 128 a block, 64 blocks, a 20-block image.
  void SetUp() override {
    Shape(64, 2048, 64);
    Areas(kAreas, 0);
  }
  // Sizes are given in bytes and stored in bus words, so 2,048 + 64 bytes become 1,024 + 32 words
  // on a 16-bit bus. Call it before Build, which works on the geometry set here.
  void Shape(u32 blocks, u32 mainBytes, u32 spareBytes, u32 pages = 128, u8 busWidth = 8, u32 imageBlocks = 20) {
    geometry.devBlocks = blocks;
    geometry.imgBlocks = imageBlocks;
    geometry.pagesPerBlock = pages;
    geometry.busWidth = busWidth;
    geometry.mainWords = mainBytes * 8 / busWidth;
    geometry.spareWords = spareBytes * 8 / busWidth;
    geometry.blkBadMax = 8;
    // Comes last because the pattern is cut to the page and block sizes assigned above.
    host.SetImage(rig::PatternImage(geometry, imageBlocks));
  }
  // Takes the array by reference, so a list without exactly seven areas does not compile. It
  // overwrites the settings left by SetUp, which lets a test call it again with another layout.
  void Areas(const AreaSetting (&areas)[7], u32 option1) {
    for (u32 n = 0; n < 7; ++n) {
      const std::string area = "PocketMory " + std::to_string(n + 1) + " ";
      host.SetFeature(area + "Start", areas[n].start);
      host.SetFeature(area + "End", areas[n].end);
      host.SetFeature(area + "Length", areas[n].length);
      // The bank and plane bits are given through area 1; the other six areas get an option of 0.
      host.SetFeature(area + "Option", n == 0 ? option1 : 0);
    }
  }
  // Copies one socket's page out of the scheme's buffer. It expects DATA_MODE_SET, the mode with
  // separate data per socket, so it suits the generated pages; tests of plain image pages call
  // PageData themselves.
  Bytes SocketPage(u32 blk, u32 page, int dut) {
    BadBlockMgr::DATA_MODE_E mode;
    const std::vector<const u8*> data = PageData(blk, page, mode);
    EXPECT_EQ(mode, BadBlockMgr::DATA_MODE_SET);
    return Bytes(data[dut], data[dut] + geometry.PageBytes());
  }
};

struct BankCase {
  u32 option1;
  u32 banks;
  u32 planes;
};

class PocketMoryBankTest : public PocketMoryTest, public ::testing::WithParamInterface<BankCase> {};

// A bank takes 20 logical blocks, because area 7 ends at block 19, but 128 / banks physical ones.
// With four banks, logical block 22 of bank 1 is therefore expected at physical 1 * 128 / 4 + 2 =
// 34, and with two banks at 66.
TEST_P(PocketMoryBankTest, TheFirstOptionSetsBanksAndPlanesAndEachBankGetsItsContextPage) {
  const BankCase& c = GetParam();
  // 32 image blocks reach logical block 30, the context block of bank 1, but not block 50, that of
  // bank 2.
  Shape(128, 2048, 64, 128, 8, 32);
  Areas(kAreas, c.option1);
  Build(BBMgr_SAMSUNG_Pocketmory::kId);
  // The newline in the searched text keeps a count of 1 from matching a longer number that begins
  // with 1.
  EXPECT_NE(Debug().find("m_dwTotBankNum = " + std::to_string(c.banks) + "\n"), std::string::npos);
  ASSERT_FALSE(PowerUp({}));
  // The image reaches the context block of the first two banks.
  for (u32 b = 0; b < std::min(c.banks, 2u); ++b) {
    pmmodel::Context ctx;
    ctx.bank = b;
    // Two planes halve the value: 16 with one plane, 8 with two.
    ctx.reserveValue = 16 / c.planes;
    ctx.flags = {0, 0, 0xFF, 0xFF};
    EXPECT_EQ(SocketPage(b * 20 + kContextArea, 0, 1), pmmodel::ContextPage(ctx, 2048, 64)) << b;
    EXPECT_EQ(Phys(b * 20 + 2, 1), b * 128 / c.banks + 2) << b;
  }
}

INSTANTIATE_TEST_SUITE_P(Options, PocketMoryBankTest,
                         ::testing::Values(BankCase{0, 1, 1}, BankCase{0x10000000, 2, 1}, BankCase{0x02000000, 2, 1},
                                           BankCase{0x81000000, 4, 1}, BankCase{0x00040000, 1, 2}));

TEST_F(PocketMoryTest, TheGapsBetweenTheAreasAreLeftOutAndTheContextBlockAndBlock0Taken) {
  Build(BBMgr_SAMSUNG_Pocketmory::kId);
  using Change = std::pair<u32, u32>;
  // The areas are worked through from 7 down to 1, and after each one blocks 10 and 0 are selected
  // again, which gives seven such pairs. Areas 7, 4, 3 and 1 first drop 19 and 18, 7 and 6, 3, and
  // 0. The order matters at the end: block 0 lies in front of area 1 and is dropped, and the last
  // pair brings it back.
  const std::vector<Change> expected = {{19, 0}, {18, 0}, {10, 1}, {0, 1}, {10, 1}, {0, 1}, {10, 1}, {0, 1},
                                        {7, 0},  {6, 0},  {10, 1}, {0, 1}, {3, 0},  {10, 1}, {0, 1}, {10, 1},
                                        {0, 1},  {0, 0},  {10, 1}, {0, 1}};
  EXPECT_EQ(host.BlockEnableChanges(BLOCK_OP_PROGRAM), expected);
  // The index counts from 0, so m_dwPad[6] belongs to area 7 (blocks 18 and 19) and m_dwPad[3] to
  // area 4 (blocks 6 and 7).
  EXPECT_NE(Debug().find("dwBankCnt = 0, dwStart = 0, m_dwPad[6] = 2\n"), std::string::npos);
  EXPECT_NE(Debug().find("dwBankCnt = 0, dwStart = 0, m_dwPad[3] = 2\n"), std::string::npos);
}

TEST_F(PocketMoryTest, AreasThatTouchLeaveNoBlockOut) {
  // Each length equals end - start + 1 and each start follows the previous end, so there is
  // neither a spare nor a gap to drop.
  const AreaSetting touching[7] = {{0, 1, 2}, {2, 3, 2}, {4, 5, 2}, {6, 7, 2}, {8, 9, 2}, {10, 11, 2}, {12, 15, 4}};
  Areas(touching, 0);
  Build(BBMgr_SAMSUNG_Pocketmory::kId);
  // The second member is the new state. Selecting the context block and block 0 again is still
  // allowed, but a 0 would mean that a block was dropped.
  for (const auto& change : host.BlockEnableChanges(BLOCK_OP_PROGRAM))
    EXPECT_EQ(change.second, 1u) << change.first;
}

// The bad blocks are given to DUT 2 alone, and the translations and the context field are read on
// that socket.
struct MapCase {
  BlockSet bad;
  std::vector<std::pair<u32, u32>> translated;  // logical, physical
  u32 currentContextBlock;
};

class PocketMoryMapTest : public PocketMoryTest, public ::testing::WithParamInterface<MapCase> {};

TEST_P(PocketMoryMapTest, EachAreaTranslatesInItsOwnWay) {
  const MapCase& c = GetParam();
  Build(BBMgr_SAMSUNG_Pocketmory::kId);
  // Three bad blocks overrun the two-block reserve in one of the cases, and a report must not end
  // the run there.
  host.SetFailPolicy(sim::FailPolicy::AlwaysGoOn);
  ASSERT_FALSE(PowerUp({BlockSet{}, {}, c.bad, {}}));
  for (const auto& t : c.translated) EXPECT_EQ(Phys(t.first, 2), t.second) << t.first;
  const Bytes page = SocketPage(kContextArea, 0, 2);
  // The field is read from byte 140 of the context page as a little-endian 32-bit number.
  EXPECT_EQ(hw::LoadLE32(&page[140]), c.currentContextBlock);
  // DUT 0 has no bad block and must keep 9 at 9 even where DUT 2 moves it to 14, so a map shared
  // between sockets would show here.
  EXPECT_EQ(Phys(9, 0), 9u);
}

// Replacements are handed out from block 14 upward in the order of the bad blocks. With 8, 9 and
// 17 bad they go to 14, 15 and 16, the third one already past area 6, which ends at 15.
INSTANTIATE_TEST_SUITE_P(
    Areas, PocketMoryMapTest,
    ::testing::Values(MapCase{{}, {{1, 1}, {2, 2}, {4, 4}, {10, 10}, {17, 17}, {30, 30}}, 3},
                      MapCase{{2}, {{2, 3}}, 3},                       // the TOC block moves up
                      MapCase{{5}, {{4, 6}, {5, 7}}, 3},               // the next good pair fills the slots
                      MapCase{{9}, {{9, 14}, {8, 8}}, 3},              // the first list entry: the reserve's first
                      MapCase{{8, 9, 17}, {{8, 14}, {9, 15}, {17, 16}}, 3},  // the third entry: reserve + 2
                      MapCase{{11}, {{10, 11}}, 0}));                  // context position 0 is bad

// DUT 1 loses both blocks of area 2, and DUT 2 has three bad blocks for the two of area 6. The
// messages number sockets downward, 4 minus the DUT index, so DUT 1 appears as DUT3. PowerUp still
// returns false although the host answers with an end, because these shortages do not decide its
// result.
TEST_F(PocketMoryTest, TooFewSpareBlocksInTheTocOrTheReserveAreReportedAndTheMapStillBuilt) {
  Build(BBMgr_SAMSUNG_Pocketmory::kId);
  host.SetFailPolicy(sim::FailPolicy::AlwaysEnd);
  EXPECT_FALSE(PowerUp({BlockSet{}, {2, 3}, {8, 9, 17}, {}}));
  EXPECT_TRUE(HasLine(host.EventLog(), "Not enough blocks in TOC on DUT3 \n"));
  EXPECT_TRUE(HasLine(host.EventLog(), "Not enough blocks in VFS reserved area on DUT2 \n"));
  EXPECT_EQ(Phys(17, 2), 16u);
}

// Two banks on 128 blocks put the first block of bank 1 at physical 64, which is bad on DUT 2.
// Unlike a shortage of spares, this makes PowerUp return true. The fail report carries the mask 1
// << 2 = 4.
TEST_F(PocketMoryTest, ABadFirstBlockOfABankRefusesTheSocketAndNoMapIsBuilt) {
  Shape(128, 2048, 64);
  Areas(kAreas, 0x10000000);
  Build(BBMgr_SAMSUNG_Pocketmory::kId);
  host.SetFailPolicy(sim::FailPolicy::AlwaysEnd);
  EXPECT_TRUE(PowerUp({BlockSet{}, {}, {64}, {}}));
  EXPECT_TRUE(HasLine(host.EventLog(), "System block is bad, 64 bad block in socket 2 \n"));
  ASSERT_EQ(host.FailReports().size(), 1u);
  EXPECT_EQ(host.FailReports()[0].dutMask, 4u);
}

TEST_F(PocketMoryTest, ABadBlockTheContextCannotRecordRefusesTheSocket) {
  // The device is made large enough for block 16390 to exist; with the default option it lies in
  // the single bank.
  Shape(16400, 2048, 64);
  Build(BBMgr_SAMSUNG_Pocketmory::kId);
  host.SetFailPolicy(sim::FailPolicy::AlwaysEnd);
  EXPECT_TRUE(PowerUp({BlockSet{}, {16390}, {}, {}}));
  EXPECT_TRUE(HasLine(host.EventLog(), "VFL context has no room for bad block 16390 in socket 3 \n"));
}

TEST_F(PocketMoryTest, ErasedImagePagesAreLeftOutAndTheFlagsAndContextPagesArePerSocket) {
  const u32 pageBytes = geometry.PageBytes();
  Bytes& image = host.Image();
  // Page 3 of block 5 is page 5 * 128 + 3 = 643 of the image, and at 2,112 bytes a page it begins
  // at byte 1,358,016. The image is changed in place before Build, through the reference above.
  std::fill_n(image.begin() + (5 * 128 + 3) * pageBytes, pageBytes, 0xFF);
  std::fill_n(image.begin() + (5 * 128 + 4) * pageBytes, pageBytes, 0xFF);
  // One byte that is not 0xFF is enough to keep page 4, which must then come back whole.
  image[(5 * 128 + 4) * pageBytes + 100] = 0x00;
  Build(BBMgr_SAMSUNG_Pocketmory::kId);
  ASSERT_FALSE(PowerUp({BlockSet{}, {13}, {}, {}}));
  BadBlockMgr::DATA_MODE_E mode;
  EXPECT_EQ(PageData(5, 3, mode)[0], nullptr);
  EXPECT_EQ(Bytes(PageData(5, 4, mode)[0], PageData(5, 4, mode)[0] + pageBytes), ImagePage(5, 4));
  EXPECT_EQ(SocketPage(0, 126, 0), pmmodel::FlagsPage({0, 0, 0xFF, 0xFF}, 2048, 64));
  // Block 13 is bad on DUT 1 and belongs to the context area, so the second flag turns to 1 there
  // while DUT 0 keeps 0.
  EXPECT_EQ(SocketPage(0, 126, 1), pmmodel::FlagsPage({0, 1, 0xFF, 0xFF}, 2048, 64));
  pmmodel::Context ctx;
  ctx.reserveValue = 16;
  ctx.bad = 1;
  ctx.planeBad = 1;
  ctx.flags = {0, 1, 0xFF, 0xFF};
  EXPECT_EQ(SocketPage(kContextArea, 0, 1), pmmodel::ContextPage(ctx, 2048, 64));
  // The page in front of the flags page still carries image data, so the replacement must not
  // spread beyond page 126.
  EXPECT_EQ(Bytes(PageData(0, 125, mode)[0], PageData(0, 125, mode)[0] + pageBytes), ImagePage(0, 125));
}

TEST_F(PocketMoryTest, OnAWordBusTheGeneratedPagesAreExchangedUnlessTheImageIsInDeviceOrder) {
  Shape(64, 2048, 64, 128, 16);
  Build(BBMgr_SAMSUNG_Pocketmory::kId);
  ASSERT_FALSE(PowerUp({}));
  const Bytes flags = pmmodel::FlagsPage({0, 0, 0xFF, 0xFF}, 2048, 64);
  EXPECT_EQ(SocketPage(0, 126, 0), reltable::Exchanged(flags));
  // There is no new Build or PowerUp in between, so the option has to take effect when the page is
  // fetched.
  host.SetOption(OPTION_WORD_BYTE_ORDER, true);
  EXPECT_EQ(SocketPage(0, 126, 0), flags);
}

struct RefusalCase {
  u32 devBlocks, pages, mainBytes, spareBytes;
  std::vector<std::pair<std::string, u32>> settings;
  u32 code;
  std::string message;
};

class PocketMoryRefusalTest : public PocketMoryTest, public ::testing::WithParamInterface<RefusalCase> {};

// SetUp has stored a valid layout, and a case overrides just the settings it lists. Construct
// leaves Initialize to the test, so the error is raised inside the expectation.
TEST_P(PocketMoryRefusalTest, ASettingOrGeometryThatDoesNotFitIsRefused) {
  const RefusalCase& c = GetParam();
  Shape(c.devBlocks, c.mainBytes, c.spareBytes, c.pages);
  for (const auto& s : c.settings) host.SetFeature(s.first, s.second);
  Construct(BBMgr_SAMSUNG_Pocketmory::kId);
  EXPECT_HOST_ERROR(scheme->Initialize(), c.code, c.message);
}

// Adding 1 to this value wraps to 0 in a u32, so a range check written as end + 1 would let it
// through.
constexpr u32 kNone = 0xFFFFFFFFu;

// The numbers sit next to the limits. A length of 5 from block 16 ends at 20, past 19. Starts 14
// and 815 are 801 apart, one more than the 800 allowed. Area 5 from 10 up to a next start of 19
// holds 9 blocks, one over 8. Option 0x10000000 splits 64 blocks into two banks, so an end of 32
// is already outside a bank.
INSTANTIATE_TEST_SUITE_P(
    Settings, PocketMoryRefusalTest,
    ::testing::Values(
        RefusalCase{64, 128, 2048, 64, {{"PocketMory 3 End", 65}}, ALG_ERR_SETTING,
                    "Partition End Address exceeds device size."},
        RefusalCase{64, 128, 2048, 64, {{"PocketMory 7 End", 64}}, ALG_ERR_SETTING,
                    "PocketMory 7 End reaches block 64 of a bank of 64 blocks"},
        RefusalCase{64, 128, 2048, 64, {{"PocketMory 7 End", kNone}}, ALG_ERR_SETTING,
                    "PocketMory 7 End reaches block 4294967295 of a bank of 64 blocks"},
        RefusalCase{64, 128, 2048, 64, {{"PocketMory 1 Option", 0x10000000}, {"PocketMory 7 End", 32}},
                    ALG_ERR_SETTING, "PocketMory 7 End reaches block 32 of a bank of 32 blocks"},
        RefusalCase{64, 128, 2048, 64, {{"PocketMory 2 End", kNone}}, ALG_ERR_SETTING,
                    "PocketMory 2 End reaches block 4294967295 of a bank of 64 blocks"},
        RefusalCase{64, 128, 2048, 64, {{"PocketMory 4 Start", 5}}, ALG_ERR_SETTING,
                    "PocketMory 4 Start 5 overlaps area 3"},
        RefusalCase{64, 128, 2048, 64, {{"PocketMory 7 Length", 5}}, ALG_ERR_SETTING,
                    "PocketMory 7 Length 5 passes the area's end 19"},
        RefusalCase{64, 128, 2048, 64, {{"PocketMory 7 End", 63}, {"PocketMory 7 Length", 47}}, ALG_ERR_SETTING,
                    "PocketMory 7 Length reaches block 64 of a bank of 64 blocks"},
        RefusalCase{1024, 128, 2048, 64, {{"PocketMory 7 Start", 815}, {"PocketMory 7 End", 900}}, ALG_ERR_SETTING,
                    "PocketMory 6 Start 14 is more than 800 blocks below PocketMory 7 Start 815"},
        RefusalCase{64,
                    128,
                    2048,
                    64,
                    {{"PocketMory 6 Start", 19}, {"PocketMory 7 Start", 21}, {"PocketMory 7 End", 24}},
                    ALG_ERR_SETTING,
                    "PocketMory 5 area from 10 to 19 holds more than 8 blocks"},
        RefusalCase{64, 64, 2048, 64, {}, ALG_ERR_CONFIG,
                    "The context flags page 126 needs 127 pages a block, the device has 64"},
        RefusalCase{64, 128, 512, 16, {}, ALG_ERR_CONFIG, "A VFL context page needs 2012 main bytes, the page has 512"},
        RefusalCase{64, 128, 2048, 32, {}, ALG_ERR_CONFIG,
                    "The VFL context page spare needs 64 bytes, the page has 32"}));

TEST_F(PocketMoryTest, AMissingAreaSettingIsNamed) {
  host.ClearFeature("PocketMory 4 Length");
  Construct(BBMgr_SAMSUNG_Pocketmory::kId);
  EXPECT_HOST_ERROR(scheme->Initialize(), ALG_ERR_SETTING, "Missing parameter: PocketMory 4 Length");
}

// Bank 1 starts at logical 20 and has 64 physical blocks, so logical 83 is its last one and lands
// on 127. Logical 84 is refused although the device has 128 blocks.
TEST_F(PocketMoryTest, TranslationRefusesABlockNoBankMaps) {
  Shape(128, 2048, 64);
  Areas(kAreas, 0x10000000);
  Build(BBMgr_SAMSUNG_Pocketmory::kId);
  ASSERT_FALSE(PowerUp({}));
  EXPECT_EQ(Phys(20 + 63, 0), 127u);
  u32 phys[MAX_SOCKET_NUM] = {};
  EXPECT_HOST_ERROR(scheme->BlockNumTranslate(20 + 64, phys), ALG_ERR_ADDRESS, "");
  EXPECT_HOST_ERROR(scheme->BlockNumTranslate(128, phys), ALG_ERR_ADDRESS, "");
}

}  // namespace
