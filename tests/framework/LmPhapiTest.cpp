/*
 * Runs LM_Phapi against a simulated board and checks the effect on its registers. Registering the
 * host starts the initialisation, which finds the board type and default wait states in the memory
 * controller; tests then call one method and read the register straight from the board. Register
 * values that initialisation depends on must therefore be set before registering. Tests that skip
 * the registration cover the behaviour without a host, where errors go to the debug output and the
 * registers stay as they were.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "HostFixture.h"

namespace {
using sim::FpgaMap;
using sim::MemoryController;

// The register pairs of the chip selects lie 8 bytes apart, so OR3 is at 0x104 + 3 * 8 = 0x11C.
constexpr u32 kOR3 = MemoryController::kImmr + 0x11C;
constexpr u32 kOR0 = MemoryController::kImmr + 0x104;

class LmPhapiTest : public HostFixture {
 protected:
  u16 SocketCtrl() const { return static_cast<u16>(board.PeekReg(FpgaMap::kSocketCtrl)); }
  u16 Mode() const { return static_cast<u16>(board.PeekReg(FpgaMap::kMode)); }
  u16 NandMode() const { return static_cast<u16>(board.PeekReg(FpgaMap::kNandMode)); }
};

struct BoardCase {
  const char* name;
  u32 br0, or0, br3, or3;
  u32 expectedType;
  u32 expectedWaitStates;
};

class BoardDetection : public LmPhapiTest, public ::testing::WithParamInterface<BoardCase> {};

// A base in the 0xFA4 range on chip select 3 means type 1; only if that fails does chip select 0
// count, as type 2. The low 20 bits do not matter. The wait states are bits 4 to 7 of the option
// register of the same chip select: 0xFFFF0754 gives 5.
TEST_P(BoardDetection, ReadsBoardTypeAndWaitStatesFromTheMemoryController) {
  const BoardCase& c = GetParam();
  board.Mc().SetBaseReg(0, c.br0);
  board.Mc().SetOptionReg(0, c.or0);
  board.Mc().SetBaseReg(3, c.br3);
  board.Mc().SetOptionReg(3, c.or3);
  Register();
  EXPECT_TRUE(LM_Phapi::IsInitialized());
  EXPECT_EQ(theLM_Phapi.BoardTypeGet(), c.expectedType);
  EXPECT_EQ(theLM_Phapi.DefaultWSGet(), c.expectedWaitStates);
}

INSTANTIATE_TEST_SUITE_P(
    Boards, BoardDetection,
    ::testing::Values(BoardCase{"cs3", 0xFE000001, 0xFE000D34, 0xFA400001, 0xFFFF0734, 1, 3},
                      BoardCase{"cs3AnyLowBits", 0, 0, 0xFA4FFFFF, 0xFFFF00F0, 1, 15},
                      BoardCase{"cs3WinsOverCs0", 0xFA400001, 0xFFFF0754, 0xFA400001, 0xFFFF0714, 1, 1},
                      BoardCase{"cs0", 0xFA400001, 0xFFFF0754, 0, 0, 2, 5},
                      BoardCase{"cs3OtherBaseFallsToCs0", 0xFA400000, 0xFFFF0794, 0xFA500000, 0xFFFF0734, 2, 9}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(LmPhapiTest, NoBoardReportsError37AndStaysUninitialisedSoTheNextUserRetries) {
  board.Mc().SetBaseReg(3, 0xFA500000);
  // Both chip selects have to miss the expected base, or detection would fall back to the other
  // one.
  board.Mc().SetBaseReg(0, 0xFE000001);
  EXPECT_HOST_ERROR(Register(), ALG_ERR_BOARD_TYPE, "unable to determine Controller Board type");
  EXPECT_FALSE(LM_Phapi::IsInitialized());
  EXPECT_EQ(theLM_Phapi.BoardTypeGet(), 0u);

  board.Mc().SetBaseReg(3, 0xFA400001);
  EXPECT_EQ(ActiveDUTMaskGet(), 0xF);  // the C form initialises again
  EXPECT_TRUE(LM_Phapi::IsInitialized());
  EXPECT_EQ(theLM_Phapi.BoardTypeGet(), 1u);
}

TEST_F(LmPhapiTest, InitializeAsksTheHostForRegistersInOrder) {
  Register();
  std::vector<std::string> regCalls;
  for (const auto& call : host.CallLog())
    if (call.rfind("HWRegAddrGet", 0) == 0) regCalls.push_back(call);
  EXPECT_EQ(regCalls, (std::vector<std::string>{"HWRegAddrGet(6)", "HWRegAddrGet(5)", "HWRegAddrGet(26)",
                                                "HWRegAddrGet(12)", "HWRegAddrGet(8)", "HWRegAddrGet(21)"}));
}

TEST_F(LmPhapiTest, InitializeWithNoHostDoesNothing) {
  theLM_Phapi.Initialize();
  EXPECT_FALSE(LM_Phapi::IsInitialized());
  // No bus access at all shows that the missing host is noticed before the board is touched.
  EXPECT_EQ(board.BusAccesses(), 0u);
  LM_Phapi::LMRegisterAPI(nullptr);
  EXPECT_EQ(LM_Phapi::HostGet(), nullptr);
}

TEST_F(LmPhapiTest, ALaterRegistrationOnlyReplacesTheHost) {
  Register();
  sim::SimHost other(board);
  LM_Phapi::LMRegisterAPI(&other);
  EXPECT_EQ(LM_Phapi::HostGet(), &other);
  // An empty call log shows that the second registration did not run the initialisation again.
  EXPECT_TRUE(other.CallLog().empty());
}

TEST_F(LmPhapiTest, DebugToEventLogFollowsTheFeatureAndKeepsItsValueWhenAbsent) {
  host.SetFeature("Debug Messages in Eventlog", 1);
  Register();
  EXPECT_TRUE(theLM_Phapi.DebugToEvtLog());
  host.ClearFeature("Debug Messages in Eventlog");
  theLM_Phapi.Initialize();
  // The feature is now absent, so the earlier value must survive; only an explicit 0 below turns
  // it off.
  EXPECT_TRUE(theLM_Phapi.DebugToEvtLog());
  host.SetFeature("Debug Messages in Eventlog", 0);
  theLM_Phapi.Initialize();
  EXPECT_FALSE(theLM_Phapi.DebugToEvtLog());
}

struct WaitStateCase {
  int ws;
  u32 or3Before;
  u32 or3After;
};

class WaitStates : public LmPhapiTest, public ::testing::WithParamInterface<WaitStateCase> {};

TEST_P(WaitStates, WritesTheScyBitsOfTheFpgaBank) {
  // Set before registering, because the initialisation takes its default wait states from this
  // register.
  board.Mc().SetOptionReg(3, GetParam().or3Before);
  Register();
  theLM_Phapi.SetFPGAAccessWS(GetParam().ws);
  EXPECT_EQ(board.Peek(kOR3), GetParam().or3After);
}

// The value goes into bits 4 to 7, and -1 restores the default read at initialisation. In the last
// row 0xFFFF8734 becomes 0xFFFF0754: 3 turns into 5 and bit 15 is cleared.
INSTANTIATE_TEST_SUITE_P(InRange, WaitStates,
                         ::testing::Values(WaitStateCase{-1, 0xFFFF0084, 0xFFFF0084},  // the default 8
                                           WaitStateCase{-1, 0xFFFF0734, 0xFFFF0734},
                                           WaitStateCase{0, 0xFFFF07F4, 0xFFFF0704},
                                           WaitStateCase{15, 0xFFFF0704, 0xFFFF07F4},
                                           WaitStateCase{5, 0xFFFF8734, 0xFFFF0754}));  // patch bit cleared

TEST_F(LmPhapiTest, PatchingTheMemoryControllerIsLogged) {
  board.Mc().SetOptionReg(3, 0xFFFF8734);
  Register();
  theLM_Phapi.SetFPGAAccessWS(2);
  EXPECT_NE(Debug().find("LM_Phapi::SetFPGAAccessWS: patching mem controller setup\n"), std::string::npos);
}

TEST_F(LmPhapiTest, BoardOnChipSelect0WritesOptionRegister0AndKeepsItsPatchBit) {
  // Without a match on chip select 3, detection goes on to chip select 0, and the write must
  // follow it there.
  board.Mc().SetBaseReg(3, 0);
  board.Mc().SetBaseReg(0, 0xFA400001);
  board.Mc().SetOptionReg(0, 0xFFFF8754);
  Register();
  theLM_Phapi.SetFPGAAccessWS(9);
  // Only the wait states change, from 5 to 9; bit 15 is cleared on chip select 3 but stays set
  // here.
  EXPECT_EQ(board.Peek(kOR0), 0xFFFF8794u);
}

TEST_F(LmPhapiTest, WaitStatesOutOfRangeReportError39AndChangeNothing) {
  Register();
  for (int ws : {16, -2, 1000}) {
    EXPECT_HOST_ERROR(theLM_Phapi.SetFPGAAccessWS(ws), ALG_ERR_RANGE, "");
    EXPECT_EQ(board.Peek(kOR3), 0xFFFF0734u);
  }
}

TEST_F(LmPhapiTest, WaitStatesWithUnknownBoardReportError37) {
  EXPECT_EQ(theLM_Phapi.BoardTypeGet(), 0u);
  theLM_Phapi.SetFPGAAccessWS(3);  // no host yet: only the debug output
  EXPECT_NE(Debug().find("unknown Controller Board type"), std::string::npos);
  EXPECT_EQ(board.Peek(kOR3), 0xFFFF0734u);
}

// The DUT mask is the top four bits of the register, and the socket mask is the same four bits in
// reverse order: DUTs 3 and 4 (0xC) are sockets 2 and 1 (0x3). The last row shows that the lower
// bits do not count.
TEST_F(LmPhapiTest, SocketMasksMirrorTheSocketControlRegister) {
  Register();
  struct {
    u16 ctrl;
    u16 duts;
    u16 sockets;
  } cases[] = {{0x1000, 0x1, 0x8}, {0x2000, 0x2, 0x4}, {0xC000, 0xC, 0x3}, {0xF8FF, 0xF, 0xF}, {0x0FFF, 0, 0}};
  for (const auto& c : cases) {
    board.PokeReg(FpgaMap::kSocketCtrl, c.ctrl);
    EXPECT_EQ(theLM_Phapi.ActiveDUTMaskGet(), c.duts) << std::hex << c.ctrl;
    EXPECT_EQ(ActiveSocketMaskGet(), c.sockets) << std::hex << c.ctrl;
  }
}

// The mask replaces bits 12 to 15 and keeps the rest, so 0x0B55 with mask 5 becomes 0x5B55. Bit
// 0x200 of the mode register is cleared, and 16 is refused because it does not fit four bits.
TEST_F(LmPhapiTest, GangModeSetsTheActiveMaskAndLeavesSingleSocketMode) {
  Register();
  board.PokeReg(FpgaMap::kSocketCtrl, 0x0B55);
  board.PokeReg(FpgaMap::kMode, 0x0280);
  theLM_Phapi.SetGangSktMode(0x5);
  EXPECT_EQ(SocketCtrl(), 0x5B55);
  EXPECT_EQ(Mode(), 0x0080);
  EXPECT_HOST_ERROR(theLM_Phapi.SetGangSktMode(16), ALG_ERR_RANGE, "");
  EXPECT_EQ(SocketCtrl(), 0x5B55);
}

TEST_F(LmPhapiTest, RangeErrorsBeforeAHostExistsGoToTheDebugOutputAndChangeNoRegister) {
  theLM_Phapi.SetGangSktMode(16);
  theLM_Phapi.SetSingleSktMode(5);
  EXPECT_THAT(Debug(), ::testing::MatchesRegex("Error at \\.\\.\\\\lm_phapi\\.cpp line [0-9]+\n"
                                               "Error at \\.\\.\\\\lm_phapi\\.cpp line [0-9]+\n"));
  EXPECT_EQ(board.BusAccesses(), 0u);
}

// The DUT gets its own bit in the top four, and its number less one goes into bits 8 and 9: DUT 3
// gives 0x4000 and 0x0200. Bit 0x800 is kept, which makes 0x4A00. DUT 0 clears both fields.
TEST_F(LmPhapiTest, SingleSocketModeSelectsTheReadDut) {
  Register();
  struct {
    u16 dut;
    u16 ctrl;
  } cases[] = {{1, 0x1800}, {2, 0x2900}, {3, 0x4A00}, {4, 0x8B00}, {0, 0x0800}};
  for (const auto& c : cases) {
    board.PokeReg(FpgaMap::kSocketCtrl, 0xFB00);
    theLM_Phapi.SetSingleSktMode(c.dut);
    EXPECT_EQ(SocketCtrl(), c.ctrl) << c.dut;
    EXPECT_EQ(Mode() & 0x200, 0x200);
    u16 dut = 0, socket = 0;
    EXPECT_TRUE(theLM_Phapi.ActiveReadDUTGet(&dut));
    EXPECT_TRUE(theLM_Phapi.ActiveReadSocketGet(&socket));
    // For DUT 0 only the success of the two queries is checked, not the numbers they return.
    if (c.dut != 0) {
      EXPECT_EQ(dut, c.dut);
      // Sockets are numbered against the DUTs, so DUT 1 is socket 4.
      EXPECT_EQ(socket, 5 - c.dut);
    }
  }
  EXPECT_HOST_ERROR(theLM_Phapi.SetSingleSktMode(5), ALG_ERR_RANGE, "");
}

// The shift bit is set when the request equals the swap state, so with swapping off a request for
// no shift sets it. The swap has to be set first, because the shift call depends on it.
TEST_F(LmPhapiTest, AddressShiftFollowsTheByteSwapBit) {
  Register();
  struct {
    bool swap, on, bitSet;
  } cases[] = {{true, true, true}, {true, false, false}, {false, true, false}, {false, false, true}};
  for (const auto& c : cases) {
    theLM_Phapi.EnableHWByteSwap(c.swap);
    EXPECT_EQ((SocketCtrl() & 0x800) != 0, c.swap);
    theLM_Phapi.EnableAddressShift(c.on);
    EXPECT_EQ((NandMode() & 0x2) != 0, c.bitSet) << c.swap << c.on;
  }
}

// Each mode starts from 0x0413. Mode 1 clears bit 0x2, mode 0 clears bit 0x400 and mode 2 clears
// both, while the bits in 0x11 stay.
TEST_F(LmPhapiTest, ThirtyTwoBitAddressShiftModes) {
  Register();
  struct {
    int mode;
    u16 result;
  } cases[] = {{1, 0x0411}, {0, 0x0013}, {2, 0x0011}};
  for (const auto& c : cases) {
    board.PokeReg(FpgaMap::kNandMode, 0x0413);
    theLM_Phapi.Set32BitAddressShift(c.mode);
    EXPECT_EQ(NandMode(), c.result) << c.mode;
  }
  theLM_Phapi.SetNandLegacyMode(false);
  EXPECT_EQ(NandMode() & 0x10, 0);
  theLM_Phapi.SetNandLegacyMode(true);
  EXPECT_EQ(NandMode() & 0x10, 0x10);
}

// Switching on clears bit 31 of register 8 and puts the frequency into bits 16 to 23 of register
// 21, so 0xAB there becomes 0x03 and its neighbours stay. Switching off sets bit 31 again.
TEST_F(LmPhapiTest, OscillatorOnAndOff) {
  Register();
  board.PokeReg(8, 0x80000001);
  board.PokeReg(21, 0x12AB3456);
  theLM_Phapi.OSC_Control_A31(true, AlgorithmTypes::OSC_FREQ_3);
  EXPECT_EQ(board.PeekReg(8), 0x00000001u);
  EXPECT_EQ(board.PeekReg(21), 0x12033456u);
  EXPECT_EQ(Mode() & 0x1000, 0x1000);
  theLM_Phapi.OSC_Control_A31(false, AlgorithmTypes::OSC_FREQ_0);
  EXPECT_EQ(board.PeekReg(8), 0x80000001u);
  EXPECT_EQ(Mode() & 0x1000, 0);
}

TEST_F(LmPhapiTest, ScopePinAndGngBitAndVersion) {
  board.PokeReg(FpgaMap::kVersion, 0xAB03F111);
  Register();
  ScopePinSet(true);
  EXPECT_EQ(board.Peek(FpgaMap::kScopeReg), 0x80u);
  ScopePinSet(false);
  EXPECT_EQ(board.Peek(FpgaMap::kScopeReg), 0u);
  theLM_Phapi.SetGNGWSBit(true);
  EXPECT_EQ(Mode(), 0x80);
  // The version is the low half of the register; the upper 16 bits are dropped.
  EXPECT_EQ(theLM_Phapi.FPGAVerGet(), 0xF111);
  EXPECT_EQ(SingleSktBaseAddrGet(), FpgaMap::kReadPort);
  EXPECT_EQ(GangSktBaseAddrGet(), FpgaMap::kGangPort);
}

TEST_F(LmPhapiTest, SysEvtChkAsksTheHost) {
  host.SetStopAfterChecks(2);
  Register();
  EXPECT_EQ(SysEvtChk(), 0u);
  EXPECT_EQ(SysEvtChk(), 1u);
}

// Globals, because the callbacks are plain functions without arguments. Each test that uses them
// has to reset the count first.
int g_callbackOrder[12];
int g_callbackCount = 0;
void CallbackA() { g_callbackOrder[g_callbackCount++] = 1; }
void CallbackB() { g_callbackOrder[g_callbackCount++] = 2; }

TEST_F(LmPhapiTest, InitializeRunsTheCallbacksInOrder) {
  g_callbackCount = 0;
  LM_Phapi::InitCallbackSet(CallbackA);
  // A null callback still takes a slot: three messages are expected below, but only two calls.
  LM_Phapi::InitCallbackSet(nullptr);
  LM_Phapi::InitCallbackSet(CallbackB);
  Register();
  ASSERT_EQ(g_callbackCount, 2);
  EXPECT_EQ(g_callbackOrder[0], 1);
  EXPECT_EQ(g_callbackOrder[1], 2);
  EXPECT_EQ(Debug(), "LM_Phapi: InitializeCallBack_0\nLM_Phapi: InitializeCallBack_1\nLM_Phapi: InitializeCallBack_2\n");
}

TEST_F(LmPhapiTest, TheEleventhCallbackIsDropped) {
  g_callbackCount = 0;
  for (int i = 0; i < 11; ++i) LM_Phapi::InitCallbackSet(CallbackA);
  // Read before registering, since running the callbacks adds messages of its own.
  EXPECT_EQ(Debug(), "LM_Phapi::InitCallbackSet: Max exceeded\n");
  Register();
  EXPECT_EQ(g_callbackCount, 10);
}

TEST_F(LmPhapiTest, ClockKeepsRisingAcrossAWrapOfTheMicrosecondClock) {
  ose::SetNowUs(0xFFFFFFFFull - 1500);  // 4,294,965.795 ms
  const u32 before = LM_Phapi::ClockMS();
  EXPECT_EQ(before, 4294965u);
  ose::AdvanceUs(3000);  // the C library clock wraps to 1,499
  const u32 after = LM_Phapi::ClockMS();
  // The true time is 4,294,968.795 ms, cut to 4294968. A reading of the wrapped clock alone would
  // give 1.
  EXPECT_EQ(after, 4294967u + 1);
  EXPECT_GT(after, before);
}

}  // namespace
