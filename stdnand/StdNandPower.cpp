// Power-up with the safety ID check and the bad-block scan, the ID check, and power-down with the re-scan.
#include <cstring>
#include <string>

#include "SourcePos.h"
#include "alg/LM_Phapi.h"
#include "device/ModuleConfig.h"
#include "ose/Ose.h"
#include "stdnand/StdNand.h"

namespace {
constexpr char kSrcFile[] = "..\\stdnand.cpp";

constexpr u32 kPinPowerControl = 12;
constexpr u32 kPinA19 = 179;
constexpr int kSafetyIdPasses = 256;
constexpr u32 kExtraIdAddressBase = 0xED00;
constexpr u32 kPostPowerUpSpin = 10000;
constexpr u32 kPowerDownSpin = 1000;
constexpr u32 kPowerSettleMs = 10;
constexpr int kNothingToMark = 2;
constexpr int kMarkedWithoutWriting = 1;
}  // namespace

u32 StdNand::PowerUp() {
  ose::dbgprintf("StdNand::PowerUp\n");
  SetUpPrePowerUp();
  const DEVPARMS& parms = *m_DevParms_p;
  if (parms.dwDevFlags & DEVF_SUPPLY3_FIRST) {
    m_FlashProgAPI_p->Supply3Set(parms.usSupply3, 0);
    m_FlashProgAPI_p->Supply1Set(parms.usSupply1, 0);
  } else {
    m_FlashProgAPI_p->Supply1Set(parms.usSupply1, 0);
    m_FlashProgAPI_p->Supply3Set(parms.usSupply3, 0);
  }
  m_FlashProgAPI_p->Supply2Set(parms.usSupply2, 1);
  const u32 result = SetUpPostPowerUp();
  m_QXStreamPos = ~u64{0};
  return result;
}

// A power cycle starts with every socket back that an earlier one of StdNand's own operations took out.
void StdNand::RestoreSwitchedOffDuts() {
  for (int dut = 0; dut < MAX_SOCKET_NUM; ++dut)
    if (m_SwitchedOffDuts & (1u << dut))
      SocketStateTo(dut, SKT_STATE_ACTIVE);
  m_SwitchedOffDuts = 0;
}

u32 StdNand::SetUpPrePowerUp() {
  ose::dbgprintf("StdNand::SetUpPrePowerUp\n");
  RestoreSwitchedOffDuts();
  m_FirstOpFlags = 0xFF;
  m_ChipECC = 0xF0;
  for (u32& left : m_ErrBitsLeft) left = ~0u;
  std::memset(m_PrimaryBadBlockInfo_p.Get(), 0, m_DevBlocks);
  std::memset(m_SecondaryBadBlockInfo_p.Get(), 0, m_DevBlocks);
  m_SchemeMarkPageDuts.assign(m_DevBlocks, 0);
  if (m_pNandAPI->SpeedUpInstalled()) InitStateMachine();
  InitNandPins();
  if (m_FlashProgAPI_p->PinValidChk(m_pinSE)) m_FlashProgAPI_p->PinSet(m_pinSE, PIN_LEVEL_LOW, 0, 0);
  m_FlashProgAPI_p->PinSet(kPinPowerControl, PIN_LEVEL_LOW, 0, 0);
  if (m_DevParms_p->dwAdapter != ADAPTER_A19_UNDRIVEN) m_FlashProgAPI_p->PinSet(kPinA19, PIN_LEVEL_LOW, 0, 0);
  CeSet(PIN_LEVEL_HIGH);
  return 0;
}

u32 StdNand::SetUpPostPowerUp() {
  ose::dbgprintf("StdNand::SetUpPostPowerUp\n");
  hw::Spin(kPostPowerUpSpin);
  SwitchToDie(0, nullptr);
  m_FlashProgAPI_p->PinSet(kPinPowerControl, PIN_LEVEL_HIGH, 0, 0);
  if (m_DevParms_p->dwAdapter != ADAPTER_A19_UNDRIVEN) m_FlashProgAPI_p->PinSet(kPinA19, PIN_LEVEL_LOW, 0, 0);
  CeSet(PIN_LEVEL_HIGH);
  m_FlashProgAPI_p->PinDriversEnable(1);
  ose::Delay(kPowerSettleMs);
  if (ResetDevice() != 0) Fail(ALG_ERR_SETTING, SRC_POS, "Unknown error calling ResetDie");
  if (!m_bSafetyIDCheckOff) IDCheckLoop(kSafetyIdPasses);
  if (BadBlockMemUpdate(m_PrimaryBadBlockInfo_p.Get()) == 1)
    Fail(ALG_ERR_SETTING, SRC_POS, "Unknown error calling BadBlockMemUpdate");
  TakeSchemeBlocksToMark();
  ReportBadBlocksToScheme();
  if (ResetDevice() != 0) Fail(ALG_ERR_SETTING, SRC_POS, "Unknown error calling ResetDie");
  return PreProgVeriBlocksFlagRestore();
}

