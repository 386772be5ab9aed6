// The streaming FPGA's mass-storage engine and state-machine runs on its page RAM.
#include <cstdio>

#include "SourcePos.h"
#include "hw/ByteOrder.h"
#include "nandapi/NANDHardwareAPI.h"

namespace {
constexpr char kSrcFile[] = "..\\nandhardwareapi.cpp";

constexpr u32 kSMCtrlBusy = 0x1;
constexpr u32 kSMCtrlProgram = 0x100;
constexpr u32 kSMCtrlCompare = 0x200;
constexpr u32 kSMCtrlCompareAlt = 0x400;
constexpr u32 kSMCtrlDataInput = 0x20000;
constexpr u32 kCountBuffer1 = 0x20000000;

constexpr u32 kMSBusy = 0x400;
constexpr u32 kMSErrors[] = {0x800, 0x1000, 0x2000};
constexpr u32 kMSBuffer = 0x4000;
constexpr u32 kMSStart = 0x20000;
constexpr u32 kMSWrap = 0x800000;
constexpr u32 kMSPagesShift = 24;
constexpr u32 kMSPagesField = 0x3F;
constexpr u32 kMSMux = 0xC0000000u;
constexpr u32 kMSMux2 = 0x80000000u;
constexpr u32 kMSAddrUndefined = 0x7;

constexpr u32 kPageRamWindow = 0xFA824000u;
constexpr u32 kBusyRechecks = 10;
constexpr u32 kAddrReadBacks = 10000;
constexpr u32 kLoadWaitReads = 750000;
constexpr u32 kDefaultPages = 16;

// The field holds the count less one, so 1 to 64 pages fit: 16 is stored as 15, giving 0x0F000000.
// Its top bit is 29, just below the two mux bits.
u32 PagesField(int pages) { return (static_cast<u32>(pages - 1) & kMSPagesField) << kMSPagesShift; }
}  // namespace

// Checks op and the busy bit before writing a register, then sets length, count and offset, and
// writes the start bit last. Lengths are in bytes: 0x840 words on a 16-bit bus give 0x1080.
void NANDHardwareAPI::QX_StartOp(AlgorithmTypes::DEV_OP_E op, u32 words, u32 bramOffset, bool compareMode,
                                 bool setLength, bool buffer1) {
  u32 start = 0;
  if (op == AlgorithmTypes::DEV_OP_PROGRAM)
    start = kSMCtrlProgram;
  else if (op == AlgorithmTypes::DEV_OP_BLANKCHECK || op == AlgorithmTypes::DEV_OP_VERIFY)
    start = compareMode ? kSMCtrlCompare : kSMCtrlCompareAlt;
  else
    ExceptionThrow(ALG_ERR_ASSERT, SRC_POS, "assert failed: false");
  if (m_pSMCtrlReg.Get() & kSMCtrlBusy) ExceptionThrow(ALG_ERR_ASSERT, SRC_POS, "QX_StartOp: SM is busy!");
  const bool wide = m_ucDataWidth == 16;
  if (setLength) {
    const u32 length = wide ? words * 2 : words;
    m_pMSLengthReg.Set(length);
    m_pMSLength2Reg.Set(length);
  }
  m_pSMCountReg.Set((words & 0xFFFF) | (buffer1 ? kCountBuffer1 : 0));
  const u32 offset = bramOffset % QX_PAGE_RAM_SIZE;
  // The offset wraps at the end of the page RAM and is then counted in bus words, so a 16-bit bus
  // halves it: a wrapped offset of 0x2400 becomes 0x1200.
  m_pSMBramOffsetReg.Set(wide ? offset / 2 : offset);
  m_pSMCtrlReg.SetBits(start);
}

void NANDHardwareAPI::QX_CopyBRAMBuffer(u8* dst, u32 bytes, u32 byteAddr, bool setLength) {
  if (bytes % 4 != 0) ExceptionThrow(ALG_ERR_ASSERT, SRC_POS, "assert failed: (nBytes%4)==0");
  if (byteAddr % 4 != 0) ExceptionThrow(ALG_ERR_ASSERT, SRC_POS, "assert failed: (byte_addr%4)==0");
  if (setLength) {
    m_pMSLengthReg.Set(bytes);
    m_pMSLength2Reg.Set(bytes);
  }
  u32 addr = byteAddr;
  for (u32 k = 0; k < bytes / 4; ++k) {
    // Wrapping before each read lets a copy run past the end of the page RAM and go on at its
    // start.
    addr %= QX_PAGE_RAM_SIZE;
    hw::StoreBE32(dst + 4 * k, hw::Reg32(kPageRamWindow + addr).Get());
    addr += 4;
  }
}

