// What a job's summary says about protocol violations: they fail the job and are shown per socket.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "JobRunner.h"

namespace {
using nandjob::JobOutcome;

JobOutcome OutcomeWithViolations(u64 count) {
  JobOutcome outcome;
  outcome.operations.push_back({"program", 0, false, 0, ""});
  for (int dut = 0; dut < 4; ++dut) {
    nandjob::SocketOutcome socket;
    socket.dut = dut;
    socket.present = true;
    outcome.sockets.push_back(socket);
  }
  nandjob::SocketOutcome& third = outcome.sockets[1];
  for (u64 i = 0; i < std::min<u64>(count, 256); ++i)
    third.violations.push_back("die 0: block 1 page " + std::to_string(i) + " programmed 5 times since its erase");
  third.violationCount = count;
  return outcome;
}

TEST(Summary, AProtocolViolationFailsTheJobAndIsShownOnItsSocket) {
  const JobOutcome outcome = OutcomeWithViolations(7);
  EXPECT_FALSE(outcome.Succeeded());
  const auto summary = nlohmann::json::parse(nandjob::SummaryJson(outcome));
  EXPECT_EQ(summary["status"], 1);
  EXPECT_EQ(summary["sockets"][1]["socket"], 3);
  EXPECT_EQ(summary["sockets"][1]["protocol_violations"]["count"], 7);
  EXPECT_EQ(summary["sockets"][1]["protocol_violations"]["first"][0],
            "die 0: block 1 page 0 programmed 5 times since its erase");
  EXPECT_EQ(summary["sockets"][0]["protocol_violations"]["count"], 0);
  const std::string text = nandjob::SummaryText(outcome);
  EXPECT_NE(text.find("socket 3: 0 bad blocks, 0 failures, 7 protocol violations"), std::string::npos) << text;
  EXPECT_NE(text.find("  protocol violation: die 0: block 1 page 4 programmed 5 times since its erase\n"),
            std::string::npos);
  EXPECT_EQ(text.find("page 5 programmed"), std::string::npos) << text;
  EXPECT_NE(text.find("  ... 2 more protocol violations\n"), std::string::npos) << text;
  EXPECT_NE(text.find("result: FAILED"), std::string::npos);
}

TEST(Summary, WithoutViolationsTheJobIsOk) {
  const JobOutcome outcome = OutcomeWithViolations(0);
  EXPECT_TRUE(outcome.Succeeded());
  EXPECT_NE(nandjob::SummaryText(outcome).find("result: OK"), std::string::npos);
}

}  // namespace

namespace {

TEST(Summary, CountsReadAsTheOperatorWouldSayThem) {
  JobOutcome outcome = OutcomeWithViolations(1);
  outcome.sockets[1].badBlocks = {5};
  outcome.sockets[1].failures.push_back({});
  EXPECT_NE(nandjob::SummaryText(outcome).find("socket 3: 1 bad block, 1 failure, 1 protocol violation, device time"),
            std::string::npos)
      << nandjob::SummaryText(outcome);
}

}  // namespace
