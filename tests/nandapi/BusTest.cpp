/*
 * Drives the NAND bus layer against a register-level FPGA model and recording devices. Bind
 * chooses the FPGA variant and creates the api object; a test then calls one or a few of its
 * methods and reads the result from the board's registers, the cycles each device saw, or the
 * host's call log. The tests go from pin setup through the gang transfers, which address the
 * sockets directly, to the state machine and the streaming engine, which are set up by register
 * writes. Results per socket are bit masks, with bit n for DUT n.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "NandApiFixture.h"

namespace {
using sim::FpgaMap;

// --- pins ---

struct PinCase {
  // One row of pin numbers with either the expected error or the expected masks. Rows that expect
  // an error leave the masks at their defaults, since the test returns before comparing them.
  const char* name;
  bool accelerated;
  u32 ce, we, oe, ale, cle;
  u32 error;  // 0: none
  const char* message;
  u32 aleMask = 0, cleMask = 0, smPinFunc = 0, pinSwitch = 0, strobeSwitch = 0;
};

class PinAssignment : public NandApiFixture, public ::testing::WithParamInterface<PinCase> {};

TEST_P(PinAssignment, SetsMasksAndStateMachinePinsOrRejectsTheSetting) {
  const PinCase& c = GetParam();
  Bind(c.accelerated ? Accelerated(6) : sim::FpgaConfig::Standard());
  // The rows hold plain numbers, so that pins which have to be refused can be written as well.
  auto pin = [](u32 p) { return static_cast<PIN_NAME_E>(p); };
  if (c.error != 0) {
    EXPECT_HOST_ERROR(api->InitPins(pin(c.ce), pin(c.we), pin(c.oe), pin(c.ale), pin(c.cle)), c.error, c.message);
    return;
  }
  api->InitPins(pin(c.ce), pin(c.we), pin(c.oe), pin(c.ale), pin(c.cle));
  // A control pin from 160 up maps to bit pin - 160: ALE on 188 gives 1 << 28 = 0x10000000, CLE on
  // 177 gives 1 << 17 = 0x20000.
  EXPECT_EQ(api->m_AleMask, c.aleMask);
  EXPECT_EQ(api->m_CleMask, c.cleMask);
  EXPECT_EQ(board.Peek(FpgaMap::kSMPinFunc), c.smPinFunc);
  // Collects the bits of the pins driven by the FPGA. WE, OE, ALE and CLE on 186 to 189 give bits
  // 26 to 29, 0x3C000000. A strobe on a low-numbered pin shows up in the strobe mask instead, with
  // 2 for WE and 1 for OE.
  EXPECT_EQ(api->m_dwPinSwitchMask, c.pinSwitch);
  EXPECT_EQ(api->m_dwStrobeSwitchMask, c.strobeSwitch);
  // Only the last five calls are compared, as Bind may have logged others before. The order
  // counts: ALE, CLE, CE, then the two strobes, which get mode 4 where the others get mode 1.
  const std::vector<std::string> modes(host.CallLog().end() - 5, host.CallLog().end());
  EXPECT_EQ(modes, (std::vector<std::string>{"PinModeSet(" + std::to_string(c.ale) + ",1,0)",
                                             "PinModeSet(" + std::to_string(c.cle) + ",1,0)",
                                             "PinModeSet(" + std::to_string(c.ce) + ",1,1)",
                                             "PinModeSet(" + std::to_string(c.we) + ",4,1)",
                                             "PinModeSet(" + std::to_string(c.oe) + ",4,1)"}));
}

// The error rows also show that a pin is valid only in its role: 178 is accepted for ALE in the
// second row but refused for CLE. The accepted rows with ALE 178 and CLE 177 show that the switch
// mask depends on the FPGA: it includes both bits on the accelerated one and neither on the
// standard one.
INSTANTIATE_TEST_SUITE_P(
    Pins, PinAssignment,
    ::testing::Values(
        PinCase{"acceleratedStrobesOnFpga", true, 8, 186, 187, 188, 189, 0, "", 0x10000000, 0x20000000, 0x0E400000,
                0x3C000000, 0},
        PinCase{"acceleratedStrobesOnHost", true, 8, 10, 9, 178, 177, 0, "", 0x40000, 0x20000, 0, 0x60000, 3},
        PinCase{"acceleratedAle190", true, 8, 6, 5, 190, 189, 0, "", 0x40000000, 0x20000000, 0x2C000000,
                0x60000000, 3},
        PinCase{"standardAddressPins", false, 8, 10, 187, 178, 177, 0, "", 0x40000, 0x20000, 0x00400000,
                0x08000000, 2},
        PinCase{"oe", true, 8, 10, 4, 188, 189, ALG_ERR_NOT_SUPPORTED, "unsupported setting for OE pin"},
        PinCase{"we", true, 8, 7, 187, 188, 189, ALG_ERR_NOT_SUPPORTED, "unsupported setting for WE pin"},
        PinCase{"aleAccelerated", true, 8, 10, 187, 160, 189, ALG_ERR_NOT_SUPPORTED,
                "unsupported setting for ALE pin"},
        PinCase{"cleAccelerated", true, 8, 10, 187, 188, 178, ALG_ERR_NOT_SUPPORTED,
                "unsupported setting for CLE pin"},
        PinCase{"aleStandard", false, 8, 10, 187, 5, 189, ALG_ERR_NOT_SUPPORTED, "unsupported setting for ALE pin"},
        PinCase{"cleStandard", false, 8, 10, 187, 188, 9, ALG_ERR_NOT_SUPPORTED,
                "unsupported setting for CLE pin"}),
    [](const auto& info) { return std::string(info.param.name); });

using NandApiBusTest = NandApiFixture;

TEST_F(NandApiBusTest, PerDutChipEnableModeUsesFixedPinsAndNoHostPinModes) {
  Bind(Accelerated(6), true);
  // Cleared so that the loop at the end sees only the calls made by InitPins.
  host.CallLogClear();
  api->InitPins(PIN_CE, PIN_A6, PIN_A7, PIN_A5, PIN_A4);
  // In this mode the bit is the address line's own number: A5 gives 0x20 and A4 gives 0x10. The
  // switch mask 0xF0 covers A4 to A7, the four lines used for WE, OE, ALE and CLE.
  EXPECT_EQ(api->m_AleMask, 0x20u);
  EXPECT_EQ(api->m_CleMask, 0x10u);
  EXPECT_EQ(api->m_dwPinSwitchMask, 0xF0u);
  EXPECT_EQ(board.PeekReg(FpgaMap::kNandMode) & 0x110, 0x110u);
  EXPECT_EQ(board.PeekReg(FpgaMap::kPinCtrl) & 0xFF, 0x3Fu);
  for (const std::string& call : host.CallLog()) EXPECT_EQ(call.find("PinModeSet"), std::string::npos);
}

TEST_F(NandApiBusTest, PerDutModeWithOtherPinsIsAnError) {
  Bind(Accelerated(6), true);
  // Pin 10 is a valid WE pin in the usual mode; here WE is fixed to A6 and anything else is
  // refused.
  EXPECT_HOST_ERROR(api->InitPins(PIN_CE, static_cast<PIN_NAME_E>(10), PIN_A7, PIN_A5, PIN_A4), ALG_ERR_ASSERT, "");
}

TEST_F(NandApiBusTest, PerDutChipEnableLowReachesOnlyActiveSockets) {
  Bind(Accelerated(6), true);
  api->InitPins(PIN_CE, PIN_A6, PIN_A7, PIN_A5, PIN_A4);
  // Sockets count from 1 and run against the DUTs: DUT = 4 - socket, so socket 4 is DUT 0 and
  // socket 2 is DUT 2.
  host.SetSocketsInUse({4, 2});  // DUTs 0 and 2
  // High first gives all four enables a known level; the low that follows then clears only bits 0
  // and 2, which leaves 0xA. DUT 1 keeps the inactive state from this call.
  api->PinSet(PIN_CE, PIN_LEVEL_HIGH);
  api->PinSet(PIN_CE, PIN_LEVEL_LOW);
  EXPECT_EQ(board.PeekReg(FpgaMap::kCtrl) & 0xF, 0xAu);
  EXPECT_EQ(devices[0].chipEnables.back(), (RecordingDevice::ChipEnable{0, true}));
  EXPECT_EQ(devices[1].chipEnables.back(), (RecordingDevice::ChipEnable{0, false}));
  EXPECT_HOST_ERROR(api->PinSet(PIN_CE, static_cast<PIN_LEVEL_E>(2)), ALG_ERR_SETTING, "");
}

TEST_F(NandApiBusTest, UsualChipEnableGoesThroughTheHostToTheDies) {
  Bind(Accelerated(6));
  api->PinSet(PIN_CE, PIN_LEVEL_LOW);
  // Without the mode for single DUTs the host does the switching, and the enable reaches all four
  // devices.
  EXPECT_EQ(host.CallLog().back(), "PinSet(8,0,0,0)");
  for (const RecordingDevice& dev : devices) EXPECT_EQ(dev.chipEnables.back(), (RecordingDevice::ChipEnable{0, true}));
}

TEST_F(NandApiBusTest, AddressCycleGivesEverySocketItsOwnByte) {
  Bind(Accelerated(6));
  api->InitPins(PIN_CE, static_cast<PIN_NAME_E>(10), static_cast<PIN_NAME_E>(187), static_cast<PIN_NAME_E>(188),
                static_cast<PIN_NAME_E>(189));
  // An arbitrary pattern in the write enables. AddrWriteSet has to leave the register as it found
  // it, although each socket receives a different byte.
  board.PokeReg(FpgaMap::kDutWriteEnable, 0x1234);
  const u16 bytes[4] = {0x11, 0x22, 0x33, 0x44};
  api->AddrWriteSet(bytes);
  for (int dut = 0; dut < 4; ++dut) EXPECT_EQ(devices[dut].Writes().back(), Addr(bytes[dut]));
  EXPECT_EQ(board.PeekReg(FpgaMap::kDutWriteEnable), 0x1234u);
  // After the cycle the data registers of the four DUTs are back at 0 and ALE is low, so the next
  // cycle does not start with a leftover address.
  for (u32 dut = 0; dut < 4; ++dut) EXPECT_EQ(board.PeekReg(dut), 0u);
  EXPECT_EQ(board.PeekReg(FpgaMap::kCtrl) & api->m_AleMask, 0u);
}

TEST_F(NandApiBusTest, ExternalPinsFollowTheModeRegisterEnables) {
  Bind(Accelerated(5));
  board.PokeReg(FpgaMap::kMode, 0x8008);
  api->ExtPinEnable(true);
  EXPECT_EQ(board.Peek(FpgaMap::kExtPin), 0x00F0000Fu);
  EXPECT_EQ(board.PeekReg(FpgaMap::kMode) & 0x4000, 0x4000u);
  // Mask 0x5 selects DUTs 0 and 2, so low clears bits 0 and 2 of the lowest nibble: 0xF becomes
  // 0xA. The upper bits 0x00F00000 stay set.
  api->ExtPinSet(static_cast<PIN_NAME_E>(225), PIN_LEVEL_LOW, 0x5);
  EXPECT_EQ(board.Peek(FpgaMap::kExtPin), 0x00F0000Au);
  EXPECT_HOST_ERROR(api->ExtPinSet(static_cast<PIN_NAME_E>(229), PIN_LEVEL_LOW, 1), ALG_ERR_RANGE, "");
  api->ExtPinEnable(false);
  EXPECT_EQ(board.PeekReg(FpgaMap::kMode) & 0x4000, 0u);
}

TEST_F(NandApiBusTest, ExternalPinsNeedRevisionFive) {
  // One revision below the one that the test above uses with success.
  Bind(Accelerated(4));
  EXPECT_HOST_ERROR(api->ExtPinEnable(true), ALG_ERR_ASSERT, "assert failed: IsDUTSpecificCESupported()==true");
}

// --- gang transfer and the counting compare ---

class GangTest : public NandApiFixture {
 protected:
  // The page holds 0xA0 to 0xA7, so a byte's value tells its index.
  void SetUp() override {
    Bind(sim::FpgaConfig::Standard());
    for (int i = 0; i < 8; ++i) page[i] = static_cast<u8>(0xA0 + i);
  }
  // Every socket reads the page back; `dut` sees the bits of `flip` inverted in the given bytes.
  void Script(int dut, const std::vector<u32>& indexes, u16 flip) {
    // Queues eight reads for each device, and a compare uses them up. A test that compares twice
    // therefore has to script twice.
    for (int d = 0; d < 4; ++d)
      for (u32 i = 0; i < 8; ++i) {
        const bool flipped = d == dut && std::find(indexes.begin(), indexes.end(), i) != indexes.end();
        // The flip is 16 bits wide, so it can also disturb the upper lines, which an 8-bit device
        // does not drive.
        devices[d].reads.push_back(static_cast<u16>(page[i] ^ (flipped ? flip : 0)));
      }
  }
  u8 page[8];
};

TEST_F(GangTest, WritesEveryByteToEveryActiveSocket) {
  host.SetSocketsInUse({1, 2, 4});  // socket 3, DUT 1, out
  api->DataWriteBuff8(page, 3);
  EXPECT_EQ(devices[0].Writes(), (std::vector<BusCycle>{Data(0xA0), Data(0xA1), Data(0xA2)}));
  EXPECT_TRUE(devices[1].Writes().empty());
}

TEST_F(GangTest, SixteenBitWritesTakeBigEndianWords) {
  // The length counts words, so 2 takes four bytes, with the first byte of each pair in the upper
  // half.
  api->DataWriteBuff16(page, 2);
  EXPECT_EQ(devices[3].Writes(), (std::vector<BusCycle>{Data(0xA0A1), Data(0xA2A3)}));
}

TEST_F(GangTest, CountingCompareRecordsWhereASocketWentOverItsAllowance) {
  // One wrong bit in each of five bytes with an allowance of 4. Bytes 0, 2, 3 and 5 use it up and
  // byte 7 brings the fifth, so DUT 2 fails there.
  Script(2, {0, 2, 3, 5, 7}, 0x01);
  u32 out[4] = {7, 7, 7, 7};
  EXPECT_EQ(api->DataCompareBuff8(page, 8, 4, out), 0x4);
  // A failing entry packs the index into the low bits and the bit count from bit 24 up: 7 with 5
  // gives 0x05000007. Sockets that pass keep what the caller had in the array.
  EXPECT_EQ(out[2], 7u | 5u << 24);
  EXPECT_EQ(out[0], 7u);
  EXPECT_EQ(out[1], 7u);
  EXPECT_EQ(out[3], 7u);
}

TEST_F(GangTest, AllowanceZeroFailsAtTheFirstBit) {
  Script(1, {3}, 0x10);
  u32 out[4] = {};
  EXPECT_EQ(api->DataCompareBuff8(page, 8, 0, out), 0x2);
  // Byte 3 with one wrong bit: 0x01000003.
  EXPECT_EQ(out[1], 3u | 1u << 24);
}

TEST_F(GangTest, EightBitFormIgnoresTheUpperLines) {
  Script(0, {1, 2, 3}, 0xFF00);
  board.Poke(FpgaMap::kCompareMask, 0xFF00);
  EXPECT_EQ(api->DataCompareBuff8(page, 8, 0, nullptr), 0);
}

// The upper data lines of an 8-bit bus float: what they read never counts towards the allowance.
TEST_F(GangTest, EightBitFormCountsOnlyTheBusLines) {
  board.Poke(FpgaMap::kCompareMask, 0xFF00);
  u32 out[4] = {};
  // Nine bits differ, but only bit 0 is on the bus. It fits an allowance of 1 and exceeds an
  // allowance of 0, where the recorded count is 1 and not 9.
  Script(1, {3}, 0xFF01);
  EXPECT_EQ(api->DataCompareBuff8(page, 8, 1, out), 0);
  Script(1, {3}, 0xFF01);
  EXPECT_EQ(api->DataCompareBuff8(page, 8, 0, out), 0x2);
  EXPECT_EQ(out[1], 3u | 1u << 24);
}

TEST_F(GangTest, SixteenBitFormCountsAllSixteenLines) {
  for (int d = 0; d < 4; ++d) {
    devices[d].reads = {0xA0A1, 0xA2A3};
    // 0x8001 flips the top and the bottom line of the first word. Two wrong bits exceed the
    // allowance of 1, and the recorded index 0 counts words, not bytes.
    if (d == 3) devices[d].reads = {0xA0A1 ^ 0x8001, 0xA2A3};
  }
  u32 out[4] = {};
  EXPECT_EQ(api->DataCompareBuff16(page, 2, 1, out), 0x8);
  EXPECT_EQ(out[3], 0u | 2u << 24);
}

TEST_F(GangTest, PlainCompareOrsTheMasksAndAnEmptyBufferIsClean) {
  Script(3, {5}, 0x80);
  // Six bytes are compared and the wrong one is the last of them, so the end of the range is
  // covered. A length of zero compares nothing and returns 0.
  EXPECT_EQ(api->DataCompareBuff8(page, 6, 0, nullptr), 0x8);
  EXPECT_EQ(api->DataCompareBuff8(page, 0), 0);
}

TEST_F(GangTest, InactiveSocketNeverFails) {
  Script(0, {0}, 0x01);
  // DUT 0 still has wrong data queued; only its socket being out of use keeps it from the mask.
  host.SetSocketsInUse({1, 2, 3});  // DUT 0 out
  EXPECT_EQ(api->DataCompareBuff8(page, 8), 0);
}

// --- state machine ---

struct SmParmsCase {
  // One parameter set for one FPGA, with the register values and buffer offsets that have to come
  // out of it.
  const char* name;
  sim::FpgaConfig fpga;
  NAND_API_PARMS parms;
  u32 config, count, buf1Offset, halfOffset, busyWait;
};

class SmSetUp : public NandApiFixture, public ::testing::WithParamInterface<SmParmsCase> {};

TEST_P(SmSetUp, WritesConfigurationAndCountAndKeepsTheBufferOffsets) {
  const SmParmsCase& c = GetParam();
  Bind(c.fpga);
  // The defaults come first, so that the parameters written next are what the registers hold.
  api->SetFPGADefaults();
  api->SM_InitNandParameters(&c.parms);
  // The low digit is the second parameter, and bit 4 is set for a 16-bit bus: 5 with 16 ends in
  // 0x15, 4 with 8 in 0x04.
  EXPECT_EQ(board.Peek(FpgaMap::kSMConfig), c.config);
  EXPECT_EQ(board.Peek(FpgaMap::kSMCount), c.count);
  EXPECT_EQ(api->m_dwBuf1Offset, c.buf1Offset);
  // Given in bus units: 0x2400 on an 8-bit bus and half of it, 0x1200, on a 16-bit bus.
  EXPECT_EQ(api->m_dwQXHalfOffset, c.halfOffset);
  EXPECT_EQ(board.Peek(FpgaMap::kSMBusyWait), c.busyWait);
}

// A delay of 150 gives 7200 on revision 6, 48 counts for each unit, while revision 3 leaves the
// register at 0. In the last row the count 0x12345 loses its top bit and is stored as 0x2345.
INSTANTIATE_TEST_SUITE_P(
    Parms, SmSetUp,
    ::testing::Values(SmParmsCase{"wideRev3", sim::FpgaConfig::Accelerated(3), {1056, 5, 16, 2, 1, 150}, 0x2415,
                                  1056, 0x800, 0x1200, 0},
                      SmParmsCase{"wideRev6BusyWait", sim::FpgaConfig::Accelerated(6), {1056, 5, 16, 0, 1, 150},
                                  0x415, 1056, 0x1000, 0x1200, 7200},
                      SmParmsCase{"narrowRev4", sim::FpgaConfig::Accelerated(4), {2112, 4, 8, 9, 0, 0}, 0x1304,
                                  2112, 0x4000, 0x2400, 0},
                      SmParmsCase{"narrowStreaming", sim::FpgaConfig::Streaming(2), {0x12345, 3, 8, 1, 0, 0}, 0x1303,
                                  0x2345, 0x1000, 0x2400, 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(NandApiBusTest, UnsupportedDataWidthIsAnError) {
  Bind(Accelerated(6));
  // Only the third value, the width, is out of order: 32 is neither 8 nor 16.
  const NAND_API_PARMS parms{1056, 5, 32, 0, 0, 0};
  EXPECT_HOST_ERROR(api->SM_InitNandParameters(&parms), ALG_ERR_ASSERT, "unsupported data width");
}

TEST_F(NandApiBusTest, BusyPollDelayOnAnOlderRevisionIsOnlyAWarning) {
  Bind(Accelerated(5));
  const NAND_API_PARMS parms{1056, 5, 16, 0, 0, 20};
  api->SM_InitNandParameters(&parms);
  // The call returns normally; the log line is the only sign that the delay was not applied.
  EXPECT_NE(Debug().find("*WARNNING, Delay before busy poll NOT supportted while uSdelayBusyPoll = #20!!!!!\n"),
            std::string::npos);
}

TEST_F(NandApiBusTest, BufferOneRunCarriesTheBufferBitAndOffset) {
  Bind(Accelerated(3));
  const NAND_API_PARMS parms{1056, 5, 16, 0, 0, 0};
  api->SM_InitNandParameters(&parms);
  api->SM_DataWriteBuff8(1056, true);
  // Built from three parts: the buffer bit 0x20000000, the buffer offset 0x800 shifted up by 16,
  // and the count 1056 = 0x420.
  EXPECT_EQ(board.Peek(FpgaMap::kSMCount), 0x28000420u);
  EXPECT_EQ(board.StateMachineRuns(), 1u);
}

// One way for a run to end. The same status bits are read through the program or the verify
// result, as the verify field decides.
struct RunEndCase {
  const char* name;
  bool verify;
  u32 pokedCtrl;  // status the run leaves; busy stuck when 1
  u32 compQ;
  u8 result;
  const char* debug;
};

class RunEnd : public NandApiFixture, public ::testing::WithParamInterface<RunEndCase> {};

TEST_P(RunEnd, FoldsTimeOutsAndCompareResultIntoTheSocketMask) {
  const RunEndCase& c = GetParam();
  Bind(Accelerated(6));
  // A stuck state machine can't be shown by a poked status, so the value 1 turns on the model's
  // own busy switch.
  if (c.pokedCtrl == 1)
    board.SetStateMachineStuckBusy(true);
  else
    board.Poke(FpgaMap::kSMCtrl, c.pokedCtrl);
  board.Poke(FpgaMap::kSMCompQ, c.compQ);
  EXPECT_EQ(c.verify ? api->SM_VerData_GetResult() : api->SM_ProgData_GetResult(), c.result);
  EXPECT_NE(Debug().find(c.debug), std::string::npos);
  // The forced busy state has to be lifted before the control register is read back, because the
  // mask below includes bit 0.
  board.SetStateMachineStuckBusy(false);
  if (c.pokedCtrl != 0) {
    EXPECT_EQ(board.Peek(FpgaMap::kSMCtrl) & 0x100F1, 0u);  // reset pulsed
  }
}

// A DUT time-out stands in bits 4 to 7 of the status and is put into both halves of the result:
// 0x30 becomes 0x33. For verify the compare result joins the low half: 0x50 with 0x2 gives 0x50 |
// 0x5 | 0x2 = 0x57. A stuck run or an unexpected status fails everything with 0xFF.
INSTANTIATE_TEST_SUITE_P(
    Outcomes, RunEnd,
    ::testing::Values(RunEndCase{"programClean", false, 0, 0, 0, ""},
                      RunEndCase{"programDutTimeout", false, 0x30, 0, 0x33, "ProgData_GetResult: DUT timeout, mask 0x3\n"},
                      RunEndCase{"programStuck", false, 1, 0, 0xFF, "ProgData_GetResult: SM timeout\n"},
                      RunEndCase{"programOther", false, 0x2, 0, 0xFF, "ProgData_GetResult: unexpected failure \n"},
                      RunEndCase{"verifyMismatch", true, 0, 0x4, 0x4, ""},
                      RunEndCase{"verifyDutTimeout", true, 0x50, 0x2, 0x57, "VerData_GetResult: DUT timeout, mask 0x5\n"},
                      RunEndCase{"verifyStuck", true, 1, 0, 0xFF, "VerData_GetResult: SM timeout\n"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(NandApiBusTest, InvalidCompareResultIsAnError) {
  Bind(Accelerated(6));
  // Bit 8 lies outside the four DUT bits, so the value can't be a mask of sockets. It is logged
  // before the error is raised.
  board.Poke(FpgaMap::kSMCompQ, 0x100);
  EXPECT_HOST_ERROR(api->SM_VerData_GetResult(), ALG_ERR_ASSERT, "VerData_GetResult: invalid SM_COMP_Q_REG");
  EXPECT_NE(Debug().find("VerData_GetResult: SM_COMP_Q_REG return 0x100\n"), std::string::npos);
}

TEST_F(NandApiBusTest, ClearEndsWhenTheTimerWrapsAndWhenItHasStopped) {
  Bind(Accelerated(6));
  // Starts the 16-bit timer at its last value with a step of 1, so it wraps at once. A step of 0
  // below stands for a timer that no longer moves; SM_Clear has to return in both cases.
  board.SetTimer(0xFFFF, 1);
  api->SM_Clear();
  EXPECT_EQ(board.Peek(FpgaMap::kSMCtrl), 0u);
  board.SetTimer(0x1234, 0);
  api->SM_Clear();
  EXPECT_EQ(board.Peek(FpgaMap::kSMCount), 0u);
}

TEST_F(NandApiBusTest, ClearReportsAStateMachineThatStaysBusy) {
  Bind(Accelerated(6));
  board.SetStateMachineStuckBusy(true);
  EXPECT_HOST_ERROR(api->SM_Clear(), ALG_ERR_ASSERT, "Clear: SM busy fail");
  // The defaults clear the state machine too, so they fail with the same message.
  EXPECT_HOST_ERROR(api->SetFPGADefaults(), ALG_ERR_ASSERT, "Clear: SM busy fail");
}

TEST_F(NandApiBusTest, AddressSetsAndSwitchMasks) {
  Bind(Accelerated(6));
  // Has to come before SM_SetSwitchMask, which writes the masks computed here.
  api->InitPins(PIN_CE, static_cast<PIN_NAME_E>(10), static_cast<PIN_NAME_E>(187), static_cast<PIN_NAME_E>(188),
                static_cast<PIN_NAME_E>(189));
  const NAND_API_PARMS parms{1056, 5, 16, 0, 0, 0};
  api->SM_InitNandParameters(&parms);
  const u32 words[5] = {1, 2, 3, 4, 5};
  api->SM_SetNandAddr(words, true);
  // The second address set begins at word 8, so five words fill 8 to 12.
  EXPECT_EQ(board.Peek(FpgaMap::kNandAddr + 8 * 4), 1u);
  EXPECT_EQ(board.Peek(FpgaMap::kNandAddr + 12 * 4), 5u);
  api->SM_SetSwitchMask(2, 1);
  EXPECT_EQ(board.Peek(FpgaMap::kSMSwitchMask1), 0xFFFFu);
  // OE, ALE and CLE on 187 to 189 give bits 27 to 29, 0x38000000. WE on pin 10 is not among them
  // and appears as strobe mask 2 in the next register.
  EXPECT_EQ(board.Peek(FpgaMap::kSMSwitchMask1 + 4), 0x38000000u);
  EXPECT_EQ(board.Peek(FpgaMap::kSMSwitchMask1 + 8), 2u);
  EXPECT_EQ(board.Peek(FpgaMap::kSMCtrl) & 0x20000, 0x20000u);
  // The first argument lands in the top two bits of the mass storage control; the reset takes it
  // out again.
  EXPECT_EQ(board.Peek(FpgaMap::kMSCtrl) >> 30, 2u);
  api->SM_ResetSwitchMask();
  EXPECT_EQ(board.Peek(FpgaMap::kSMSwitchMask1 + 4), 0u);
  EXPECT_EQ(board.Peek(FpgaMap::kMSCtrl) >> 30, 0u);
}

TEST_F(NandApiBusTest, CopyToBlockRamPadsAPartialLastWord) {
  Bind(Accelerated(3));
  const u8 data[6] = {1, 2, 3, 4, 5, 6};
  api->CopyData2BRAM(data, true, 6);
  EXPECT_EQ(board.Peek(FpgaMap::kBRAM0 + 0x1000), 0x01020304u);
  // Bytes go in with the first one on top, so the last two fill the upper half and the rest of the
  // word is zero.
  EXPECT_EQ(board.Peek(FpgaMap::kBRAM0 + 0x1004), 0x05060000u);
}

TEST_F(NandApiBusTest, BufferOneOnTheStreamingFpgaIsItsSecondHalf) {
  Bind(Streaming());
  const u8 data[4] = {9, 8, 7, 6};
  api->CopyData2BRAM(data, true, 4);
  // The two buffers share one page RAM of 0x4800 bytes, and the second half begins at 0x2400. On
  // the block RAM of revision 3 above, buffer one begins at 0x1000.
  EXPECT_EQ(board.Peek(FpgaMap::kPageRamWindow + 0x2400), 0x09080706u);
}

// --- streaming engine ---

TEST_F(NandApiBusTest, StartOpWrapsAndHalvesTheOffsetOnAWideBus) {
  Bind(Streaming());
  const NAND_API_PARMS parms{1056, 5, 16, 0, 0, 0};
  api->SM_InitNandParameters(&parms);
  api->QX_StartOp(AlgorithmTypes::DEV_OP_VERIFY, 1056, 0x4804, true, true, true);
  // 0x4804 lies 4 bytes past the end of the 0x4800-byte page RAM and wraps to 4; a 16-bit bus
  // counts words, which makes 2. The length goes the other way: 1056 words are 2112 bytes.
  EXPECT_EQ(board.Peek(FpgaMap::kSMBramOffset), 2u);
  EXPECT_EQ(board.Peek(FpgaMap::kSMCount), 0x20000420u);
  EXPECT_EQ(board.Peek(FpgaMap::kMSLength), 2112u);
  EXPECT_EQ(board.Peek(FpgaMap::kMSLength2), 2112u);
  // Erase moves no page data and is refused as an operation. A busy state machine is refused as
  // well, before a new run could disturb the old one.
  EXPECT_HOST_ERROR(api->QX_StartOp(AlgorithmTypes::DEV_OP_ERASE, 1, 0, true, false, false), ALG_ERR_ASSERT,
                    "assert failed: false");
  board.SetStateMachineStuckBusy(true);
  EXPECT_HOST_ERROR(api->QX_StartOp(AlgorithmTypes::DEV_OP_PROGRAM, 1, 0, true, false, false), ALG_ERR_ASSERT,
                    "QX_StartOp: SM is busy!");
  board.SetStateMachineStuckBusy(false);
}

TEST_F(NandApiBusTest, CopyFromPageRamWrapsAtItsEnd) {
  Bind(Streaming());
  // The last two words of the page RAM and the first two. A 16-byte copy from 0x47F8 reads 8 bytes
  // up to the end and goes on at 0.
  board.Poke(FpgaMap::kPageRamWindow + 0x47F8, 0x11111111);
  board.Poke(FpgaMap::kPageRamWindow + 0x47FC, 0x22222222);
  board.Poke(FpgaMap::kPageRamWindow + 0x0000, 0x33333333);
  board.Poke(FpgaMap::kPageRamWindow + 0x0004, 0x44444444);
  u8 out[16] = {};
  api->QX_CopyBRAMBuffer(out, 16, 0x47F8, false);
  EXPECT_EQ(out[0], 0x11);
  EXPECT_EQ(out[4], 0x22);
  EXPECT_EQ(out[8], 0x33);
  EXPECT_EQ(out[15], 0x44);
  // Whole words only: a length of 6 and a start address of 2 are both refused.
  EXPECT_HOST_ERROR(api->QX_CopyBRAMBuffer(out, 6, 0, false), ALG_ERR_ASSERT, "assert failed: (nBytes%4)==0");
  EXPECT_HOST_ERROR(api->QX_CopyBRAMBuffer(out, 8, 2, false), ALG_ERR_ASSERT, "assert failed: (byte_addr%4)==0");
}

TEST_F(NandApiBusTest, PageCountsAreMaskedToTheirField) {
  Bind(Streaming());
  api->SD_MassStorageSetNumPages(64);
  // The field holds the page count minus one in six bits, so 64 pages, stored as 63, are the most
  // it can express. The reset leaves 15, which means 16 pages.
  EXPECT_EQ((board.Peek(FpgaMap::kMSCtrl) >> 24) & 0x3F, 63u);
  api->QX_Reset();
  EXPECT_EQ((board.Peek(FpgaMap::kMSCtrl) >> 24) & 0x3F, 15u);
  // Clears the count field and sets a bit outside it, which shows that the load keeps the rest of
  // the register.
  board.Poke(FpgaMap::kMSCtrl, 0x80000000);
  api->SD_MassStorageLoad(65);
  EXPECT_EQ(board.Peek(FpgaMap::kMSCtrl), 0x80000000u);  // 64 pages minus one masked to the field
  EXPECT_HOST_ERROR(api->QX_SetBRAM_Mux(1), ALG_ERR_ASSERT, "assert failed: false");
  EXPECT_HOST_ERROR(api->QX_DataInputSel(2), ALG_ERR_ASSERT, "assert failed: false");
}

TEST_F(NandApiBusTest, MassStorageBusyAndErrorsAreReported) {
  Bind(Streaming());
  api->QX_MassStorageSetBRAMAddr(0x2000);
  // The address is doubled on its way into the register: 0x2000 becomes 0x4000.
  EXPECT_EQ(board.Peek(FpgaMap::kMSBramAddr), 0x4000u);
  // The model reports busy for one read after a load, which is enough for the address change to be
  // refused.
  board.SetMassStorageBusyReads(1);
  api->SD_MassStorageLoad(1);
  EXPECT_HOST_ERROR(api->QX_MassStorageSetBRAMAddr(0), ALG_ERR_SETTING, "SM_BUSY\n");
  // More busy reads than the wait is willing to poll, so it gives up with an error.
  board.SetMassStorageBusyReads(750000);
  api->SD_MassStorageLoad(1);
  EXPECT_HOST_ERROR(api->SD_MassStorageWaitDone(), ALG_ERR_SETTING, "");
  // The engine is no longer busy here, so the last error comes from the error bits alone.
  board.SetMassStorageBusyReads(0);
  api->SD_MassStorageLoad(1);
  board.SetMassStorageErrors(0x1000);
  EXPECT_HOST_ERROR(api->SD_MassStorageWaitDone(), ALG_ERR_SETTING, "");
}

TEST_F(NandApiBusTest, CurrentBufferAndWrapMode) {
  Bind(Streaming());
  api->SD_MassStorageLoad(true);
  EXPECT_EQ(api->QX_MassStorageGetCurrentBRAMBuffer(), 1);
  api->QX_MassStorageSetAddrWrapMode(true);
  // Wrap mode is bit 23 of the mass storage control, just below the page count field.
  EXPECT_EQ(board.Peek(FpgaMap::kMSCtrl) & 0x800000, 0x800000u);
}

}  // namespace
