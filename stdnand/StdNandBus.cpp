// Sockets and dies, per-socket device addresses, status polling, reset, failure reports and single-page
// writes: the machinery every device operation shares.
#include <bitset>

#include "SourcePos.h"
#include "alg/LM_Phapi.h"
#include "hw/ByteOrder.h"
#include "stdnand/StdNand.h"

namespace {
// Drives the NAND bus: it latches commands and addresses, polls status through the compare
// registers, and picks the die and the sockets that take part. BlkAddSet opens an operation by
// waiting for ready, resetting if asked, and sending a command with one address per socket;
// ProgramOnePage adds data, confirm and a second wait. A timeout goes through MisCompare to the
// host, whose answer becomes the result. m_pinCE holds the chip enable in use, so SwitchToDie must
// run before cycles meant for another die.
constexpr char kSrcFile[] = "..\\stdnand.cpp";

constexpr u16 kAllDutsOwnData = 0xFFFF;
constexpr u32 kPollSpin = 10;
// 8-bit page data goes out with the external interrupts masked on devices that ask for it.
constexpr u32 kCmdfIrqMask8BitData = CMDF_READ_CONFIRM_AGAIN;

int BitCount(u32 mask) { return static_cast<int>(std::bitset<32>(mask).count()); }
}  // namespace

// --- bus cycles ---

void StdNand::CommandCycle(u8 cmd) {
  m_pNandAPI->SetCLE(true);
  m_pNandAPI->m_pDataPort.Set(cmd);
  m_pNandAPI->SetCLE(false);
}

void StdNand::AddressCycle(u8 value) {
  m_pNandAPI->SetALE(true);
  m_pNandAPI->m_pDataPort.Set(value);
  m_pNandAPI->SetALE(false);
}

void StdNand::CeSet(PIN_LEVEL_E level) { m_pNandAPI->PinSet(static_cast<PIN_NAME_E>(m_pinCE), level); }

void StdNand::CePulse() {
  CeSet(PIN_LEVEL_HIGH);
  CeSet(PIN_LEVEL_LOW);
}

// Bits set in mask are left out of the comparison. GangReadCycle then returns one bit per socket
// that differs, so 0 means a match everywhere.
void StdNand::CompareSet(u16 value, u16 mask) {
  m_CompareMask_p.Set(mask);
  m_CompareValue_p.Set(value);
}

// --- addresses ---

u32 StdNand::AddrCycleCount(u32 aleStyle) {
  // Column and row cycles are counted together: 1 + 2 for style 0, 1 + 3 for style 1, 2 + 2 for
  // styles 2 and 4, and 2 + 3 for the rest. For an unknown style the 0 makes AddressCycles send
  // nothing.
  switch (aleStyle) {
    case 0:
      return 3;
    case 1:
    case 2:
    case 4:
      return 4;
    case 3:
    case 5:
    case 6:
    case 7:
      return 5;
    default:
      return 0;
  }
}

u32 StdNand::RowStartIndex() const { return m_AleStyle <= 1 ? 1 : 2; }

StdNand::DutAddress StdNand::PageAddress(const u32* dieBlocks, u32 page, u32 column) const {
  DutAddress addr{};
  const bool oneColumnByte = m_AleStyle <= 1;
  for (int dut = 0; dut < MAX_SOCKET_NUM; ++dut) {
    // With 64 pages per block, block 2050 and page 5 give row 131205 = 0x20085, stored as the
    // bytes 0x85, 0x00, 0x02. All three row bytes are filled in for every style; AddressCycles
    // leaves out the last when the style has two row cycles.
    const u32 row = dieBlocks[dut] * m_PagesPerBlock + (page & 0xFFFF);
    u32 k = 0;
    addr.bytes[k++][dut] = static_cast<u16>(column & 0xFF);
    if (!oneColumnByte) addr.bytes[k++][dut] = static_cast<u16>((column >> 8) & 0xFF);
    for (u32 shift = 0; shift < 24; shift += 8) addr.bytes[k++][dut] = static_cast<u16>((row >> shift) & 0xFF);
  }
  return addr;
}

void StdNand::AddressCycles(const DutAddress& addr, u32 from) {
  const bool masked = (m_DevParms_p->dwCmdFlags & CMDF_ADDR_IRQ_MASK) != 0;
  const u32 to = AddrCycleCount(m_AleStyle);
  // Interrupts are masked around each cycle singly, not around the whole run, which keeps the
  // masked time short.
  for (u32 k = from; k < to; ++k) {
    const u32 previous = masked ? hw::IrqMask() : 0;
    m_pNandAPI->AddrWriteSet(addr.bytes[k]);
    if (masked) hw::IrqRestore(previous);
  }
}

