// The Lexmark reserved-area scheme on the rig: replacements counted down from the area's end, the chain a
// translation follows, the table pages of block 0 against a model of their fields and sector codes, the
// stored table read back, the verify allowances and the settings the table cannot serve.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "RelocationTableRig.h"
#include "bbm/BbmTestUtil.h"
#include "ecc/HammingWords.h"
#include "hw/ByteOrder.h"
#include "schemes/table/BBMgrLexmarkRBA.h"

namespace {
using bbmtest::HasLine;
using rig::BlockSet;

constexpr u32 kReserved = 16;

struct Field {
  u32 at;
  u32 value;
};

class LexmarkTest : public reltable::RelocationRig {
 protected:
  void SetUp() override {
    LargePage(4096, 2);
    host.SetFeature("Lex: Manufactory ID", 0x1EC);
    host.SetFeature("Lex: Device ID", 0x76);
    host.SetFeature("Lex: Number of Reserved blocks", kReserved);
  }
  // 512 + 16-byte pages, 32 a block.
  void SmallPage(u32 blocks, u32 imageBlocks) {
    geometry.devBlocks = blocks;
    geometry.imgBlocks = imageBlocks;
    geometry.pagesPerBlock = 32;
    geometry.mainWords = 512;
    geometry.spareWords = 16;
    host.SetImage(rig::PatternImage(geometry, imageBlocks));
  }
  u32 MainBytes() const { return geometry.mainWords * geometry.WordBytes(); }
  std::vector<u8> BlockZeroPage(u32 page, int dut) {
    BadBlockMgr::DATA_MODE_E mode;
    const std::vector<const u8*> data = PageData(0, page, mode);
    EXPECT_EQ(mode, BadBlockMgr::DATA_MODE_SET);
    return std::vector<u8>(data[dut], data[dut] + geometry.PageBytes());
  }
  // The model's 16 bytes for a sector: 0x00, its CRC three times, its ECC word three times.
  static std::vector<u8> SectorCode(const std::vector<u8>& page, u32 sector) {
    std::vector<u8> reversed(512);
    for (u32 k = 0; k < 512; ++k) reversed[k] = page[512 * sector + (k ^ 3u)];
    u32 code = 0;
    u8 crc = 0;
    ecc::GenerateECCandCRC_512(reversed.data(), &code, &crc);
    std::vector<u8> out = {0x00, crc, crc, crc};
    for (int copy = 0; copy < 3; ++copy)
      for (int b = 0; b < 4; ++b) out.push_back(static_cast<u8>(code >> (8 * b)));
    return out;
  }
  // Image page `page` of block 0 with little-endian words at their offsets and the sector's code.
  std::vector<u8> ModelPage(u32 page, const std::vector<Field>& words, u32 sector) const {
    std::vector<u8> expected = ImagePage(0, page);
    for (const Field& f : words) hw::StoreLE32(&expected[f.at], f.value);
    const std::vector<u8> code = SectorCode(expected, sector);
    std::copy(code.begin(), code.end(), expected.begin() + MainBytes() + 16 * sector);
    return expected;
  }
  std::vector<Field> Header(u32 tableOffset) const {
    const u32 blockWords = geometry.mainWords * geometry.pagesPerBlock;
    return {{68, 0x76EC},       {72, blockWords}, {76, geometry.devBlocks * blockWords},
            {104, geometry.blkBadMax}, {108, tableOffset},   {132, MainBytes()}};
  }
};

TEST_F(LexmarkTest, LargePagesCarryTheHeaderInPageZeroAndTheEntriesFromByte1024OfPage63) {
  Build(BBMgrLexmarkRBA::kId);
  ASSERT_FALSE(PowerUp({BlockSet{}, {}, {5, 4095}, {}}));
  EXPECT_EQ(BlockZeroPage(0, 2), ModelPage(0, Header(130048), 0));
  EXPECT_EQ(BlockZeroPage(63, 2), ModelPage(63, {{1024, 5u << 16 | 4095}, {1028, 4095u << 16 | 4094}}, 2));
  EXPECT_EQ(BlockZeroPage(63, 0), ModelPage(63, {}, 2));
  EXPECT_EQ(Phys(5, 2), 4094u);
  EXPECT_EQ(Phys(6, 2), 6u);
  EXPECT_EQ(Phys(5, 0), 5u);
}

TEST_F(LexmarkTest, SmallPagesCarryTheEntriesFromByte0OfPage30) {
  SmallPage(256, 2);
  Build(BBMgrLexmarkRBA::kId);
  ASSERT_FALSE(PowerUp({BlockSet{3, 7}, {}, {}, {}}));
  EXPECT_EQ(BlockZeroPage(0, 0), ModelPage(0, Header(15360), 0));
  EXPECT_EQ(BlockZeroPage(30, 0), ModelPage(30, {{0, 3u << 16 | 255}, {4, 7u << 16 | 254}}, 0));
  EXPECT_EQ(Phys(7, 0), 254u);
  BadBlockMgr::DATA_MODE_E mode;
  PageData(0, 31, mode);
  EXPECT_EQ(mode, BadBlockMgr::DATA_MODE_GANG);
}

struct SwapCase {
  u32 mode;
  std::vector<u8> entry;   // page 63, bytes 1024-1027, for bad block 5
  std::vector<u8> offset;  // page 0, bytes 108-111
};

class LexmarkSwapTest : public LexmarkTest, public ::testing::WithParamInterface<SwapCase> {};

TEST_P(LexmarkSwapTest, TheSwapModeOrdersTheBytesOfEveryField) {
  host.SetFeature("Lex: Data Swap Mode", GetParam().mode);
  Build(BBMgrLexmarkRBA::kId);
  ASSERT_FALSE(PowerUp({BlockSet{}, {5}, {}, {}}));
  EXPECT_EQ(Part(BlockZeroPage(63, 1), 1024, 4), GetParam().entry);
  EXPECT_EQ(Part(BlockZeroPage(0, 1), 108, 4), GetParam().offset);
}

INSTANTIATE_TEST_SUITE_P(Modes, LexmarkSwapTest,
                         ::testing::Values(SwapCase{2, {0xFF, 0x0F, 0x05, 0x00}, {0x00, 0xFC, 0x01, 0x00}},
                                           SwapCase{1, {0x05, 0x00, 0xFF, 0x0F}, {0x01, 0x00, 0x00, 0xFC}},
                                           SwapCase{0, {0x00, 0x05, 0x0F, 0xFF}, {0x00, 0x01, 0xFC, 0x00}}));

TEST_F(LexmarkTest, ASixteenBitBusTakesEveryPairTheSchemeWritesExchanged) {
  LargePage(4096, 2, 16);
  Build(BBMgrLexmarkRBA::kId);
  ASSERT_FALSE(PowerUp({BlockSet{}, {5}, {}, {}}));
  const std::vector<u8> page = reltable::Exchanged(BlockZeroPage(63, 1));
  std::vector<u8> model = reltable::Exchanged(ImagePage(0, 63));
  hw::StoreLE32(&model[1024], 5u << 16 | 4095);
  const std::vector<u8> code = SectorCode(model, 2);
  std::copy(code.begin(), code.end(), model.begin() + 2048 + 32);
  EXPECT_EQ(page, model);
}

TEST_F(LexmarkTest, AChainThatComesBackToABlockItPassedIsRefused) {
  Build(BBMgrLexmarkRBA::kId);
  ASSERT_FALSE(PowerUp({BlockSet{}, {4094, 4095}, {}, {}}));
  u32 phys[MAX_SOCKET_NUM] = {};
  EXPECT_HOST_ERROR(scheme->BlockNumTranslate(4094, phys), ALG_ERR_SETTING,
                    "The replacements of block 4094 on DUT3 come back to a block they passed");
  EXPECT_EQ(Phys(1, 1), 1u);
}

TEST_F(LexmarkTest, ASocketWithMoreBadBlocksThanReservedBlocksIsReportedAndKeepsNoTable) {
  Build(BBMgrLexmarkRBA::kId);
  host.SetFailPolicy(sim::FailPolicy::AlwaysGoOn);
  BlockSet many;
  for (u32 blk = 1; blk <= kReserved + 1; ++blk) many.insert(blk);
  ASSERT_FALSE(PowerUp({BlockSet{}, {}, {}, many}));
  EXPECT_TRUE(HasLine(host.EventLog(), "Found too many bad blocks: 17, on DUT1, max allowed is 16 \n"));
  ASSERT_FALSE(host.FailReports().empty());
  EXPECT_EQ(host.FailReports().back().dutMask, 8u);
  EXPECT_EQ(BlockZeroPage(63, 3), ModelPage(63, {}, 2));
  EXPECT_EQ(Part(BlockZeroPage(0, 3), 104, 8), std::vector<u8>(8, 0xFF));
  EXPECT_EQ(Phys(1, 3), 1u);
}

TEST_F(LexmarkTest, WithoutTablePagesReplacementAndTranslationStillWork) {
  geometry.mainWords = 4096;
  geometry.spareWords = 128;
  host.SetImage(rig::PatternImage(geometry, 2));
  Build(BBMgrLexmarkRBA::kId);
  ASSERT_FALSE(PowerUp({BlockSet{}, {1}, {}, {}}));
  BadBlockMgr::DATA_MODE_E mode;
  PageData(0, 0, mode);
  EXPECT_EQ(mode, BadBlockMgr::DATA_MODE_GANG);
  EXPECT_EQ(Phys(1, 1), 4095u);
  int blk = 7;
  int page = 7;
  EXPECT_EQ(scheme->BB_TableQueryPage(0, blk, page), 0);
}

TEST_F(LexmarkTest, PagesOutsideTheProgrammedBlocksAreRefused) {
  Build(BBMgrLexmarkRBA::kId);
  ASSERT_FALSE(PowerUp({}));
  BadBlockMgr::DATA_MODE_E mode;
  EXPECT_HOST_ERROR(PageData(2, 0, mode), ALG_ERR_ADDRESS, "");
  EXPECT_HOST_ERROR(PageData(0, 64, mode), ALG_ERR_ADDRESS, "");
}

TEST_F(LexmarkTest, TheReservedAreaIsTakenOutOfProgramming) {
  geometry.imgBlocks = 4096;
  Build(BBMgrLexmarkRBA::kId);
  EXPECT_EQ(scheme->NumBlocksProgGet(), 4080u);
  const std::vector<std::pair<u32, u32>>& changes = host.BlockEnableChanges(BLOCK_OP_PROGRAM);
  ASSERT_EQ(changes.size(), kReserved);
  EXPECT_EQ(changes.front(), std::make_pair(4095u, 0u));
  EXPECT_EQ(changes.back(), std::make_pair(4080u, 0u));
}

TEST_F(LexmarkTest, WithoutABudgetEveryBlockAllowsWhatTheJobAllows) {
  Build(BBMgrLexmarkRBA::kId);
  EXPECT_TRUE(HasLine(host.EventLog(), "Only #-1 error-bits allowed at maximum per block\n"));
  EXPECT_TRUE(HasLine(host.EventLog(), "#0 Block(s) from #0 DO NOT allow error-bits\n"));
  EXPECT_EQ(scheme->TotallyErrorBitsAllowedInBlock(7), -1);
  EXPECT_EQ(scheme->ErrorBitsAllowedPerSector(0), -1);
}

TEST_F(LexmarkTest, TheNoErrorAreaAllowsNoBitErrorsAndTheBudgetHoldsForEveryBlock) {
  host.SetFeature("Max Error Bits Per Block", 5);
  host.SetFeature("No Error Bits Area: Start Block", 0);
  host.SetFeature("No Error Bits Area: Num Blocks", 2);
  Build(BBMgrLexmarkRBA::kId);
  EXPECT_TRUE(HasLine(host.EventLog(), "Only #5 error-bits allowed at maximum per block\n"));
  EXPECT_TRUE(HasLine(host.EventLog(), "#2 Block(s) from #0 DO NOT allow error-bits\n"));
  EXPECT_EQ(scheme->ErrorBitsAllowedPerSector(0), 0);
  EXPECT_EQ(scheme->ErrorBitsAllowedPerSector(1), 0);
  EXPECT_EQ(scheme->ErrorBitsAllowedPerSector(2), -1);
  EXPECT_EQ(scheme->TotallyErrorBitsAllowedInBlock(3), 5);
}

TEST_F(LexmarkTest, ANoErrorAreaReachingPastTheLargestBlockNumberStillEndsAtItsStart) {
  host.SetFeature("No Error Bits Area: Start Block", 0x7FFFFFF0);
  host.SetFeature("No Error Bits Area: Num Blocks", 0x7FFFFFF0);
  Build(BBMgrLexmarkRBA::kId);
  EXPECT_EQ(scheme->ErrorBitsAllowedPerSector(0x7FFFFFFF), 0);
  EXPECT_EQ(scheme->ErrorBitsAllowedPerSector(5), -1);
}

// --- the stored table read back ---

class LexmarkReadBackTest : public LexmarkTest {
 protected:
  void ScanStart() {
    detection = true;
    markStyle = BBMARK_TABLE;
    Build(BBMgrLexmarkRBA::kId);
  }
  // An erased entries page but for `entries` at byte 1024 in swap mode 2.
  std::vector<u8> EntriesPage(const std::vector<u32>& entries) const {
    std::vector<u8> page(geometry.PageBytes(), 0xFF);
    for (std::size_t j = 0; j < entries.size(); ++j) hw::StoreLE32(&page[1024 + 4 * j], entries[j]);
    return page;
  }
};

TEST_F(LexmarkReadBackTest, ProgrammedTablesGiveBackEachSocketsBadBlocks) {
  Build(BBMgrLexmarkRBA::kId);
  std::fill_n(host.Image().begin() + 63 * geometry.PageBytes() + 1024, 4 * kReserved, u8{0xFF});
  const rig::DutBlocks bad = {BlockSet{}, {7}, {3, 4095}, {1, 2, 4000}};
  ASSERT_FALSE(PowerUp(bad));
  Program();
  scheme->DeleteObj();
  scheme = nullptr;
  ScanStart();
  ASSERT_FALSE(PowerUp({}));
  EXPECT_TRUE(schemeScanAccepted);
  EXPECT_EQ(badBlocks, bad);
}

TEST_F(LexmarkReadBackTest, EachSocketsEntriesAreItsBadBlocksAndAnErasedPageCountsAsReadWithNone) {
  ScanStart();
  Preload(1, 0, 63, EntriesPage({5u << 16 | 4095}));
  ASSERT_FALSE(PowerUp({}));
  EXPECT_TRUE(schemeScanAccepted);
  EXPECT_EQ(badBlocks, (rig::DutBlocks{BlockSet{}, {5}, {}, {}}));
}

TEST_F(LexmarkReadBackTest, ATableIsReadInTheByteOrderItWasWrittenIn) {
  host.SetFeature("Lex: Data Swap Mode", 1);
  ScanStart();
  std::vector<u8> page(geometry.PageBytes(), 0xFF);
  const std::vector<u8> entry = {0x05, 0x00, 0xFF, 0x0F};
  std::copy(entry.begin(), entry.end(), page.begin() + 1024);
  Preload(0, 0, 63, page);
  ASSERT_FALSE(PowerUp({}));
  EXPECT_EQ(badBlocks[0], BlockSet{5});
}

TEST_F(LexmarkReadBackTest, EverySlotTheReservedAreaCanFillIsRead) {
  ScanStart();
  std::vector<u32> entries;
  for (u32 j = 0; j < kReserved; ++j) entries.push_back((100 + j) << 16 | (4095 - j));
  std::vector<u8> page = EntriesPage(entries);
  hw::StoreLE32(&page[1024 + 4 * kReserved], 200u << 16 | 4000);
  Preload(2, 0, 63, page);
  ASSERT_FALSE(PowerUp({}));
  EXPECT_EQ(badBlocks[2].size(), kReserved);
  EXPECT_EQ(*badBlocks[2].rbegin(), 100 + kReserved - 1);
}

TEST_F(LexmarkReadBackTest, AStoredBlockPastTheDeviceIsRefused) {
  ScanStart();
  scheme->BB_InitialHandleBBMark();
  std::vector<u16> erased(geometry.mainWords + geometry.spareWords, 0xFF);
  std::vector<u16> read(erased);
  const std::vector<u8> page = EntriesPage({4096u << 16 | 4095});
  std::copy(page.begin(), page.end(), read.begin());
  u16* buffers[MAX_SOCKET_NUM] = {erased.data(), erased.data(), erased.data(), read.data()};
  EXPECT_HOST_ERROR(scheme->BB_TableAnalyzeResult(0, buffers), ALG_ERR_SETTING,
                    "The bad block table read on DUT1 names block 4096 past the device's 4096 blocks");
}

TEST_F(LexmarkReadBackTest, OnlyTheFirstTablePageIsAsked) {
  ScanStart();
  int blk = 9;
  int page = 9;
  EXPECT_EQ(scheme->BB_TableGetNumPages(), 1);
  EXPECT_EQ(scheme->BB_TableQueryPage(1, blk, page), 0);
  EXPECT_EQ(scheme->BB_TableQueryPage(0, blk, page), 1);
  EXPECT_EQ(std::make_pair(blk, page), std::make_pair(0, 63));
  EXPECT_FALSE(scheme->BB_GetBadBlockInfo(nullptr));
}

// --- what the table cannot serve ---

struct RefusalCase {
  const char* name;
  u32 mainBytes, spareBytes, pagesPerBlock;
  std::vector<std::pair<std::string, u32>> features;  // set over the defaults; kAbsent removes one
  u32 code;
  std::string message;
};
constexpr u32 kAbsent = 0xFFFFFFFFu;

class LexmarkRefusalTest : public LexmarkTest, public ::testing::WithParamInterface<RefusalCase> {};

TEST_P(LexmarkRefusalTest, InitializeRefusesIt) {
  const RefusalCase& c = GetParam();
  geometry.mainWords = c.mainBytes;
  geometry.spareWords = c.spareBytes;
  geometry.pagesPerBlock = c.pagesPerBlock;
  host.SetImage(rig::PatternImage(geometry, 2));
  for (const auto& f : c.features)
    if (f.second == kAbsent)
      host.ClearFeature(f.first);
    else
      host.SetFeature(f.first, f.second);
  Construct(BBMgrLexmarkRBA::kId);
  EXPECT_HOST_ERROR(scheme->Initialize(), c.code, c.message);
}

INSTANTIATE_TEST_SUITE_P(
    Settings, LexmarkRefusalTest,
    ::testing::Values(
        RefusalCase{"NoManufactoryId", 2048, 64, 64, {{"Lex: Manufactory ID", kAbsent}}, ALG_ERR_SETTING,
                    "Missed Special Feature 'Lex: Manufactory ID'"},
        RefusalCase{"NoDeviceId", 2048, 64, 64, {{"Lex: Device ID", kAbsent}}, ALG_ERR_SETTING,
                    "Missed Special Feature 'Lex: Device ID'"},
        RefusalCase{"NoReserve", 2048, 64, 64, {{"Lex: Number of Reserved blocks", kAbsent}}, ALG_ERR_SETTING,
                    "Missed Special Feature 'Lex: Number of Reserved blocks'"},
        RefusalCase{"ReserveOverDevice", 2048, 64, 64, {{"Lex: Number of Reserved blocks", 4097}}, ALG_ERR_SETTING,
                    "the value of 'Lex: Number of Reserved blocks' is over range!"},
        RefusalCase{"LargePageShortBlock", 2048, 64, 32, {}, ALG_ERR_CONFIG,
                    "The bad block table's entries page 63 needs 64 pages per block, the device has 32"},
        RefusalCase{"SmallPageShortBlock", 512, 16, 16, {}, ALG_ERR_CONFIG,
                    "The bad block table's entries page 30 needs 31 pages per block, the device has 16"},
        RefusalCase{"LargePageShortSpare", 2048, 32, 64, {}, ALG_ERR_CONFIG,
                    "The bad block table's sector code needs 48 spare bytes, the device has 32"},
        RefusalCase{"SmallPage89Entries", 512, 16, 32, {{"Lex: Number of Reserved blocks", 89}}, ALG_ERR_SETTING,
                    "'Lex: Number of Reserved blocks' = 89: the bad block table page holds at most 88 entries"},
        RefusalCase{"LargePage257Entries", 2048, 64, 64, {{"Lex: Number of Reserved blocks", 257}}, ALG_ERR_SETTING,
                    "'Lex: Number of Reserved blocks' = 257: the bad block table page holds at most 256 entries"},
        RefusalCase{"TinyPage", 128, 16, 4, {}, ALG_ERR_CONFIG,
                    "A page of 144 bytes cannot hold the bad block table's header"},
        RefusalCase{"AreaPastTheDevice", 2048, 64, 64, {{"Lex: Next Block of Reserved Area", 4097}}, ALG_ERR_SETTING,
                    "'Lex: Next Block of Reserved Area' = 4097: the reserved blocks 4081 to 4096 lie outside the "
                    "device's 4096 blocks"},
        RefusalCase{"AreaBelowBlockZero", 2048, 64, 64, {{"Lex: Next Block of Reserved Area", 10}}, ALG_ERR_SETTING,
                    "'Lex: Next Block of Reserved Area' = 10: the reserved blocks -6 to 9 lie outside the device's "
                    "4096 blocks"},
        RefusalCase{"AreaUnderTheImageEnd", 2048, 64, 64, {{"Lex: Next Block of Reserved Area", 17}},
                    ALG_ERR_SETTING,
                    "'Lex: Next Block of Reserved Area' = 17: the reserved blocks 1 to 16 overlap the 2 blocks the "
                    "image is programmed into"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(LexmarkTest, TheFullestTablesThePagesHoldAreAccepted) {
  host.SetFeature("Lex: Number of Reserved blocks", 256);
  Build(BBMgrLexmarkRBA::kId);
  SmallPage(256, 2);
  host.SetFeature("Lex: Number of Reserved blocks", 88);
  scheme->DeleteObj();
  scheme = nullptr;
  Build(BBMgrLexmarkRBA::kId);
  EXPECT_EQ(scheme->NumBlocksProgGet(), 2u);
}

}  // namespace
