// Blank check, program and verify through the FPGA state machine on an accelerated FPGA: four sockets with
// different factory bad blocks, checked against the processor path and an independent skip layout.
#include <gtest/gtest.h>

#include <array>
#include <map>
#include <sstream>
#include <vector>

#include "ImagePageInfo.h"
#include "SmallDeviceRig.h"
#include "bbm/BBMgr_Skip.h"
#include "bbm/SchemeRegistration.h"
#include "device/DeviceFile.h"
#include "stdnand/StdNand.h"

namespace {

// What the test scheme changes in the skip layout.
struct SmSchemeForm {
  int blockBudget = -1;      // not -1: the bit errors allowed in a whole block
  bool perSocketBlock1 = false;  // logical block 1 has per-socket page data (the image's own bytes)
  u32 perSocketFrom = 0;         // with perSocketBlock1: the pages before this one are gang pages
  bool preProg = false;          // logical block 2 written first, into physical block 15 of every socket
  std::map<u32, u32> translations;  // logical block -> BlockNumTranslate calls
};
// The scheme is built from its registration, so a test has no instance to configure and both sides
// share this one object. The overrides read it at call time, so a change takes effect at the next
// call.
SmSchemeForm g_sm;

class SmScheme : public BBMgr_Skip {
 public:
  static constexpr u32 kPreProgBlock = 2;
  // Physical block 15 is good in all four sockets and lies outside the skip layout of the 12 image
  // blocks. Even socket 3, with 5, 6 and 12 bad, keeps logical block 11 in physical block 14, so
  // the pre-programmed copy meets no other data.
  static constexpr u32 kPreProgPhysical = 15;
  using BBMgr_Skip::BBMgr_Skip;
  static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params) { return ConstructInPool<SmScheme>(params); }
  // A budget of 0 is a real limit that allows no bit error in the block, so the test is for 0 or
  // more; only a negative value falls back to the skip scheme's own figure.
  int TotallyErrorBitsAllowedInBlock(int blk) override {
    return g_sm.blockBudget >= 0 ? g_sm.blockBudget : BBMgr_Skip::TotallyErrorBitsAllowedInBlock(blk);
  }
  // The skip scheme runs first and fills data[0] with the gang page. The other sockets then get
  // that same pointer, so the pages take the per-socket path while the devices must still end up
  // with the plain image, and the layout checks stay valid.
  void PageDataGet(u32 blk, u32 page, DATA_MODE_E& mode, u8* data[MAX_SOCKET_NUM], ImagePageInfo& window) override {
    BBMgr_Skip::PageDataGet(blk, page, mode, data, window);
    if (!g_sm.perSocketBlock1 || blk != 1 || page < g_sm.perSocketFrom) return;
    mode = DATA_MODE_SET;
    for (int dut = 1; dut < MAX_SOCKET_NUM; ++dut) data[dut] = data[0];
  }
  // Counts calls by logical block before handing over to the skip scheme. A block that was not
  // translated has no entry, and reading it through operator[] yields 0.
  void BlockNumTranslate(u32 logBlk, u32 phys[MAX_SOCKET_NUM]) override {
    ++g_sm.translations[logBlk];
    BBMgr_Skip::BlockNumTranslate(logBlk, phys);
  }
  int GetNumBlocksPreProg() override { return g_sm.preProg ? 1 : 0; }
  u32 GetPreProgBlock(u32, u32 phys[MAX_SOCKET_NUM]) override {
    for (int dut = 0; dut < MAX_SOCKET_NUM; ++dut) phys[dut] = kPreProgPhysical;
    return kPreProgBlock;
  }
};

constexpr u32 kSmSchemeId = 9002;
}  // namespace

BB_SCHEME_REGISTRATION(StateMachineTest, "State Machine Test", "StateMachineTest.cpp", kSmSchemeId,
                       SmScheme::Construct)

namespace {

using namespace stdnand_rig;

// The accelerated FPGA unless a test says otherwise.
struct Job : SmallDevice {
  Job() { fpga = sim::FpgaConfig::Accelerated(); }
};

class StateMachineTest : public SmallDeviceRig {
 protected:
  // Hides the rig's Start and puts the test scheme in place of the skip scheme. Faults, bus width
  // and geometry are copied here, so a job must be complete before the call, while changes to g_sm
  // must come after it.
  void Start(const Job& job) {
    SmallDeviceRig::Start(job);
    BBSchemeRegister_StateMachineTest();
    // Has to follow the rig's Start, which sets the same feature to the plain skip scheme.
    host().SetFeature("Bad block handling type", kSmSchemeId);
    // Drops what an earlier test left in the global form, the translation counts included.
    g_sm = SmSchemeForm{};
  }

