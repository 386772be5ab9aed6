// Program, verify and blank check through the FPGA state machine: the processor sets addresses, fills one of
// two block-RAM buffers and starts runs; the state machine drives the page cycles of all sockets.
#include <algorithm>

#include "alg/LM_Phapi.h"
#include "hw/RegBus.h"
#include "ose/Ose.h"
#include "stdnand/StdNand.h"

namespace {
constexpr int kBramMux = 2;
constexpr int kDataFromBram = 1;
constexpr u32 kSmCtrlReset = 0x10000;
constexpr u32 kBlankBufferSlack = 10;
}  // namespace

// --- shared set-up ---

void StdNand::SmDataSetUp() {
  GangReadCycle();
  CeSet(PIN_LEVEL_LOW);
  m_pNandAPI->SM_Clear();
}

// Every run, the interleaved compare of a program run too, compares under the bus's own mask: the status
// reads between runs leave their own mask in the register.
void StdNand::SmRunSetUp(const u32* dieBlocks, u32 page, bool buffer1) {
  u32 words[5] = {};
  GenerateDevAddr(dieBlocks, page, words);
  m_pNandAPI->SM_SetNandAddr(words, buffer1);
  m_CompareMask_p.Set(m_BusCompMask);
}

// The block's bit-error allowances: per page and, on the state machine's paths, for the whole block.
void StdNand::BlockBudgetsSet(u32 logBlock) {
  BlockAllowancesSet(logBlock);
  for (u32& left : m_ErrBitsLeft)
    left = static_cast<u32>(m_bb_mgr_p->TotallyErrorBitsAllowedInBlock(static_cast<int>(logBlock)));
}

// The state machine asks the host's selection with the logical block number itself.
u32 StdNand::SmBlocks(ImagePageInfo& window, u32 end, u32 failCode,
                      u32 (StdNand::*blockOp)(ImagePageInfo&, u32, u32*)) {
  return ForEachBlock(
      window.beg_blk, end, BLOCK_OP_PROGRAM, failCode,
      [&](u32 block, u32*, u32* dieBlocks) {
        m_pNandAPI->SM_ResetSwitchMask();
        return (this->*blockOp)(window, block, dieBlocks);
      },
      WalkScope{true, kEveryDut});
}

// --- Program ---

u32 StdNand::Program_SM(ImagePageInfo& window) {
  const u32 end = std::min(window.beg_blk + window.num_blks, m_bb_mgr_p->NumBlocksProgGet());
  ose::dbgprintf("StdNand::Program_SM() blk %d to %d\n", static_cast<int>(window.beg_blk),
                 static_cast<int>(end) - 1);
  if (window.beg_blk >= end) return ALG_RES_OK;
  if ((m_FirstOpFlags & kFirstProgramPending) != 0) m_Sm.interleavedVerified.assign(m_bb_mgr_p->NumBlocksProgGet(), false);
  u32 result = ResetDevice() != 0 ? ALG_RES_PROG_FAIL : ALG_RES_OK;
  CeSet(PIN_LEVEL_LOW);
  if (m_FlashProgAPI_p->SysEvtChk() != 0) result = ALG_RES_ABORT;
  SmDataSetUp();
  m_pNandAPI->SM_SetInterleavedVerify(m_bVerifyAfterProg);
  m_Sm.progBlock = kNoRunPending;
  if (result == ALG_RES_OK) result = SmBlocks(window, end, ALG_RES_PROG_FAIL, &StdNand::ProgramBlock_SM);
  m_pNandAPI->SM_ResetSwitchMask();
  if (result == ALG_RES_OK) result = ProgStatusCheck();
  if (ResetDevice() != 0) result = ALG_RES_PROG_FAIL;
  return result;
}

