/*
 * Checks how text for the event log is cut into entries and where vr_printf sends its output. Each
 * test passes text in and then reads back the entries collected by the simulated host or the
 * captured debug output.
 */
#include <gtest/gtest.h>

#include "HostFixture.h"

namespace {

struct PostCase {
  const char* name;
  std::string text;
  std::vector<std::string> lines;
};

class Post2EvtLogTest : public HostFixture, public ::testing::WithParamInterface<PostCase> {};

// CR and LF both end a line, and empty lines are dropped, so CR LF makes no extra entry. Longer
// lines are split: 86 characters give one entry of 85 and one of 1.
TEST_P(Post2EvtLogTest, CutsAtLineBreaksAndIntoPiecesOf85) {
  Register();
  Post2EvtLog(GetParam().text.c_str());
  EXPECT_EQ(host.EventLog(), GetParam().lines);
}

const std::string k85(85, 'a');
const std::string k170 = std::string(85, 'b') + std::string(85, 'c');

INSTANTIATE_TEST_SUITE_P(
    Texts, Post2EvtLogTest,
    ::testing::Values(PostCase{"crlfcrlf", "A\r\n\r\nB", {"A", "B"}},
                      PostCase{"twoPiecesOf85", k170, {std::string(85, 'b'), std::string(85, 'c')}},
                      PostCase{"crOnly", "X\rY", {"X", "Y"}},
                      PostCase{"exactly85", k85, {k85}},
                      PostCase{"eightySixth", k85 + "z\n", {k85, "z"}},
                      PostCase{"emptyLinesNotPosted", "\n\n\r\n", {}},
                      PostCase{"crBeforeLf", "A\r\nB\r\n", {"A", "B"}},
                      PostCase{"crAfterTheLastLf", "A\nB\rC", {"A", "B", "C"}},
                      PostCase{"empty", "", {}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(HostFixture, VrPrintfWritesTheDebugOutputUnlessTheJobAsksForTheEventLog) {
  Register();
  EXPECT_EQ(vr_printf("value %d\n", 42), 9);
  EXPECT_EQ(Debug(), "value 42\n");
  EXPECT_TRUE(host.EventLog().empty());

  host.SetFeature("Debug Messages in Eventlog", 1);
  // The feature is read during initialisation, so setting it has no effect until this runs again.
  theLM_Phapi.Initialize();
  vr_printf("to the log %s\n", "now");
  EXPECT_EQ(host.EventLog(), std::vector<std::string>{"to the log now"});
}

TEST_F(HostFixture, VrPrintfIsBoundedTo999Characters) {
  const std::string big(5000, 'x');
  // The result is the length after the cut, not the 5000 characters that were asked for.
  EXPECT_EQ(vr_printf("%s", big.c_str()), 999);
  EXPECT_EQ(Debug(), std::string(999, 'x'));
}

TEST_F(HostFixture, OperatorTextIsNeverAFormat) {
  Register();
  Post2EvtLog("100% %s %n done");
  EXPECT_EQ(host.EventLog(), std::vector<std::string>{"100% %s %n done"});
}

}  // namespace