void StdNand::TakeSchemeBlocksToMark() {
  m_MarkBadResult =
      m_bb_mgr_p->GetBlocksToMarkBad(m_NumBlocksToMark, m_BlocksToMark, m_pMarkPageBuf.Get(), &m_MarkPageCount);
  if (m_MarkBadResult == kNothingToMark) return;
  if (m_pInitialBadBlockInfo != nullptr) Fail(ALG_ERR_SETTING, SRC_POS, "Memory Leak Detected");
  m_pInitialBadBlockInfo = new u8[m_DevBlocks];
  std::memcpy(m_pInitialBadBlockInfo, m_PrimaryBadBlockInfo_p.Get(), m_DevBlocks);
  AddNewBadBlocksToTable(m_PrimaryBadBlockInfo_p.Get());
}

void StdNand::ReportBadBlocksToScheme() {
  m_bb_mgr_p->NewDevicesNotify();
  for (u32 block = 0; block < m_DevBlocks; ++block) {
    const u8 duts = m_PrimaryBadBlockInfo_p[block];
    if (duts != 0 && m_bb_mgr_p->ReportBadBlock(duts, block) != 0)
      Fail(ALG_ERR_SETTING, SRC_POS, "Unknown error calling ReportBadBlock");
  }
  m_bb_mgr_p->ReportBackBadBlock(m_PrimaryBadBlockInfo_p.Get());
  m_bb_mgr_p->PostBadBlockInfo();
  if (m_bb_mgr_p->BadBlocksReadNotify())
    Fail(ALG_ERR_SETTING, SRC_POS, "unexpected number or position of bad blocks see eventlog");
}

// --- ID reads ---

void StdNand::ReadIdCommand() {
  if (m_DevParms_p->dwDevFlags & DEVF_REPEAT_CMD) {
    CommandCycle(nand::kCmdReadId);
    AddressCycle(0x00);
    m_CompareValue_p.Set(m_DevParms_p->usMakerId);
  }
  CommandCycle(nand::kCmdReadId);
  AddressCycle(0x00);
}

u16 StdNand::IdCompareRead(u16 expected) {
  m_CompareValue_p.Set(expected);
  return GangReadCycle();
}

// Maker ID, and the device ID only when every socket gave the right maker; *compared is the last ID read.
u16 StdNand::MakerAndDeviceIdMismatch(u16* compared) {
  *compared = m_DevParms_p->usMakerId;
  const u16 mismatch = IdCompareRead(*compared);
  if (mismatch != 0) return mismatch;
  *compared = m_DevParms_p->usDeviceId;
  return IdCompareRead(*compared);
}

// "1, " for DUT 3 down to "4, " for DUT 0: the host's socket numbers.
std::string StdNand::FailedSocketsText(const char* lead, u16 dutMask) {
  std::string text(lead);
  for (int dut = MAX_SOCKET_NUM - 1; dut >= 0; --dut)
    if (dutMask & (1u << dut)) text += std::to_string(MAX_SOCKET_NUM - dut) + ", ";
  return text;
}

bool StdNand::IDCheck() {
  ose::dbgprintf("StdNand::IDCheck()\n");
  SwitchToDie(0, nullptr);
  bool ok = true;
  for (u32 die = 0; die < DieCount() && ok; ++die) {
    SwitchToDie(die, nullptr);
    CeSet(PIN_LEVEL_LOW);
    ReadIdCommand();
    const u16 maker = m_DevParms_p->usMakerId;
    m_CompareValue_p.Set(maker);
    m_CompareMask_p.Set(m_BusCompMask);
    const u16 makerMismatch = GangReadCycle();
    if (makerMismatch != 0 && !MisCompare(DEV_OP_IDCHECK, static_cast<u8>(makerMismatch), 0, maker)) ok = false;
    if (!ok) break;
    const u16 device = m_DevParms_p->usDeviceId;
    const u16 deviceMismatch = IdCompareRead(device);
    if (deviceMismatch != 0 && !MisCompare(DEV_OP_IDCHECK, static_cast<u8>(deviceMismatch), 0, device)) return false;
    for (u32 j = 0; j < m_NumExtraIDs; ++j) {
      const u16 mismatch = IdCompareRead(m_ExtraIDs[j]);
      if (mismatch != 0 &&
          !MisCompare(DEV_OP_IDCHECK, static_cast<u8>(mismatch), kExtraIdAddressBase + j, m_ExtraIDs[j]))
        return false;
    }
  }
  if (ResetDevice() != 0) ok = false;
  return ok;
}

