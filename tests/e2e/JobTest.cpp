// Whole jobs through the simulated host: the real module on four simulated sockets, then each device's
// bytes against an independent layout, the socket failures and the event log.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <set>
#include <sstream>
#include <tuple>

#include "E2eJob.h"
#include "ImagePageInfo.h"
#include "JobFile.h"
#include "JobRunner.h"

namespace {
using nandjob::JobOutcome;
using nandjob::JobSession;
using nandjob::Job;

constexpr u32 kMainBytes = 512;
constexpr u32 kSpareBytes = 16;
constexpr u32 kPages = 8;
constexpr u32 kBlocks = 64;
constexpr u32 kPageBytes = kMainBytes + kSpareBytes;

// A small 16-bit device, every socket filled, the Skip scheme, a generated image of 12 blocks.
Job SmallJob(nandjob::FpgaKind fpga = nandjob::FpgaKind::Standard) {
  // Sockets 0 and 3 keep empty bad-block lists, which lets a test put a fault on DUT 3 and use the
  // same number for the logical and the device block.
  Job job = nandjob::DefaultJob();
  job.fpga = fpga;
  job.device.busWidth = 16;
  job.device.mainBytes = kMainBytes;
  job.device.spareBytes = kSpareBytes;
  job.device.pagesPerBlock = kPages;
  job.device.blocks = kBlocks;
  job.device.maxBadBlocks = 8;
  job.generatedImageBlocks = 12;
  job.sockets[1].badBlocks = {1, 4};
  job.sockets[2].badBlocks = {2, 5, 6};
  return job;
}

// The Skip layout, computed apart from the algorithm: logical block i is the i-th good block.
u32 KthGoodBlock(const std::vector<u32>& bad, u32 k) {
  // k drops only on good blocks, because the count test comes first in the condition. With bad {1,
  // 4} and k = 2, blocks 0 and 2 use up the count and block 3 is returned.
  const std::set<u32> badSet(bad.begin(), bad.end());
  for (u32 b = 0;; ++b)
    if (badSet.count(b) == 0 && k-- == 0) return b;
}

std::vector<u8> ImagePage(const std::vector<u8>& image, u32 block, u32 page) {
  // The image holds whole pages, spare bytes included, one block after another: block 2, page 5 is
  // page 21 and starts at byte 11088. The cast makes the offset a size_t computation.
  const auto at = image.begin() + (static_cast<std::size_t>(block) * kPages + page) * kPageBytes;
  return std::vector<u8>(at, at + kPageBytes);
}

// Checks both directions: each image block must sit on its good block, and no other good block may
// hold data. The socket must be filled, since its device pointer is dereferenced. An ASSERT here
// leaves only this helper, not the calling test.
void ExpectSkipLayout(JobSession& session, const Job& job, int dut) {
  const std::vector<u8>& image = session.programmer().host().Image();
  const u32 imageBlocks = static_cast<u32>(image.size() / (kPages * kPageBytes));
  sim::NandPackage& device = *session.programmer().Device(dut);
  std::set<u32> written;
  for (u32 i = 0; i < imageBlocks; ++i) {
    const u32 phys = KthGoodBlock(job.sockets[dut].badBlocks, i);
    written.insert(phys);
    for (u32 p = 0; p < kPages; ++p)
      ASSERT_EQ(device.ReadPageRaw(phys, p), ImagePage(image, i, p)) << "DUT " << dut << " block " << phys;
  }
  for (const auto& page : device.NonErasedPages()) {
    // Bad blocks are exempt because they may hold non-erased bytes such as their marks, without
    // the job having placed data there.
    const bool bad = std::count(job.sockets[dut].badBlocks.begin(), job.sockets[dut].badBlocks.end(), page.block) != 0;
    EXPECT_TRUE(written.count(page.block) != 0 || bad) << "DUT " << dut << " wrote block " << page.block;
  }
}

// Returns a copy, so a reference into the result lasts only for the full expression, unless the
// vector itself is bound to a name.
std::vector<sim::FailReport> Failures(const JobOutcome& outcome, int dut) { return outcome.sockets[dut].failures; }

// Each socket skips different blocks, so one logical block lands on different device blocks at
// once: logical 4 is block 4 on DUT 0, 6 on DUT 1 and 7 on DUT 2. In the log DUT 0 appears as Skt4
// and DUT 3 as Skt1.
TEST(Job, FourSocketsWithDifferentBadBlocksGetTheSkipLayout) {
  const Job job = SmallJob();
  JobSession session(job);
  const JobOutcome outcome = e2e::RunJob(session);
  EXPECT_TRUE(outcome.Succeeded()) << nandjob::SummaryText(outcome);
  for (int dut = 0; dut < 4; ++dut) {
    ExpectSkipLayout(session, job, dut);
    EXPECT_EQ(outcome.sockets[dut].badBlocks, job.sockets[dut].badBlocks);
  }
  // The operator sees each socket's bad blocks, sockets numbered as on the programmer.
  for (const char* line : {"Skt4 bad blocks= < 0>", "Skt3 bad blocks= < 2> 1, 4,", "Skt2 bad blocks= < 3> 2, 5, 6,",
                           "Skt1 bad blocks= < 0>"})
    EXPECT_TRUE(e2e::Logged(outcome, line)) << line;
}

TEST(Job, ATwoDiePackageGetsTheSkipLayoutAcrossItsDies) {
  Job job = SmallJob();
  job.device.dies = 2;  // blocks 0-31 on die 0, 32-63 on die 1
  // Forty blocks carry the image over the die boundary at 32. The sockets cross it at different
  // logical blocks: DUT 0 at 32, DUT 1 at 30, DUT 2 at 29 and DUT 3 at 31, where its bad block 31
  // pushes the data to 32.
  job.generatedImageBlocks = 40;
  job.sockets[3].badBlocks = {31, 33};
  JobSession session(job);
  const JobOutcome outcome = e2e::RunJob(session);
  EXPECT_TRUE(outcome.Succeeded()) << nandjob::SummaryText(outcome);
  for (int dut = 0; dut < 4; ++dut) {
    ExpectSkipLayout(session, job, dut);
    EXPECT_EQ(outcome.sockets[dut].badBlocks, job.sockets[dut].badBlocks);
  }
}

TEST(Job, AnEmptySocketTakesNoPart) {
  Job job = SmallJob();
  // A default SocketSetup stands for an empty socket. It has no device, so the layout check below
  // must stop at DUT 2.
  job.sockets[3] = nandjob::SocketSetup{};
  JobSession session(job);
  const JobOutcome outcome = e2e::RunJob(session);
  EXPECT_TRUE(outcome.Succeeded()) << nandjob::SummaryText(outcome);
  EXPECT_EQ(session.programmer().Device(3), nullptr);
  for (int dut = 0; dut < 3; ++dut) ExpectSkipLayout(session, job, dut);
}

TEST(Job, AWrongIdRejectsThatSocketAndTheOthersAreProgrammed) {
  Job job = SmallJob();
  // The list names id_check explicitly, and it comes first, so the socket is rejected before
  // anything is erased or programmed.
  job.operations = {"id_check", "erase", "blank_check", "program", "verify"};
  job.sockets[2].faults = {{"wrong_id", 0, 0, 1}};
  JobSession session(job);
  const JobOutcome outcome = e2e::RunJob(session);
  ASSERT_FALSE(Failures(outcome, 2).empty());
  EXPECT_EQ(Failures(outcome, 2).front().op, AlgorithmTypes::DEV_OP_IDCHECK);
  for (int dut : {0, 1, 3}) {
    EXPECT_TRUE(Failures(outcome, dut).empty()) << dut;
    ExpectSkipLayout(session, job, dut);
  }
}

// Each device page of every socket, in one string per socket.
std::array<std::string, 4> Contents(JobSession& session) {
  // Index in the array is the DUT number. Every socket must be filled, because each device pointer
  // is dereferenced.
  std::array<std::string, 4> dumps;
  for (int dut = 0; dut < 4; ++dut) {
    std::ostringstream out;
    session.programmer().Device(dut)->DumpRaw(out);
    dumps[dut] = out.str();
  }
  return dumps;
}

// Sessions take the simulated bus in turn, so each one's devices are dumped before the next starts.
std::array<std::string, 4> JobContents(nandjob::FpgaKind fpga, u32* stateMachineRuns) {
  // The session is local, so its bus is free again when the function returns. The run counter and
  // the dumps must both be taken before that, while the devices still exist.
  JobSession session(SmallJob(fpga));
  const JobOutcome outcome = e2e::RunJob(session);
  EXPECT_TRUE(outcome.Succeeded()) << nandjob::SummaryText(outcome);
  *stateMachineRuns = session.programmer().board().StateMachineRuns();
  return Contents(session);
}

TEST(Job, TheStateMachineLeavesTheDevicesByteIdenticalToTheProcessorPath) {
  // The two counter checks prove that the jobs really took different paths; without them, equal
  // dumps could come from running the processor path twice.
  u32 runs = 0;
  const auto expected = JobContents(nandjob::FpgaKind::Standard, &runs);
  EXPECT_EQ(runs, 0u);
  const auto actual = JobContents(nandjob::FpgaKind::Accelerated, &runs);
  EXPECT_GT(runs, 0u);
  // Comparing inside EXPECT_TRUE keeps a mismatch from printing two whole device dumps.
  for (int dut = 0; dut < 4; ++dut) EXPECT_TRUE(expected[dut] == actual[dut]) << "DUT " << dut;
}

// One injected fault and the first failure it must produce. The fault is written as kind, block,
// page and count.
struct FaultCase {
  const char* name;
  nandjob::Fault fault;
  u32 allowedBits;
  AlgorithmTypes::DEV_OP_E op;  // DEV_OP_NONE: no failure
  // The block number starts at bit 12 and the page fills the bits below, so block 3, page 2 is
  // 0x3002. An erase failure carries page 0.
  u32 address;
  bool erases = true;  // the job erases before it programs
};

// GoogleTest finds this function by argument lookup and prints the case name instead of the bytes
// of the struct.
void PrintTo(const FaultCase& c, std::ostream* os) { *os << c.name; }

// The two bit_flips rows share a block, a page and an allowance of 2, and differ only in flipping
// 2 or 3 bits, which pins the limit as inclusive. The stuck_busy rows show how the page decides
// the moment: with none given the device hangs at the scan, before any listed operation, while
// page 5 hangs at the first operation to reach it. The last row therefore leaves out the erase,
// which would otherwise be the one to fail.
const FaultCase kFaults[] = {
    {"program", {"program_fail", 3, 2, 1}, 0, AlgorithmTypes::DEV_OP_PROGRAM, 3u << 12 | 2},
    {"bits_at_allowance", {"bit_flips", 2, 5, 2}, 2, AlgorithmTypes::DEV_OP_NONE, 0},
    {"bits_over_allowance", {"bit_flips", 2, 5, 3}, 2, AlgorithmTypes::DEV_OP_VERIFY, 2u << 12 | 5},
    {"erase", {"erase_fail", 7, 0, 1}, 0, AlgorithmTypes::DEV_OP_ERASE, 7u << 12},
    {"stuck_busy_at_the_scan_of_its_block", {"stuck_busy", 9, std::nullopt, 1}, 0, AlgorithmTypes::DEV_OP_DEVICE,
     9u << 12},
    {"stuck_busy_at_the_erase_of_its_page", {"stuck_busy", 9, 5, 1}, 0, AlgorithmTypes::DEV_OP_ERASE, 9u << 12},
    {"stuck_busy_at_the_program_of_its_page", {"stuck_busy", 9, 5, 1}, 0, AlgorithmTypes::DEV_OP_PROGRAM, 9u << 12 | 5,
     false},
};

class InjectedFault : public ::testing::TestWithParam<std::tuple<nandjob::FpgaKind, FaultCase>> {};

// On the processor path and on the state machine alike: the failing socket (DUT 3 has no bad blocks, so
// logical and device blocks agree) is reported with its operation and address, the others finish.
TEST_P(InjectedFault, IsReportedOnItsSocketAndTheOthersFinish) {
  const FaultCase& c = std::get<1>(GetParam());
  Job job = SmallJob(std::get<0>(GetParam()));
  job.operations = {"erase", "program", "verify"};  // a flipped bit would fail the blank check first
  // This removes whatever stands first, so "erase" has to stay at the head of the list above.
  if (!c.erases) job.operations.erase(job.operations.begin());
  job.features["Error bits allowed in one page"] = c.allowedBits;
  job.sockets[3].faults = {c.fault};
  JobSession session(job);
  const JobOutcome outcome = e2e::RunJob(session);
  // Binding the returned vector to a const reference extends its life to the end of the test.
  const auto& failures = Failures(outcome, 3);
  if (c.op == AlgorithmTypes::DEV_OP_NONE) {
    EXPECT_TRUE(failures.empty()) << nandjob::SummaryText(outcome);
  } else {
    ASSERT_FALSE(failures.empty()) << nandjob::SummaryText(outcome);
    // Only the first failure is compared, as later operations may add their own.
    EXPECT_EQ(failures.front().op, c.op);
    EXPECT_EQ(failures.front().address, c.address);
    // DUT 3 is bit 3 of the mask, hence 0x8, and the lower four bits must name no other socket.
    EXPECT_EQ(failures.front().dutMask & 0xF, 0x8);  // the state machine repeats a time-out in bits 4-7
  }
  // The remaining sockets must hold the full image, which shows that a fault on DUT 3 neither
  // stopped the job nor disturbed their data.
  for (int dut : {0, 1, 2}) {
    EXPECT_TRUE(Failures(outcome, dut).empty()) << dut;
    ExpectSkipLayout(session, job, dut);
  }
}

// Two FPGA kinds times seven faults give fourteen tests. The name function must return a different
// name for each pair, which is why it joins the path and the fault.
INSTANTIATE_TEST_SUITE_P(
    Paths, InjectedFault,
    ::testing::Combine(::testing::Values(nandjob::FpgaKind::Standard, nandjob::FpgaKind::Accelerated),
                       ::testing::ValuesIn(kFaults)),
    [](const auto& info) {
      return std::string(std::get<0>(info.param) == nandjob::FpgaKind::Standard ? "processor_" : "state_machine_") +
             std::get<1>(info.param).name;
    });

TEST(Job, BitErrorsAtTheAllowancePassAndOneMoreFails) {
  // The same allowance is tried at its limit and one bit above it, on a socket where logical and
  // device blocks differ.
  for (u32 flips : {2u, 3u}) {
    Job job = SmallJob();
    job.operations = {"erase", "program", "verify"};
    job.features["Error bits allowed in one page"] = 2;
    job.sockets[1].faults = {{"bit_flips", 3, 1, flips}};
    JobSession session(job);
    const JobOutcome outcome = e2e::RunJob(session);
    EXPECT_EQ(Failures(outcome, 1).empty(), flips == 2) << flips << "\n" << nandjob::SummaryText(outcome);
    // The log must name the logical block, not the device block. The rfind at position 0 tests for
    // a prefix, and the byte number that follows is left open.
    const bool logged = std::any_of(outcome.eventLog.begin(), outcome.eventLog.end(), [](const std::string& line) {
      return line.rfind("Dut#1 found ErrorBits#3 till byte#", 0) == 0 &&
             line.find("(in one page), block=#2, page=#1") != std::string::npos;  // device block 3 is logical block 2 there
    });
    // Checked for both values, so the message must also be absent when 2 flips stay within the
    // allowance.
    EXPECT_EQ(logged, flips == 3) << flips;
  }
}

// The compare made while programming sees every bit of every word, so the verify step it replaces misses
// nothing.
TEST(Job, AFlippedBitFailsItsSocketWithVerifyAfterProgrammingOnTheAcceleratedFpga) {
  // The verify step stays in the list, yet the failure has to appear under program, because the
  // compare is made there.
  const Job job = nandjob::ParseJobText(
      R"({"fpga": "accelerated", "device": {"blocks": 64, "max_bad_blocks": 8},
          "features": {"Bad block handling type": 1, "Verify After Programming": 1},
          "operations": ["erase", "program", "verify"],
          "sockets": [{}, {"faults": [{"kind": "bit_flips", "block": 3, "page": 5, "count": 1}]}, {}, {}]})",
      "job");
  JobSession session(job);
  const JobOutcome outcome = e2e::RunJob(session);
  EXPECT_FALSE(outcome.Succeeded());
  // Exactly one failure is allowed: the verify that follows must not report the same bit a second
  // time.
  ASSERT_EQ(Failures(outcome, 1).size(), 1u) << nandjob::SummaryText(outcome);
  EXPECT_EQ(Failures(outcome, 1).front().op, AlgorithmTypes::DEV_OP_PROGRAM);
  EXPECT_EQ(Failures(outcome, 1).front().address, 3u << 12 | 5);
  for (int dut : {0, 2, 3}) EXPECT_TRUE(Failures(outcome, dut).empty()) << dut;
}

