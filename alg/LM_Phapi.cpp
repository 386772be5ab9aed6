/*
 * Connects the algorithm module to the controller board. Registering a host triggers Initialize,
 * which collects the register addresses from the host, detects the board, loads the debug setting
 * and then runs the stored callbacks. Until that succeeds, each call to Ready tries again. The
 * socket, mode and oscillator methods then change single fields of the shared registers by reading
 * and writing back. Errors go to the host first and to the debug output after it.
 */
#include "alg/LM_Phapi.h"

#include <stdexcept>

#include "SourcePos.h"
#include "ose/Ose.h"

namespace {
constexpr char kSrcFile[] = "..\\lm_phapi.cpp";
constexpr const char* SFDebugMsg = "Debug Messages in Eventlog";

constexpr u32 kHwRegSocketCtrl = 6;
constexpr u32 kHwRegMode = 5;
constexpr u32 kHwRegNandMode = 26;
constexpr u32 kHwRegFpgaVersion = 12;
constexpr u32 kHwRegOscEnable = 8;
constexpr u32 kHwRegOscFreq = 21;

// Memory controller, below the internal memory map base.
constexpr u32 kBR0 = 0x100;
constexpr u32 kOR0 = 0x104;
constexpr u32 kBR3 = 0x118;
constexpr u32 kOR3 = 0x11C;
constexpr u32 kFpgaBaseTag = 0xFA4;  // the FPGA decodes at 0xFA400000
constexpr u32 kOrScyShift = 4;
constexpr u32 kOrScyMask = 0xFu << kOrScyShift;
constexpr u32 kOrPatchBit = 0x8000;
// The wait state field is four bits wide, so 15 is the largest value it can hold.
constexpr int kMaxWaitStates = 15;

constexpr u16 kSktActiveShift = 12;
constexpr u16 kSktActiveMask = 0xF000;
constexpr u16 kSktReadDutShift = 8;
constexpr u16 kSktReadDutMask = 0x0300;
constexpr u16 kSktByteSwap = 0x0800;
constexpr u16 kModeGngWs = 0x0080;
constexpr u16 kModeSingleSkt = 0x0200;
constexpr u16 kModeOscOut = 0x1000;
constexpr u16 kNandLegacy = 0x0010;
constexpr u16 kNandAddrShift = 0x0002;
constexpr u16 kNand32BitAddrShift = 0x0400;
constexpr u32 kOscOff = 0x80000000u;
constexpr u32 kOscFreqShift = 16;
constexpr u32 kOscFreqMask = 0x00FF0000u;
constexpr u16 kScopePin = 0x0080;
constexpr u32 kScopeRegLow = 0x000C;

constexpr int kMaxInitCallbacks = 10;
void (*InitializeCallBacks[kMaxInitCallbacks])() = {};
int nNumInitCB = 0;

// Last microsecond reading and the milliseconds gathered from earlier wraps, both used by ClockMS.
u32 g_lastClockUs = 0;
u32 g_clockCarryMs = 0;
}  // namespace

LM_Phapi theLM_Phapi;
FlashProgAPI* LM_Phapi::m_flashapi_p = nullptr;
u8 LM_Phapi::m_initialized = 0;
BadBlockMgr* LM_Phapi::m_BBMgr_p = nullptr;

void MallocInfoClear();
void AlignedPoolReset();

LM_Phapi::LM_Phapi()
    : m_dwDefaultWS(8), m_dwBoardType(0), m_bDebugToEvtLog(0), m_SocketFailStatus{} {}

// Puts the shared state back to that of a module just loaded. Resetting the pool only sets its
// count to zero: no destructor runs for objects still in it, so nothing may use them afterwards.
void LM_Phapi::StaticInit() {
  MallocInfoClear();
  theLM_Phapi = LM_Phapi();
  m_flashapi_p = nullptr;
  m_initialized = 0;
  m_BBMgr_p = nullptr;
  nNumInitCB = 0;
  for (auto& cb : InitializeCallBacks) cb = nullptr;
  g_lastClockUs = 0;
  g_clockCarryMs = 0;
  AlignedPoolReset();
}

