// Power-up with the scan, the ID checks, power-down with the re-scan, and single-socket writes, on the
// simulated programmer.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "CoreRig.h"

namespace core_test {
namespace {

using sim::FailPolicy;

// perDut is indexed by DUT number, so it must hold four lists; an empty list leaves that socket
// without factory marks. AllSockets fills all four sockets, which is why they can be dereferenced
// here without a check.
sim::ProgrammerConfig WithBadBlocks(const std::vector<std::vector<u32>>& perDut) {
  sim::ProgrammerConfig config = sim::ProgrammerConfig::AllSockets(SmallDevice());
  for (int dut = 0; dut < 4; ++dut) config.sockets[dut]->factoryBadBlocks = perDut[dut];
  return config;
}

class Power : public CoreRig {};

TEST_F(Power, TheScanFindsEachSocketsFactoryMarks) {
  // Each info byte is a DUT mask for one block. Block 5 is marked on DUTs 0 and 2, giving 0x1 |
  // 0x4 = 0x5, and block 63 on DUT 3 gives 0x8. DUT 2 lists 7 before 5 to show that list order
  // does not matter.
  TestNand& nandAlg = Start(WithBadBlocks({{5}, {}, {7, 5}, {63}}));
  nandAlg.Initialize();
  EXPECT_EQ(nandAlg.PowerUp(), 0u);
  const u8* info = nandAlg.PrimaryBadBlockInfo();
  std::vector<u8> bad;
  for (u32 b = 0; b < kBlocks; ++b)
    if (info[b] != 0) bad.push_back(static_cast<u8>(b));
  EXPECT_EQ(bad, (std::vector<u8>{5, 7, 63}));
  EXPECT_EQ(info[5], 0x5);
  EXPECT_EQ(info[7], 0x4);  // bad only on DUT 2
  EXPECT_EQ(info[63], 0x8);
  EXPECT_TRUE(host().FailReports().empty());
  EXPECT_TRUE(EventLogHas("StdNand::IDCheckLoop: count = 256"));
  nandAlg.PowerDown();
  EXPECT_TRUE(host().FailReports().empty());
  // The text after << is evaluated only when the expectation fails, so Violations()[0] is not read
  // from an empty list.
  for (int dut = 0; dut < 4; ++dut) EXPECT_EQ(device(dut).ViolationCount(), 0u) << device(dut).Violations()[0];
}

TEST_F(Power, SafetyIdCheckOffSkipsTheLoop) {
  TestNand& nandAlg = StartAll();
  // The feature is in place before both Initialize and PowerUp. The first test leaves it unset and
  // finds the count line in the log; here the same line must be absent.
  host().SetFeature("forcely close safety ID check", 1);
  nandAlg.Initialize();
  nandAlg.PowerUp();
  EXPECT_FALSE(EventLogHas("StdNand::IDCheckLoop: count = 256"));
}

TEST_F(Power, ALaterPowerUpStartsWithTheSocketsStdNandTookOutBack) {
  TestNand& nandAlg = StartAll();
  nandAlg.Initialize();
  nandAlg.PowerUp();
  nandAlg.PowerDown();
  host().SocketStateSet(SKT_STATE_DISABLED, 4);  // the host's own choice: stays out
  // Sockets are numbered against the DUTs: socket = 4 - DUT, so socket 4 above is DUT 0. Keeping
  // only DUT 0, which the host has already disabled, leaves nothing active.
  nandAlg.SetDutsState(0x1);                      // an operation that ended with DUTs 1-3 taken out
  EXPECT_EQ(board().ActiveDuts(), 0u);
  nandAlg.PowerUp();
  // 0xE is DUTs 1 to 3. PowerUp brings back what SetDutsState switched off, but DUT 0 stays out
  // because the host disabled it.
  EXPECT_EQ(board().ActiveDuts(), 0xEu);
  EXPECT_EQ(nandAlg.m_SwitchedOffDuts, 0u);
}

TEST_F(Power, AWrongIdIsTheSocketsFailureOnly) {
  sim::ProgrammerConfig config = sim::ProgrammerConfig::AllSockets(SmallDevice());
  config.sockets[1]->faults.wrongId = {0xAD, 0xBD};
  TestNand& nandAlg = Start(config);
  host().SetFeature("forcely close safety ID check", 1);
  nandAlg.Initialize();
  nandAlg.PowerUp();
  host().CallLogClear();
  // IDCheck stays true although DUT 1 fails, because the other three sockets can go on. The report
  // carries mask 0x2 and data 0xBC, not the 0xBD this socket answers, and the host disables socket
  // 4 - 1 = 3.
  EXPECT_TRUE(nandAlg.IDCheck());
  ASSERT_EQ(host().FailReports().size(), 1u);
  const sim::FailReport& report = host().FailReports()[0];
  EXPECT_EQ(report.op, AlgorithmTypes::DEV_OP_IDCHECK);
  EXPECT_EQ(report.dutMask, 0x2);
  EXPECT_EQ(report.data, 0xBC);
  EXPECT_EQ(host().SocketState(3), SKT_STATE_DISABLED);
}

TEST_F(Power, AHostThatEndsOnTheDeviceIdMakesIDCheckFalse) {
  sim::ProgrammerConfig config = sim::ProgrammerConfig::AllSockets(SmallDevice());
  config.sockets[2]->faults.wrongId = {0xAD, 0x00};
  TestNand& nandAlg = Start(config);
  host().SetFeature("forcely close safety ID check", 1);
  nandAlg.Initialize();
  nandAlg.PowerUp();
  // The policy changes only after PowerUp, so it decides the outcome of the explicit IDCheck and
  // not of the power-up before it.
  host().SetFailPolicy(FailPolicy::AlwaysEnd);
  EXPECT_FALSE(nandAlg.IDCheck());
}

TEST_F(Power, ExtraIdsAreComparedInOrder) {
  TestNand& nandAlg = StartAll();
  host().SetFeature("forcely close safety ID check", 1);
  host().SetFeature("extra ID: check extra IDs", 3);
  host().SetFeature("extra ID: 1th ID value", 0x10);
  host().SetFeature("extra ID: 2th ID value", 0x95);
  // The setting names count from 1, while the reported address 0xED02 ends in 2, the zero-based
  // position of this third value. The first two values match, so one report is expected, with mask
  // 0xF because all four devices answer alike.
  host().SetFeature("extra ID: 3th ID value", 0x45);  // the device answers 0x44
  nandAlg.Initialize();
  nandAlg.PowerUp();
  host().SetFailPolicy(FailPolicy::AlwaysEnd);
  EXPECT_FALSE(nandAlg.IDCheck());
  ASSERT_EQ(host().FailReports().size(), 1u);
  EXPECT_EQ(host().FailReports()[0].address, 0xED02u);
  EXPECT_EQ(host().FailReports()[0].dutMask, 0xF);
}

TEST_F(Power, AnUnstableIdFailsTheSafetyCheck) {
  sim::ProgrammerConfig config = sim::ProgrammerConfig::AllSockets(SmallDevice());
  // Only DUT 0 gets the fault, and the safety check stays enabled here, unlike in the other
  // wrong-ID tests. The failure therefore shows up during PowerUp itself, without a call to
  // IDCheck.
  config.sockets[0]->faults.unstableIdPeriod = 7;
  TestNand& nandAlg = Start(config);
  nandAlg.Initialize();
  nandAlg.PowerUp();
  ASSERT_FALSE(host().FailReports().empty());
  EXPECT_EQ(host().FailReports()[0].op, AlgorithmTypes::DEV_OP_IDCHECK);
  EXPECT_EQ(host().FailReports()[0].dutMask, 0x1);
  // EventLogHas compares whole entries, so the trailing comma and space belong to the expected
  // text. Socket 4 is DUT 0.
  EXPECT_TRUE(EventLogHas("StdNand::IDCheckLoop(): failed on socket(s): 4, "));
}

TEST_F(Power, ABlockGoneBadBeforePowerDownIsReported) {
  TestNand& nandAlg = StartAll();
  nandAlg.Initialize();
  nandAlg.PowerUp();
  // The mark appears after the scan in PowerUp, so only the re-scan in PowerDown can see it. The
  // log compares the masks before and after: 0x0 became 0x4, the bit of DUT 2.
  device(2).MarkBlockBad(9);
  nandAlg.PowerDown();
  EXPECT_TRUE(EventLogHas("Inconsistent Bad Block Info: Block 9 was 0x0, now it's 0x4"));
  ASSERT_EQ(host().FailReports().size(), 1u);
  EXPECT_EQ(host().FailReports()[0].op, AlgorithmTypes::DEV_OP_DEVICE);
  EXPECT_EQ(host().FailReports()[0].dutMask, 0x4);
  EXPECT_EQ(host().FailReports()[0].address, 0u);
}

TEST_F(Power, NoReScanWhenImageMarksAreNotChecked) {
  TestNand& nandAlg = StartAll();
  host().SetFeature("Check BB Marker In DataFile", 0);
  nandAlg.Initialize();
  nandAlg.PowerUp();
  device(2).MarkBlockBad(9);
  // Clearing the log here leaves only the calls of PowerDown, so the last entry shows that the
  // supplies are still switched off when the re-scan is left out.
  host().CallLogClear();
  nandAlg.PowerDown();
  EXPECT_TRUE(host().FailReports().empty());
  const auto& calls = host().CallLog();
  EXPECT_EQ(calls.back(), "Supply3Set(0,1)");
}

TEST_F(Power, AChangeOnASocketTheHostDisabledIsNotReported) {
  TestNand& nandAlg = StartAll();
  nandAlg.Initialize();
  nandAlg.PowerUp();
  device(2).MarkBlockBad(9);
  // The changed block is the same as in the reported case above; the only difference is that its
  // socket is out of the job by the time of the re-scan.
  host().SocketStateSet(SKT_STATE_DISABLED, 2);  // DUT 2
  nandAlg.PowerDown();
  EXPECT_TRUE(host().FailReports().empty());
}

TEST_F(Power, ASecondPowerUpWithSchemeBlocksPendingIsALeak) {
  TestNand& nandAlg = StartAll();
  nandAlg.Initialize();
  nandAlg.PowerUp();
  // The parentheses zero the array, so it starts with no DUT bit set for any block.
  nandAlg.m_pInitialBadBlockInfo = new u8[kBlocks]();
  nandAlg.PowerUp();  // the skip scheme has nothing to mark: no copy is needed
  EXPECT_NE(nandAlg.m_pInitialBadBlockInfo, nullptr);
  nandAlg.PowerDown();
  EXPECT_EQ(nandAlg.m_pInitialBadBlockInfo, nullptr);
}

// --- waits and single-socket writes ---

class Writes : public CoreRig {};

TEST_F(Writes, ZeroPollsSendTheStatusCommandAndReportNothing) {
  sim::ProgrammerConfig config = sim::ProgrammerConfig::AllSockets(SmallDevice());
  TestNand& nandAlg = Start(config);
  nandAlg.Initialize();
  // With 0 as its first argument BusyWait must return an empty failure mask and file no report,
  // even with the last argument true.
  EXPECT_EQ(nandAlg.BusyWait(0, AlgorithmTypes::DEV_OP_ERASE, 0x1000, true), 0u);
  EXPECT_TRUE(host().FailReports().empty());
}

TEST_F(Writes, ASingleSocketWriteThatNeverEndsIsThatSocketsFailure) {
  sim::ProgrammerConfig config = sim::ProgrammerConfig::AllSockets(SmallDevice());
  config.sockets[1]->faults.stuckBusy = {{0, sim::NandOp::Program, 4}};
  TestNand& nandAlg = Start(config);
  host().SetFeature("forcely close safety ID check", 1);
  nandAlg.Initialize();
  nandAlg.PowerUp();
  std::vector<u8> page(2112, 0x00);
  // The array gives a block for each DUT, but PageProgramDut writes only the DUT named by its
  // first argument. That is why page 1 of block 4 on DUT 2 must still be erased at the end.
  const u32 blocks[4] = {4, 4, 4, 4};
  EXPECT_EQ(nandAlg.PageProgramDut(0, 4, blocks, 1, page.data(), 1056), 0u);
  EXPECT_EQ(device(0).ReadPageRaw(4, 1), page);
  host().SetFailPolicy(FailPolicy::AlwaysEnd);
  // The return value is a mask of failed DUTs, so 2 means DUT 1. The reported address 0x4001 is
  // block 4 shifted left by 12 plus page 1. The buffer holds 2112 bytes, passed as 1056 words.
  EXPECT_EQ(nandAlg.PageProgramDut(1, 4, blocks, 1, page.data(), 1056), 2u);
  ASSERT_EQ(host().FailReports().size(), 1u);
  EXPECT_EQ(host().FailReports()[0].op, AlgorithmTypes::DEV_OP_PROGRAM);
  EXPECT_EQ(host().FailReports()[0].dutMask, 0x2);
  EXPECT_EQ(host().FailReports()[0].address, 0x4001u);
  EXPECT_EQ(board().ActiveDuts(), 0xFu);  // the other sockets are back
  EXPECT_TRUE(device(2).IsPageErased(4, 1));
}

TEST_F(Writes, ZeroFillOfInitialBadBlocksWritesTheirMarkPagesOnTheBadSocketsOnly) {
  TestNand& nandAlg = Start(WithBadBlocks({{}, {6}, {}, {}}));
  host().SetFeature("forcely close safety ID check", 1);
  nandAlg.Initialize();
  nandAlg.PowerUp();
  nandAlg.FillBadBlock();
  const std::vector<u8> zeros(2112, 0x00);
  EXPECT_EQ(device(1).ReadPageRaw(6, 0), zeros);
  EXPECT_EQ(device(1).ReadPageRaw(6, 1), zeros);
  // Block 6 is bad on DUT 1 only, so the same block on DUT 0 must not be touched. The active mask
  // checked next shows that narrowing the sockets for the write was undone.
  EXPECT_TRUE(device(0).IsBlockErased(6));
  EXPECT_EQ(board().ActiveDuts(), 0xFu);
}

TEST_F(Writes, NewBadBlocksAreWrittenOnceWithTheSchemesPage) {
  TestNand& nandAlg = Start(WithBadBlocks({{}, {6}, {}, {}}));
  host().SetFeature("forcely close safety ID check", 1);
  nandAlg.Initialize();
  nandAlg.PowerUp();
  // One row per DUT: DUT 0 gets blocks 10 and 6, DUT 1 gets 6 and 11. Block 6 is in both rows so
  // that the initial info, which marks it bad on DUT 1 only, has to be looked up per DUT.
  u32 lists[2][2] = {{10, 6}, {6, 11}};
  nandAlg.m_BlocksToMark[0] = lists[0];
  nandAlg.m_BlocksToMark[1] = lists[1];
  nandAlg.m_NumBlocksToMark[0] = 2;
  nandAlg.m_NumBlocksToMark[1] = 2;
  // With one mark page only page 0 of a block is written, so page 1 of block 10 must stay erased.
  nandAlg.m_MarkPageCount = 1;
  std::fill(nandAlg.m_pMarkPageBuf.Get(), nandAlg.m_pMarkPageBuf.Get() + 2112, u8{0x00});
  nandAlg.m_pInitialBadBlockInfo = new u8[kBlocks]();
  nandAlg.m_pInitialBadBlockInfo[6] = 0x2;  // already bad on DUT 1
  nandAlg.WriteNewBadBlocks();
  EXPECT_FALSE(device(0).IsPageErased(10, 0));
  EXPECT_FALSE(device(0).IsPageErased(6, 0));
  EXPECT_TRUE(device(0).IsPageErased(10, 1));
  EXPECT_FALSE(device(1).IsPageErased(11, 0));
  EXPECT_TRUE(device(2).IsBlockErased(10));
  EXPECT_EQ(board().ActiveDuts(), 0xFu);
  // The lists are locals of this test, while the rig destroys the algorithm after the test body
  // has ended. Counts and pointers are cleared so that the object is not left pointing at dead
  // storage.
  nandAlg.m_NumBlocksToMark[0] = 0;
  nandAlg.m_NumBlocksToMark[1] = 0;
  nandAlg.m_BlocksToMark[0] = nullptr;
  nandAlg.m_BlocksToMark[1] = nullptr;
}

}  // namespace
}  // namespace core_test