// A block that lies on die 0 in some sockets and on die 1 in others is one block to the host.
TEST(Job, TheStateMachineAsksTheHostsSelectionOncePerBlockOnATwoDiePackage) {
  // Uses the bad blocks of the earlier two-die test, so logical blocks 29 to 31 are split between
  // the dies and take two die passes.
  Job job = SmallJob(nandjob::FpgaKind::Accelerated);
  job.device.dies = 2;  // blocks 0-31 on die 0, 32-63 on die 1
  job.generatedImageBlocks = 40;
  job.sockets[3].badBlocks = {31, 33};
  job.operations = {"erase", "program", "verify"};
  JobSession session(job);
  const JobOutcome outcome = e2e::RunJob(session);
  EXPECT_TRUE(outcome.Succeeded()) << nandjob::SummaryText(outcome);
  const sim::SimHost& host = session.programmer().host();
  // Blocks past the image are asked only outside program and verify.
  const u32 outside = host.SelectionQueries(BLOCK_OP_PROGRAM, *job.generatedImageBlocks);
  // The two extra queries are one for program and one for verify. Asking once per die pass would
  // raise the count for the split blocks 29 to 31, while blocks such as 0 would still match.
  for (u32 block = 0; block < *job.generatedImageBlocks; ++block)
    EXPECT_EQ(host.SelectionQueries(BLOCK_OP_PROGRAM, block), outside + 2) << "block " << block;
}

