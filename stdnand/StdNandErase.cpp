// Erase: every block of every die with bad blocks protected per socket, or only the blocks the scheme maps
// the image to.
#include <algorithm>

#include "hw/RegBus.h"
#include "ose/Ose.h"
#include "bbm/BBMgr_None.h"
#include "stdnand/StdNand.h"

namespace {
constexpr u32 kSpinBetweenPolls = 100;
}  // namespace

u32 StdNand::Erase() {
  SwitchToDie(0, nullptr);
  m_Sm.interleavedVerified.clear();  // an erased block holds no verified program any more
  if ((m_DevParms_p->dwDevFlags & DEVF_ERASE_IMAGE_BLOCKS) == 0 && !m_bb_mgr_p->NeedBBMStyleErase())
    return EraseFullDevice();
  return EraseUsingBBM();
}

u32 StdNand::EraseFullDevice() {
  ose::dbgprintf("StdNand::EraseFullDevice()\n");
  CeSet(PIN_LEVEL_HIGH);
  const u32 dies = DieCount();
  u32 result = ALG_RES_OK;
  for (u32 die = 0; die < dies && result == ALG_RES_OK; ++die) {
    SwitchToDie(die, nullptr);
    const NandDieInfo& info = m_pDieInfo[die];
    for (u32 block = info.dwFirstBlock; block <= info.dwLastBlock && result == ALG_RES_OK; ++block)
      result = EraseFullDeviceBlock(block);
  }
  if ((m_DevParms_p->dwResetFlags & RSTF_ERASE_DEVICE_RESET) != 0 && ResetDevice() != 0) result = ALG_RES_ERASE_FAIL;
  SwitchToDie(0, nullptr);
  return result;
}

// Blocks past the image are erased without asking the host. A socket where the block is bad sits the block
// out, and then an erase failure elsewhere is reported but does not end the erase.
u32 StdNand::EraseFullDeviceBlock(u32 block) {
  if (block < m_bb_mgr_p->NumBlocksProgGet() &&
      !m_FlashProgAPI_p->BlockEnableGet(BLOCK_OP_ERASE, block + m_BlockSelOffset))
    return ALG_RES_OK;
  if (m_FlashProgAPI_p->SysEvtChk() != 0) return ALG_RES_ABORT;
  bool taken[MAX_SOCKET_NUM] = {};
  for (int dut = 0; dut < MAX_SOCKET_NUM && m_BBSchemeId != BBMgr_None::kId; ++dut)
    taken[dut] = IsBlockBad(static_cast<u32>(dut), block) && SocketPark(dut);
  u32 dieBlocks[MAX_SOCKET_NUM] = {};
  BlockNumTranslate(block, nullptr, dieBlocks, nullptr);
  u32 shown[MAX_SOCKET_NUM] = {block, block, block, block};
  const bool failed = EraseBlock(block, dieBlocks, shown) != ALG_RES_OK;
  const bool anyTaken = std::any_of(std::begin(taken), std::end(taken), [](bool t) { return t; });
  EnableDutsExcept(kEveryDut, taken);
  return failed && !anyTaken ? ALG_RES_ERASE_FAIL : ALG_RES_OK;
}

u32 StdNand::EraseUsingBBM() {
  ose::dbgprintf("StdNand::EraseUsingBBM()\n");
  const u32 count = m_bb_mgr_p->NumBlocksProgGet();
  CeSet(PIN_LEVEL_LOW);
  u32 result = ForEachBlock(0, count, BLOCK_OP_ERASE, ALG_RES_ERASE_FAIL,
                            [&](u32 block, u32* phys, u32* dieBlocks) { return EraseBlock(block, dieBlocks, phys); });
  if ((m_DevParms_p->dwResetFlags & RSTF_ERASE_DEVICE_RESET) != 0 && ResetDevice() != 0) result = ALG_RES_ERASE_FAIL;
  return result;
}

u32 StdNand::EraseBlock(u32 block, u32* dieBlocks, u32* shownBlocks) {
  const u32 limit = m_DevParms_p->dwEraseTimeout;
  CePulse();
  if (BlkAddSet(nand::kCmdEraseSetup, false, block, dieBlocks, 0, m_read_timeout, true) != 0) return ALG_RES_ERASE_FAIL;
  CommandCycle(nand::kCmdEraseConfirm);
  hw::Spin(nand::kSpinAfterCommand);
  CommandCycle(nand::kCmdReadStatus);
  const u16 compareValue = StatusPassCompareSet();
  const u16 mask = EraseStatusPoll(limit);
  if (mask != 0) {
    ose::dbgprintf(
        "StdNand::EraseBlock(): Erase fail on logblock = #%d, die blocks num: DUT1=#%d, DUT2=#%d, DUT3=#%d, "
        "DUT4=#%d\n",
        static_cast<int>(block), static_cast<int>(shownBlocks[0]), static_cast<int>(shownBlocks[1]),
        static_cast<int>(shownBlocks[2]), static_cast<int>(shownBlocks[3]));
    if (!MisCompare(DEV_OP_ERASE, static_cast<u8>(mask & 0xFF), DeviceAddrCompute(block, 0), compareValue))
      return ALG_RES_ERASE_FAIL;
  }
  if ((m_DevParms_p->dwResetFlags & RSTF_ERASE_DEVICE_RESET) == 0 && ResetDie() != 0) return ALG_RES_ERASE_FAIL;
  return ALG_RES_OK;
}

// The status command is not repeated; a limit of 0 still reads the status once.
u16 StdNand::EraseStatusPoll(u32 limit) {
  u16 mask = GangReadCycle();
  for (u32 poll = 1; mask != 0 && poll < limit; ++poll) {
    hw::Spin(kSpinBetweenPolls);
    mask = GangReadCycle();
  }
  return mask;
}