void StdNand::GenerateDevAddr(const u32* blocks, u32 page, u32* words) {
  if (m_AleStyle > kMaxAleStyle) return;
  u32 packed[3] = {};
  for (int dut = 0; dut < MAX_SOCKET_NUM; ++dut) {
    const u32 row = page + blocks[dut] * m_PagesPerBlock;
    // Byte k of every socket's row shares one word, socket 0 in the lowest byte. With 64 pages per
    // block, page 0 and blocks 1, 2, 1, 1 the rows are 0x40, 0x80, 0x40, 0x40, so packed[0] is
    // 0x40408040.
    for (u32 k = 0; k < 3; ++k) packed[k] |= ((row >> (8 * k)) & 0xFF) << (8 * dut);
  }
  const u32 first = m_AleStyle <= 1 ? 1 : 2;
  for (u32 k = 0; k < 5; ++k) words[k] = 0;
  for (u32 k = 0; k < 3; ++k) words[first + k] = packed[k];
}

// addrBlock serves only the address in failure reports, while dieBlocks is what goes to the
// device; the two can differ when a scheme remaps blocks.
u32 StdNand::BlkAddSet(u8 cmd, bool waitAndRepeat, u32 addrBlock, const u32* dieBlocks, u32 page, u32 polls,
                       bool rowOnly) {
  const u32 address = DeviceAddrCompute(addrBlock, page);
  if (BusyWait(static_cast<int>(polls), DEV_OP_DEVICE, static_cast<int>(address), true) != 0) return 1;
  const bool resetFirst = (m_bResetBeforeProgram && cmd == nand::kCmdProgram) ||
                          (m_bResetBeforeRead && (cmd == nand::kCmdRead || cmd == nand::kCmdReadConfirm));
  if (resetFirst) {
    CePulse();
    CommandCycle(nand::kCmdReset);
    if (BusyWait(static_cast<int>(m_reset_timeout), DEV_OP_DEVICE, 0, true) != 0) return 1;
  }
  if (m_AleStyle <= kMaxAleStyle) {
    const DutAddress addr = PageAddress(dieBlocks, page, 0);
    CommandCycle(cmd);
    if (m_DevParms_p->dwCmdFlags & CMDF_CE_PULSE_AFTER_CMD) CePulse();
    AddressCycles(addr, rowOnly ? RowStartIndex() : 0);
  }
  if (waitAndRepeat) {
    if (BusyWait(static_cast<int>(polls), DEV_OP_DEVICE, static_cast<int>(address), true) != 0) return 1;
    // The wait leaves the device answering with its status, so a read command is sent once more to
    // bring it back to page data.
    CommandCycle(cmd);
  }
  return 0;
}

// --- status, reset and failures ---

u32 StdNand::BusyWait(int polls, DEV_OP_E op, int address, bool report) {
  // Only the ready bit is compared: m_ReadyBit 0x40 gives the mask 0xFFBF.
  CompareSet(m_ReadyBit, static_cast<u16>(~m_ReadyBit));
  CommandCycle(nand::kCmdReadStatus);
  if (polls <= 0) return 0;
  u16 busy = 0;
  for (int n = 0; n < polls; ++n) {
    busy = GangReadCycle();
    if (busy == 0) return 0;
    if (m_DevParms_p->dwDevFlags & DEVF_REPEAT_CMD) CommandCycle(nand::kCmdReadStatus);
    hw::Spin(kPollSpin);
  }
  // Without report a timeout looks the same as ready. With it, the bits still set in busy name the
  // late sockets, and a host that wants to go on turns the timeout into 0.
  if (!report) return 0;
  return MisCompare(op, static_cast<u8>(busy), static_cast<u32>(address), 0) ? 0 : 1;
}

u32 StdNand::ResetDie() {
  CePulse();
  CommandCycle(nand::kCmdReset);
  if (BusyWait(static_cast<int>(m_reset_timeout), DEV_OP_DEVICE, 0, true) != 0) return 1;
  const u32 blockZero[MAX_SOCKET_NUM] = {};
  // Sending a read command after the reset, and repeating it after the wait, leaves the die in
  // read mode rather than status mode.
  const u32 stopped = BlkAddSet(nand::kCmdRead, true, 0, blockZero, 0, m_read_timeout, false);
  CeSet(PIN_LEVEL_HIGH);
  return stopped != 0 ? 1 : 0;
}