// Null leaves the earlier host in place. A later host replaces the pointer, but once the board is
// initialised the register addresses are not fetched again.
void LM_Phapi::LMRegisterAPI(FlashProgAPI* api) {
  if (api == nullptr) return;
  m_flashapi_p = api;
  if (!m_initialized) theLM_Phapi.Initialize();
}

// Returns the object even if initialisation did not succeed, for example with no host, so the
// caller cannot take the reference as proof that the registers are set.
LM_Phapi& LM_Phapi::Ready() {
  if (!m_initialized) theLM_Phapi.Initialize();
  return theLM_Phapi;
}

void LM_Phapi::Initialize() {
  FlashProgAPI* host = m_flashapi_p;
  if (host == nullptr) return;
  m_pSktCtrlReg = hw::Reg16(host->HWRegAddrGet(kHwRegSocketCtrl));
  m_pModeReg = hw::Reg16(host->HWRegAddrGet(kHwRegMode));
  m_pNandModeReg = hw::Reg16(host->HWRegAddrGet(kHwRegNandMode));
  m_pFpgaVerReg = hw::Reg32(host->HWRegAddrGet(kHwRegFpgaVersion));
  // The scope register shares the upper 16 address bits with the socket control register:
  // 0xFA400012 would give 0xFA40000C.
  m_pScopeReg = hw::Reg16((m_pSktCtrlReg.Addr() & 0xFFFF0000u) | kScopeRegLow);
  m_pSingleSktPort = hw::Reg16(host->SingleSktBaseAddrGet());
  m_pGangSktPort = hw::Reg16(host->GangSktBaseAddrGet());
  m_pComparePort = hw::Reg16(host->ComparePortAddrGet());
  m_pCompareMask = hw::Reg16(host->CompareMaskAddrGet());
  m_pOscEnableReg = hw::Reg32(host->HWRegAddrGet(kHwRegOscEnable));
  m_pOscFreqReg = hw::Reg32(host->HWRegAddrGet(kHwRegOscFreq));

  // On failure m_initialized stays 0, so the callbacks do not run and the next Ready repeats the
  // whole sequence.
  if (!DetectBoard(hw::ReadSpr(hw::kSprImmr) & 0xFFFF0000u)) {
    ExceptionThrow(ALG_ERR_BOARD_TYPE, SRC_POS, "unable to determine Controller Board type");
    return;
  }
  u32 debugToEvtLog = 0;
  // If the host does not supply the setting, the current value is kept.
  if (host->SFValueGet(SFDebugMsg, &debugToEvtLog)) m_bDebugToEvtLog = debugToEvtLog != 0;
  SocketFailStatusClear();
  // Set before the callbacks, since one that calls Ready would otherwise start Initialize again
  // from inside itself.
  m_initialized = 1;
  for (int i = 0; i < nNumInitCB; ++i) {
    ose::dbgprintf("LM_Phapi: InitializeCallBack_%i\n", i);
    if (InitializeCallBacks[i] != nullptr) InitializeCallBacks[i]();
  }
}

// Finds the chip select that decodes the FPGA, trying BR3 before BR0. With no match the board type
// becomes 0, which SetFPGAAccessWS refuses.
bool LM_Phapi::DetectBoard(u32 immr) {
  const struct {
    u32 baseReg, optionReg, boardType;
  } candidates[] = {{kBR3, kOR3, 1}, {kBR0, kOR0, 2}};
  for (const auto& c : candidates) {
    // Only the top 12 bits count: 0xFA400801 shifted right by 20 is 0xFA4 and matches.
    if (hw::Reg32(immr + c.baseReg).Get() >> 20 != kFpgaBaseTag) continue;
    m_dwBoardType = c.boardType;
    // Keeps the wait states found at start-up as the default; an option register ending in 0x84
    // gives 8.
    m_dwDefaultWS = (hw::Reg32(immr + c.optionReg).Get() & kOrScyMask) >> kOrScyShift;
    return true;
  }
  m_dwBoardType = 0;
  return false;
}