  // A result of 0 does not mean that all pages were good: when the host goes on after a failure
  // the program still returns 0, and the failure is found in the host's reports. Tests that expect
  // an ending program call Erase and Program themselves.
  void EraseAndProgram() {
    ASSERT_EQ(alg->Erase(), 0u);
    ASSERT_EQ(Program(), 0u);
  }

  // One flipped bit in each page of a logical block of socket 0.
  static void FlipEveryPage(Job& job, u32 logical) {
    // Reads pagesPerBlock, so a job with another block size must set it before this call. The
    // entry is physical block, page, byte and bit; logical block 3 of socket 0 is physical block
    // 4, because block 3 is bad there.
    for (u32 page = 0; page < job.pagesPerBlock; ++page)
      job.faults[0].bitFlips.push_back({GoodBlock(kBadPerSocket[0], logical), page, 9, 2});
  }
};

// --- the whole job ---

class WholeJobTest : public StateMachineTest, public ::testing::WithParamInterface<u32> {
 protected:
  // Runs one complete job on a fresh programmer and returns the raw contents of the four devices
  // as text. Two calls in one test can so be compared, with the FPGA configuration as their only
  // difference.
  std::array<std::string, MAX_SOCKET_NUM> RunJob(const sim::FpgaConfig& fpga) {
    Job job;
    job.busWidth = GetParam();
    job.fpga = fpga;
    Start(job);
    Connect();
    EXPECT_EQ(alg->Erase(), 0u);
    EXPECT_EQ(alg->BlankCheck(), 0u);
    EXPECT_EQ(Program(), 0u);
    EXPECT_EQ(Verify(), 0u);
    EXPECT_TRUE(host().FailReports().empty());
    std::array<std::string, MAX_SOCKET_NUM> dumps;
    for (int dut = 0; dut < MAX_SOCKET_NUM; ++dut) {
      // The streamed message is evaluated only when the comparison fails, so front() is not
      // reached on an empty list.
      EXPECT_EQ(device(dut).ViolationCount(), 0u) << device(dut).Violations().front();
      std::ostringstream out;
      device(dut).DumpRaw(out);
      dumps[dut] = out.str();
    }
    // The module has to go before the next RunJob builds another programmer and Connect overwrites
    // the pointer. Clearing the pointer keeps the rig's destructor from destroying the module a
    // second time.
    KVAlgorithm::AlgorithmDestruct(alg->Interface());
    alg = nullptr;
    return dumps;
  }
};

TEST_P(WholeJobTest, TheStateMachineLeavesTheSameDevicesAsTheProcessor) {
  const auto processor = RunJob(sim::FpgaConfig::Standard());
  const auto stateMachine = RunJob(sim::FpgaConfig::Accelerated());
  // Without this check an accelerated job that fell back to the processor would compare equal and
  // the test would prove nothing. The board asked is that of the second job, the last one built.
  EXPECT_GT(board().StateMachineRuns(), 0u);
  for (int dut = 0; dut < MAX_SOCKET_NUM; ++dut) EXPECT_TRUE(processor[dut] == stateMachine[dut]) << "DUT " << dut;
}

TEST_P(WholeJobTest, EverySocketHoldsTheImageOverItsGoodBlocks) {
  Job job;
  job.busWidth = GetParam();
  Start(job);
  Connect();
  // Taken after Connect, so memory the module holds from construction and power-up is part of the
  // baseline and only what the erase, program and verify leave behind would show.
  const std::size_t memory = host().MemOutstanding();
  EraseAndProgram();
  ASSERT_EQ(Verify(), 0u);
  for (int dut = 0; dut < MAX_SOCKET_NUM; ++dut) ExpectImageLaidOut(dut);
  EXPECT_EQ(host().MemOutstanding(), memory);
}

// The 72-byte page is 36 bus words at 16 bits and 72 at 8 bits, so both word counts of the same
// geometry are run.
INSTANTIATE_TEST_SUITE_P(BusWidths, WholeJobTest, ::testing::Values(16u, 8u));

// The two block-RAM buffers take the pages in turn: after a block the last two pages are still in them.
TEST_F(StateMachineTest, PagesAlternateBetweenTheTwoBuffers) {
  Start(Job{});
  Connect();
  EraseAndProgram();
  const u32 last = kImageBlocks - 1;
  for (u32 buffer = 0; buffer < 2; ++buffer) {
    // With 8 pages a block, buffer 0 must still hold page 6 and buffer 1 page 7 of logical block
    // 11, the last one programmed.
    const std::vector<u8> expected = ImagePage(last, pages - 2 + buffer);
    const u32 base = buffer == 0 ? sim::FpgaMap::kBRAM0 : sim::FpgaMap::kBRAM3;
    for (u32 word = 0; word < kPageBytes / 4; ++word) {
      // The first byte of the page sits in the top bits of the 32-bit word: byte 0 is read with a
      // shift of 24, byte 3 with a shift of 0. The 72-byte page takes 18 words.
      const u32 value = board().Peek(base + 4 * word);
      for (u32 k = 0; k < 4; ++k)
        ASSERT_EQ(static_cast<u8>(value >> (24 - 8 * k)), expected[4 * word + k]) << "buffer " << buffer << " byte "
                                                                             << 4 * word + k;
    }
  }
}

// --- failure page numbering ---

struct PageCase {
  u32 logical;
  u32 page;
};

class FailurePageTest : public StateMachineTest, public ::testing::WithParamInterface<PageCase> {};

TEST_P(FailurePageTest, AProgramFailureNamesTheFailingPage) {
  Job job;
  job.faults[2].programFails.push_back({GoodBlock(kBadPerSocket[2], GetParam().logical), GetParam().page});
  Start(job);
  Connect();
  EraseAndProgram();
  const auto reports = ReportsOf(AlgorithmTypes::DEV_OP_PROGRAM);
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_EQ(reports[0].dutMask & 0xF, 1u << 2);
  // A reported address has the logical block from bit 12 up and the page below it, so block 4 page
  // 2 is 0x4002.
  EXPECT_EQ(reports[0].address, GetParam().logical << 12 | GetParam().page);
}

TEST_P(FailurePageTest, AVerifyFailureNamesTheFailingPageAndNoOther) {
  Job job;
  // Socket 3 tells logical from physical numbers: logical block 11 lies in its physical block 14,
  // yet page 7 there must be reported as 0xB007.
  job.faults[3].bitFlips.push_back({GoodBlock(kBadPerSocket[3], GetParam().logical), GetParam().page, 17, 4});
  Start(job);
  Connect();
  EraseAndProgram();
  ASSERT_EQ(Verify(), 0u);
  const auto reports = ReportsOf(AlgorithmTypes::DEV_OP_VERIFY);
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_EQ(reports[0].dutMask, 1u << 3);
  EXPECT_EQ(reports[0].address, GetParam().logical << 12 | GetParam().page);
}

// Pages 0 and 2 pass through one block-RAM buffer and page 7 through the other. Page 7 is also the
// last of its block, where no further page follows to bring out a late result, and the final case
// is the last page of the whole image.
INSTANTIATE_TEST_SUITE_P(Pages, FailurePageTest,
                         ::testing::Values(PageCase{4, 0}, PageCase{4, 2}, PageCase{4, 7}, PageCase{kImageBlocks - 1, 7}));

// A compare result left over from a failing page belongs to no later page, and to no page of the next block.
TEST_F(StateMachineTest, NoPageIsReportedThatNoRunCompared) {
  Job job;
  // The first flip is in the last page of block 2, so a stale result would appear in block 3; the
  // second is in the middle of block 5, where it would appear at page 4 or later.
  job.faults[1].bitFlips.push_back({GoodBlock(kBadPerSocket[1], 2), 7, 3, 1});
  job.faults[1].bitFlips.push_back({GoodBlock(kBadPerSocket[1], 5), 3, 3, 1});
  Start(job);
  // The verify has to run on past the first failure, or the second flip and the pages after it
  // would not be reached.
  host().SetFailPolicy(sim::FailPolicy::AlwaysGoOn);
  Connect();
  EraseAndProgram();
  ASSERT_EQ(Verify(), 0u);
  EXPECT_EQ(AddressesOf(AlgorithmTypes::DEV_OP_VERIFY), (std::vector<u32>{2u << 12 | 7, 5u << 12 | 3}));
}

// --- verify levels ---

struct LevelCase {
  u32 level;
  u32 pagesPerBlock;
  // The level is a percentage of the block's pages, rounded down: 10 of 64 pages gives 6, 25 of 8
  // gives 2, and 10 of 8 gives 0, which compares nothing.
  u32 comparedPages;
};

class VerifyLevelTest : public StateMachineTest, public ::testing::WithParamInterface<LevelCase> {};

TEST_P(VerifyLevelTest, OnlyTheFirstPagesOfEachBlockAreCompared) {
  Job job;
  job.pagesPerBlock = GetParam().pagesPerBlock;
  // With a wrong bit in all pages of the block, the reported addresses are exactly the pages that
  // were compared.
  FlipEveryPage(job, 3);
  Start(job);
  host().SetFeature("Verify Level", GetParam().level);
  host().SetFailPolicy(sim::FailPolicy::AlwaysGoOn);
  Connect();
  EraseAndProgram();
  ASSERT_EQ(Verify(), 0u);
  std::vector<u32> expected;
  for (u32 page = 0; page < GetParam().comparedPages; ++page) expected.push_back(3u << 12 | page);
  EXPECT_EQ(AddressesOf(AlgorithmTypes::DEV_OP_VERIFY), expected);
}

TEST_P(VerifyLevelTest, TheBlankCheckStillChecksEveryPage) {
  Job job;
  job.pagesPerBlock = GetParam().pagesPerBlock;
  Start(job);
  host().SetFeature("Verify Level", GetParam().level);
  host().SetFailPolicy(sim::FailPolicy::AlwaysGoOn);
  Connect();
  ASSERT_EQ(alg->Erase(), 0u);
  // Written after the erase, which would wipe it, and into the last page, which lies outside the
  // compared pages at all levels here but 100. The physical block is 4, the reported one is
  // logical block 3.
  device(0).WritePageRaw(GoodBlock(kBadPerSocket[0], 3), pages - 1, {0x00});
  EXPECT_EQ(alg->BlankCheck(), 0u);
  EXPECT_EQ(AddressesOf(AlgorithmTypes::DEV_OP_BLANKCHECK), (std::vector<u32>{3u << 12 | (pages - 1)}));
}

INSTANTIATE_TEST_SUITE_P(Levels, VerifyLevelTest,
                         ::testing::Values(LevelCase{10, 64, 6}, LevelCase{25, 64, 16}, LevelCase{50, 64, 32},
                                           LevelCase{100, 64, 64}, LevelCase{25, 8, 2}, LevelCase{10, 8, 0}));

// --- bit-error allowances ---

struct AllowanceCase {
  u32 perPage;
  int blockBudget;             // -1: none
  std::vector<u32> flips;      // flipped bits in pages 0, 1, ... of the block
  std::vector<u32> failPages;  // pages reported
};

class AllowanceTest : public StateMachineTest, public ::testing::WithParamInterface<AllowanceCase> {};

TEST_P(AllowanceTest, PagesPassWithinThePageAndBlockAllowances) {
  const AllowanceCase& c = GetParam();
  Job job;
  const u32 logical = 2;
  // The flips of a page go to bytes 4, 6, 8 and so on, so no two share a 16-bit bus word and each
  // counts as one error bit.
  for (u32 page = 0; page < c.flips.size(); ++page)
    for (u32 bit = 0; bit < c.flips[page]; ++bit)
      job.faults[1].bitFlips.push_back({GoodBlock(kBadPerSocket[1], logical), page, 4 + 2 * bit, bit % 8});
  Start(job);
  g_sm.blockBudget = c.blockBudget;
  host().SetFeature("Error bits allowed in one page", c.perPage);
  host().SetFailPolicy(sim::FailPolicy::AlwaysGoOn);
  Connect();
  EraseAndProgram();
  ASSERT_EQ(Verify(), 0u);
  std::vector<u32> expected;
  for (u32 page : c.failPages) expected.push_back(logical << 12 | page);
  EXPECT_EQ(AddressesOf(AlgorithmTypes::DEV_OP_VERIFY), expected);
}

// The block budget adds up over the pages. With 3 bits a page and 4 a block, flips of 2 and 3 fail
// at page 1, which is within its page limit but brings the sum to 5; flips of 2, 2 and 1 fail at
// page 2 for the same reason. A budget of 0 fails a single bit although the page would allow 5.
INSTANTIATE_TEST_SUITE_P(
    Limits, AllowanceTest,
    ::testing::Values(AllowanceCase{0, -1, {1}, {0}}, AllowanceCase{2, -1, {2}, {}}, AllowanceCase{2, -1, {3}, {0}},
                      AllowanceCase{3, 4, {2, 2}, {}}, AllowanceCase{3, 4, {2, 3}, {1}},
                      AllowanceCase{3, 4, {2, 2, 1}, {2}}, AllowanceCase{5, 0, {0, 1}, {1}}));

// --- interleaved verify ---

TEST_F(StateMachineTest, InterleavedVerifyReportsADifferenceAsAProgramFailureAndTheVerifyStepIsSkipped) {
  Job job;
  job.faults[0].bitFlips.push_back({GoodBlock(kBadPerSocket[0], 6), 4, 5, 0});
  Start(job);
  host().SetFeature("Verify After Programming", 1);
  Connect();
  EraseAndProgram();
  EXPECT_EQ(AddressesOf(AlgorithmTypes::DEV_OP_PROGRAM), (std::vector<u32>{6u << 12 | 4}));
  // The separate verify is left out only while the host's operation is a verify; without this line
  // it would compare all blocks again.
  host().SetOperation(HOST_OP_VERIFY);
  // The state machine runs once for a compared page, so an unchanged count shows that no page was
  // read, not merely that no difference was reported.
  const u32 runs = board().StateMachineRuns();
  ASSERT_EQ(Verify(), 0u);
  EXPECT_EQ(board().StateMachineRuns(), runs);
  EXPECT_NE(Debug().find("Verify After Programming - Skip separate Verify"), std::string::npos);
}

TEST_F(StateMachineTest, WithoutInterleavedVerifyTheDifferenceIsFoundByTheVerify) {
  Job job;
  job.faults[0].bitFlips.push_back({GoodBlock(kBadPerSocket[0], 6), 4, 5, 0});
  Start(job);
  Connect();
  EraseAndProgram();
  EXPECT_TRUE(ReportsOf(AlgorithmTypes::DEV_OP_PROGRAM).empty());
  host().SetOperation(HOST_OP_VERIFY);
  ASSERT_EQ(Verify(), 0u);
  EXPECT_EQ(AddressesOf(AlgorithmTypes::DEV_OP_VERIFY), (std::vector<u32>{6u << 12 | 4}));
}

// The verify step is left out only for blocks this power cycle's program compared on the way.
TEST_F(StateMachineTest, TheVerifyStepRunsWhenNoInterleavedVerifyCoveredItsBlocks) {
  Job job;
  job.faults[0].bitFlips.push_back({GoodBlock(kBadPerSocket[0], 1), 2, 5, 0});
  Start(job);
  host().SetFeature("Verify After Programming", 1);
  host().SetFailPolicy(sim::FailPolicy::AlwaysGoOn);
  Connect();
  EraseAndProgram();
  EXPECT_EQ(AddressesOf(AlgorithmTypes::DEV_OP_PROGRAM), (std::vector<u32>{1u << 12 | 2}));
  // No program in the next power cycle.
  ASSERT_EQ(alg->PowerDown(), 0u);
  // The devices keep their contents over the power cycle, flipped bit included, but the note of
  // which blocks were compared must not survive it. The same page is therefore reported again,
  // this time by the verify.
  ASSERT_EQ(alg->PowerUp(), 0u);
  host().SetOperation(HOST_OP_VERIFY);
  EXPECT_EQ(Verify(), 0u);
  EXPECT_EQ(AddressesOf(AlgorithmTypes::DEV_OP_VERIFY), (std::vector<u32>{1u << 12 | 2}));
}

TEST_F(StateMachineTest, AnEraseAfterTheProgramMakesTheVerifyRunAgain) {
  Start(Job{});
  host().SetFeature("Verify After Programming", 1);
  host().SetFailPolicy(sim::FailPolicy::AlwaysGoOn);
  Connect();
  EraseAndProgram();
  ASSERT_EQ(alg->Erase(), 0u);
  host().SetOperation(HOST_OP_VERIFY);
  EXPECT_EQ(Verify(), 0u);
  // The devices are blank after the second erase, so a verify that really runs must differ from
  // the image; an empty list would mean it was skipped on the strength of the old program.
  EXPECT_FALSE(ReportsOf(AlgorithmTypes::DEV_OP_VERIFY).empty());
}

TEST_F(StateMachineTest, PerSocketPagesAreNotCoveredByInterleavedVerify) {
  Job job;
  job.faults[0].bitFlips.push_back({GoodBlock(kBadPerSocket[0], 1), 2, 5, 0});
  Start(job);
  g_sm.perSocketBlock1 = true;
  host().SetFeature("Verify After Programming", 1);
  Connect();
  EraseAndProgram();
  EXPECT_TRUE(ReportsOf(AlgorithmTypes::DEV_OP_PROGRAM).empty());
  host().SetOperation(HOST_OP_VERIFY);
  EXPECT_EQ(Verify(), 0u);
  // The processor's per-socket compare names the word: byte 5 is in word 2.
  EXPECT_EQ(AddressesOf(AlgorithmTypes::DEV_OP_VERIFY), (std::vector<u32>{(1u << 12 | 2) + 2}));
  for (int dut : {1, 2, 3}) ExpectImageLaidOut(dut);
}

TEST_F(StateMachineTest, AVerifyDuringAnotherHostOperationRunsInFull) {
  Start(Job{});
  host().SetFeature("Verify After Programming", 1);
  Connect();
  EraseAndProgram();
  const u32 runs = board().StateMachineRuns();
  ASSERT_EQ(Verify(), 0u);
  // One run for each page: 12 blocks of 8 pages add 96.
  EXPECT_EQ(board().StateMachineRuns(), runs + kImageBlocks * pages);
}

// Interleaved verify compares each page as programmed and allows no bit errors; "Error bits allowed in one
// page" is the separate verify's allowance.
class InterleavedAllowanceTest : public StateMachineTest, public ::testing::WithParamInterface<bool> {};

TEST_P(InterleavedAllowanceTest, BitErrorsWithinTheAllowanceFailOnlyTheInterleavedCompare) {
  const bool verifyAfterProgram = GetParam();
  const u32 logical = 2, page = 3;
  Job job;
  for (u32 bit = 0; bit < 2; ++bit)
    job.faults[1].bitFlips.push_back({GoodBlock(kBadPerSocket[1], logical), page, 6 + 2 * bit, bit});
  Start(job);
  host().SetFeature("Error bits allowed in one page", 2);
  host().SetFeature("Verify After Programming", verifyAfterProgram ? 1 : 0);
  Connect();
  EraseAndProgram();
  host().SetOperation(HOST_OP_VERIFY);
  ASSERT_EQ(Verify(), 0u);
  // Holds in both cases for different reasons: with the feature off the verify runs and its
  // allowance of 2 covers the two flips, with it on the verify is skipped because the program has
  // already compared the block.
  EXPECT_TRUE(ReportsOf(AlgorithmTypes::DEV_OP_VERIFY).empty());
  const auto programReports = ReportsOf(AlgorithmTypes::DEV_OP_PROGRAM);
  if (!verifyAfterProgram) {
    EXPECT_TRUE(programReports.empty());
    return;
  }
  ASSERT_EQ(programReports.size(), 1u);
  EXPECT_EQ(programReports[0].dutMask & 0xF, 1u << 1);
  EXPECT_EQ(programReports[0].address, logical << 12 | page);
}

INSTANTIATE_TEST_SUITE_P(VerifyAfterProgramming, InterleavedAllowanceTest, ::testing::Bool(),
                         [](const auto& info) { return std::string(info.param ? "on" : "off"); });

// --- per-socket pages between state-machine runs ---

// The page after a failing run is still written; the block ends after it.
TEST_F(StateMachineTest, APerSocketPageIsStartedAfterAFailingRunAndTheBlockEndsAfterIt) {
  Job job;
  const u32 logical = 1, failing = 2;
  job.faults[2].programFails.push_back({GoodBlock(kBadPerSocket[2], logical), failing});
  Start(job);
  g_sm.perSocketBlock1 = true;
  // Pages 0 to 2 of the block stay gang pages for the state machine and pages 3 to 7 go through
  // the processor. The failing page 2 is thus the last run before the first per-socket page.
  g_sm.perSocketFrom = failing + 1;
  host().SetFailPolicy(sim::FailPolicy::AlwaysEnd);
  Connect();
  ASSERT_EQ(alg->Erase(), 0u);
  EXPECT_EQ(Program(), u32{ALG_RES_PROG_FAIL});
  EXPECT_EQ(AddressesOf(AlgorithmTypes::DEV_OP_PROGRAM), (std::vector<u32>{logical << 12 | failing}));
  for (int dut = 0; dut < MAX_SOCKET_NUM; ++dut) {
    const u32 block = GoodBlock(kBadPerSocket[dut], logical);
    // Page 3 must be complete in all sockets, not just the good ones, and page 4 still blank. This
    // fixes the point at which the block stops.
    EXPECT_EQ(device(dut).ReadPageRaw(block, failing + 1), ImagePage(logical, failing + 1)) << dut;
    EXPECT_TRUE(device(dut).IsPageErased(block, failing + 2)) << dut;
  }
}

// A device slower than the poll limit fails its socket at each per-socket page; the host's answer to end
// does not end the block, so every page is written.
TEST_F(StateMachineTest, ABusyTimeOutOnAPerSocketPageDoesNotEndTheBlock) {
  Job job;
  job.busyPolls[0].program = 150;  // over the 100 polls the device record allows
  Start(job);
  g_sm.perSocketBlock1 = true;
  host().SetFailPolicy(sim::FailPolicy::AlwaysEnd);
  Connect();
  ASSERT_EQ(alg->Erase(), 0u);
  EXPECT_EQ(Program(), 0u);
  std::vector<u32> expected;
  for (u32 page = 0; page < pages; ++page) expected.push_back(1u << 12 | page);
  // The list holds the 8 pages of block 1 and nothing else, so the same slow device must pass its
  // gang pages in the other blocks.
  EXPECT_EQ(AddressesOf(AlgorithmTypes::DEV_OP_PROGRAM), expected);
  for (const auto& report : ReportsOf(AlgorithmTypes::DEV_OP_PROGRAM)) EXPECT_EQ(report.dutMask, 1u);
  ExpectBlockLaidOut(0, 1);
  for (int dut : {1, 2, 3}) ExpectImageLaidOut(dut);
}

// --- pre-programmed blocks, stuck devices, the host's selection ---

// The scheme's pre-programmed blocks are written by the processor even on an accelerated FPGA; their status
// comes from the devices.
TEST_F(StateMachineTest, AProgramFailureInAPreProgrammedBlockIsReported) {
  Job job;
  job.faults[3].programFails.push_back({SmScheme::kPreProgPhysical, 3});
  Start(job);
  g_sm.preProg = true;
  Connect();
  ASSERT_EQ(alg->Erase(), 0u);
  EXPECT_EQ(Program(), 0u);
  const auto reports = ReportsOf(AlgorithmTypes::DEV_OP_PROGRAM);
  ASSERT_FALSE(reports.empty());
  EXPECT_EQ(reports[0].dutMask, 1u << 3);
  // The report names logical block 2, not physical block 15 where the data went, so the address is
  // 0x2003.
  EXPECT_EQ(reports[0].address, SmScheme::kPreProgBlock << 12 | 3);
}

TEST_F(StateMachineTest, ADeviceStuckBusyFailsItsSocketOnly) {
  Job job;
  const u32 logical = 5;
  job.faults[2].stuckBusy.push_back({0, sim::NandOp::Program, GoodBlock(kBadPerSocket[2], logical)});
  Start(job);
  Connect();
  ASSERT_EQ(alg->Erase(), 0u);
  EXPECT_EQ(Program(), 0u);
  const auto reports = ReportsOf(AlgorithmTypes::DEV_OP_PROGRAM);
  ASSERT_FALSE(reports.empty());
  EXPECT_EQ(reports[0].dutMask & 0xF, 1u << 2);
  // The device hangs at the block's first program, so the first report is for page 0. Later
  // reports may follow and are left open.
  EXPECT_EQ(reports[0].address, logical << 12);
  for (int dut : {0, 1, 3}) ExpectImageLaidOut(dut);
}

TEST_F(StateMachineTest, TheHostSelectionIsAskedWithTheLogicalBlock) {
  Start(Job{});
  Connect();
  ASSERT_EQ(alg->Erase(), 0u);
  host().DeselectBlock(BLOCK_OP_PROGRAM, 4);
  ASSERT_EQ(Program(), 0u);
  // Logical block 4 is physical block 5 in socket 0. Had the host been asked with physical
  // numbers, physical block 4 would have been left out and this one written.
  EXPECT_TRUE(device(0).IsBlockErased(GoodBlock(kBadPerSocket[0], 4)));
  EXPECT_FALSE(device(0).IsBlockErased(GoodBlock(kBadPerSocket[0], 5)));
}

// A block the host deselected is neither translated by the scheme nor costs a stop check; every other block
// is translated once and asks the host's selection once.
TEST_F(StateMachineTest, ADeselectedBlockReachesNeitherTheSchemeNorTheStopCheck) {
  const u32 deselected = 4;
  Start(Job{});
  Connect();
  ASSERT_EQ(alg->Erase(), 0u);
  host().DeselectBlock(BLOCK_OP_PROGRAM, deselected);
  for (bool program : {true, false}) {
    g_sm.translations.clear();
    // The host's counters run on over both passes, so differences are compared. The expected 12
    // stop checks are one before the blocks plus 11 for the selected ones.
    const u32 checks = host().StopChecks();
    std::vector<u32> selections;
    // The verify pass is also counted under the program selection, which is the one it has to ask.
    for (u32 block = 0; block < kImageBlocks; ++block)
      selections.push_back(host().SelectionQueries(BLOCK_OP_PROGRAM, block));
    ASSERT_EQ(program ? Program() : Verify(), 0u);
    // One stop check before the blocks, one for each selected block.
    EXPECT_EQ(host().StopChecks() - checks, kImageBlocks) << program;
    for (u32 block = 0; block < kImageBlocks; ++block) {
      EXPECT_EQ(host().SelectionQueries(BLOCK_OP_PROGRAM, block) - selections[block], 1u) << program << " " << block;
      EXPECT_EQ(g_sm.translations[block], block == deselected ? 0u : 1u) << program << " " << block;
    }
  }
  EXPECT_TRUE(host().FailReports().empty());
}

// The image's marks are checked on the state machine's path in every power cycle, also in the scheme's
// pre-programmed block.
TEST_F(StateMachineTest, APreProgrammedBlockOfALaterPowerCycleHasItsImageMarksChecked) {
  Start(Job{});
  g_sm.preProg = true;
  Connect();
  EraseAndProgram();
  ASSERT_EQ(alg->PowerDown(), 0u);
  std::vector<u8> marked = image;
  // This is the first spare byte of page 0 in logical block 2: 16 pages of 72 bytes plus 64 gives
  // offset 1216. The pattern keeps that byte at 0xFF, and any other value there is a mark.
  marked[(SmScheme::kPreProgBlock * pages) * pageBytes + kMainBytes] = 0x00;
  // Program still passes a window into the unmarked image member, so the mark can reach the module
  // only through the image the host holds.
  host().SetImage(marked);
  ASSERT_EQ(alg->PowerUp(), 0u);
  ASSERT_EQ(alg->Erase(), 0u);
  try {
    Program();
    FAIL() << "programmed a block whose image carries a bad-block mark";
  } catch (const sim::HostException& e) {
    EXPECT_EQ(e.code, u32{ALG_ERR_SETTING});
  }
}

TEST_F(StateMachineTest, AnEndingHostEndsTheProgramAndTheVerifyWithTheirFailures) {
  Job job;
  job.faults[0].programFails.push_back({GoodBlock(kBadPerSocket[0], 1), 3});
  Start(job);
  host().SetFailPolicy(sim::FailPolicy::AlwaysEnd);
  Connect();
  ASSERT_EQ(alg->Erase(), 0u);
  EXPECT_EQ(Program(), u32{ALG_RES_PROG_FAIL});
  EXPECT_EQ(AddressesOf(AlgorithmTypes::DEV_OP_PROGRAM), (std::vector<u32>{1u << 12 | 3}));
  // The program ended in block 1, so the blocks after it are still blank and the verify must fail
  // too. It has to return its own code, not the program's.
  EXPECT_EQ(Verify(), u32{ALG_RES_VERIFY_FAIL});
}

}  // namespace