u32 StdNand::ResetDevice() {
  u32 failed = 0;
  for (u32 die = 0; die < DieCount() && failed == 0; ++die) {
    SwitchToDie(die, nullptr);
    failed = ResetDie();
  }
  SwitchToDie(0, nullptr);
  CeSet(PIN_LEVEL_HIGH);
  return failed;
}

bool StdNand::MisCompare(DEV_OP_E op, u8 dutMask, u32 address, u16 data) {
  if (dutMask == 0) return m_SwitchedOffDuts != 0;
  LM_Phapi::Ready().SocketFailStatusSet(op, dutMask, address);
  return HostFailAnswer(op, dutMask, address, data);
}

// The host answers for the job as it knows it: a socket StdNand switched off for a die or a page is still in
// the job, so it is shown active while the host judges, and switched off again unless the host took it out.
bool StdNand::HostFailAnswer(DEV_OP_E op, u8 dutMask, u32 address, u16 data) {
  const u32 parked = m_SwitchedOffDuts & ~ActiveDUTMaskGet();
  for (int dut = 0; dut < MAX_SOCKET_NUM; ++dut)
    if (parked & (1u << dut)) SocketStateTo(dut, SKT_STATE_ACTIVE);
  const bool goOn = m_FlashProgAPI_p->DUTFailReport(op, dutMask, address, data);
  for (int dut = 0; dut < MAX_SOCKET_NUM; ++dut) {
    const u32 bit = 1u << dut;
    if ((parked & bit) == 0) continue;
    // A socket the host took out loses its bit in m_SwitchedOffDuts; if the bit stayed,
    // SetDutsState would later switch that socket back on.
    if (SocketStateOf(dut) == SKT_STATE_ACTIVE)
      SocketStateTo(dut, SKT_STATE_DISABLED);
    else
      m_SwitchedOffDuts &= ~bit;
  }
  return goOn;
}

// --- dies ---

u32 StdNand::DieCount() const { return DieCountGet(*m_DevParms_p); }

bool StdNand::CheckDieExist(u32 die, const u32* dieIdx) {
  if (DieCount() == 1 || dieIdx == nullptr) return true;
  for (int dut = 0; dut < MAX_SOCKET_NUM; ++dut)
    if (dieIdx[dut] == die) return true;
  return false;
}

bool StdNand::SwitchToDie(u32 die, const u32* dieIdx) {
  if (DieCount() == 1) return true;
  if (die >= DieCount()) FailF(ALG_ERR_ASSERT, SRC_POS, "assert failed: die %u < %u", die, DieCount());
  // The old die's CE must go high before m_pinCE is replaced, since CeSet drives whatever pin
  // m_pinCE holds.
  CeSet(PIN_LEVEL_HIGH);
  // dieIdx {0, 1, 1, 0} and die 1 give mask 0x6; without dieIdx all sockets are asked for.
  u32 mask = 0xFF;
  if (dieIdx != nullptr) {
    mask = 0;
    for (int dut = 0; dut < MAX_SOCKET_NUM; ++dut)
      if (dieIdx[dut] == die) mask |= 1u << dut;
  }
  // With no socket left active, m_pinCE still names the old die and its CE is high, so the caller
  // must not go on to bus cycles.
  if (!SetDutsState(mask)) return false;
  m_pinCE = m_pDieInfo[die].dwPinCE;
  CeSet(PIN_LEVEL_LOW);
  m_DevParms_p->usDeviceId = static_cast<u16>(m_pDieInfo[die].dwDeviceId);
  return true;
}

