#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Gbbm2Rig.h"
#include "bbm/BbmTestUtil.h"
#include "schemes/xsr/BBMgr_GBBM2.h"

namespace {
using bbmtest::HasLine;
using gbbm2test::Bytes;
using rig::BlockSet;
using rig::DutBlocks;
using xsrmodel::HeaderPage;
using xsrmodel::MapPage;

class Gbbm2Test : public gbbm2test::Gbbm2Rig {
 protected:
  // The full-size device of the examples: the reserved area 4000-4095, the unlocked area from 100.
  void FullSize() {
    geometry.devBlocks = geometry.imgBlocks = 4096;
    Areas(4000, 96, 0, 100);
  }
};

TEST_F(Gbbm2Test, TheStructureBlocksFollowTheUserBlocksAndAnEmptyDeviceMapsStraight) {
  FullSize();
  Build(BBMgr_GBBM2::kId);
  EXPECT_EQ(scheme->NumBlocksProgGet(), 4003u);
  EXPECT_EQ(scheme->NumBlocksReadGet(), 4000u);
  EXPECT_FALSE(PowerUp({}));
  const u32 expected[][2] = {{0, 0}, {3999, 3999}, {4000, 4000}, {4001, 4001}, {4002, 4095}};
  for (const auto& e : expected) EXPECT_EQ(Translate(e[0], 2), e[1]) << e[0];
  // The limit leaves the three structure blocks out: 94 bad blocks are too many.
  BlockSet many;
  for (u32 b = 1; b <= 94; ++b) many.insert(b);
  host.SetFailPolicy(sim::FailPolicy::AlwaysGoOn);
  PowerUp({many, {}, {}, {}});
  ASSERT_EQ(host.FailReports().size(), 1u);
  EXPECT_TRUE(HasLine(host.EventLog(), "To many bad blocks on Skt4, need:95 blocks"));
}

TEST_F(Gbbm2Test, LockedBlocksAreReplacedFromTheTopDownAndUnlockedOnesFromTheBottomUp) {
  FullSize();
  Build(BBMgr_GBBM2::kId);
  struct Case {
    const char* name;
    BlockSet bad;
    std::vector<std::pair<u32, u32>> translations;  // logical block, physical block
  };
  const Case cases[] = {
      {"locked", {5, 7}, {{5, 4094}, {7, 4093}, {6, 6}, {4002, 4095}}},
      {"unlocked", {200, 300}, {{200, 4002}, {300, 4003}, {4000, 4000}, {4001, 4001}}},
      {"last block bad", {5, 4095}, {{4002, 4094}, {5, 4093}}},
      {"first reserved block bad", {200, 4000}, {{4000, 4001}, {4001, 4002}, {200, 4003}}},
      {"bad reserved blocks in both runs", {5, 7, 200, 300, 4002, 4093},
       {{5, 4094}, {7, 4092}, {200, 4003}, {300, 4004}}},
  };
  DutBlocks bad;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    bad = {c.bad, {}, c.bad, {}};
    EXPECT_FALSE(PowerUp(bad));
    for (const auto& [log, phys] : c.translations) {
      EXPECT_EQ(Translate(log, 0), phys) << log;
      EXPECT_EQ(Translate(log, 2), phys) << log;
      const u32 clean[] = {4000, 4001, 4095};
      EXPECT_EQ(Translate(log, 1), log < 4000 ? log : clean[log - 4000]) << log;
    }
  }
}

TEST_F(Gbbm2Test, UserBlocksStartAtTheUbaAndLeaveItsStartAndTheReservedAreaOutOfTheCount) {
  FullSize();
  Areas(4000, 96, 10, 100);
  Build(BBMgr_GBBM2::kId);
  EXPECT_EQ(scheme->NumBlocksProgGet(), 4096u - 10 - 96 + 3);
  PowerUp({});
  EXPECT_EQ(Translate(0, 0), 10u);
  EXPECT_EQ(Translate(3989, 0), 3999u);
  EXPECT_EQ(Translate(3990, 0), 4000u);
}