u32 StdNand::ProgramBlock_SM(ImagePageInfo& window, u32 logBlock, u32* dieBlocks) {
  CheckBlockFreePages(window, logBlock);
  m_pNandAPI->SM_SetSwitchMask(kBramMux, kDataFromBram);
  m_Sm.blockAllOnSm = true;
  bool buffer1 = false;
  u32 result = ALG_RES_OK;
  for (u32 page = 0; page < m_PagesPerBlock && result == ALG_RES_OK; ++page)
    if (!SkipPageAsFree(logBlock, page)) result = ProgramPage_SM(window, logBlock, dieBlocks, page, buffer1);
  if (result == ALG_RES_OK && m_Sm.progRunPending) result = GetProgResult(logBlock, dieBlocks, m_PagesPerBlock);
  // A run started after a failure that ended the block is not collected.
  m_Sm.progRunPending = false;
  m_pNandAPI->SM_ResetSwitchMask();
  InterleavedVerifiedSet(logBlock, result == ALG_RES_OK && m_Sm.blockAllOnSm && m_bVerifyAfterProg);
  return result;
}

// Page p goes into one buffer while the state machine may still be programming page p - 1 from the other;
// the previous run is collected only just before page p starts. Page p starts even when that run failed;
// the block ends after it.
u32 StdNand::ProgramPage_SM(ImagePageInfo& window, u32 logBlock, u32* dieBlocks, u32 page, bool& buffer1) {
  PageData p = PageDataFetch(window, logBlock, page);
  return WithPageSockets(p, [&] {
    ImageMarkCheck(p.words, p.data, p.mode, logBlock, page);
    u32 result = ALG_RES_OK;
    if (p.mode == DATA_MODE_E::DATA_MODE_GANG) {
      m_pNandAPI->CopyData2BRAM(p.data[0], buffer1, p.words * (m_DataWidth / 8u));
      if (m_Sm.progRunPending) result = GetProgResult(logBlock, dieBlocks, page);
      SmRunSetUp(dieBlocks, page, buffer1);
      m_pNandAPI->SM_DataWriteBuff8(p.words, buffer1);
      m_Sm.progRunPending = true;
      m_PendingProgAddr = DeviceAddrCompute(logBlock, page);
      buffer1 = !buffer1;
    } else if (p.mode == DATA_MODE_E::DATA_MODE_SET) {
      if (m_Sm.progRunPending) result = GetProgResult(logBlock, dieBlocks, page);
      m_Sm.blockAllOnSm = false;
      m_pNandAPI->SM_ResetSwitchMask();
      PerSocketPageProgram(logBlock, dieBlocks, page, p.data, p.words);
      m_pNandAPI->SM_SetSwitchMask(kBramMux, kDataFromBram);
    }
    return result;
  });
}

// Per-socket data is written by the processor. Its failures are reported per socket and end neither the
// block nor the operation; the status is read while the processor still has the pins, so that a page that
// failed to program cannot pass.
void StdNand::PerSocketPageProgram(u32 logBlock, u32* dieBlocks, u32 page, u8** data, u32 words) {
  if (BlkAddSet(nand::kCmdProgram, false, logBlock, dieBlocks, page, m_DevParms_p->dwProgTimeout, false) != 0) return;
  PageProgramSet(data, words);
  CommandCycle(nand::kCmdProgramConfirm);
  hw::Spin(nand::kSpinAfterCommand);
  ProcessorProgramPending(logBlock, page);
  if (BusyWait(static_cast<int>(m_DevParms_p->dwProgTimeout), DEV_OP_PROGRAM, static_cast<int>(m_PendingProgAddr),
               true) != 0)
    return;
  GetProgResult(logBlock, dieBlocks, page);
}

// --- interleaved verify ---

// A block counts as verified only when every die that holds it was programmed with interleaved verify.
void StdNand::InterleavedVerifiedSet(u32 logBlock, bool verified) {
  if (logBlock >= m_Sm.interleavedVerified.size()) m_Sm.interleavedVerified.resize(logBlock + 1, false);
  if (logBlock != m_Sm.progBlock) {
    m_Sm.progBlock = logBlock;
    m_Sm.interleavedVerified[logBlock] = verified;
  } else {
    m_Sm.interleavedVerified[logBlock] = m_Sm.interleavedVerified[logBlock] && verified;
  }
}

