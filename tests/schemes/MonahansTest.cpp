/*
 * Runs the Monahans scheme against a simulated host and checks the relocation table it puts on the
 * last page of block 0, together with the block translation that goes with that table. A test
 * first settles geometry and features, then builds the scheme, then powers up with one set of bad
 * blocks per socket, and finally reads back table pages, physical block numbers, logs or device
 * contents. Settings must be in place before the scheme is built, because Initialize is where
 * unusable ones are refused. Expected tables come from the rig's model or from literal bytes, so
 * the scheme is not compared with itself.
 */
#include <gtest/gtest.h>

#include <map>
#include <ostream>
#include <string>
#include <vector>

#include "RelocationTableRig.h"
#include "bbm/BbmTestUtil.h"
#include "ecc/HammingSixByte.h"
#include "schemes/table/BBMgr_Monahans.h"

namespace {
using bbmtest::HasLine;
using reltable::Entry;
using reltable::kNoReplacement;
using rig::BlockSet;
using rig::DutBlocks;

class MonahansTest : public reltable::RelocationRig {
 protected:
  void SetUp() override {
    LargePage(4096, 2);
    host.SetFeature("MON: Number of Reserved blocks", 16);
  }
  // Constructs the scheme without initializing it, so that the error raised by Initialize itself
  // can be caught. The object is still alive afterwards, and callers that go on to another case
  // delete it first.
  void ExpectRefused(const std::string& message, u32 code = ALG_ERR_SETTING) {
    Construct(BBMgr_Monahans::kId);
    EXPECT_HOST_ERROR(scheme->Initialize(), code, message);
  }
};

struct ReplacementCase {
  BlockSet bad;
  std::vector<Entry> entries;
  std::vector<u32> replacements;  // what the translation gives for each bad block below the pool
};

void PrintTo(const ReplacementCase& c, std::ostream* os) {
  for (u32 blk : c.bad) *os << blk << " ";
}

class MonahansReplacementTest : public MonahansTest, public ::testing::WithParamInterface<ReplacementCase> {};

// The bad blocks go to socket 1 while socket 0 has none, which also shows that translation is kept
// per socket. The first 68 bytes are a 4-byte header and 16 entries of 4 bytes; the rest of the
// page must still be the image's.
TEST_P(MonahansReplacementTest, EachBadBlockTakesTheGoodPoolBlockOfItsRankFromTheTop) {
  const ReplacementCase& c = GetParam();
  Build(BBMgr_Monahans::kId);
  ASSERT_FALSE(PowerUp({BlockSet{}, c.bad, {}, {}}));
  const std::vector<u8> table = TablePage(1);
  EXPECT_EQ(Part(table, 0, 68), reltable::TableBytes(c.entries, 16));
  EXPECT_EQ(Part(table, 68, geometry.PageBytes() - 68), Part(ImagePage(0, LastPage()), 68, geometry.PageBytes() - 68));
  std::size_t k = 0;
  for (u32 blk : c.bad) {
    // Bad blocks inside the pool, 4080 to 4095, have a table entry but no replacement, so they
    // have no element in c.replacements and must not advance k.
    if (blk >= 4080) continue;
    EXPECT_EQ(Phys(blk, 1), c.replacements[k]) << blk;
    // Checks the case data itself against the rank model. With 10 and 4095 bad, rank 1 counted
    // down from 4096 skips 4095 and gives 4094.
    EXPECT_EQ(c.replacements[k], reltable::RankedBlockDown(c.bad, static_cast<u32>(k) + 1, 4096));
    EXPECT_EQ(Phys(blk, 0), blk);
    ++k;
  }
}

// The three cases cover an untouched pool, a bad block at its top and two bad blocks there. Each
// bad block at the top pushes the replacement of block 10 one lower: 4095, 4094, 4093.
INSTANTIATE_TEST_SUITE_P(
    PoolOf16On4096Blocks, MonahansReplacementTest,
    ::testing::Values(ReplacementCase{{10, 300}, {{10, 4095}, {300, 4094}}, {4095, 4094}},
                      ReplacementCase{{10, 4095}, {{10, 4094}, {4095, kNoReplacement}}, {4094}},
                      ReplacementCase{{10, 4094, 4095}, {{10, 4093}, {4094, kNoReplacement}, {4095, kNoReplacement}},
                                      {4093}}));

TEST_F(MonahansTest, OnASixteenBitBusEveryPairTheSchemeWritesIsExchanged) {
  LargePage(4096, 2, 16);
  Build(BBMgr_Monahans::kId);
  ASSERT_FALSE(PowerUp({BlockSet{}, {}, {10, 300}, {}}));
  // In table order the bytes would be 4E 52, the count 02 00, then 0A 00 FF 0F for 10 to 4095 and
  // 2C 01 FE 0F for 300 to 4094. Here the two bytes of every pair are exchanged.
  const std::vector<u8> golden = {0x52, 0x4E, 0x00, 0x02, 0x00, 0x0A, 0x0F, 0xFF, 0x01, 0x2C, 0x0F, 0xFE};
  const std::vector<u8> table = TablePage(2);
  EXPECT_EQ(Part(table, 0, 12), golden);
  // Two entries end at byte 12, and the 14 unused ones fill the remaining 56 bytes with FF.
  EXPECT_EQ(Part(table, 12, 56), std::vector<u8>(56, 0xFF));
  EXPECT_EQ(Part(table, 68, 100), Part(ImagePage(0, LastPage()), 68, 100));
}

TEST_F(MonahansTest, ASocketWithoutBadBlocksHasTheHeaderAndAnEmptyTable) {
  Build(BBMgr_Monahans::kId);
  ASSERT_FALSE(PowerUp({}));
  const std::vector<u8> table = TablePage(3);
  EXPECT_EQ(Part(table, 0, 4), (std::vector<u8>{0x4E, 0x52, 0x00, 0x00}));
  EXPECT_EQ(Part(table, 4, 64), std::vector<u8>(64, 0xFF));
}

TEST_F(MonahansTest, APoolFullOfBadBlocksIsAcceptedAndOneMoreFailsTheSocket) {
  // Raised well above 17 so that the limit of 16 named in the message can come only from the pool
  // size.
  geometry.blkBadMax = 40;
  BlockSet sixteen;
  // Gives blocks 7, 14 and so on up to 112, all below the pool; 200 is then a new seventeenth
  // block, not a duplicate.
  for (u32 b = 1; b <= 16; ++b) sixteen.insert(b * 7);
  BlockSet seventeen = sixteen;
  seventeen.insert(200);
  Build(BBMgr_Monahans::kId);
  // With this policy a failed socket makes PowerUp return true, which is how the seventeenth block
  // is told from the accepted sixteen.
  host.SetFailPolicy(sim::FailPolicy::AlwaysEnd);
  EXPECT_FALSE(PowerUp({sixteen, {}, {}, {}}));
  EXPECT_TRUE(PowerUp({sixteen, {}, seventeen, {}}));
  EXPECT_TRUE(HasLine(host.EventLog(), "Found too many bad blocks: 17, on DUT2, max allowed is 16 \n"));
  ASSERT_EQ(host.FailReports().size(), 1u);
  // The mask has one bit per socket, so bit 2 stands for DUT2.
  EXPECT_EQ(host.FailReports()[0].dutMask, 0x4);
  EXPECT_EQ(host.FailReports()[0].op, AlgorithmTypes::DEV_OP_DEVICE);
  // The other sockets' tables are built all the same.
  EXPECT_EQ(Part(TablePage(0), 2, 2), (std::vector<u8>{16, 0}));
}

// The host's policy lets the run go on although socket 1 has 20 bad blocks for a pool of 16. Such
// a socket loses its whole translation, not just the part past the pool: block 5 would have had a
// replacement by rank, yet stays at 5.
TEST_F(MonahansTest, ARefusedSocketTheHostKeepsTranslatesInPlaceAndHoldsNoTable) {
  geometry.blkBadMax = 40;
  BlockSet many;
  for (u32 b = 1; b <= 20; ++b) many.insert(b);
  Build(BBMgr_Monahans::kId);
  host.SetFailPolicy(sim::FailPolicy::AlwaysGoOn);
  EXPECT_FALSE(PowerUp({BlockSet{5}, many, {}, {}}));
  // Block 20 is the socket's 20th listed block, past the pool's 16 replacements.
  EXPECT_EQ(Phys(20, 1), 20u);
  EXPECT_EQ(Phys(5, 1), 5u);
  // Socket 0 is within its limit, so the refusal of socket 1 must not disturb its replacement.
  EXPECT_EQ(Phys(5, 0), 4095u);
  EXPECT_EQ(Part(TablePage(1), 0, 68), std::vector<u8>(68, 0xFF));
}

// The second power-up gives socket 1 no bad blocks. A table that was only added to would still
// carry the entry of block 7 in bytes 4 to 7 and a count of 1.
TEST_F(MonahansTest, TheTableIsRebuiltAtEveryPowerUp) {
  Build(BBMgr_Monahans::kId);
  PowerUp({BlockSet{}, {7}, {}, {}});
  PowerUp({BlockSet{}, {}, {}, {}});
  EXPECT_EQ(Part(TablePage(1), 0, 8), (std::vector<u8>{0x4E, 0x52, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF}));
  EXPECT_EQ(Phys(7, 1), 7u);
}

// Values 1 and 2 are both nonzero, so the test separates an exact comparison with 1 from a plain
// truth test.
TEST_F(MonahansTest, ForcingFFLeavesThePagesBelowTheTableErasedOnlyForTheValueOne) {
  for (u32 value : {1u, 2u}) {
    SCOPED_TRACE(value);
    host.SetFeature("MON: Force filling FF to reserved bad block tables", value);
    Build(BBMgr_Monahans::kId);
    PowerUp({});
    // Page 39 lies just below the erased range, 40 is its first page and 62 its last, since page
    // 63 holds the table.
    for (u32 page : {39u, 40u, 62u}) {
      BadBlockMgr::DATA_MODE_E mode;
      const std::vector<const u8*> data = PageData(0, page, mode);
      EXPECT_EQ(mode, BadBlockMgr::DATA_MODE_GANG);
      const bool erased = value == 1 && page >= 40;
      // An erased page is delivered as a null pointer, so the content may be compared only in the
      // other case.
      EXPECT_EQ(data[0] == nullptr, erased) << page;
      if (!erased) {
        EXPECT_EQ(std::vector<u8>(data[0], data[0] + geometry.PageBytes()), ImagePage(0, page));
      }
    }
    BadBlockMgr::DATA_MODE_E mode;
    // The setting reaches block 0 alone; page 50 of block 1 is in the same page range and still
    // has data.
    EXPECT_NE(PageData(1, 50, mode)[0], nullptr);
    scheme->DeleteObj();
    scheme = nullptr;
  }
}

// The page has four 512-byte sectors with 6 code bytes each, placed from spare byte 40. That takes
// 24 bytes and ends exactly at the 64th spare byte.
TEST_F(MonahansTest, TheSpareAreaSettingPutsEachSectorsCodeAfterTheImagesSpareBytes) {
  for (u8 bus : {8, 16}) {
    SCOPED_TRACE(bus);
    LargePage(4096, 2, bus);
    host.SetFeature("Spare area", 1);
    Build(BBMgr_Monahans::kId);
    PowerUp({BlockSet{}, {33}, {}, {}});
    const std::vector<u8> table = TablePage(1);
    const std::vector<u8> image = ImagePage(0, LastPage());
    EXPECT_EQ(Part(table, 68, 2048 + 40 - 68), Part(image, 68, 2048 + 40 - 68));
    for (u32 k = 0; k < 4; ++k) {
      std::vector<u8> code(6);
      // The code is computed over the bytes as delivered, with the table already in them, so it
      // must be taken after the page is built. On a 16-bit bus the code bytes are exchanged in
      // pairs as well.
      ecc::ECC_Monahans_6BYTE(&table[512 * k], code.data(), static_cast<u8>(bus / 8));
      EXPECT_EQ(Part(table, 2048 + 40 + 6 * k, 6), bus == 16 ? reltable::Exchanged(code) : code) << k;
    }
    EXPECT_TRUE(Debug().find("Need to Update ECC field\n") != std::string::npos);
    scheme->DeleteObj();
    scheme = nullptr;
  }
}

// The image claims the entire device, so the count has to be cut to 4096 - 16 = 4080. The 16
// recorded changes are the pool blocks being switched off, passed to the host in one commit.
TEST_F(MonahansTest, ThePoolIsTakenOutOfProgrammingAndTheWalkStopsBelowIt) {
  geometry.imgBlocks = 4096;
  Build(BBMgr_Monahans::kId);
  EXPECT_EQ(scheme->NumBlocksProgGet(), 4080u);
  EXPECT_EQ(scheme->NumBlocksReadGet(), 4080u);
  const auto& changes = host.BlockEnableChanges(BLOCK_OP_PROGRAM);
  ASSERT_EQ(changes.size(), 16u);
  for (const auto& change : changes) {
    EXPECT_GE(change.first, 4080u);
    EXPECT_EQ(change.second, 0u);
  }
  EXPECT_EQ(host.BlockEnableCommits(), 1u);
  PowerUp({});
  BadBlockMgr::DATA_MODE_E mode;
  u8* data[MAX_SOCKET_NUM] = {};
  ImagePageInfo window = Window(host.Image(), geometry, 0, 2);
  // Block 4080 and page 64 are the first values past their ranges, which pins both limits exactly.
  EXPECT_HOST_ERROR(scheme->PageDataGet(4080, 0, mode, data, window), ALG_ERR_ADDRESS, "");
  EXPECT_HOST_ERROR(scheme->PageDataGet(0, 64, mode, data, window), ALG_ERR_ADDRESS, "");
}

// A small device keeps full programming and verification short. With 64 blocks and a pool of 8,
// the pool starts at 56, so the image covers 56 blocks.
TEST_F(MonahansTest, EachSocketHoldsTheImageInPlaceWithItsBadBlocksReplacedAndItsOwnTable) {
  geometry.devBlocks = 64;
  geometry.imgBlocks = 64;
  geometry.pagesPerBlock = 8;
  geometry.mainWords = 512;
  geometry.spareWords = 64;
  host.SetImage(rig::PatternImage(geometry, 56));
  host.SetFeature("MON: Number of Reserved blocks", 8);
  // Block 0 stays good on every socket. The table page is looked up at physical block 0 below, and
  // a replaced block 0 would have no expected page there.
  const DutBlocks bad = {BlockSet{}, {3, 20}, {5, 62}, {1, 2, 55, 63}};
  Build(BBMgr_Monahans::kId);
  ASSERT_FALSE(PowerUp(bad));
  Program();
  EXPECT_TRUE(Verify().empty());
  for (int dut = 0; dut < MAX_SOCKET_NUM; ++dut) {
    std::vector<Entry> entries;
    std::map<u32, u32> replacement;
    u32 rank = 0;
    for (u32 blk : bad[dut]) {
      replacement[blk] = reltable::RankedBlockDown(bad[dut], ++rank, 64);
      // Socket 3 shows both kinds: with 63 bad, blocks 1, 2 and 55 go to 62, 61 and 60, while 63
      // itself lies in the pool and is entered without a replacement.
      entries.push_back({blk, blk >= 56 ? kNoReplacement : static_cast<u16>(replacement[blk])});
    }
    const auto physOf = [&](u32 blk) { return replacement.count(blk) != 0 ? replacement[blk] : blk; };
    rig::DeviceContents expected = rig::LinearLayout(geometry, host.Image(), 56, physOf, geometry.PageBytes());
    // The last of the 8 pages of block 0 keeps the image's bytes except for the table written over
    // its start.
    std::vector<u8>& table = expected.at({0, 7});
    const std::vector<u8> head = reltable::TableBytes(entries, 8);
    std::copy(head.begin(), head.end(), table.begin());
    EXPECT_EQ(Device(dut), expected) << dut;
  }
}

// Three cases fail on the pool size and one on the page size. A pool of 511 needs 4 + 511 * 4 =
// 2048 bytes, which would fill the main area completely and is already refused.
TEST_F(MonahansTest, SettingsTheSchemeCannotUseAreRefusedBeforeAnythingIsProgrammed) {
  const struct {
    const char* name;
    u32 reserved;  // 0: not given
    u32 spareWords;
    std::string message;
  } cases[] = {
      {"no pool size", 0, 64, "Missed Special Feature 'MON: Number of Reserved blocks'"},
      {"pool past the device", 4097, 64, "the value of 'MON: Number of Reserved blocks' is over range!"},
      {"table past the main area", 511, 64, "No Enough space for the BB table\n"},
      {"small page", 16, 16, "Only Large page devices supportted by this BBM now"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    geometry.spareWords = c.spareWords;
    host.ClearFeature("MON: Number of Reserved blocks");
    if (c.reserved != 0) host.SetFeature("MON: Number of Reserved blocks", c.reserved);
    ExpectRefused(c.message);
    EXPECT_TRUE(host.BlockEnableChanges(BLOCK_OP_PROGRAM).empty());
    scheme->DeleteObj();
    scheme = nullptr;
  }
}

// The counterpart of the 511 case: 4 + 510 * 4 = 2044 bytes leaves 4 bytes of the main area. The
// program count stays at the image's 2 blocks.
TEST_F(MonahansTest, TheLargestTableThatLeavesRoomInTheMainAreaIsAccepted) {
  host.SetFeature("MON: Number of Reserved blocks", 510);
  Build(BBMgr_Monahans::kId);
  EXPECT_EQ(scheme->NumBlocksProgGet(), 2u);
}

// The setting names the block just above the pool. With 16 blocks, 5 gives 5 - 16 = -11 as the
// lowest, and 4097 gives 4096 as the highest, one past the last block 4095.
TEST_F(MonahansTest, APoolThatWouldPassBlockZeroOrTheDeviceEndIsRefused) {
  const struct {
    u32 next;
    std::string message;
  } cases[] = {
      {5, "'MON: Next Block of Reserved Area' = 5: the reserved blocks -11 to 4 lie outside the device's 4096 blocks"},
      {4097,
       "'MON: Next Block of Reserved Area' = 4097: the reserved blocks 4081 to 4096 lie outside the device's 4096 "
       "blocks"},
  };
  for (const auto& c : cases) {
    host.SetFeature("MON: Next Block of Reserved Area", c.next);
    ExpectRefused(c.message);
    scheme->DeleteObj();
    scheme = nullptr;
  }
}

TEST_F(MonahansTest, APoolInsideTheProgrammedBlocksIsRefusedAndOneAboveThemIsUsed) {
  geometry.imgBlocks = 4096;
  host.SetFeature("MON: Next Block of Reserved Area", 2000);
  ExpectRefused(
      "'MON: Next Block of Reserved Area' = 2000: the reserved blocks 1984 to 1999 overlap the 4080 blocks the "
      "image is programmed into");
  scheme->DeleteObj();
  geometry.imgBlocks = 1000;
  Build(BBMgr_Monahans::kId);
  // Socket 3 has the pool's top block 1999 bad, so block 10 goes to 1998 (0x07CE), and 1999
  // (0x07CF) is listed with FFFF.
  ASSERT_FALSE(PowerUp({BlockSet{}, {}, {}, {10, 1999}}));
  EXPECT_EQ(Phys(10, 3), 1998u);
  EXPECT_EQ(Part(TablePage(3), 4, 8), (std::vector<u8>{10, 0, 0xCE, 0x07, 0xCF, 0x07, 0xFF, 0xFF}));
}

// Eight sectors need 8 * 6 = 48 code bytes; from spare byte 40 they would end at 88, past the 64
// available.
TEST_F(MonahansTest, ASpareCodeThatWouldRunPastTheSpareAreaIsRefused) {
  geometry.mainWords = 4096;
  host.SetFeature("Spare area", 1);
  ExpectRefused("The table page's spare-area code does not fit a page of 4096 + 64 bytes", ALG_ERR_CONFIG);
}

TEST_F(MonahansTest, AHostWithoutMemoryForTheTablesIsAnError) {
  host.SetMemAllocLimit(0);
  ExpectRefused("No Enough memory allocated\n");
}

// The trace order follows from C++ destruction: the derived destructor runs before the base one.
// The log is the host's and can be read after the scheme is gone.
TEST_F(MonahansTest, TheDestructorReturnsTheTablesAndWritesItsTrace) {
  Build(BBMgr_Monahans::kId);
  EXPECT_EQ(host.MemOutstanding(), 8u);
  EXPECT_NE(Debug().find("BBMgr_Monahans::Initialize () m_dev_word_size = #1Byte\nBadBlockMgr"), std::string::npos);
  EXPECT_NE(Debug().find("Number of Reserved blocks=#16\n"), std::string::npos);
  scheme->DeleteObj();
  scheme = nullptr;
  EXPECT_EQ(host.MemOutstanding(), 0u);
  EXPECT_NE(Debug().find("BBMgr_Monahans: dtor\nBadBlockMgr: dtor\n"), std::string::npos);
}

}  // namespace
