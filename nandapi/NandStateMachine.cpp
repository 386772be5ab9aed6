// The accelerated FPGA's state machine: set-up, page runs from the block RAM and their results.
#include "SourcePos.h"
#include "hw/ByteOrder.h"
#include "nandapi/NANDHardwareAPI.h"
#include "ose/Ose.h"

namespace {
constexpr char kSrcFile[] = "..\\nandhardwareapi.cpp";

constexpr u32 kCtrlBusy = 0x1;
constexpr u32 kCtrlDutTimeout = 0xF0;
constexpr u32 kCtrlProgram = 0x100;
constexpr u32 kCtrlCompare = 0x200;
constexpr u32 kCtrlCompareAlt = 0x400;
constexpr u32 kCtrlReset = 0x10000;

constexpr u32 kCfgTwoByteRead = 0x10;
constexpr u32 kCfgInterleavedVerify = 0x20;
constexpr u32 kCfgBus8 = 0x300;
constexpr u32 kCfgBus16 = 0x400;
constexpr u32 kCfgWaitStates = 0x7000;

constexpr u32 kCountWords = 0xFFFF;
constexpr u32 kCountBuf1Offset = 0x1FFF0000;
constexpr u32 kCountBuffer1 = 0x20000000;

constexpr u32 kAddrSetWords = 8;
constexpr u32 kAddrWords = 5;
// The same spot that m_dwBuf1Offset names when there is no second block RAM: 0x1000 bytes on the
// 8-bit bus, 0x800 words of two bytes on the 16-bit one.
constexpr u32 kBuf1InBRAM0 = 0x1000;  // bytes into block RAM 0, FPGAs with one block RAM

constexpr u32 kTimerAddr = 0xFA20099Cu;
// The timer moves every few microseconds; this many reads without a move means it has stopped.
constexpr u32 kTimerWaitReads = 100000;
constexpr u32 kProgResultReads = 1000001;
constexpr u32 kVerResultReads = 100001;
constexpr u32 kClocksPerUs = 48;

constexpr u16 kVersionAccelerated = 0xF110;
constexpr u16 kVersionAccelerated2 = 0xF111;
constexpr u8 kMinBusyWaitRevision = 6;
}  // namespace

// Builds the configuration word, writes it and the page size, and reads both back. Five address
// bytes, a two-byte read, an 8-bit bus and two wait states give 0x5 | 0x10 | 0x300 | 0x2000 =
// 0x2315. SM_SetSwitchMask and SM_SetRunCount use the data mask and buffer 1 offsets chosen here,
// so this runs before them.
void NANDHardwareAPI::SM_InitNandParameters(const NAND_API_PARMS* p) {
  m_dwDataSwitchMask = 0;
  u32 config = (p->NumAddrBytes & 7) | (p->TwoByteReadCmd ? kCfgTwoByteRead : 0);
  m_ucDataWidth = static_cast<u8>(p->DataWidth);
  if (p->DataWidth == 8) {
    config |= kCfgBus8;
    m_dwDataSwitchMask = 0xFF;
    m_dwBuf1Offset = HasSecondBRAM() ? 0x4000 : 0x1000;
    // Counted in bus words: 0x2400 bytes here and 0x1200 two-byte words below are the same byte
    // position.
    m_dwQXHalfOffset = 0x2400;
  } else if (p->DataWidth == 16) {
    config |= kCfgBus16;
    m_dwDataSwitchMask = 0xFFFF;
    m_dwBuf1Offset = HasSecondBRAM() ? 0x1000 : 0x800;
    m_dwQXHalfOffset = 0x1200;
  } else {
    ExceptionThrow(ALG_ERR_ASSERT, SRC_POS, "unsupported data width");
  }
  config |= (p->WaitStates << 12) & kCfgWaitStates;
  // The block-RAM write between write and read-back keeps the bus from echoing the value just written.
  m_pSMConfigReg.Set(config);
  m_FPGA_BRAM_p.Set(0, 0);
  if (m_pSMConfigReg.Get() != config) ExceptionThrow(ALG_ERR_ASSERT, SRC_POS, "SM_COUNT_REG verify fail");
  const u32 count = p->PageSize & kCountWords;
  m_pSMCountReg.Set(count);
  m_FPGA_BRAM_p.Set(0, 0);
  if (m_pSMCountReg.Get() != count) ExceptionThrow(ALG_ERR_ASSERT, SRC_POS, "m_SM_START_ADDR_REG verify fail");

  const u32 configBack = m_pSMConfigReg.Get();
  ose::dbgprintf("NandAPI params: PageSize=%d\tNumAddrBytes=%d\tTwoByteReadCmd=%d\tWaitStates=%d\n",
                 static_cast<int>(m_pSMCountReg.Get() & kCountWords), static_cast<int>(configBack & 7),
                 static_cast<int>((configBack & kCfgTwoByteRead) != 0),
                 static_cast<int>((configBack & kCfgWaitStates) >> 12));
  const bool busyWaitFitted = (m_usFPGAVersion == kVersionAccelerated || m_usFPGAVersion == kVersionAccelerated2) &&
                              m_bSpeedUp && m_ucRevision >= kMinBusyWaitRevision;
  if (busyWaitFitted) {
    // Microseconds become clocks of 48 MHz: a delay of 10 is written as 480. Without the register
    // a nonzero delay only gets a log line and set-up goes on.
    m_SM_BUSYWAIT_REG.Set(p->uSdelayBusyPoll * kClocksPerUs);
    ose::dbgprintf("*m_SM_BUSYWAIT_REG = #%d(clks at 48Mhz)\n", static_cast<int>(m_SM_BUSYWAIT_REG.Get()));
  } else if (p->uSdelayBusyPoll != 0) {
    ose::dbgprintf("*WARNNING, Delay before busy poll NOT supportted while uSdelayBusyPoll = #%d!!!!!\n",
                   static_cast<int>(p->uSdelayBusyPoll));
  }
}