// Every type other than 1 gets OR0, so the caller must rule out type 0 first.
hw::Reg32 LM_Phapi::OptionRegOfBoard() const {
  const u32 immr = hw::ReadSpr(hw::kSprImmr) & 0xFFFF0000u;
  return hw::Reg32(immr + (m_dwBoardType == 1 ? kOR3 : kOR0));
}

// Accepts 0 to 15, or -1 to return to the wait states found by DetectBoard.
void LM_Phapi::SetFPGAAccessWS(int ws) {
  if (m_dwBoardType == 0) {
    ExceptionThrow(ALG_ERR_BOARD_TYPE, SRC_POS, "unknown Controller Board type");
    return;
  }
  const long value = ws == -1 ? static_cast<long>(m_dwDefaultWS) : ws;
  if (value < 0 || value > kMaxWaitStates) {
    ExceptionThrow(ALG_ERR_RANGE, SRC_POS, nullptr);
    return;
  }
  const hw::Reg32 optionReg = OptionRegOfBoard();
  // Replaces only the wait state field; a value of 3 is written as 0x30 and the other option bits
  // stay.
  optionReg.Set((optionReg.Get() & ~kOrScyMask) | static_cast<u32>(value) << kOrScyShift);
  if (m_dwBoardType == 1 && (optionReg.Get() & kOrPatchBit) != 0) {
    ose::dbgprintf("LM_Phapi::SetFPGAAccessWS: patching mem controller setup\n");
    optionReg.ClrBits(kOrPatchBit);
  }
}

void LM_Phapi::SetNandLegacyMode(bool on) {
  if (on)
    m_pNandModeReg.SetBits(kNandLegacy);
  else
    m_pNandModeReg.ClrBits(kNandLegacy);
}

u16 LM_Phapi::ActiveDUTMaskGet() { return static_cast<u16>((m_pSktCtrlReg.Get() & kSktActiveMask) >> kSktActiveShift); }

// Sockets are numbered in the opposite direction to DUTs. With four sockets, DUT mask 0x3 becomes
// socket mask 0xC.
u16 LM_Phapi::ActiveSocketMaskGet() {
  const u16 duts = ActiveDUTMaskGet();
  u16 sockets = 0;
  for (int dut = 0; dut < MAX_SOCKET_NUM; ++dut)
    if (duts & (1u << dut)) sockets |= static_cast<u16>(1u << (MAX_SOCKET_NUM - 1 - dut));
  return sockets;
}

// The register field counts from 0 and *dut from 1. *dut is written in either mode; the result
// tells whether single socket mode is on.
bool LM_Phapi::ActiveReadDUTGet(u16* dut) {
  *dut = static_cast<u16>(((m_pSktCtrlReg.Get() & kSktReadDutMask) >> kSktReadDutShift) + 1);
  return (m_pModeReg.Get() & kModeSingleSkt) != 0;
}

// Mirrors the DUT number: with four sockets, DUT 1 is socket 4 and DUT 4 is socket 1.
bool LM_Phapi::ActiveReadSocketGet(u16* socket) {
  u16 dut = 0;
  const bool single = ActiveReadDUTGet(&dut);
  *socket = static_cast<u16>(MAX_SOCKET_NUM + 1 - dut);
  return single;
}

// Bit 0 of the mask stands for DUT 1, so 0x5 sets 0x5000 and activates DUTs 1 and 3. A mask of 0
// activates none. A mask above 0xF is refused before a register changes.
void LM_Phapi::SetGangSktMode(u16 dutMask) {
  if (dutMask > 0xF) {
    ExceptionThrow(ALG_ERR_RANGE, SRC_POS, nullptr);
    return;
  }
  m_pModeReg.ClrBits(kModeSingleSkt);
  m_pSktCtrlReg.Set(static_cast<u16>((m_pSktCtrlReg.Get() & ~kSktActiveMask) | dutMask << kSktActiveShift));
}