u32 StdNand::BlockNumTranslate(u32 logBlock, u32* physBlocks, u32* dieBlocks, u32* dieIdx) {
  // The block has three sources: logBlock itself without physBlocks, the scheme's map inside the
  // image, and past the image the caller's physBlocks entries, which must then be filled in before
  // the call.
  const bool inImage =
      physBlocks != nullptr && (logBlock < m_bb_mgr_p->NumBlocksProgGet() || logBlock < m_bb_mgr_p->NumBlocksReadGet());
  u32 work[MAX_SOCKET_NUM];
  for (int dut = 0; dut < MAX_SOCKET_NUM; ++dut) {
    work[dut] = physBlocks != nullptr && !inImage ? physBlocks[dut] : logBlock;
    dieBlocks[dut] = work[dut];
    if (dieIdx != nullptr) dieIdx[dut] = 0;
  }
  if (inImage) m_bb_mgr_p->BlockNumTranslate(logBlock, work);
  const bool relative = (m_DevParms_p->dwDevFlags & DEVF_DIE_RELATIVE_BLOCKS) != 0;
  const u32 inJob = ActiveDUTMaskGet() | m_SwitchedOffDuts;
  for (int dut = 0; dut < MAX_SOCKET_NUM; ++dut) {
    if (physBlocks != nullptr) physBlocks[dut] = work[dut];
    const int die = DieOfBlock(work[dut]);
    // A scheme's block outside every die must not reach the device as some other block; a scheme that has
    // no block for it (a map entry of none) leaves the logical block addressed.
    if (die < 0 && physBlocks != nullptr && work[dut] != BadBlockMgr::kNoBlock && (inJob & (1u << dut)) != 0)
      FailF(ALG_ERR_ADDRESS, SRC_POS, "blk=%u: block %u of Skt%d is on no die", static_cast<unsigned>(logBlock),
            static_cast<unsigned>(work[dut]), static_cast<int>(HostSocket(dut)));
    if (die < 0) continue;
    if (dieIdx != nullptr) dieIdx[dut] = static_cast<u32>(die);
    // On a part that numbers blocks within each die, block 2050 of a die starting at 2048 is
    // addressed as 2, while physBlocks keeps 2050.
    dieBlocks[dut] = relative ? work[dut] - m_pDieInfo[die].dwFirstBlock : work[dut];
  }
  return 1;
}

int StdNand::DieOfBlock(u32 block) const {
  if (m_pDieInfo == nullptr) return -1;
  for (u32 die = 0; die < DieCount(); ++die)
    if (m_pDieInfo[die].dwFirstBlock <= block && block <= m_pDieInfo[die].dwLastBlock) return static_cast<int>(die);
  return -1;
}

// --- sockets ---

bool StdNand::SetDutsState(u32 dutMask) {
  if (m_DevParms_p->dwResetFlags & RSTF_FF_ON_SOCKET_CHANGE) m_pNandAPI->m_pDataPort.Set(0xFF);
  const u32 active = ActiveDUTMaskGet();
  int activeCount = BitCount(active);
  for (int dut = 0; dut < MAX_SOCKET_NUM; ++dut) {
    const u32 bit = 1u << dut;
    // Mask 0x3 with 0xF active switches off sockets 2 and 3 and records 0xC. A later 0xFF brings
    // back just those two; a socket the host disabled has no bit there and stays off.
    if ((dutMask & bit) == 0 && (active & bit) != 0) {
      SocketStateTo(dut, SKT_STATE_DISABLED);
      m_SwitchedOffDuts |= bit;
      if (m_bPerDutCE) CePulse();
      --activeCount;
    } else if ((dutMask & bit) != 0 && (active & bit) == 0 && (m_SwitchedOffDuts & bit) != 0) {
      SocketStateTo(dut, SKT_STATE_ACTIVE);
      m_SwitchedOffDuts &= ~bit;
      if (m_bPerDutCE) CeSet(PIN_LEVEL_LOW);
      ++activeCount;
    }
  }
  return activeCount > 0;
}

u32 StdNand::SocketStateOf(int dut) {
  return m_FlashProgAPI_p->SocketStateGet(static_cast<u16>(HostSocket(dut)));
}

void StdNand::SocketStateTo(int dut, u32 state) {
  m_FlashProgAPI_p->SocketStateSet(state, HostSocket(dut));
}

bool StdNand::SocketPark(int dut) {
  // The answer must be kept: m_SwitchedOffDuts does not record a socket taken this way, so the
  // caller's taken array alone tells which ones to switch on again.
  if (SocketStateOf(dut) != SKT_STATE_ACTIVE) return false;
  SocketStateTo(dut, SKT_STATE_DISABLED);
  return true;
}

void StdNand::DisableAllDutsExcept(int keep, bool taken[MAX_SOCKET_NUM]) {
  for (int dut = 0; dut < MAX_SOCKET_NUM; ++dut) taken[dut] = dut != keep && SocketPark(dut);
}

void StdNand::EnableDutsExcept(int keep, const bool taken[MAX_SOCKET_NUM]) {
  for (int dut = 0; dut < MAX_SOCKET_NUM; ++dut)
    if (dut != keep && taken[dut]) SocketStateTo(dut, SKT_STATE_ACTIVE);
}