// Zeroes the registers first and reads them back only after SM_Clear, which makes its own checks
// on the control, compare and bit-error registers.
void NANDHardwareAPI::SetFPGADefaults() {
  m_pSMConfigReg.Set(0);
  m_pSMCountReg.Set(0);
  for (const hw::Reg32& reg : m_pSMSwitchMaskReg) reg.Set(0);
  m_pSMPinFuncReg.Set(0);
  SM_Clear();
  if (IsDUTSpecificCESupported()) ExtPinEnable(false);
  bool cleared = m_pSMConfigReg.Get() == 0 && m_pSMCountReg.Get() == 0 && m_pSMPinFuncReg.Get() == 0;
  for (const hw::Reg32& reg : m_pSMSwitchMaskReg) cleared = cleared && reg.Get() == 0;
  if (!cleared) ExceptionThrow(ALG_ERR_ASSERT, SRC_POS, "SetFPGADefaults: Register reset fail");
}

// The reset needs one tick of the free-running timer; the wait is bounded so a stopped timer cannot hang.
void NANDHardwareAPI::SM_Reset() {
  m_pSMCtrlReg.SetBits(kCtrlReset);
  const hw::Reg16 timer(kTimerAddr);
  const u16 start = timer.Get();
  // Waits for a different value, not a larger one, so a wrap from 0xFFFF to 0 also counts as a
  // tick.
  for (u32 reads = 0; reads < kTimerWaitReads && timer.Get() == start; ++reads) {
  }
  // Writing 0 releases the reset and also drops every other control bit, start bits and data-input
  // select included.
  m_pSMCtrlReg.Set(0);
  m_pSMCountReg.Set(0);
}

void NANDHardwareAPI::SM_Clear() {
  SM_Reset();
  const u32 ctrl = m_pSMCtrlReg.Get();
  if (ctrl & kCtrlBusy) ExceptionThrow(ALG_ERR_ASSERT, SRC_POS, "Clear: SM busy fail");
  if (ctrl != 0) ExceptionThrow(ALG_ERR_ASSERT, SRC_POS, "Clear: SM reset failed");
  if (m_pSMCompQReg.Get() != 0) ExceptionThrow(ALG_ERR_ASSERT, SRC_POS, "Clear: Compare result reset failed");
  if (m_pSMBitErrorReg.Get() != 0) ExceptionThrow(ALG_ERR_ASSERT, SRC_POS, "Clear: BitError result reset failed");
}

void NANDHardwareAPI::SM_SetNandAddr(const u32 addr[5], bool set1) {
  const u32 first = set1 ? kAddrSetWords : 0;
  for (u32 k = 0; k < kAddrWords; ++k) m_pSMNandAddr.Set(first + k, addr[k]);
}

// SM_InitNandParameters rewrites the whole configuration register, which clears this bit, so call
// this after it.
void NANDHardwareAPI::SM_SetInterleavedVerify(bool on) {
  if (on)
    m_pSMConfigReg.SetBits(kCfgInterleavedVerify);
  else
    m_pSMConfigReg.ClrBits(kCfgInterleavedVerify);
}

void NANDHardwareAPI::SM_SetSwitchMask(int bramMux, int dataInput) {
  m_pSMSwitchMaskReg[0].Set(m_dwDataSwitchMask);
  m_pSMSwitchMaskReg[1].Set(m_dwPinSwitchMask);
  m_pSMSwitchMaskReg[2].Set(m_dwStrobeSwitchMask);
  QX_DataInputSel(dataInput);
  QX_SetBRAM_Mux(bramMux);
}

void NANDHardwareAPI::SM_ResetSwitchMask() {
  for (const hw::Reg32& reg : m_pSMSwitchMaskReg) reg.Set(0);
  QX_DataInputSel(0);
  QX_SetBRAM_Mux(0);
}

// Buffer 1 depends on the FPGA: the streaming FPGA and revision 4 on have a second block RAM for it.
hw::Mem32 NANDHardwareAPI::Buffer1() const {
  if (IsQXFpga() || HasSecondBRAM()) return m_FPGA_BRAM3_p;
  return hw::Mem32(m_FPGA_BRAM_p.Addr() + kBuf1InBRAM0);
}