TEST(Job, AStopRequestEndsTheProgramWithResult1) {
  Job job = SmallJob();
  job.operations = {"program"};
  JobSession session(job);
  // The limit must be set before the job runs; the third check then falls inside the run.
  session.programmer().host().SetStopAfterChecks(3);
  const JobOutcome outcome = e2e::RunJob(session);
  const auto program = std::find_if(outcome.operations.begin(), outcome.operations.end(),
                                    [](const auto& op) { return op.name == "program"; });
  // The iterator is dereferenced below, so a missing program entry has to end the test here.
  ASSERT_NE(program, outcome.operations.end());
  EXPECT_EQ(program->result, 1u);
}

TEST(Job, ABlockThatGoesBadBeforePowerDownIsReported) {
  Job job = SmallJob();
  // Block 40 lies past the 12 image blocks, so no program or verify touches it and the change
  // shows only in the comparison of the bad-block scans.
  job.sockets[3].faults = {{"grows_bad", 40, 0, 1}};
  JobSession session(job);
  const JobOutcome outcome = e2e::RunJob(session);
  ASSERT_EQ(Failures(outcome, 3).size(), 1u) << nandjob::SummaryText(outcome);
  EXPECT_EQ(Failures(outcome, 3).front().op, AlgorithmTypes::DEV_OP_DEVICE);
  // The failure itself carries address 0. The block number appears only in the log line, where 0x8
  // is the mask bit of DUT 3.
  EXPECT_EQ(Failures(outcome, 3).front().address, 0u);
  const auto& log = outcome.eventLog;
  EXPECT_NE(std::find(log.begin(), log.end(), "Inconsistent Bad Block Info: Block 40 was 0x0, now it's 0x8"),
            log.end());
}