// DUT numbers start at 1, and 0 leaves single mode on with no DUT active.
void LM_Phapi::SetSingleSktMode(u16 dut) {
  if (dut > MAX_SOCKET_NUM) {
    ExceptionThrow(ALG_ERR_RANGE, SRC_POS, nullptr);
    return;
  }
  m_pModeReg.SetBits(kModeSingleSkt);
  u16 ctrl = static_cast<u16>(m_pSktCtrlReg.Get() & ~(kSktReadDutMask | kSktActiveMask));
  // DUT 3 gives 0x0200 for reading and 0x4000 for the active bit, together 0x4200. Both fields go
  // out in one write, so they change together.
  if (dut != 0) ctrl |= static_cast<u16>((dut - 1) << kSktReadDutShift | 1u << (kSktActiveShift + dut - 1));
  m_pSktCtrlReg.Set(ctrl);
}

void LM_Phapi::EnableHWByteSwap(bool on) {
  if (on)
    m_pSktCtrlReg.SetBits(kSktByteSwap);
  else
    m_pSktCtrlReg.ClrBits(kSktByteSwap);
}

// The meaning of the shift bit turns over with the byte swap: switching on sets it while the swap
// is on and clears it while the swap is off. Settle the swap first, because EnableHWByteSwap does
// not adjust this bit.
void LM_Phapi::EnableAddressShift(bool on) {
  const bool swapped = (m_pSktCtrlReg.Get() & kSktByteSwap) != 0;
  if (swapped == on)
    m_pNandModeReg.SetBits(kNandAddrShift);
  else
    m_pNandModeReg.ClrBits(kNandAddrShift);
}

// Clears both shift bits first so that at most one is set. Mode 1 picks the 32-bit shift, mode 0
// the ordinary one, and another value leaves both off.
void LM_Phapi::Set32BitAddressShift(int mode) {
  m_pNandModeReg.ClrBits(kNand32BitAddrShift | kNandAddrShift);
  if (mode == 1) m_pNandModeReg.SetBits(kNand32BitAddrShift);
  if (mode == 0) m_pNandModeReg.SetBits(kNandAddrShift);
}

void LM_Phapi::SetGNGWSBit(bool on) {
  if (on)
    m_pModeReg.SetBits(kModeGngWs);
  else
    m_pModeReg.ClrBits(kModeGngWs);
}

// The frequency is in place before the output is enabled, and the output is disabled before the
// oscillator stops. freq must fit in eight bits, or it would spill past its field; it is ignored
// when switching off.
void LM_Phapi::OSC_Control_A31(bool on, AlgorithmTypes::OSC_FREQ_E freq) {
  if (on) {
    m_pOscEnableReg.ClrBits(kOscOff);
    m_pOscFreqReg.Set((m_pOscFreqReg.Get() & ~kOscFreqMask) | (static_cast<u32>(freq) << kOscFreqShift));
    m_pModeReg.SetBits(kModeOscOut);
  } else {
    m_pModeReg.ClrBits(kModeOscOut);
    m_pOscEnableReg.SetBits(kOscOff);
  }
}

void LM_Phapi::ScopePinSet(bool on) {
  if (on)
    m_pScopeReg.SetBits(kScopePin);
  else
    m_pScopeReg.ClrBits(kScopePin);
}

u16 LM_Phapi::FPGAVerGet() { return static_cast<u16>(m_pFpgaVerReg.Get()); }

// A reading lower than the last one means the 32-bit microsecond counter wrapped, which is worth
// 4294967 whole milliseconds. After 4294967000, a reading of 500 gives 0 + 4294967. Two wraps
// between calls look like one, so it must be called at least once in about 71 minutes.
u32 LM_Phapi::ClockMS() {
  const u32 nowUs = ose::ClockUs();
  if (nowUs < g_lastClockUs) g_clockCarryMs += 4294967u;
  g_lastClockUs = nowUs;
  return nowUs / 1000 + g_clockCarryMs;
}

