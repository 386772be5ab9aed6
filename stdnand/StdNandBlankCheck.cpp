// Blank check over processor bus cycles: every page of the blocks the image will occupy must read all ones.
#include "ose/Ose.h"
#include "stdnand/StdNand.h"

u32 StdNand::BlankCheck() {
  SwitchToDie(0, nullptr);
  u32 result = PathChoose(nullptr) == DataPath::Processor ? BlankCheck_Std() : BlankCheck_SM();
  if (result != ALG_RES_OK) return result;
  if (m_pOTPInfo != nullptr) {
    result = BlankCheckOTP();
    if (result != ALG_RES_OK) return result;
  }
  return ResetDevice() != 0 ? ALG_RES_BLANK_FAIL : ALG_RES_OK;
}

// A scheme that disturbs the blank check names per block the sockets that take part, through the page data
// it gives for page 0 of a window over a buffer of two pages.
StdNand::BlankWindow StdNand::BlankWindowTake() {
  BlankWindow w;
  w.window.stream_pos = IMAGE_STREAM_POS_NONE;
  if (!m_bb_mgr_p->BBMDisturbBlankCheck()) return w;
  w.buffer = HostMemTake<u8>(2 * m_PageBytes, "No Enough Memory!");
  w.window.beg_data_p = w.buffer.Get();
  w.window.end_data_p = w.buffer.Get() + 2 * m_PageBytes - 1;
  w.window.num_blks = 1;
  return w;
}

u32 StdNand::BlankCheckBlocks(ImagePageInfo& window, u32 selOffset, u32 (StdNand::*checkBlock)(u32, u32*)) {
  const u32 count = m_bb_mgr_p->NumBlocksProgGet();
  u32 result = ALG_RES_OK;
  for (u32 block = 0; block < count && result == ALG_RES_OK; ++block) {
    if (!m_FlashProgAPI_p->BlockEnableGet(BLOCK_OP_PROGRAM, block + selOffset)) continue;
    if (m_FlashProgAPI_p->SysEvtChk() != 0) return ALG_RES_ABORT;
    u8 sockets = 0xF;
    if (window.beg_data_p != nullptr) {
      window.beg_blk = block;
      window.beg_data_offs_lo = block * m_PagesPerBlock * m_PageBytes;
      DATA_MODE_E mode = DATA_MODE_E::DATA_MODE_GANG;
      u8* data[MAX_SOCKET_NUM] = {};
      m_bb_mgr_p->PageDataGet(block, 0, mode, data, window);
      sockets = CheckDutlife(mode, data) & 0xF;
    }
    if (sockets == 0) continue;
    const bool restricted = sockets != 0xF;
    if (restricted && !SetDutsState(sockets)) {
      SetDutsState(0xFF);
      continue;
    }
    u32 phys[MAX_SOCKET_NUM] = {block, block, block, block};
    result = ForEachDieOf(block, phys, [&](u32* dieBlocks) { return (this->*checkBlock)(block, dieBlocks); });
    if (restricted) SetDutsState(0xFF);
  }
  return result;
}

u32 StdNand::BlankCheck_Std() {
  ose::dbgprintf("StdNand::BlankCheck_Std()\n");
  BlankWindow blank = BlankWindowTake();
  SwitchToDie(0, nullptr);
  CeSet(PIN_LEVEL_LOW);
  u32 result = BlankCheckBlocks(blank.window, m_BlockSelOffset, &StdNand::BlankCheckBlock_Std);
  if (ResetDevice() != 0) result = ALG_RES_BLANK_FAIL;
  return result;
}

u32 StdNand::BlankCheckBlock_Std(u32 logBlock, u32* dieBlocks) {
  u32 result = ALG_RES_OK;
  for (u32 page = 0; page < m_PagesPerBlock && result == ALG_RES_OK; ++page)
    result = BlankCheckPage_Std(logBlock, dieBlocks, page);
  return result;
}

// Every word read is compared with all ones; a failure names the first word that differs.
u32 StdNand::BlankCheckPage_Std(u32 logBlock, u32* dieBlocks, u32 page) {
  if (PageReadSetup(logBlock, dieBlocks, page, 0) != 0) return ALG_RES_BLANK_FAIL;
  CompareSet(nand::kErasedWord, m_BusCompMask);
  const u32 words = m_MainWords + m_SpareWords;
  const u32 address = DeviceAddrCompute(logBlock, page);
  for (u32 word = 0; word < words; ++word) {
    const u16 mask = GangReadCycle();
    if (mask != 0 && !MisCompare(DEV_OP_BLANKCHECK, static_cast<u8>(mask & 0xFF), address + word, nand::kErasedWord))
      return ALG_RES_BLANK_FAIL;
  }
  return ALG_RES_OK;
}