// The power-up scan and the power-down re-scan each program the mark pages of the factory bad blocks with
// zeros: partial programs a device takes.
TEST(Job, ZeroFilledMarkPagesOfBadBlocksStayWithinTheDevicesPartialPrograms) {
  Job job = SmallJob();
  job.features["Fill00 to Initial BB"] = 1;
  JobSession session(job);
  const JobOutcome outcome = e2e::RunJob(session);
  EXPECT_TRUE(outcome.Succeeded()) << nandjob::SummaryText(outcome);
  const sim::NandPackage& device = *session.programmer().Device(2);
  // Block 5 is one of the bad blocks of DUT 2. The whole page must be zero in both mark pages,
  // main and spare bytes alike, not just the mark.
  for (u32 page : {0u, 1u}) EXPECT_EQ(device.ReadPageRaw(5, page), std::vector<u8>(kPageBytes, 0x00)) << page;
}

TEST(Job, AMasterDeviceReadsBackAsTheImage) {
  Job job = SmallJob();
  job.operations = {"erase", "program", "verify", "read"};
  JobSession session(job);
  const JobOutcome outcome = e2e::RunJob(session);
  EXPECT_TRUE(outcome.Succeeded()) << nandjob::SummaryText(outcome);
  // The read returns pages in logical order with their spare bytes, so it can be compared directly
  // with the host's image.
  EXPECT_EQ(outcome.readImage, session.programmer().host().Image());
}