void NANDHardwareAPI::CopyData2BRAM(const u8* data, bool buffer1, u32 bytes) {
  const hw::Mem32 target = buffer1 ? Buffer1() : m_FPGA_BRAM_p;
  const u32 whole = bytes / 4;
  for (u32 j = 0; j < whole; ++j) target.Set(j, hw::LoadBE32(data + 4 * j));
  if (bytes % 4 == 0) return;
  // Trailing bytes fill the top of one more word, padded with zeros: for 6 bytes, word 0 takes
  // bytes 0 to 3 and word 1 is byte 4, byte 5, 0, 0.
  u8 last[4] = {};
  for (u32 k = 0; k < bytes % 4; ++k) last[k] = data[4 * whole + k];
  target.Set(whole, hw::LoadBE32(last));
}

// The offset field takes only what fits in it; the FPGA finds buffer 1 by the buffer bit.
void NANDHardwareAPI::SM_SetRunCount(u32 words, bool buffer1) {
  u32 count = words & kCountWords;
  // For 0x840 words and an offset of 0x1000 the register gets 0x840 | 0x20000000 | 0x10000000 =
  // 0x30000840.
  if (buffer1) count |= kCountBuffer1 | ((m_dwBuf1Offset << 16) & kCountBuf1Offset);
  m_pSMCountReg.Set(count);
  if (IsQXFpga()) m_pSMBramOffsetReg.Set(buffer1 ? m_dwQXHalfOffset : 0);
}

// Only starts the run; SM_ProgData_GetResult waits for its end. The count goes in before the start
// bit, which sets the machine going.
void NANDHardwareAPI::SM_DataWriteBuff8(u32 words, bool buffer1) {
  SM_SetRunCount(words, buffer1);
  m_pSMCtrlReg.SetBits(kCtrlProgram);
}

// The 0 returned is no verdict: the run has just started, and SM_VerData_GetResult fetches the
// outcome.
int NANDHardwareAPI::SM_DataCompareBuff8(u32 words, bool buffer1, bool mode) {
  SM_SetRunCount(words, buffer1);
  m_pSMCtrlReg.SetBits(mode ? kCtrlCompare : kCtrlCompareAlt);
  return 0;
}

// 0 once the run has ended cleanly; else the failure mask (0xFF, or the DUT time-outs in both nibbles).
u8 NANDHardwareAPI::SM_WaitRunEnd(u32 reads, const char* who) {
  u32 status = 0;
  // Time-out bits alone do not end the loop. It polls until the low byte is 0 or the reads run
  // out, and the last value read then decides the result.
  for (u32 n = 0; n < reads; ++n) {
    status = m_pSMCtrlReg.Get() & 0xFF;
    if (status == 0) return 0;
  }
  if (status & kCtrlBusy) {
    ose::dbgprintf("%s: SM timeout\n", who);
    return 0xFF;
  }
  if (status & kCtrlDutTimeout) {
    const u32 mask = (status & kCtrlDutTimeout) >> 4;
    ose::dbgprintf("%s: DUT timeout, mask 0x%X\n", who, mask);
    // Multiplying by 0x11 copies the nibble into both halves: status 0x20 gives mask 2 and result
    // 0x22.
    return static_cast<u8>(mask * 0x11);
  }
  ose::dbgprintf("%s: unexpected failure \n", who);
  return 0xFF;
}

u8 NANDHardwareAPI::SM_ProgData_GetResult() {
  const u8 result = SM_WaitRunEnd(kProgResultReads, "ProgData_GetResult");
  if (result != 0) {
    // Pulses the reset bit after a failed run. SetBits and ClrBits write the other control bits
    // back as read, unlike SM_Reset, which zeroes them.
    m_pSMCtrlReg.SetBits(kCtrlReset);
    m_pSMCtrlReg.ClrBits(kCtrlReset);
  }
  return result;
}

u8 NANDHardwareAPI::SM_VerData_GetResult() {
  u32 result = SM_WaitRunEnd(kVerResultReads, "VerData_GetResult");
  if (result != 0) {
    // Read before the reset pulse, since a reset clears the compare result, as SM_Clear checks.
    result |= m_pSMCompQReg.Get();
    m_pSMCtrlReg.SetBits(kCtrlReset);
    m_pSMCtrlReg.ClrBits(kCtrlReset);
  }
  const u32 compare = m_pSMCompQReg.Get();
  result |= compare;
  // The result has to fit the u8 returned. A time-out of 0x22 with compare bit 0x01 gives 0x23,
  // while a compare value such as 0x100 raises an exception.
  if (result > 0xFF) {
    ose::dbgprintf("VerData_GetResult: SM_COMP_Q_REG return 0x%X\n", compare);
    ExceptionThrow(ALG_ERR_ASSERT, SRC_POS, "VerData_GetResult: invalid SM_COMP_Q_REG");
  }
  return static_cast<u8>(result);
}
