// Whole jobs on the accelerated FPGA through the simulated host: the devices end up as on the standard FPGA,
// and each injected fault is reported on its socket with its operation and address.
#include <gtest/gtest.h>

#include <array>
#include <sstream>
#include <string>

#include "JobFile.h"
#include "JobRunner.h"

namespace {
using nandjob::FpgaKind;
using nandjob::Job;
using nandjob::JobOutcome;
using nandjob::JobSession;

Job SmallJob(FpgaKind fpga) {
  Job job = nandjob::DefaultJob();
  job.fpga = fpga;
  job.device.busWidth = 16;
  job.device.mainBytes = 512;
  job.device.spareBytes = 16;
  job.device.pagesPerBlock = 8;
  job.device.blocks = 64;
  job.device.maxBadBlocks = 8;
  job.generatedImageBlocks = 12;
  // These bad blocks lie below block 12, within the range the 12 image blocks would fill if
  // nothing were skipped.
  job.sockets[1].badBlocks = {1, 4};
  job.sockets[2].badBlocks = {2, 5, 6};
  return job;
}

std::array<std::string, 4> Contents(JobSession& session) {
  std::array<std::string, 4> dumps;
  for (int dut = 0; dut < 4; ++dut) {
    std::ostringstream out;
    session.programmer().Device(dut)->DumpRaw(out);
    dumps[dut] = out.str();
  }
  return dumps;
}

// Sessions take the simulated bus in turn, so each one's devices are dumped before the next starts.
std::array<std::string, 4> JobContents(FpgaKind fpga, u32* stateMachineRuns) {
  // The session is local, so it ends when this function returns; the run count and the dumps must
  // be taken from it before then. A helper that returns a value can use EXPECT but not ASSERT,
  // which returns void.
  JobSession session(SmallJob(fpga));
  const JobOutcome outcome = session.Run(false);
  EXPECT_TRUE(outcome.Succeeded()) << nandjob::SummaryText(outcome);
  *stateMachineRuns = session.programmer().board().StateMachineRuns();
  return Contents(session);
}

TEST(StateMachineJob, TheDevicesAreByteIdenticalToTheProcessorPath) {
  u32 runs = 0;
  const auto expected = JobContents(FpgaKind::Standard, &runs);
  // Both calls write to the same counter, so the standard FPGA's count has to be checked before
  // the second job overwrites it.
  EXPECT_EQ(runs, 0u);
  const auto actual = JobContents(FpgaKind::Accelerated, &runs);
  EXPECT_GT(runs, 0u);
  // Comparing inside EXPECT_TRUE keeps a mismatch from printing two whole device dumps.
  for (int dut = 0; dut < 4; ++dut) EXPECT_TRUE(expected[dut] == actual[dut]) << "DUT " << dut;
}

struct FaultCase {
  const char* name;
  nandjob::Fault fault;
  u32 allowedBits;
  AlgorithmTypes::DEV_OP_E op;  // DEV_OP_DEVICE: no failure
  u32 address;
};

// GoogleTest finds this overload by argument type and prints the case's name instead of its raw
// bytes.
void PrintTo(const FaultCase& c, std::ostream* os) { *os << c.name; }

class StateMachineFault : public ::testing::TestWithParam<FaultCase> {};

TEST_P(StateMachineFault, IsReportedOnItsSocketWithItsOperationAndAddress) {
  const FaultCase& c = GetParam();
  Job job = SmallJob(FpgaKind::Accelerated);
  job.operations = {"erase", "program", "verify"};
  job.features["Error bits allowed in one page"] = c.allowedBits;
  job.sockets[3].faults = {c.fault};
  JobSession session(job);
  const JobOutcome outcome = session.Run(false);
  for (int dut : {0, 1, 2}) EXPECT_TRUE(outcome.sockets[dut].failures.empty()) << dut;
  const auto& failures = outcome.sockets[3].failures;
  // Here DEV_OP_DEVICE marks a case that must pass, so the test ends before it reads a first
  // failure that doesn't exist.
  if (c.op == AlgorithmTypes::DEV_OP_DEVICE) {
    EXPECT_TRUE(failures.empty()) << nandjob::SummaryText(outcome);
    return;
  }
  ASSERT_FALSE(failures.empty()) << nandjob::SummaryText(outcome);
  EXPECT_EQ(failures.front().op, c.op);
  EXPECT_EQ(failures.front().address, c.address);
  // Bit n of the mask stands for socket n, so 0x8 is socket 3 alone.
  EXPECT_EQ(failures.front().dutMask & 0xF, 0x8);
}

// Expected addresses hold the block from bit 12 up and the page below it: block 3, page 2 gives
// 0x3002. Erase failures carry page 0. The two bit_flips cases straddle the limit: 2 flipped bits
// pass with 2 allowed, while 3 fail at verify with address 0x2005.
INSTANTIATE_TEST_SUITE_P(
    Faults, StateMachineFault,
    ::testing::Values(
        FaultCase{"program", {"program_fail", 3, 2, 1}, 0, AlgorithmTypes::DEV_OP_PROGRAM, 3u << 12 | 2},
        FaultCase{"bits_at_allowance", {"bit_flips", 2, 5, 2}, 2, AlgorithmTypes::DEV_OP_DEVICE, 0},
        FaultCase{"bits_over_allowance", {"bit_flips", 2, 5, 3}, 2, AlgorithmTypes::DEV_OP_VERIFY, 2u << 12 | 5},
        FaultCase{"erase", {"erase_fail", 7, 0, 1}, 0, AlgorithmTypes::DEV_OP_ERASE, 7u << 12},
        FaultCase{"stuck_busy", {"stuck_busy", 9, 0, 1}, 0, AlgorithmTypes::DEV_OP_PROGRAM, 9u << 12}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