TEST(Job, TheDefaultJobRunsOnThisBuildsDevice) {
  JobSession session(nandjob::DefaultJob());
  const JobOutcome outcome = e2e::RunJob(session);
  EXPECT_TRUE(outcome.Succeeded()) << nandjob::SummaryText(outcome);
}

// --- multi-die packages and the master read ---

// The small 8-bit device of the die tests: blocks 0-31 on die 0 and 32-63 on die 1 with two dies.
Job DieJob(u32 dies, const std::string& sockets, const std::string& operations, const std::string& fpga) {
  // Builds the job text by joining strings. `sockets` and `operations` are pasted in as they are
  // and must be complete JSON arrays, while `fpga` is put between quotes here. The first socket
  // entry is DUT 0, which the log calls socket 4, and null leaves a socket empty.
  return nandjob::ParseJobText(
      R"({"fpga": ")" + fpga + R"(", "features": {"Bad block handling type": 1},
          "device": {"bus_width": 8, "main_bytes": 512, "spare_bytes": 16, "pages_per_block": 8, "blocks": 64,
                     "max_bad_blocks": 2, "dies": )" +
          std::to_string(dies) + R"(}, "sockets": )" + sockets + R"(, "operations": )" + operations + "}",
      "die job");
}

// `fault` is one JSON object and `operations` a JSON array, both pasted unchanged into the job
// text. The address is not part of a case, because all of them fail at block 31, page 2.
struct LoneFailureCase {
  const char* name;
  const char* fault;
  const char* operations;
  AlgorithmTypes::DEV_OP_E op;
};