void NANDHardwareAPI::QX_MassStorageSetBRAMAddr(u32 byteAddr) {
  if (m_pMSCtrlReg.Get() & kMSBusy) ExceptionThrow(ALG_ERR_SETTING, SRC_POS, "SM_BUSY\n");
  // The register takes twice the byte address: 0x1000 is written as 0x2000. The read-back below
  // ignores the low three bits, so byteAddr must be a multiple of 4; 2 would give 4, which
  // compares as 0 and raises an exception.
  const u32 value = byteAddr * 2;
  m_pMSBramAddrReg.Set(value);
  char text[24];
  // Every read must pass, here and in the next loop: a single busy or wrong value raises an
  // exception carrying the loop index.
  for (u32 i = 0; i < kBusyRechecks; ++i) {
    if ((m_pMSCtrlReg.Get() & kMSBusy) == 0) continue;
    std::snprintf(text, sizeof text, "SM_BUSY: i=%03d\n", static_cast<int>(i));
    ExceptionThrow(ALG_ERR_SETTING, SRC_POS, text);
  }
  for (u32 i = 0; i < kAddrReadBacks; ++i) {
    if ((m_pMSBramAddrReg.Get() & ~kMSAddrUndefined) == value) continue;
    std::snprintf(text, sizeof text, "i=%03d\n", static_cast<int>(i));
    ExceptionThrow(ALG_ERR_SETTING, SRC_POS, text);
  }
}

// A plain integer picks this overload and a bool the buffer one, so SD_MassStorageLoad(1) loads
// one page while SD_MassStorageLoad(true) starts buffer 1.
void NANDHardwareAPI::SD_MassStorageLoad(int pages) {
  const u32 ctrl = m_pMSCtrlReg.Get();
  if (ctrl & kMSBusy) ExceptionThrow(ALG_ERR_SETTING, SRC_POS, nullptr);
  m_pMSCtrlReg.Set((ctrl & ~(kMSPagesField << kMSPagesShift)) | PagesField(pages) | kMSStart);
}

void NANDHardwareAPI::SD_MassStorageLoad(bool buffer) {
  if (buffer)
    m_pMSCtrlReg.SetBits(kMSBuffer);
  else
    m_pMSCtrlReg.ClrBits(kMSBuffer);
  m_pMSCtrlReg.SetBits(kMSStart);
}

void NANDHardwareAPI::SD_MassStorageWaitDone() {
  u32 ctrl = m_pMSCtrlReg.Get();
  // ctrl keeps the last value read, so the error bits are tested in the same read that showed the
  // engine idle.
  for (u32 reads = 1; reads < kLoadWaitReads && (ctrl & kMSBusy); ++reads) ctrl = m_pMSCtrlReg.Get();
  if (ctrl & kMSBusy) ExceptionThrow(ALG_ERR_SETTING, SRC_POS, nullptr);
  for (u32 error : kMSErrors)
    if (ctrl & error) ExceptionThrow(ALG_ERR_SETTING, SRC_POS, nullptr);
}

void NANDHardwareAPI::SD_MassStorageSetNumPages(int pages) {
  m_pMSCtrlReg.Set((m_pMSCtrlReg.Get() & ~(kMSPagesField << kMSPagesShift)) | PagesField(pages));
}

void NANDHardwareAPI::QX_MassStorageSetAddrWrapMode(bool on) {
  if (on)
    m_pMSCtrlReg.SetBits(kMSWrap);
  else
    m_pMSCtrlReg.ClrBits(kMSWrap);
}

int NANDHardwareAPI::QX_MassStorageGetCurrentBRAMBuffer() { return (m_pMSCtrlReg.Get() & kMSBuffer) ? 1 : 0; }

void NANDHardwareAPI::QX_SetBRAM_Mux(int mux) {
  // Both mux bits are cleared first, so 0 needs nothing more; 2 sets the top one, and other values
  // raise an exception with the bits already cleared.
  m_pMSCtrlReg.ClrBits(kMSMux);
  if (mux == 0) return;
  if (mux != 2) ExceptionThrow(ALG_ERR_ASSERT, SRC_POS, "assert failed: false");
  m_pMSCtrlReg.SetBits(kMSMux2);
}

void NANDHardwareAPI::QX_DataInputSel(int input) {
  if (input == 0)
    m_pSMCtrlReg.ClrBits(kSMCtrlDataInput);
  else if (input == 1)
    m_pSMCtrlReg.SetBits(kSMCtrlDataInput);
  else
    ExceptionThrow(ALG_ERR_ASSERT, SRC_POS, "assert failed: false");
}

// Turns wrapping off, zeroes masks, data input and mux, and selects sixteen pages; no load is
// started.
void NANDHardwareAPI::QX_Reset() {
  QX_MassStorageSetAddrWrapMode(false);
  SM_ResetSwitchMask();
  SD_MassStorageSetNumPages(static_cast<int>(kDefaultPages));
}