// The separate verify may only be left out for blocks this power cycle's program already compared.
bool StdNand::SeparateVerifySkippable(u32 first, u32 end) {
  if ((m_FirstOpFlags & kFirstProgramPending) != 0) return false;
  for (u32 block = first; block < end; ++block) {
    if (!m_FlashProgAPI_p->BlockEnableGet(BLOCK_OP_PROGRAM, block)) continue;
    if (block >= m_Sm.interleavedVerified.size() || !m_Sm.interleavedVerified[block]) return false;
  }
  return true;
}

// --- Verify ---

u32 StdNand::Verify_SM(ImagePageInfo& window) {
  const u32 pages = m_PagesPerBlock / m_VerifyStep;
  const u32 end = std::min(window.beg_blk + window.num_blks, VerifyBound());
  ose::dbgprintf("StdNand::Verify_SM() blk %d to %d\n", static_cast<int>(window.beg_blk),
                 static_cast<int>(end) - 1);
  if (pages != m_PagesPerBlock)
    ose::dbgprintf("StdNand::Verify_SM() - Verifying %d device pages per device block\n", static_cast<int>(pages));
  if (window.beg_blk >= end) return ALG_RES_OK;
  const HOST_OP_INFO* op = m_FlashProgAPI_p->CurOperationGet();
  if (m_bVerifyAfterProg && op != nullptr && op->dwOperation == HOST_OP_VERIFY &&
      SeparateVerifySkippable(window.beg_blk, end)) {
    ose::dbgprintf("%s - Skip separate Verify\n", strSFVerfiyAfterProg);
    return ALG_RES_OK;
  }
  u32 result = ResetDevice() != 0 ? ALG_RES_VERIFY_FAIL : ALG_RES_OK;
  if (m_FlashProgAPI_p->SysEvtChk() != 0) result = ALG_RES_ABORT;
  SmDataSetUp();
  if (result == ALG_RES_OK) result = SmBlocks(window, end, ALG_RES_VERIFY_FAIL, &StdNand::VerifyBlock_SM);
  m_pNandAPI->SM_ResetSwitchMask();
  if (ResetDevice() != 0) result = ALG_RES_VERIFY_FAIL;
  return result;
}

u32 StdNand::VerifyBlock_SM(ImagePageInfo& window, u32 logBlock, u32* dieBlocks) {
  m_pNandAPI->SM_SetSwitchMask(kBramMux, kDataFromBram);
  BlockBudgetsSet(logBlock);
  const u32 excluded = QueryExpOnChipECCState(static_cast<int>(logBlock)) != 0 ? m_SpareWords : 0;
  const u32 pages = m_PagesPerBlock / m_VerifyStep;
  m_Sm.comparePage = kNoRunPending;
  bool buffer1 = false;
  u32 result = ALG_RES_OK;
  for (u32 page = 0; page < pages && result == ALG_RES_OK; ++page)
    result = VerifyPage_SM(window, logBlock, dieBlocks, page, excluded, buffer1);
  if (result == ALG_RES_OK) result = SmCompareCollect(logBlock);
  m_Sm.comparePage = kNoRunPending;
  return result;
}

u32 StdNand::VerifyPage_SM(ImagePageInfo& window, u32 logBlock, u32* dieBlocks, u32 page, u32 excludedWords,
                           bool& buffer1) {
  PageData p = PageDataFetch(window, logBlock, page);
  if (p.sockets == 0) return ALG_RES_OK;
  const u32 compared = ComparedWords(p, excludedWords, logBlock, page);
  return WithPageSockets(p, [&] {
    u32 result = ALG_RES_OK;
    if (p.mode == DATA_MODE_E::DATA_MODE_GANG) {
      m_pNandAPI->CopyData2BRAM(p.data[0], buffer1, p.words * (m_DataWidth / 8u));
      result = SmCompareCollect(logBlock);
      SmRunSetUp(dieBlocks, page, buffer1);
      m_pNandAPI->SM_DataCompareBuff8(compared, buffer1, true);
      m_Sm.comparePage = page;
      buffer1 = !buffer1;
    } else if (p.mode == DATA_MODE_E::DATA_MODE_SET) {
      result = SmCompareCollect(logBlock);
      if (result == ALG_RES_OK) {
        m_pNandAPI->SM_ResetSwitchMask();
        result = PageReadSetup(logBlock, dieBlocks, page, READ_SETUP_CONFIRM_AGAIN) != 0
                     ? u32{ALG_RES_ADDR_FAIL}
                     : PageVerifySet(logBlock, page, p.data, compared);
        m_pNandAPI->SM_SetSwitchMask(kBramMux, kDataFromBram);
      }
    }
    return result;
  });
}