void PrintTo(const LoneFailureCase& c, std::ostream* os) { *os << c.name; }

// Logical block 31 is device block 32 (die 1) on socket 4, whose block 5 is bad, and device block 31 (die 0)
// on socket 3, which fails there alone in its die pass.
const LoneFailureCase kLoneFailures[] = {
    {"program", R"({"kind": "program_fail", "block": 31, "page": 2})", R"(["erase", "program", "verify"])",
     AlgorithmTypes::DEV_OP_PROGRAM},
    {"verify", R"({"kind": "bit_flips", "block": 31, "page": 2, "count": 1})", R"(["erase", "program", "verify"])",
     AlgorithmTypes::DEV_OP_VERIFY},
    {"blank_check", R"({"kind": "bit_flips", "block": 31, "page": 2, "count": 1})",
     R"(["erase", "blank_check", "program", "verify"])", AlgorithmTypes::DEV_OP_BLANKCHECK},
};

// The parameter pairs the FPGA name as the job text spells it with a failure case.
class LoneDieFailure : public ::testing::TestWithParam<std::tuple<const char*, LoneFailureCase>> {};

TEST_P(LoneDieFailure, TakesOutOnlyTheFailingSocket) {
  const LoneFailureCase& c = std::get<1>(GetParam());
  const Job job = DieJob(2, std::string(R"([{"bad_blocks": [5]}, {"faults": [)") + c.fault + "]}, null, null]",
                         c.operations, std::get<0>(GetParam()));
  JobSession session(job);
  const JobOutcome outcome = e2e::RunJob(session);
  // An operation must still end with result 0 when one of its sockets fails, since the other
  // socket carries on.
  for (const auto& op : outcome.operations) EXPECT_EQ(op.result, 0u) << op.name << "\n" << nandjob::SummaryText(outcome);
  // The failing socket is alone on die 0 for this block, so its failure must be recorded once and
  // must not spread to DUT 0, which handles the same logical block on die 1.
  ASSERT_EQ(Failures(outcome, 1).size(), 1u) << nandjob::SummaryText(outcome);
  EXPECT_EQ(Failures(outcome, 1).front().op, c.op);
  EXPECT_EQ(Failures(outcome, 1).front().address, 31u << 12 | 2);
  EXPECT_TRUE(Failures(outcome, 0).empty());
  ExpectSkipLayout(session, job, 0);
  EXPECT_TRUE(e2e::Logged(outcome, "Skt4 bad blocks= < 1> 5,"));
}

