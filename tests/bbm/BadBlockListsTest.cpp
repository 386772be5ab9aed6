/*
 * Checks how a scheme collects bad blocks per socket and what the power-up check makes of them.
 * Each test sets geometry and host features first, then builds the scheme, and most hand PowerUp
 * one block set per DUT. Results are read from the lists, the host's event log and its fail
 * reports. Messages number the sockets in the opposite direction to the DUT index: DUT 0 is Skt4
 * and DUT 3 is Skt1.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "BbmTestUtil.h"

namespace {
using bbmtest::HasLine;
using bbmtest::LinesPostedBy;
using rig::BlockSet;
using rig::SchemeRig;

class BadBlockListsTest : public SchemeRig {
 protected:
  // Returns a copy, so a list taken earlier does not change when the scheme's own list is cleared
  // or cut.
  std::vector<u32> Listed(u32 dut) {
    u32* blocks = nullptr;
    const u32 n = scheme->GetBadBlockTable(dut, &blocks);
    return std::vector<u32>(blocks, blocks + n);
  }
  static BlockSet Range(u32 first, u32 count) {
    BlockSet set;
    for (u32 b = first; b < first + count; ++b) set.insert(b);
    return set;
  }
};

TEST_F(BadBlockListsTest, TheListsBeforeInitializeAreAnAssertion) {
  // Construct without Start leaves the scheme uninitialized, which is the state both calls must
  // refuse.
  Construct(1);
  EXPECT_HOST_ERROR(scheme->ReportBadBlock(1, 5), ALG_ERR_ASSERT, "not intialized");
  EXPECT_HOST_ERROR(scheme->NewDevicesNotify(), ALG_ERR_ASSERT, "not intialized");
}

TEST_F(BadBlockListsTest, ReportsGoToEverySocketOfTheMaskInTheirOrderDuplicatesIncluded) {
  Build(1);
  scheme->NewDevicesNotify();
  // Mask 0x5 has bits 0 and 2 set, so block 9 goes to DUT 0 and DUT 2 and passes DUT 1 by.
  scheme->ReportBadBlock(0x5, 9);
  scheme->ReportBadBlock(0x1, 3);
  scheme->ReportBadBlock(0x1, 3);
  EXPECT_EQ(Listed(0), (std::vector<u32>{9, 3, 3}));
  EXPECT_EQ(Listed(1), std::vector<u32>{});
  EXPECT_EQ(Listed(2), std::vector<u32>{9});
  scheme->NewDevicesNotify();
  EXPECT_EQ(Listed(0), std::vector<u32>{});
}

TEST_F(BadBlockListsTest, GetBadBlockTableChecksItsArguments) {
  Build(1);
  u32* blocks = nullptr;
  EXPECT_HOST_ERROR(scheme->GetBadBlockTable(0, nullptr), ALG_ERR_ASSERT, "assert failed: pBBTable != NULL");
  // Valid indexes are 0 to 3, so 4 is the first one refused.
  EXPECT_HOST_ERROR(scheme->GetBadBlockTable(4, &blocks), ALG_ERR_ASSERT, "assert failed: nDUT < MAX_SOCKET_NUM");
}

TEST_F(BadBlockListsTest, OneMoreThanTheLimitIsListedTheNextOnlyCountedAndTheCheckCutsTheList) {
  geometry.devBlocks = 256;
  geometry.imgBlocks = 100;
  geometry.blkBadMax = 80;
  Build(1);
  host.SetFailPolicy(sim::FailPolicy::AlwaysGoOn);
  // With a limit of 80 the sets lie just around it: 82 and 81 bad blocks are both reported with
  // need:82, while 80 is still allowed. All three lists hold 80 entries afterwards.
  EXPECT_FALSE(PowerUp({Range(100, 82), Range(100, 81), Range(100, 80), {}}));
  EXPECT_TRUE(HasLine(host.EventLog(), "To many bad blocks on Skt4, need:82 blocks"));
  EXPECT_TRUE(HasLine(host.EventLog(), "To many bad blocks on Skt3, need:82 blocks"));
  EXPECT_FALSE(HasLine(host.EventLog(), "To many bad blocks on Skt2, need:81 blocks"));
  EXPECT_EQ(Listed(0).size(), 80u);
  EXPECT_EQ(Listed(1).size(), 80u);
  EXPECT_EQ(Listed(2).size(), 80u);
  ASSERT_EQ(host.FailReports().size(), 2u);
  EXPECT_EQ(host.FailReports()[0].dutMask, 0x1);
  EXPECT_EQ(host.FailReports()[1].dutMask, 0x2);
}

TEST_F(BadBlockListsTest, ABadBlock0IsReportedWithItsSocket) {
  Build(1);
  // DUT 2 has two bad blocks, but only block 0 leads to a report; its mask 0x04 is bit 2.
  EXPECT_FALSE(PowerUp({BlockSet{}, {}, {0, 7}, {}}));
  EXPECT_TRUE(HasLine(host.EventLog(), "Block 0 is bad on Skt2"));
  ASSERT_EQ(host.FailReports().size(), 1u);
  const sim::FailReport& report = host.FailReports()[0];
  EXPECT_EQ(report.op, AlgorithmTypes::DEV_OP_DEVICE);
  EXPECT_EQ(report.dutMask, 0x04);
  EXPECT_EQ(report.address, 0u);
  EXPECT_EQ(report.data, 1);
}

TEST_F(BadBlockListsTest, TheRequiredGoodAreaEndsBeforeStartPlusSizeAndTheFirstReasonWins) {
  host.SetFeature("Required good block area: Start block", 10);
  host.SetFeature("Required good block area: Number of blocks", 5);
  Build(1);
  host.SetFailPolicy(sim::FailPolicy::AlwaysGoOn);
  // The area covers blocks 10 to 14. Block 15 lies just behind it and block 9 just before, so DUT
  // 0 and DUT 3 pass. Block 14 fails DUT 1. DUT 2 is bad at both 0 and 12, and block 0 is the
  // reason given.
  const auto lines = LinesPostedBy(host, [&] { PowerUp({BlockSet{15, 30}, {14}, {0, 12}, {9}}); });
  EXPECT_TRUE(HasLine(lines, "Bad block in Required good block area on Skt3"));
  EXPECT_TRUE(HasLine(lines, "Block 0 is bad on Skt2"));
  EXPECT_FALSE(HasLine(lines, "Bad block in Required good block area on Skt2"));
  EXPECT_EQ(host.FailReports().size(), 2u);
}

TEST_F(BadBlockListsTest, OnlyAHostThatEndsTheOperationMakesTheCheckTrue) {
  Build(1);
  host.SetFailPolicy(sim::FailPolicy::AlwaysGoOn);
  // The same bad block gives false or true depending on the host's policy, so a false result does
  // not mean that the sockets are good.
  EXPECT_FALSE(PowerUp({BlockSet{0}, {}, {}, {}}));
  host.SetFailPolicy(sim::FailPolicy::AlwaysEnd);
  EXPECT_TRUE(PowerUp({BlockSet{0}, {}, {}, {}}));
}

TEST_F(BadBlockListsTest, PostBadBlockInfoShowsEverySocket) {
  geometry.devBlocks = 2048;
  geometry.imgBlocks = 100;
  // Leaves out Skt1, which is DUT 3. Its block 44 is still shown, with the word disabled in place
  // of the count.
  host.SetSocketsInUse({2, 3, 4});
  Build(1);
  const auto lines = LinesPostedBy(host, [&] { PowerUp({BlockSet{17, 250, 1033}, {}, {5}, {44}}); });
  EXPECT_TRUE(HasLine(lines, "Skt4 bad blocks= < 3> 17, 250, 1033,"));
  EXPECT_TRUE(HasLine(lines, "Skt3 bad blocks= < 0>"));
  EXPECT_TRUE(HasLine(lines, "Skt2 bad blocks= < 1> 5,"));
  EXPECT_TRUE(HasLine(lines, "Skt1 bad blocks= <disabled>  44,"));
}

TEST_F(BadBlockListsTest, AListPastItsCapacityShowsHowManyWereListedAndLongReportsAreCutAtCommas) {
  geometry.devBlocks = 1024;
  geometry.imgBlocks = 100;
  geometry.blkBadMax = 20;
  Build(1);
  host.SetFailPolicy(sim::FailPolicy::AlwaysGoOn);
  // A limit of 20 leaves room for 21 entries, so of blocks 500 to 524 the report names 500 to 520
  // and gives 25 as the number found.
  const auto lines = LinesPostedBy(host, [&] { PowerUp({Range(500, 25), {}, {}, {}}); });
  std::string report;
  for (const std::string& line : lines) {
    EXPECT_LE(line.size(), 85u);
    // Joins the report again: a line belongs to it if it starts with Skt4, or if the text so far
    // ends in a comma and the line starts with a blank.
    if (line.rfind("Skt4", 0) == 0 || (!report.empty() && report.back() == ',' && line[0] == ' ')) report += line;
  }
  std::string expected = "Skt4 bad blocks= <25> found(only 21 listed)";
  for (u32 b = 500; b < 521; ++b) expected += " " + std::to_string(b) + ",";
  EXPECT_EQ(report, expected);
}

}  // namespace