TEST_F(Gbbm2Test, EachSocketGetsItsOwnHeadersMapsAndReplacementsOnASmallPageDevice) {
  host.SetImage(rig::PatternImage(geometry, geometry.imgBlocks));
  Build(BBMgr_GBBM2::kId);
  EXPECT_TRUE(HasLine(host.EventLog(), "m_usRBAStartNo=56, m_usRBABlkAmount=8"));
  EXPECT_TRUE(HasLine(host.EventLog(), "m_usUBAStartNo=0"));
  EXPECT_TRUE(HasLine(host.EventLog(), "m_UnlockedAreaStartBlk=20"));
  EXPECT_FALSE(PowerUp({BlockSet{}, {3, 25, 60}, {5, 19, 20, 63}, {56, 57, 30}}));
  Program();
  ExpectSmallPageDevices(false);
  EXPECT_TRUE(Verify().empty());
}

TEST_F(Gbbm2Test, TheStructureBlocksAreTakenIntoProgramAndErase) {
  host.DeselectBlock(BLOCK_OP_PROGRAM, 57);
  Build(BBMgr_GBBM2::kId);
  const std::vector<std::pair<u32, u32>> enabled = {{56, 1}, {57, 1}, {58, 1}};
  EXPECT_EQ(host.BlockEnableChanges(BLOCK_OP_PROGRAM), enabled);
  EXPECT_EQ(host.BlockEnableChanges(BLOCK_OP_ERASE), enabled);
  EXPECT_EQ(host.BlockEnableCommits(), 1u);
}

class Gbbm2WordBusTest : public Gbbm2Test, public ::testing::WithParamInterface<bool> {};

TEST_P(Gbbm2WordBusTest, TheHostsByteOrderOptionDecidesWhetherTheBytePairsAreExchanged) {
  geometry.busWidth = 16;
  host.SetOption(OPTION_WORD_BYTE_ORDER, GetParam());
  host.SetImage(rig::PatternImage(geometry, geometry.imgBlocks));
  Build(BBMgr_GBBM2::kId);
  PowerUp({BlockSet{3, 40}, {}, {57}, {25}});
  Program();
  ExpectSmallPageDevices(false);
  const Bytes header = PageOn(0, 56, 0);
  const Bytes start(header.begin(), header.begin() + 12);
  EXPECT_EQ(start, GetParam() ? (Bytes{'U', 'L', 'O', 'C', 'K', 'P', 'C', 'H', 0x01, 0x00, 57, 0x00})
                              : (Bytes{'L', 'U', 'C', 'O', 'P', 'K', 'H', 'C', 0x00, 0x01, 0x00, 57}));
  // No spare layout for these pages on a 16-bit bus.
  EXPECT_EQ(Bytes(header.begin() + 1024, header.end()), Bytes(32, 0xFF));
}

INSTANTIATE_TEST_SUITE_P(Option, Gbbm2WordBusTest, ::testing::Bool());