INSTANTIATE_TEST_SUITE_P(Paths, LoneDieFailure,
                         ::testing::Combine(::testing::Values("standard", "accelerated"),
                                            ::testing::ValuesIn(kLoneFailures)),
                         [](const auto& info) {
                           return std::string(std::get<0>(info.param)) + "_" + std::get<1>(info.param).name;
                         });

class DieFpga : public ::testing::TestWithParam<const char*> {};

// Logical block 30 is the last on die 0 for both sockets; block 31 is on die 1 for socket 4 only.
TEST_P(DieFpga, AFailureOnABlocksLastPageIsReportedBeforeItsSocketSitsOutTheNextDiePass) {
  // Page 7 is the last of the 8 pages, so the failure comes at the very end of block 30. On the
  // next block DUT 0 goes to device block 32 and is absent from the pass for die 0, so the failure
  // must have been collected before that.
  const Job job = DieJob(2, R"([{"bad_blocks": [31], "faults": [{"kind": "program_fail", "block": 30, "page": 7}]},
                              {}, null, null])",
                         R"(["erase", "program"])", GetParam());
  JobSession session(job);
  const JobOutcome outcome = e2e::RunJob(session);
  ASSERT_EQ(Failures(outcome, 0).size(), 1u) << nandjob::SummaryText(outcome);
  EXPECT_EQ(Failures(outcome, 0).front().op, AlgorithmTypes::DEV_OP_PROGRAM);
  EXPECT_EQ(Failures(outcome, 0).front().address, 30u << 12 | 7);
  EXPECT_TRUE(Failures(outcome, 1).empty());
  // DUT 1 has no bad blocks and must still receive the whole image, block 31 on die 0 included.
  ExpectSkipLayout(session, job, 1);
}

// Logical block 31 is on die 0 of the master (socket 4) and on die 1 of socket 3, whose block 5 is bad.
TEST_P(DieFpga, AReadFillsTheWindowOnlyFromTheMastersDie) {
  // For logical block 31 the two sockets need different dies. Data from DUT 1's die in the read
  // window would show up as a difference in the image comparison below.
  const Job job = DieJob(2, R"([{}, {"bad_blocks": [5]}, null, null])", R"(["erase", "program", "verify", "read"])",
                         GetParam());
  JobSession session(job);
  const JobOutcome outcome = e2e::RunJob(session);
  EXPECT_TRUE(outcome.Succeeded()) << nandjob::SummaryText(outcome);
  EXPECT_EQ(outcome.readImage, session.programmer().host().Image());
  for (int dut : {0, 1}) ExpectSkipLayout(session, job, dut);
}

INSTANTIATE_TEST_SUITE_P(Fpgas, DieFpga, ::testing::Values("standard", "accelerated"),
                         [](const auto& info) { return std::string(info.param); });

// `master` is a DUT index, so the value 1 means socket 3, the next in line after socket 4.
struct MasterCase {
  const char* name;
  const char* sockets;
  const char* operations;
  int master;  // -1: no socket left to read from
};

void PrintTo(const MasterCase& c, std::ostream* os) { *os << c.name; }