u8 StdNand::CheckDutlife(DATA_MODE_E mode, u8** data) {
  // 0xFF means no restriction and 0 no data at all. With 0xF active and no data for socket 1 the
  // answer is 0xD; if socket 1 is inactive anyway, it is 0xFF.
  if (mode == BadBlockMgr::DATA_MODE_GANG) return data[0] != nullptr ? 0xFF : 0;
  u32 missing = 0;
  for (int dut = 0; dut < MAX_SOCKET_NUM; ++dut)
    if (data[dut] == nullptr) missing |= 1u << dut;
  if (missing == 0) return 0xFF;
  if (missing == 0xF) return 0;
  const u32 active = ActiveDUTMaskGet();
  const u32 alive = active & ~missing;
  return alive == active ? 0xFF : static_cast<u8>(alive);
}

// --- page writes ---

void StdNand::PageProgramGang(const u8* data, u32 words) {
  if (m_DataWidth == 16) {
    m_pNandAPI->DataWriteBuff16(data, words);
    return;
  }
  const bool masked = (m_DevParms_p->dwCmdFlags & kCmdfIrqMask8BitData) != 0;
  const u32 previous = masked ? hw::IrqMask() : 0;
  m_pNandAPI->DataWriteBuff8(data, words);
  if (masked) hw::IrqRestore(previous);
}

// A socket without data gets the erased value, which leaves its page as it is.
void StdNand::PageProgramSet(u8* const* data, u32 words) {
  for (u32 i = 0; i < words; ++i) {
    for (int dut = 0; dut < MAX_SOCKET_NUM; ++dut) {
      const u8* page = data[dut];
      u16 value = m_DataWidth == 16 ? nand::kErasedWord : static_cast<u16>(nand::kErasedWord & 0xFF);
      if (page != nullptr) value = m_DataWidth == 16 ? hw::LoadBE16(page + 2 * i) : page[i];
      m_pNandAPI->m_pDutDataPort[dut].Set(value);
    }
    // All socket ports must be loaded before the single write on the shared port, which has to
    // fall while the write-enable register is at 0xFFFF. The former value then goes back for later
    // writes.
    const u16 writeEnable = m_pNandAPI->m_pDutWriteEnableReg.Get();
    m_pNandAPI->m_pDutWriteEnableReg.Set(kAllDutsOwnData);
    m_pNandAPI->m_pDataPort.Set(0);
    m_pNandAPI->m_pDutWriteEnableReg.Set(writeEnable);
    for (const hw::Reg16& port : m_pNandAPI->m_pDutDataPort) port.Set(0);
  }
}

// A program that never turns ready is the socket's failure: reported, and the host decides whether to go on.
u32 StdNand::ProgramOnePage(u32 block, const u32* dieBlocks, u32 page, const u8* data, u32 words, bool stopCheck) {
  const u32 programTimeout = m_DevParms_p->dwProgTimeout;
  if (BlkAddSet(nand::kCmdProgram, false, block, dieBlocks, page, programTimeout, false) != 0) return kDutWriteFailed;
  // Stopping here is still possible without a trace on the page, because the device starts
  // programming at the confirm command.
  if (stopCheck && m_FlashProgAPI_p->SysEvtChk() != 0) return kDutWriteStopped;
  PageProgramGang(data, words);
  CommandCycle(nand::kCmdProgramConfirm);
  hw::Spin(kPollSpin);
  const u32 address = DeviceAddrCompute(block, page);
  if (BusyWait(static_cast<int>(programTimeout), DEV_OP_PROGRAM, static_cast<int>(address), true) != 0)
    return kDutWriteFailed;
  return kDutWriteOk;
}

u32 StdNand::PageProgramDut(int dut, u32 logBlock, const u32* physBlocks, int page, const u8* data, u32 words) {
  CeSet(PIN_LEVEL_HIGH);
  bool taken[MAX_SOCKET_NUM];
  DisableAllDutsExcept(dut, taken);
  CePulse();
  // physBlocks goes to the device as it stands, so it must already be in the die's numbering.
  // Failed and stopped results also pass on to EnableDutsExcept, which brings the other sockets
  // back.
  const u32 result = ProgramOnePage(logBlock, physBlocks, static_cast<u32>(page), data, words, true);
  EnableDutsExcept(dut, taken);
  CePulse();
  return result;
}