// The compare run still outstanding, judged against the bit-error allowances; with no run outstanding there
// is nothing to judge.
u32 StdNand::SmCompareCollect(u32 logBlock) {
  if (m_Sm.comparePage == kNoRunPending) return ALG_RES_OK;
  const u32 page = m_Sm.comparePage;
  m_Sm.comparePage = kNoRunPending;
  u16 fail = m_pNandAPI->SM_VerData_GetResult();
  if (fail == 0) return ALG_RES_OK;
  fail = ProcessVerifyBitFail(logBlock, page, fail, nullptr);
  SmCompareClear();
  if (fail == 0) return ALG_RES_OK;
  ose::dbgprintf("Verify fail, blk %d, page %d\n", static_cast<int>(logBlock), static_cast<int>(page));
  return MisCompare(DEV_OP_VERIFY, static_cast<u8>(fail & 0xFF), DeviceAddrCompute(logBlock, page),
                    m_CompareValue_p.Get())
             ? ALG_RES_OK
             : ALG_RES_VERIFY_FAIL;
}

// The compare result stays set until the machine is reset; each run must be judged on its own.
void StdNand::SmCompareClear() {
  m_pNandAPI->m_pSMCtrlReg.SetBits(kSmCtrlReset);
  m_pNandAPI->m_pSMCtrlReg.ClrBits(kSmCtrlReset);
}

// --- Blank check ---

// Every page of every selected block is checked: "Verify Level" thins the verify only.
u32 StdNand::BlankCheck_SM() {
  ose::dbgprintf("StdNand::BlankCheck_SM()\n");
  BlankWindow blank = BlankWindowTake();
  const bool resetFailed = ResetDevice() != 0;
  if (m_FlashProgAPI_p->SysEvtChk() != 0) return ALG_RES_ABORT;
  if (resetFailed) return ALG_RES_BLANK_FAIL;
  SmDataSetUp();
  m_pNandAPI->SM_SetSwitchMask(kBramMux, kDataFromBram);
  {
    const u32 bytes = (m_MainWords + m_SpareWords) * (m_DataWidth / 8u);
    const HostBuffer ones = HostMemTake<u8>(bytes + kBlankBufferSlack, "No Enough Memory!");
    std::fill_n(ones.Get(), bytes, u8{0xFF});
    m_pNandAPI->CopyData2BRAM(ones.Get(), false, bytes);
  }
  SmDataSetUp();
  m_pNandAPI->SM_SetSwitchMask(kBramMux, kDataFromBram);
  u32 result = BlankCheckBlocks(blank.window, 0, &StdNand::BlankCheckBlock_SM);
  m_pNandAPI->SM_ResetSwitchMask();
  if (ResetDevice() != 0) result = ALG_RES_BLANK_FAIL;
  return result;
}

u32 StdNand::BlankCheckBlock_SM(u32 logBlock, u32* dieBlocks) {
  const u32 words = m_MainWords + m_SpareWords;
  for (u32 page = 0; page < m_PagesPerBlock; ++page) {
    SmRunSetUp(dieBlocks, page, false);
    m_pNandAPI->SM_DataCompareBuff8(words, false, true);
    const u8 fail = m_pNandAPI->SM_VerData_GetResult();
    if (fail == 0) continue;
    SmCompareClear();
    ose::dbgprintf("BlankCheck fail, blk %d, page %d\n", static_cast<int>(logBlock), static_cast<int>(page));
    if (!MisCompare(DEV_OP_BLANKCHECK, fail, DeviceAddrCompute(logBlock, page), nand::kErasedWord)) return ALG_RES_BLANK_FAIL;
  }
  return ALG_RES_OK;
}
