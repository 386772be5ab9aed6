/*
 * Checks the spare-area mark tables that five skip schemes hand out, and how three of them treat
 * bad blocks where good ones are required. A test sets geometry and host features first, because
 * the schemes take them in at Initialize, then reads the table through GetSpecialBBmark. The table
 * is compared entry by entry and also run through a small judge over made-up spare areas, so both
 * the codes and their effect are covered. The later tests power up with given bad blocks and look
 * at the host's fail reports, the log and the block translation. A test that needs a second scheme
 * deletes the first one before building again.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "bbm/BbmTestUtil.h"
#include "schemes/skip/BBMgr_EMP_SDKR2A.h"
#include "schemes/skip/BBMgr_Magellan_Nav_Skip.h"
#include "schemes/skip/BBMgr_Skip_BBMark.h"
#include "schemes/skip/BBMgr_Skip_Inventec.h"
#include "schemes/skip/BBMgr_Skip_RGB.h"

namespace {
using bbmtest::HasLine;
using rig::BlockSet;
using rig::DutBlocks;

// A spare area as the mark table judges it: the first "FF means good" word that holds 0xFF makes the block
// good, a "not FF means bad" word that does not makes it bad; with neither decided, the block is bad unless
// the table has a "not FF means bad" word at all.
bool CountsAsBad(const u16* table, const std::vector<u8>& spare, u32 busBytes) {
  bool badCodeSeen = false;
  // The walk ends at the end code or at the last word that fits into the spare area, whichever
  // comes first, so a short spare area is not read past its end.
  for (u32 i = 0; table[i] != SPMARK_END && (i + 1) * busBytes <= spare.size(); ++i) {
    const u8 first = spare[i * busBytes];
    // On an 8-bit bus this is the same byte as first, which is why the BYTE1 codes serve both bus
    // widths.
    const u8 second = spare[i * busBytes + busBytes - 1];
    const bool erased = first == 0xFF && second == 0xFF;
    // The first word that decides ends the walk, so the order of the entries matters when a table
    // mixes both kinds of code. With good codes at 0, 2 and 5 and zeros at 0 and 2, the walk
    // passes both and returns good at word 5.
    switch (table[i]) {
      case SPMARK_WORD_FF_GOOD: if (erased) return false; break;
      case SPMARK_BYTE1_FF_GOOD: if (second == 0xFF) return false; break;
      case SPMARK_BYTE0_FF_GOOD: if (first == 0xFF) return false; break;
      case SPMARK_WORD_NOTFF_BAD: badCodeSeen = true; if (!erased) return true; break;
      case SPMARK_BYTE1_NOTFF_BAD: badCodeSeen = true; if (second != 0xFF) return true; break;
      case SPMARK_BYTE0_NOTFF_BAD: badCodeSeen = true; if (first != 0xFF) return true; break;
      default: break;
    }
  }
  return !badCodeSeen;
}

// An erased spare area of `bytes` with 0x00 at the given byte offsets.
std::vector<u8> Spare(u32 bytes, std::initializer_list<u32> zeros) {
  std::vector<u8> spare(bytes, 0xFF);
  // at() throws on an offset past the spare area, so a wrong offset in a test cannot go unnoticed.
  for (u32 at : zeros) spare.at(at) = 0x00;
  return spare;
}

// The table comes as a bare pointer without a length, so entries must not exceed the size of the
// scheme's table: 7, 32 or 64 in these tests.
std::vector<u16> Codes(BadBlockMgr* scheme, u32 entries) {
  const u16* table = scheme->GetSpecialBBmark();
  return std::vector<u16>(table, table + entries);
}

std::vector<u16> Expected(u32 entries, std::initializer_list<u32> positions, u16 code) {
  std::vector<u16> table(entries, SPMARK_NO_CHECK);
  for (u32 p : positions) table[p] = code;
  // Written last, so a position equal to entries - 1 would be replaced by the end code; the
  // highest usable position is entries - 2.
  table.back() = SPMARK_END;
  return table;
}

class MarkTableSkipTest : public rig::SchemeRig {
 protected:
  // The sizes count bus words, so the same numbers give 2048 + 64 bytes on an 8-bit bus and twice
  // that on a 16-bit bus.
  void LargePage(u8 busWidth) {
    geometry.busWidth = busWidth;
    geometry.mainWords = 2048;
    geometry.spareWords = 64;
    geometry.pagesPerBlock = 2;
    geometry.imgBlocks = 16;
  }
  u32 Spares() const { return geometry.spareWords * geometry.WordBytes(); }
  // Needs a scheme that has been built, and takes byte offsets, not word positions.
  bool Bad(std::initializer_list<u32> zeros) const {
    return CountsAsBad(scheme->GetSpecialBBmark(), Spare(Spares(), zeros), geometry.WordBytes());
  }
};

// --- the mark with a position of the job's ---

TEST_F(MarkTableSkipTest, BBMarkOnAnEightBitBusMarksWords0And5AndTheGivenOffset) {
  // Positions 0 and 5 are fixed and 2 comes from the offset setting. One erased word among the
  // three is enough to make the block good, so it counts as bad only with zeros in all of them.
  geometry.spareWords = 32;
  host.SetFeature("Bad Block Marker Offset", 2);
  Build(BBMgr_Skip_BBMark::kId);
  EXPECT_TRUE(scheme->HasSpecialBBmark());
  EXPECT_EQ(Codes(scheme, 32), Expected(32, {0, 2, 5}, SPMARK_BYTE1_FF_GOOD));
  EXPECT_FALSE(Bad({}));
  EXPECT_FALSE(Bad({0, 2}));
  EXPECT_TRUE(Bad({0, 2, 5}));
}

TEST_F(MarkTableSkipTest, BBMarkOnASixteenBitBusTakesTheCodeFromTheMask) {
  geometry.busWidth = 16;
  geometry.spareWords = 32;
  const struct {
    u32 mask;
    u16 code;
    u32 zeroByte;  // a zero here alone does not decide; in every marked word it marks the block bad
  } cases[] = {{0, SPMARK_WORD_FF_GOOD, 0}, {1, SPMARK_BYTE1_FF_GOOD, 1}, {2, SPMARK_BYTE0_FF_GOOD, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.mask);
    host.SetFeature("Bad Block Marker Offset", 7);
    host.SetFeature("Bad Block Mark Masks", c.mask);
    Build(BBMgr_Skip_BBMark::kId);
    EXPECT_EQ(Codes(scheme, 32), Expected(32, {0, 5, 7}, c.code));
    // Words 5 and 7 start at bytes 10 and 14 on this bus. For mask 1 the zeros fall on bytes 1, 11
    // and 15, the second byte of each marked word; the next check leaves word 7 erased, and the
    // block is good again.
    EXPECT_TRUE(Bad({c.zeroByte, 10 + c.zeroByte, 14 + c.zeroByte}));
    EXPECT_FALSE(Bad({c.zeroByte, 10 + c.zeroByte}));
    scheme->DeleteObj();
    // After the last round no Build replaces the pointer, so it must not keep the deleted object.
    scheme = nullptr;
  }
}

TEST_F(MarkTableSkipTest, BBMarkRefusesAMaskThatWouldLeaveTheTableWithoutACheck) {
  geometry.busWidth = 16;
  host.SetFeature("Bad Block Marker Offset", 7);
  host.SetFeature("Bad Block Mark Masks", 3);
  Construct(BBMgr_Skip_BBMark::kId);
  EXPECT_HOST_ERROR(scheme->Initialize(), ALG_ERR_SETTING,
                    "\"Bad Block Mark Masks\" is 3; only 0, 1 and 2 select a mark check");
}

TEST_F(MarkTableSkipTest, BBMarkNeedsAnOffsetBelowTheEndCode) {
  Construct(BBMgr_Skip_BBMark::kId);
  EXPECT_HOST_ERROR(scheme->Initialize(), ALG_ERR_SETTING, "Missing parameter: Bad Block Marker Offset");
  scheme->DeleteObj();
  // The table has 32 entries and the last holds the end code, so 30 is the highest offset
  // accepted, and 31 is refused although it is inside the table. The second value has the top bit
  // set and must be neither taken as negative nor printed so.
  for (u32 offset : {31u, 0x80000000u}) {
    host.SetFeature("Bad Block Marker Offset", offset);
    Construct(BBMgr_Skip_BBMark::kId);
    EXPECT_HOST_ERROR(scheme->Initialize(), ALG_ERR_SETTING,
                      "Bad block mark position " + std::to_string(offset) + " is outside the mark table (32 entries)");
    scheme->DeleteObj();
  }
  scheme = nullptr;
  host.SetFeature("Bad Block Marker Offset", 30);
  Build(BBMgr_Skip_BBMark::kId);
  EXPECT_EQ(Codes(scheme, 32)[30], SPMARK_BYTE1_FF_GOOD);
}

// --- fixed tables ---

TEST_F(MarkTableSkipTest, MagellanMarksSpareByte5OfAnEightBitBusOnly) {
  LargePage(8);
  Build(BBMgr_Magellan_Nav_Skip::kId);
  EXPECT_EQ(Codes(scheme, 64), Expected(64, {5}, SPMARK_BYTE1_FF_GOOD));
  EXPECT_TRUE(Bad({5}));
  // Zeros all around byte 5 do not matter: the judge skips the unchecked entries and finds 0xFF at
  // the one marked.
  EXPECT_FALSE(Bad({0, 1, 2, 3, 4, 6}));
  scheme->DeleteObj();
  LargePage(16);
  Construct(BBMgr_Magellan_Nav_Skip::kId);
  EXPECT_HOST_ERROR(scheme->Initialize(), ALG_ERR_SETTING, "device data width specified niether 16 nor 8!?");
}

TEST_F(MarkTableSkipTest, EmpMarksWords0To1And5OnBothBusesAndRefusesOtherWidthsWithItsText) {
  geometry.spareWords = 8;
  for (u8 bus : {8, 16}) {
    geometry.busWidth = bus;
    Build(BBMgr_EMP_SDKR2A::kId);
    EXPECT_EQ(Codes(scheme, 7), Expected(7, {0, 1, 5}, SPMARK_BYTE1_FF_GOOD));
    // The last byte of a word: 0 on an 8-bit bus, 1 on a 16-bit bus. The marked bytes are then 0,
    // 1 and 5, or 1, 3 and 11.
    const u32 second = geometry.WordBytes() - 1;
    EXPECT_TRUE(Bad({second, geometry.WordBytes() + second, 5 * geometry.WordBytes() + second}));
    EXPECT_FALSE(Bad({second, 5 * geometry.WordBytes() + second}));
    scheme->DeleteObj();
  }
  geometry.busWidth = 32;
  Construct(BBMgr_EMP_SDKR2A::kId);
  EXPECT_HOST_ERROR(scheme->Initialize(), ALG_ERR_SETTING, "device\tdata width specified niether 16\tnor\t8!?");
}

TEST_F(MarkTableSkipTest, InventecMarksFourSpareBytesAsBadOnEightBitsAndWord0OnSixteen) {
  LargePage(8);
  Build(BBMgr_Skip_Inventec::kId);
  // These codes work the other way round from the good codes: one byte that is not 0xFF condemns
  // the block, and an untouched spare area is good because no entry objects.
  EXPECT_EQ(Codes(scheme, 64), Expected(64, {5, 21, 37, 53}, SPMARK_BYTE1_NOTFF_BAD));
  EXPECT_FALSE(Bad({}));
  for (u32 at : {5u, 21u, 37u, 53u}) EXPECT_TRUE(Bad({at})) << at;
  EXPECT_FALSE(Bad({0, 1, 6}));
  scheme->DeleteObj();
  LargePage(16);
  Build(BBMgr_Skip_Inventec::kId);
  EXPECT_EQ(Codes(scheme, 64), Expected(64, {0}, SPMARK_WORD_FF_GOOD));
  // The word code needs both bytes at 0xFF, so a zero in byte 1 alone spoils word 0. Byte 2
  // belongs to word 1, which is not checked.
  EXPECT_TRUE(Bad({1}));
  EXPECT_FALSE(Bad({2}));
}

TEST_F(MarkTableSkipTest, RgbMarksSpareByte5OnEightBitsAndWord0OnSixteen) {
  // Initialize refuses the scheme without these two settings, even though the table does not
  // depend on them.
  host.SetFeature("Required good block area: Start block", 0);
  host.SetFeature("Required good block area: Number of blocks", 2);
  LargePage(8);
  Build(BBMgr_Skip_RGB::kId);
  EXPECT_EQ(Codes(scheme, 64), Expected(64, {5}, SPMARK_BYTE1_FF_GOOD));
  scheme->DeleteObj();
  LargePage(16);
  Build(BBMgr_Skip_RGB::kId);
  EXPECT_EQ(Codes(scheme, 64), Expected(64, {0}, SPMARK_WORD_FF_GOOD));
}

// --- required-good blocks ---

class RequiredGoodTest : public MarkTableSkipTest {
 protected:
  void SetUp() override {
    LargePage(8);
    geometry.devBlocks = 128;
    host.SetFailPolicy(sim::FailPolicy::AlwaysGoOn);
  }
};

// Block 9 is the last of the required range 0 to 9, and block 10 the first outside it. Block 9
// raises a fail report and stays out of the table, so it still translates to itself, while 10 is
// skipped to 11. The log counts both as found but lists only 10; its Skt4 is DUT 0, as the socket
// numbers run down.
TEST_F(RequiredGoodTest, InventecRefusesABadBlockAmongTheFirstTenAtOnceAndNeverListsIt) {
  Build(BBMgr_Skip_Inventec::kId);
  ose::DebugOutputClear();
  EXPECT_FALSE(PowerUp({BlockSet{9, 10}, {}, {}, {}}));
  EXPECT_NE(Debug().find("BBMgr_Skip_Inventec::ReportBadBlock() ERROR:  badblk#9 found within the block#0~#9 is "
                         "not allowed\n"),
            std::string::npos);
  ASSERT_EQ(host.FailReports().size(), 1u);
  EXPECT_EQ(host.FailReports()[0].dutMask, 0x1);
  EXPECT_EQ(host.FailReports()[0].address, 0x9800u);
  EXPECT_EQ(host.FailReports()[0].op, AlgorithmTypes::DEV_OP_DEVICE);
  u32* list = nullptr;
  EXPECT_EQ(scheme->GetBadBlockTable(0, &list), 1u);
  EXPECT_EQ(list[0], 10u);
  u32 phys[4] = {};
  scheme->BlockNumTranslate(9, phys);
  EXPECT_EQ(phys[0], 9u);
  scheme->BlockNumTranslate(10, phys);
  EXPECT_EQ(phys[0], 11u);
  EXPECT_TRUE(HasLine(host.EventLog(), "Skt4 bad blocks= < 2> found(only  1 listed) 10,"));
}

TEST_F(RequiredGoodTest, TheHostsEndAnswerFailsTheReport) {
  host.SetFailPolicy(sim::FailPolicy::AlwaysEnd);
  Build(BBMgr_Skip_Inventec::kId);
  // ReportBadBlock is called directly here, without PowerUp, so the test announces the devices
  // itself.
  scheme->NewDevicesNotify();
  EXPECT_EQ(scheme->ReportBadBlock(0x6, 3), 1);
  // Mask 0x6 names two sockets and each gets its own report, even though the host's first answer
  // is already to end. Block 12 is outside the required range and returns 0 under the same policy.
  EXPECT_EQ(host.FailReports().size(), 2u);
  EXPECT_EQ(scheme->ReportBadBlock(0x6, 12), 0);
}

TEST_F(RequiredGoodTest, BeforeInitializeAReportIsAnAssertion) {
  Construct(BBMgr_Skip_Inventec::kId);
  EXPECT_HOST_ERROR(scheme->ReportBadBlock(1, 3), ALG_ERR_ASSERT, "not intialized");
}

TEST_F(RequiredGoodTest, RgbTakesItsRangeFromTheSettings) {
  const struct {
    u32 start, count;
    // A count of 0 is an empty range and refuses nothing. Start 2 with count 3 covers blocks 2 to
    // 4: DUT 0 fails on 2 but not on 1, DUT 2 fails on 4, and block 5 on DUT 1 is just past the
    // end.
    std::vector<u8> refusedMasks;
  } cases[] = {{100, 0, {}}, {2, 3, {0x1, 0x4}}};
  for (const auto& c : cases) {
    host.SetFeature("Required good block area: Start block", c.start);
    host.SetFeature("Required good block area: Number of blocks", c.count);
    Build(BBMgr_Skip_RGB::kId);
    // The host keeps its reports from one round to the next, so only those added after this point
    // belong to the current case.
    const std::size_t before = host.FailReports().size();
    PowerUp({BlockSet{1, 2}, {5}, {4}, {}});
    std::vector<u8> masks;
    for (std::size_t i = before; i < host.FailReports().size(); ++i) masks.push_back(host.FailReports()[i].dutMask);
    EXPECT_EQ(masks, c.refusedMasks) << c.start;
    scheme->DeleteObj();
    scheme = nullptr;
  }
}

TEST_F(RequiredGoodTest, RefusalsOfTheSettingsAndTheGeometry) {
  // The settings made between the calls stay in place, so each call gets past the previous refusal
  // and meets the next check.
  const auto refusal = [&](const char* message) {
    Construct(BBMgr_Skip_RGB::kId);
    EXPECT_HOST_ERROR(scheme->Initialize(), ALG_ERR_SETTING, message);
    scheme->DeleteObj();
    scheme = nullptr;
  };
  refusal("Missed Special Feature 'Required good block area: Start block'");
  host.SetFeature("Required good block area: Start block", 0);
  refusal("Missed Special Feature 'Required good block area: Number of blocks'");
  host.SetFeature("Required good block area: Number of blocks", 4);
  geometry.spareWords = 16;
  refusal("Only Large page devices supportted by this BBM now");
}

// MarkBadBlock, which StdNand runs for this scheme at the first program, writes only large pages.
TEST_F(RequiredGoodTest, InventecRefusesAPageSizeItsBadBlockMarkingCannotServeAtInitialize) {
  geometry.mainWords = 1024;
  Construct(BBMgr_Skip_Inventec::kId);
  EXPECT_HOST_ERROR(scheme->Initialize(), ALG_ERR_CONFIG,
                    "Pages of 1024 main words cannot be marked bad by this scheme; it needs 2048");
}

// --- the boot-structure blocks ---

TEST_F(MarkTableSkipTest, EmpReportsABadBlock0Or1AfterTheDefaultChecks) {
  host.SetFailPolicy(sim::FailPolicy::AlwaysGoOn);
  Build(BBMgr_EMP_SDKR2A::kId);
  // Block 0 on DUT 2 is reported twice, by the default check and by the scheme, and block 1 on DUT
  // 1 once, which makes three reports. The log line of the default check numbers sockets downward
  // (Skt2), while the scheme's own lines count DUTs from 1 (DUT3).
  EXPECT_FALSE(PowerUp({BlockSet{}, {1}, {0}, {}}));
  EXPECT_TRUE(HasLine(host.EventLog(), "Block 0 is bad on Skt2"));
  EXPECT_TRUE(HasLine(host.EventLog(), "\tMBBS block of DUT3\tis bad\n"));
  EXPECT_TRUE(HasLine(host.EventLog(), "\tIFBS block of DUT2\tis bad\n"));
  ASSERT_EQ(host.FailReports().size(), 3u);
  EXPECT_EQ(host.FailReports()[2].dutMask, 0x4);
  EXPECT_EQ(host.FailReports()[2].data, 0);
  host.SetFailPolicy(sim::FailPolicy::AlwaysEnd);
  // The same scheme object is powered up again; with the host now answering to end, the bad block
  // 1 alone turns the result to true.
  EXPECT_TRUE(PowerUp({BlockSet{}, {1}, {}, {}}));
}

}  // namespace