// Socket 4 drops out for a different reason in each of the first three rows: empty, rejected by
// its ID, or failed while programming. In the last row it is the only socket, so its rejection
// leaves nothing to read.
const MasterCase kMasters[] = {
    {"socket_4_empty", R"([null, {}, null, null])", R"(["erase", "program", "verify", "read"])", 1},
    {"socket_4_wrong_id", R"([{"faults": [{"kind": "wrong_id"}]}, {}, null, null])",
     R"(["erase", "program", "verify", "read"])", 1},
    {"socket_4_failed_to_program", R"([{"faults": [{"kind": "program_fail", "block": 3, "page": 1}]}, {}, {}, null])",
     R"(["erase", "program", "read"])", 1},
    {"no_socket_left", R"([{"faults": [{"kind": "wrong_id"}]}, null, null, null])", R"(["read"])", -1},
};

class MasterRead : public ::testing::TestWithParam<MasterCase> {};

TEST_P(MasterRead, ComesFromTheFirstSocketStillInTheJob) {
  const MasterCase& c = GetParam();
  // A single die keeps die passes out of these cases, so only the choice of the master varies.
  const Job job = DieJob(1, c.sockets, c.operations, "standard");
  JobSession session(job);
  const JobOutcome outcome = e2e::RunJob(session);
  const auto read = std::find_if(outcome.operations.begin(), outcome.operations.end(),
                                 [](const auto& op) { return op.name == "read"; });
  ASSERT_NE(read, outcome.operations.end()) << nandjob::SummaryText(outcome);
  // With no socket left, the read must report its own failure code and deliver no bytes. The
  // return skips the layout check, which would otherwise index with -1.
  if (c.master < 0) {
    EXPECT_EQ(read->result, u32{ALG_RES_READ_FAIL});
    EXPECT_TRUE(outcome.readImage.empty());
    return;
  }
  EXPECT_EQ(read->result, 0u) << nandjob::SummaryText(outcome);
  EXPECT_EQ(outcome.readImage, session.programmer().host().Image());
  EXPECT_TRUE(Failures(outcome, c.master).empty());
  // The layout is checked on the chosen master only, since the other sockets may be empty or have
  // failed.
  ExpectSkipLayout(session, job, c.master);
}

INSTANTIATE_TEST_SUITE_P(Sockets, MasterRead, ::testing::ValuesIn(kMasters),
                         [](const auto& info) { return std::string(info.param.name); });

// Four dies of 16 blocks: block 20 is on die 1. Socket 1 has no bad blocks, so its logical and device blocks agree.
const FaultCase kDieOneFaults[] = {
    {"program", {"program_fail", 20, 2, 1}, 0, AlgorithmTypes::DEV_OP_PROGRAM, 20u << 12 | 2},
    {"bits", {"bit_flips", 20, 5, 1}, 0, AlgorithmTypes::DEV_OP_VERIFY, 20u << 12 | 5},
    {"erase", {"erase_fail", 20, 0, 1}, 0, AlgorithmTypes::DEV_OP_ERASE, 20u << 12},
    {"stuck_busy", {"stuck_busy", 20, 5, 1}, 0, AlgorithmTypes::DEV_OP_ERASE, 20u << 12},
};

class DieOneFault : public ::testing::TestWithParam<FaultCase> {};

// Uses only the fault, operation and address of a case. The allowedBits and erases fields have no
// effect here, and each row must expect a failure.
TEST_P(DieOneFault, LandsOnTheDieThatHoldsItsBlock) {
  const FaultCase& c = GetParam();
  Job job = SmallJob();
  job.device.dies = 4;
  // The image has to reach past block 20, otherwise the program and bit_flips faults would never
  // be met. With 24 blocks it covers die 0 and the first half of die 1.
  job.generatedImageBlocks = 24;
  job.operations = {"erase", "program", "verify"};
  job.sockets[3].faults = {c.fault};
  JobSession session(job);
  const JobOutcome outcome = e2e::RunJob(session);
  ASSERT_FALSE(Failures(outcome, 3).empty()) << nandjob::SummaryText(outcome);
  EXPECT_EQ(Failures(outcome, 3).front().op, c.op);
  // The address must carry block 20 of the whole package, not block 4 within die 1.
  EXPECT_EQ(Failures(outcome, 3).front().address, c.address);
  for (int dut : {0, 1, 2}) {
    EXPECT_TRUE(Failures(outcome, dut).empty()) << dut;
    ExpectSkipLayout(session, job, dut);
  }
}

INSTANTIATE_TEST_SUITE_P(Kinds, DieOneFault, ::testing::ValuesIn(kDieOneFaults),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