// Only stores the function, so one added after initialisation waits for another run of Initialize.
// The eleventh is dropped with a debug message.
void LM_Phapi::InitCallbackSet(void (*fn)()) {
  if (nNumInitCB >= kMaxInitCallbacks) {
    ose::dbgprintf("LM_Phapi::InitCallbackSet: Max exceeded\n");
    return;
  }
  InitializeCallBacks[nNumInitCB++] = fn;
}

// Can return to its caller, so code that reports an error here must leave by itself. It also works
// before a host is registered, with the debug output alone.
void LM_Phapi::ExceptionThrow(u32 code, u16 line, const char* file, const char* msg) {
  if (m_flashapi_p != nullptr) m_flashapi_p->ExceptionThrow(code, line, file, msg);
  if (msg != nullptr)
    ose::dbgprintf("Error at %s line %d: %s\n", file, line, msg);
  else
    ose::dbgprintf("Error at %s line %d\n", file, line);
}

// Bit n of the mask selects entry n. A new failure overwrites the earlier one of that DUT, and
// unselected entries keep theirs.
void LM_Phapi::SocketFailStatusSet(AlgorithmTypes::DEV_OP_E op, u8 dutMask, u64 value) {
  for (int dut = 0; dut < MAX_SOCKET_NUM; ++dut) {
    if ((dutMask & (1u << dut)) == 0) continue;
    m_SocketFailStatus[dut].dwOp = op;
    m_SocketFailStatus[dut].ullAddr = value;
  }
}

// Counts DUTs from 0, unlike SetSingleSktMode. ExcErrorMsg does not return, so the array is read
// only with an index in range.
void LM_Phapi::SocketFailStatusGet(int dut, AlgorithmTypes::DEV_OP_E& op, u64& value) {
  if (dut < 0) ExcErrorMsg(ALG_ERR_ASSERT, SRC_POS, "assert failed: nDUT>=0");
  if (dut >= MAX_SOCKET_NUM) ExcErrorMsg(ALG_ERR_ASSERT, SRC_POS, "assert failed: nDUT<MAX_SOCKET_NUM");
  op = m_SocketFailStatus[dut].dwOp;
  value = m_SocketFailStatus[dut].ullAddr;
}

void LM_Phapi::SocketFailStatusClear() {
  for (auto& status : m_SocketFailStatus) status = {AlgorithmTypes::DEV_OP_NONE, 0};
}

u16 ActiveDUTMaskGet() { return LM_Phapi::Ready().ActiveDUTMaskGet(); }
u16 ActiveSocketMaskGet() { return LM_Phapi::Ready().ActiveSocketMaskGet(); }
void ScopePinSet(bool on) { LM_Phapi::Ready().ScopePinSet(on); }
u32 SingleSktBaseAddrGet() { return LM_Phapi::Ready().SingleSktBaseAddrGet(); }
u32 GangSktBaseAddrGet() { return LM_Phapi::Ready().GangSktBaseAddrGet(); }

u32 SysEvtChk() {
  LM_Phapi::Ready();
  FlashProgAPI* host = LM_Phapi::HostGet();
  return host != nullptr ? host->SysEvtChk() : 0;
}

void ExcErrorMsg(u32 code, u16 line, const char* file, const char* msg) {
  LM_Phapi::Ready();
  FlashProgAPI* host = LM_Phapi::HostGet();
  if (host != nullptr) host->ExceptionThrow(code, line, file, msg);
  // Every caller runs after the host registered; reaching here is a fault of the module itself.
  LM_Phapi::ExceptionThrow(code, line, file, msg);
  // Keeps the [[noreturn]] promise when the host's handler comes back.
  throw std::logic_error("error report with no host registered");
}