TEST_F(Gbbm2Test, TwoThousandByteDevicesGetComposedHeaderAndMapPages) {
  geometry.busWidth = 16;
  geometry.mainWords = 1024;
  geometry.spareWords = 32;
  geometry.pagesPerBlock = 4;
  host.SetImage(rig::PatternImage(geometry, geometry.imgBlocks));
  Build(BBMgr_GBBM2::kId);
  PowerUp({BlockSet{2, 30}, {}, {63}, {56}});
  Program();
  const xsrmodel::Device d = Dev();
  for (int dut = 0; dut < 4; ++dut) {
    SCOPED_TRACE(dut);
    const xsrmodel::Layout l = LayoutOf(dut);
    const Bytes upcb = HeaderPage(d, "ULOCKPCH", l.upcb2, 0), lpcb = HeaderPage(d, "LOCKPCHD", l.lpcb, 2);
    EXPECT_EQ(PageOn(dut, l.upcb1, 0), gbbm2test::HeaderComposed(upcb, FF()));
    EXPECT_EQ(PageOn(dut, l.upcb1, 1), gbbm2test::MapComposed(MapPage(d, l, unlocked, 3)));
    EXPECT_EQ(PageOn(dut, l.lpcb, 0), gbbm2test::HeaderComposed(lpcb, ImagePage(UserBlocks() + 2, 0)));
    EXPECT_EQ(PageOn(dut, l.lpcb, 1), gbbm2test::MapComposed(MapPage(d, l, unlocked, 4)));
    for (u32 page = 2; page < 4; ++page) {
      EXPECT_EQ(PageOn(dut, l.upcb1, page), FF());
      EXPECT_EQ(PageOn(dut, l.lpcb, page), FF());
    }
    for (u32 page = 0; page < 4; ++page) EXPECT_EQ(PageOn(dut, l.upcb2, page), FF());
    ExpectUserBlocks(dut);
  }
  // The large-page spare, after the exchange of the byte pairs.
  const Bytes header = PageOn(0, 56, 0);
  EXPECT_EQ(Bytes(header.begin() + 2048, header.begin() + 2056), (Bytes{0xFF, 0xFF, 0xFF, 0xFF, 0xFE, 0xFF, 0xFF, 0xFF}));
  EXPECT_TRUE(Verify().empty());
}

TEST_F(Gbbm2Test, OneMapSectorHolds127BadBlocksAndASocketWithMoreIsReported) {
  geometry.devBlocks = geometry.imgBlocks = 300;
  Areas(169, 131, 0, 1);
  host.SetFailPolicy(sim::FailPolicy::AlwaysGoOn);
  Build(BBMgr_GBBM2::kId);
  BlockSet full, over;
  for (u32 b = 1; b <= 127; ++b) full.insert(b);
  over = full;
  over.insert(128);
  EXPECT_FALSE(PowerUp({over, full, {}, {}}));
  EXPECT_TRUE(HasLine(host.EventLog(), "Map table is too small for 128 blocks on DUT1 \n"));
  ASSERT_EQ(host.FailReports().size(), 1u);
  EXPECT_EQ(host.FailReports()[0].dutMask, 0x1);
  BadBlockMgr::DATA_MODE_E mode;
  u8* data[4] = {};
  ImagePageInfo window{};
  scheme->PageDataGet(scheme->NumBlocksReadGet(), 4, mode, data, window);
  ASSERT_EQ(mode, BadBlockMgr::DATA_MODE_SET);
  const Bytes map(data[1], data[1] + geometry.PageBytes());
  EXPECT_EQ(map, MapPage(Dev(), LayoutOf(1), unlocked, 3));
  EXPECT_EQ(Bytes(map.begin() + 508, map.begin() + 512), (Bytes{127, 0, 127 + 1, 0}));
  host.SetFailPolicy(sim::FailPolicy::AlwaysEnd);
  EXPECT_TRUE(PowerUp({over, {}, {}, {}}));
}

TEST_F(Gbbm2Test, BlocksAndPagesBeyondTheSchemesRangeAreRefused) {
  Build(BBMgr_GBBM2::kId);
  PowerUp({});
  const u32 end = scheme->NumBlocksProgGet();
  EXPECT_EQ(end, 59u);
  u32 phys[4];
  BadBlockMgr::DATA_MODE_E mode;
  u8* data[4];
  ImagePageInfo window{};
  EXPECT_HOST_ERROR(scheme->BlockNumTranslate(end, phys), ALG_ERR_ADDRESS, "");
  EXPECT_HOST_ERROR(scheme->PageDataGet(end, 0, mode, data, window), ALG_ERR_ADDRESS, "");
  // A page index equal to the pages per block is past the block.
  EXPECT_HOST_ERROR(scheme->PageDataGet(end - 3, geometry.pagesPerBlock, mode, data, window), ALG_ERR_ADDRESS, "");
}