bool StdNand::IDCheckLoop(int count) {
  EvtLogF("StdNand::IDCheckLoop: count = %d", count);
  bool ok = true;
  SwitchToDie(0, nullptr);
  m_CompareMask_p.Set(m_BusCompMask);
  for (u32 die = 0; die < DieCount() && ok; ++die) {
    SwitchToDie(die, nullptr);
    for (int pass = 0; pass < count && ok; ++pass) {
      CeSet(PIN_LEVEL_LOW);
      ReadIdCommand();
      m_pNandAPI->SetDataPins(pass % 2 == 0 ? 0xFFFF : 0x0000, true);
      u16 compared = 0;
      const u16 mismatch = MakerAndDeviceIdMismatch(&compared);
      if (mismatch != 0) {
        if (!MisCompare(DEV_OP_IDCHECK, static_cast<u8>(mismatch), 0, compared)) ok = false;
        Post2EvtLog(FailedSocketsText("StdNand::IDCheckLoop(): failed on socket(s): ", mismatch).c_str());
      }
      if ((m_DevParms_p->dwResetFlags & RSTF_AFTER_ID) && ResetDie() != 0) ok = false;
      if (ok) CeSet(PIN_LEVEL_HIGH);
    }
  }
  CeSet(PIN_LEVEL_HIGH);
  if (ResetDevice() != 0) return false;
  return ok;
}

// --- power-down ---

u32 StdNand::PowerDown() {
  ose::dbgprintf("StdNand::PowerDown()\n");
  SwitchToDie(0, nullptr);
  ResetDevice();
  if (m_bCheckBBMarkInDataFile && m_FlashProgAPI_p->SysEvtChk() == 0 &&
      BadBlockMemUpdate(m_SecondaryBadBlockInfo_p.Get()) == 0) {
    const u8 changed = RescanChanges();
    if (changed != 0) MisCompare(DEV_OP_DEVICE, changed, 0, 0);
  }
  std::memset(m_PrimaryBadBlockInfo_p.Get(), 0, m_DevBlocks);
  std::memset(m_SecondaryBadBlockInfo_p.Get(), 0, m_DevBlocks);
  delete[] m_pInitialBadBlockInfo;
  m_pInitialBadBlockInfo = nullptr;
  std::memset(m_pMarkPageBuf.Get(), 0xFF, m_PageBytes);
  m_bb_mgr_p->CleanUpGetBlocksToMarkBad(m_NumBlocksToMark, m_BlocksToMark);
  CeSet(PIN_LEVEL_HIGH);
  m_FlashProgAPI_p->PinSet(kPinPowerControl, PIN_LEVEL_LOW, 0, 0);
  hw::Spin(kPowerDownSpin);
  m_FlashProgAPI_p->PinDriversEnable(0);
  m_FlashProgAPI_p->Supply1Set(0, 0);
  m_FlashProgAPI_p->Supply2Set(0, 0);
  m_FlashProgAPI_p->Supply3Set(0, 1);
  if (m_pNandAPI->SpeedUpInstalled()) m_pNandAPI->QX_Reset();
  return 0;
}

// The sockets, still in the job, whose marks differ between power-up and now, but for the blocks where a page
// of the scheme's own put the mark.
u8 StdNand::RescanChanges() {
  const bool schemeBlocksUnwritten =
      m_MarkBadResult != kNothingToMark && (m_MarkBadResult == kMarkedWithoutWriting || m_bReadInPowerCycle);
  if (schemeBlocksUnwritten) AddNewBadBlocksToTable(m_SecondaryBadBlockInfo_p.Get());
  m_bReadInPowerCycle = false;
  const u32 active = ActiveDUTMaskGet();
  u32 changed = 0;
  for (u32 block = 0; block < m_DevBlocks; ++block) {
    const u8 before = m_PrimaryBadBlockInfo_p[block];
    const u8 now = m_SecondaryBadBlockInfo_p[block];
    const u8 schemeMarks = block < m_SchemeMarkPageDuts.size() ? m_SchemeMarkPageDuts[block] : 0;
    const u32 differs = (before ^ now) & active & ~u32{schemeMarks};
    if (differs == 0) continue;
    EvtLogF("Inconsistent Bad Block Info: Block %d was 0x%X, now it's 0x%X\n", static_cast<int>(block),
            static_cast<unsigned>(before), static_cast<unsigned>(now));
    changed |= differs;
  }
  return static_cast<u8>(changed);
}
