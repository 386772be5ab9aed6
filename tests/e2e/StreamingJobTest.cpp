// Whole jobs on the streaming FPGA: the image streamed from the host's mass storage window by window, against
// the same job over processor bus cycles.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "JobFile.h"
#include "E2eJob.h"
#include "JobRunner.h"

namespace {
using nandjob::FpgaKind;
using nandjob::Job;
using nandjob::JobOutcome;
using nandjob::JobSession;

constexpr u32 kPages = 8;
constexpr u32 kBlocks = 160;
// More blocks than one window of the runner holds, so the job is streamed in two windows.
constexpr u32 kImageBlocks = 70;

Job StreamJob(FpgaKind fpga) {
  Job job = nandjob::DefaultJob();
  job.fpga = fpga;
  job.device.busWidth = 8;
  job.device.mainBytes = 2048;
  job.device.spareBytes = 64;
  job.device.pagesPerBlock = kPages;
  job.device.blocks = kBlocks;
  job.device.maxBadBlocks = 8;
  job.generatedImageBlocks = kImageBlocks;
  // Block 1 falls in the range of the first window and block 66 in that of the second, which
  // covers blocks 64 to 69.
  job.sockets[1].badBlocks = {1, 66};
  job.sockets[2].badBlocks = {2, 5, 6};
  return job;
}

// Reads the whole device, not just the image's blocks, so a stray write in blocks beyond the image
// also shows up as a difference.
std::vector<std::vector<u8>> Contents(JobSession& session, int dut) {
  std::vector<std::vector<u8>> pages;
  for (u32 b = 0; b < kBlocks; ++b)
    for (u32 p = 0; p < kPages; ++p) pages.push_back(session.programmer().Device(dut)->ReadPageRaw(b, p));
  return pages;
}

std::vector<sim::FailReport> Failures(const JobOutcome& outcome, int dut) { return outcome.sockets.at(dut).failures; }

// Counts matches, moving on one character after each, so overlapping ones count too: "aa" is found
// three times in "aaaa".
u32 Count(const std::string& text, const std::string& what) {
  u32 n = 0;
  for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

// One session at a time: the simulated programmer is the process's one register bus.
std::vector<std::vector<std::vector<u8>>> JobContents(FpgaKind fpga, std::string& debugOutput) {
  JobSession session(StreamJob(fpga));
  const JobOutcome outcome = e2e::RunJob(session);
  EXPECT_TRUE(outcome.Succeeded()) << nandjob::SummaryText(outcome);
  debugOutput = outcome.debugOutput;
  std::vector<std::vector<std::vector<u8>>> all;
  for (int dut = 0; dut < 4; ++dut) all.push_back(Contents(session, dut));
  return all;
}

TEST(StreamingJob, GivesTheSameDeviceContentsAsTheProcessorPath) {
  std::string processorDebug, streamDebug;
  const auto byProcessor = JobContents(FpgaKind::Standard, processorDebug);
  const auto byStream = JobContents(FpgaKind::Streaming, streamDebug);
  // As a plain bool, a mismatch reports the socket without printing all 1,280 pages of each side.
  for (int dut = 0; dut < 4; ++dut) EXPECT_TRUE(byProcessor[dut] == byStream[dut]) << "DUT " << dut;
  // Program and verify, two windows each; every window but the first, where the stream stands, by a seek.
  EXPECT_EQ(Count(streamDebug, "StdNand::PV_QX runs blk"), 4u);
  // The search is an exact text match, so the spelling with three n's has to stay the same as in
  // the debug output.
  EXPECT_EQ(Count(streamDebug, "StdNand::PV_QX: runnning Seek"), 3u);
  // The image's 70 blocks split into 64 and 6, which makes the second window blocks 64 to 69.
  EXPECT_EQ(Count(streamDebug, "StdNand::Program_QX() blk 64 to 69"), 1u);
  EXPECT_EQ(Count(processorDebug, "PV_QX"), 0u);
}

// Unlike a case that may pass, every case here must produce a failure, so DEV_OP_DEVICE is an
// operation expected in the report.
struct FaultCase {
  const char* name;
  nandjob::Fault fault;
  AlgorithmTypes::DEV_OP_E op;
  u32 address;
  // The default lets a case leave the field out; only the one that must first meet its fault while
  // programming sets it to false.
  bool erases = true;  // the job erases before it programs
};

void PrintTo(const FaultCase& c, std::ostream* os) { *os << c.name; }

class StreamedFault : public ::testing::TestWithParam<FaultCase> {};

TEST_P(StreamedFault, IsReportedOnItsSocketWithItsOperationAndAddress) {
  Job job = StreamJob(FpgaKind::Streaming);
  job.operations = {"erase", "program", "verify"};
  // Removes the first entry, so "erase" has to stay at the front of the list above.
  if (!GetParam().erases) job.operations.erase(job.operations.begin());
  job.features["Error bits allowed in one page"] = 2;
  job.sockets[0].faults = {GetParam().fault};
  JobSession session(job);
  const JobOutcome outcome = e2e::RunJob(session);
  // Stops the test when nothing was reported, since front() on an empty vector is undefined.
  ASSERT_FALSE(Failures(outcome, 0).empty()) << nandjob::SummaryText(outcome);
  EXPECT_EQ(Failures(outcome, 0).front().op, GetParam().op);
  EXPECT_EQ(Failures(outcome, 0).front().address, GetParam().address);
  // Bit 0 alone is socket 0, the one given the fault.
  EXPECT_EQ(Failures(outcome, 0).front().dutMask & 0xF, 0x1);
  for (int dut : {1, 2, 3}) EXPECT_TRUE(Failures(outcome, dut).empty()) << dut << nandjob::SummaryText(outcome);
}

// The three stuck_busy cases share block 4 and differ in where the fault is first met. With no
// page it is reported at 0x4000 as DEV_OP_DEVICE; with page 3 the erase reports it, also at
// 0x4000; without an erase, programming reports it at 0x4003. The faults in blocks 65 and 66 test
// addresses in the second window, such as 0x41007 for the last page of block 65.
INSTANTIATE_TEST_SUITE_P(
    Faults, StreamedFault,
    ::testing::Values(
        FaultCase{"program", {"program_fail", 3, 2, 1}, AlgorithmTypes::DEV_OP_PROGRAM, 3u << 12 | 2},
        FaultCase{"program_last_page", {"program_fail", 65, 7, 1}, AlgorithmTypes::DEV_OP_PROGRAM, 65u << 12 | 7},
        FaultCase{"erase", {"erase_fail", 7, 0, 1}, AlgorithmTypes::DEV_OP_ERASE, 7u << 12},
        FaultCase{"stuck_busy_at_the_scan_of_its_block", {"stuck_busy", 4, std::nullopt, 1},
                  AlgorithmTypes::DEV_OP_DEVICE, 4u << 12},
        FaultCase{"stuck_busy_at_the_erase_of_its_page", {"stuck_busy", 4, 3, 1}, AlgorithmTypes::DEV_OP_ERASE,
                  4u << 12},
        FaultCase{"stuck_busy_at_the_program_of_its_page", {"stuck_busy", 4, 3, 1}, AlgorithmTypes::DEV_OP_PROGRAM,
                  4u << 12 | 3, false},
        FaultCase{"bits_over_allowance", {"bit_flips", 66, 5, 3}, AlgorithmTypes::DEV_OP_VERIFY, 66u << 12 | 5}),
    [](const auto& info) { return std::string(info.param.name); });

// Stands apart from the parameterized cases because those demand a failure, while 2 flipped bits
// with 2 allowed must leave the job successful. The fault is in block 3, which isn't one of socket
// 1's bad blocks.
TEST(StreamingJob, BitErrorsAtTheAllowancePass) {
  Job job = StreamJob(FpgaKind::Streaming);
  job.operations = {"erase", "program", "verify"};
  job.features["Error bits allowed in one page"] = 2;
  job.sockets[1].faults = {{"bit_flips", 3, 1, 2}};
  JobSession session(job);
  const JobOutcome outcome = e2e::RunJob(session);
  EXPECT_TRUE(outcome.Succeeded()) << nandjob::SummaryText(outcome);
}

}  // namespace