TEST_F(Gbbm2Test, SettingsTheLayoutCannotUseAreRefused) {
  struct Case {
    const char* name;
    u32 rbaStart, rbaBlocks, ubaStart, unlockedStart, imgBlocks;
    std::string message;
  };
  const Case cases[] = {
      {"UBA in the reserved area", 56, 8, 56, 57, 64, "UBA start block is in RBA area."},
      {"UBA at the device end", 56, 8, 64, 57, 64, "UBA area exceeds device size."},
      {"reserved area short of the end", 50, 8, 0, 20, 64, "RBA area is not at the end of the device"},
      {"reserved area past the end", 60, 8, 0, 20, 64, "RBA area exceeds device size."},
      {"unlocked area below the UBA", 56, 8, 10, 5, 64, "Start of second partition is below UBA start"},
      {"unlocked area in the reserved area", 56, 8, 0, 56, 64, "Start of second partition overlaps with RBA area"},
      {"no room for the structure blocks", 62, 2, 0, 20, 64,
       "RBA area: Number of blocks = 2 cannot hold the 3 structure blocks"},
      {"image shorter than the areas outside the UBA", 56, 8, 2, 20, 9,
       "Image of 9 blocks is shorter than the 10 blocks outside the UBA"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Areas(c.rbaStart, c.rbaBlocks, c.ubaStart, c.unlockedStart);
    geometry.imgBlocks = c.imgBlocks;
    EXPECT_HOST_ERROR(Build(BBMgr_GBBM2::kId), ALG_ERR_SETTING, c.message);
    scheme->DeleteObj();
    scheme = nullptr;
  }
}

TEST_F(Gbbm2Test, EveryAreaSettingIsMandatory) {
  for (const char* name : {"Unlocked area: Start block", "RBA area: Number of blocks", "RBA area: Start block",
                           "UBA area: Start block", "OS: Start block", "OS: Number of blocks"}) {
    SCOPED_TRACE(name);
    Areas(56, 8, 0, 20);
    host.ClearFeature(name);
    EXPECT_HOST_ERROR(Build(BBMgr_GBBM2::kId), ALG_ERR_SETTING, std::string("Missing parameter: ") + name);
    scheme->DeleteObj();
    scheme = nullptr;
  }
}

TEST_F(Gbbm2Test, PageGeometriesWithoutStructurePagesAreRefused) {
  struct Case {
    u32 mainWords, spareWords;
    u8 busWidth;
    bool atPowerUp;
    std::string message;
    std::string debug;
  };
  const Case cases[] = {
      {256, 8, 8, true, "Under development.", ""},
      {1024, 32, 8, true, "Not defined spare area.", "m_page_size = 1024\n"},
      {512, 8, 8, true, "Spare area of 8 bytes cannot hold the 16 bytes of the structure pages", ""},
      {1024, 16, 16, true, "Spare area of 32 bytes cannot hold the 64 bytes of the structure pages", ""},
      {2048, 64, 8, false, "Under development.", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    geometry.mainWords = c.mainWords;
    geometry.spareWords = c.spareWords;
    geometry.busWidth = c.busWidth;
    Build(BBMgr_GBBM2::kId);
    ose::DebugOutputClear();
    if (c.atPowerUp) {
      EXPECT_HOST_ERROR(PowerUp({}), ALG_ERR_CONFIG, c.message);
    } else {
      EXPECT_FALSE(PowerUp({}));
      BadBlockMgr::DATA_MODE_E mode;
      u8* data[4];
      ImagePageInfo window{};
      EXPECT_HOST_ERROR(scheme->PageDataGet(scheme->NumBlocksReadGet(), 0, mode, data, window), ALG_ERR_CONFIG,
                        c.message);
    }
    if (!c.debug.empty()) {
      EXPECT_NE(Debug().find(c.debug), std::string::npos);
    }
    scheme->DeleteObj();
    scheme = nullptr;
  }
}

}  // namespace
