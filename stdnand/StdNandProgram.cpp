// Program over processor bus cycles: the dispatcher with its once-per-power-cycle work, the block and page
// loops and the program status.
#include <algorithm>

#include "SourcePos.h"
#include "alg/LM_Phapi.h"
#include "hw/RegBus.h"
#include "ose/Ose.h"
#include "stdnand/StdNand.h"

namespace {
constexpr char kSrcFile[] = "..\\stdnand.cpp";

constexpr u32 kSmallPageWords = 1024;
}  // namespace


StdNand::DataPath StdNand::PathChoose(const ImagePageInfo* window) {
  if ((m_DevParms_p->dwDevFlags & DEVF_PROCESSOR_PATH) != 0 || !m_pNandAPI->SpeedUpInstalled())
    return DataPath::Processor;
  if (window != nullptr && IsSupported(ALG_SUPPORT_QUERY_QUORILEX, nullptr) &&
      window->data_src == IMAGE_DATA_SRC_STREAMABLE)
    return DataPath::Streaming;
  return DataPath::StateMachine;
}

u32 StdNand::OnDataPath(ImagePageInfo& window, const PathOps& ops) {
  const DataPath path = PathChoose(&window);
  u32 result = path == DataPath::Processor      ? (this->*ops.processor)(window)
               : path == DataPath::StateMachine ? (this->*ops.stateMachine)(window)
                                                : PV_QX(window, ops.op);
  if (result == ALG_RES_OK && m_pOTPInfo != nullptr) result = (this->*ops.otp)(window);
  if (result == ALG_RES_OK && ResetDevice() != 0) result = ops.failResult;
  return result;
}

// --- Program ---

u32 StdNand::Program(ImagePageInfo& window) {
  SwitchToDie(0, nullptr);
  m_PendingProgAddr = 0;
  m_bProgStatusPending = false;
  const bool first = (m_FirstOpFlags & kFirstProgramPending) != 0;
  if (first && m_MarkBadResult == 0) WriteNewBadBlocks();
  if (ResetDevice() != 0) return ALG_RES_PROG_FAIL;
  CeSet(PIN_LEVEL_LOW);
  if (first) {
    const u32 result = FirstProgramWork();
    if (result != ALG_RES_OK) return result;
  }
  const u32 result = OnDataPath(
      window, {&StdNand::Program_Std, &StdNand::Program_SM, DEV_OP_PROGRAM, &StdNand::ProgramOTP, ALG_RES_PROG_FAIL});
  m_FirstOpFlags &= static_cast<u8>(~kFirstProgramPending);
  return result;
}

u32 StdNand::FirstProgramWork() {
  u32 fill = 0;
  m_FlashProgAPI_p->SFValueGet("Fill bad block with zero", &fill);
  if (m_bb_mgr_p->FillBadBlocksWithZeros() == 1) fill = 1;
  if (fill == 1) FillBadBlock();
  u32 scheme = 0;
  m_FlashProgAPI_p->SFValueGet("Bad block handling type", &scheme);
  if (scheme == kMarkBadBlockScheme) MarkBadBlock();
  return PreProgVeriBlocks();
}

u32 StdNand::Program_Std(ImagePageInfo& window) {
  ose::dbgprintf("StdNand::Program() blk %d to %d\n", static_cast<int>(window.beg_blk),
                 static_cast<int>(window.beg_blk + window.num_blks - 1));
  const u32 end = std::min(window.beg_blk + window.num_blks, m_bb_mgr_p->NumBlocksProgGet());
  u32 result = ResetDevice() != 0 ? ALG_RES_PROG_FAIL : ALG_RES_OK;
  CeSet(PIN_LEVEL_LOW);
  m_bSkipImageMarkCheck = false;
  if (result == ALG_RES_OK)
    result = ForEachBlock(window.beg_blk, end, BLOCK_OP_PROGRAM, ALG_RES_PROG_FAIL,
                          [&](u32 block, u32*, u32* dieBlocks) { return ProgramBlock_Std(window, block, dieBlocks); });
  if (result == ALG_RES_OK) result = ProgStatusCheck();
  if (ResetDevice() != 0) result = ALG_RES_PROG_FAIL;
  if (result == ALG_RES_OK) m_bSkipImageMarkCheck = true;
  return result;
}

u32 StdNand::ProgramBlock_Std(ImagePageInfo& window, u32 logBlock, u32* dieBlocks) {
  CheckBlockFreePages(window, logBlock);
  for (u32 page = 0; page < m_PagesPerBlock; ++page) {
    if (SkipPageAsFree(logBlock, page)) continue;
    const u32 result = ProgramPage_Std(window, logBlock, dieBlocks, page);
    if (result != ALG_RES_OK) return result;
  }
  // On one die the last page's status is collected by the next page, the next block or ProgStatusCheck; on
  // several, the next die pass may switch this pass's sockets off first.
  return DieCount() > 1 ? GetProgResult(logBlock, dieBlocks, m_PagesPerBlock) : u32{ALG_RES_OK};
}

u32 StdNand::ProgramPage_Std(ImagePageInfo& window, u32 logBlock, u32* dieBlocks, u32 page) {
  PageData p = PageDataFetch(window, logBlock, page);
  // A socket that sits this page out still owes the previous page's status.
  if (p.sockets != 0 && p.sockets != 0xF) {
    const u32 result = GetProgResult(logBlock, dieBlocks, page);
    if (result != ALG_RES_OK) return result;
  }
  return WithPageSockets(p, [&] {
    ImageMarkCheck(window, p.words, p.data, p.mode, logBlock, page);
    return ProgramPageCycles(logBlock, dieBlocks, page, p.mode, p.data, p.words);
  });
}

StdNand::PageData StdNand::PageDataFetch(ImagePageInfo& window, u32 logBlock, u32 page) {
  PageData p{m_bb_mgr_p->NumWordsProgPerPageGet(logBlock, page), DATA_MODE_E::DATA_MODE_GANG, {}, 0};
  m_bb_mgr_p->PageDataGet(logBlock, page, p.mode, p.data, window);
  p.sockets = CheckDutlife(p.mode, p.data) & 0xF;
  return p;
}

u32 StdNand::ComparedWords(const PageData& p, u32 excludedWords, u32 logBlock, u32 page) {
  if (p.words < excludedWords)
    FailF(ALG_ERR_CONFIG, SRC_POS, "Page of %u words shorter than the %u spare words left out: blk=%u, page=%u",
          static_cast<unsigned>(p.words), static_cast<unsigned>(excludedWords), static_cast<unsigned>(logBlock),
          static_cast<unsigned>(page));
  return p.words - excludedWords;
}

u32 StdNand::ProgramPageCycles(u32 logBlock, u32* dieBlocks, u32 page, DATA_MODE_E mode, u8** data, u32 words) {
  u32 result = GetProgResult(logBlock, dieBlocks, page);
  if (result != ALG_RES_OK) return result;
  if (BlkAddSet(nand::kCmdProgram, false, logBlock, dieBlocks, page, m_DevParms_p->dwProgTimeout, false) != 0)
    return ALG_RES_ADDR_FAIL;
  if (mode == DATA_MODE_E::DATA_MODE_GANG)
    PageProgramGang(data[0], words);
  else if (mode == DATA_MODE_E::DATA_MODE_SET)
    PageProgramSet(data, words);
  CommandCycle(nand::kCmdProgramConfirm);
  hw::Spin(nand::kSpinAfterCommand);
  ProcessorProgramPending(logBlock, page);
  if ((m_DevParms_p->dwCmdFlags & CMDF_STATUS_EACH_PAGE) != 0) result = GetProgResult(logBlock, dieBlocks, page);
  return result;
}

// A mark in the image's spare area would make a good block read bad later.
void StdNand::ImageMarkCheck(const ImagePageInfo& window, u32 words, u8** data, DATA_MODE_E mode, u32 logBlock,
                             u32 page) {
  if (!m_bCheckBBMarkInDataFile || m_bSkipImageMarkCheck || !IsMarkPage(logBlock, page)) return;
  const u16* table = nullptr;
  if (m_bb_mgr_p->HasSpecialBBmark())
    table = m_bb_mgr_p->GetSpecialBBmark();
  else if (m_DataWidth == 16 && words < kSmallPageWords)
    table = default_BBmark_16bitsmallpage;
  const auto inWindow = [&window](const u8* p) {
    return p != nullptr && p >= window.beg_data_p && p <= window.end_data_p;
  };
  // A page of the scheme's own that reads as a mark is the scheme's doing, not a block gone bad.
  const auto schemeMarked = [&](const u8* p) {
    return p != nullptr && !inWindow(p) && words > m_MainWords &&
           SpareMarkSet(p + m_MainWords * (m_DataWidth / 8u), words - m_MainWords, table);
  };
  u8* imageData[MAX_SOCKET_NUM] = {};
  u8 schemeDuts = 0;
  for (int dut = 0; dut < MAX_SOCKET_NUM; ++dut) {
    if (inWindow(data[dut])) imageData[dut] = data[dut];
    if (schemeMarked(mode == DATA_MODE_E::DATA_MODE_GANG ? data[0] : data[dut]))
      schemeDuts = static_cast<u8>(schemeDuts | 1u << dut);
  }
  if (schemeDuts != 0) SchemeMarkPageNote(logBlock, schemeDuts);
  CheckImageBadBlkmark(words, imageData, mode, logBlock, page, table);
}

// The power-down re-scan leaves the block out on those DUTs.
void StdNand::SchemeMarkPageNote(u32 logBlock, u8 duts) {
  u32 phys[MAX_SOCKET_NUM] = {};
  m_bb_mgr_p->BlockNumTranslate(logBlock, phys);
  for (int dut = 0; dut < MAX_SOCKET_NUM; ++dut)
    if ((duts & (1u << dut)) != 0 && phys[dut] < m_SchemeMarkPageDuts.size())
      m_SchemeMarkPageDuts[phys[dut]] = static_cast<u8>(m_SchemeMarkPageDuts[phys[dut]] | 1u << dut);
}

bool StdNand::IsMarkPage(u32 logBlock, u32 page) {
  const int pages = GetBBMarkPages(static_cast<int>(logBlock));
  for (int n = 0; n < pages; ++n)
    if (static_cast<u32>(GetRealBBMarkPage(static_cast<int>(logBlock), n)) == page) return true;
  return false;
}

// --- program status ---

// Each socket must read ready, not write-protected and not failed; the other status bits do not count.
u16 StdNand::StatusPassCompareSet() {
  const u16 value = static_cast<u16>(m_ReadyBit | nand::kStatusWriteEnabled);
  CompareSet(value, static_cast<u16>(~(m_ReadyBit | nand::kStatusWriteEnabled | nand::kStatusFail)));
  return value;
}

u16 StdNand::ProgramStatusPoll() {
  CommandCycle(nand::kCmdReadStatus);
  u16 mask = 0;
  for (u32 poll = 0; poll < m_DevParms_p->dwProgTimeout; ++poll) {
    mask = GangReadCycle();
    if (mask == 0) break;
    if ((m_DevParms_p->dwDevFlags & DEVF_REPEAT_CMD) != 0) CommandCycle(nand::kCmdReadStatus);
    hw::Spin(nand::kSpinAfterCommand);
  }
  return mask;
}

u32 StdNand::ProgramFailJudge(u16 mask, u32 address, u16 compareValue) {
  return MisCompare(DEV_OP_PROGRAM, static_cast<u8>(mask & 0xFF), address, compareValue) ? ALG_RES_OK
                                                                                         : ALG_RES_PROG_FAIL;
}

// The status collected is that of the page started last, which is the page the failure names.
u32 StdNand::GetProgResult(u32 /*logBlock*/, u32* /*dieBlocks*/, u32 /*page*/) {
  const u16 compareValue = StatusPassCompareSet();
  u16 mask = 0;
  // Pages the processor wrote, also on an accelerated FPGA (the scheme's pre-programmed blocks), have
  // their status in the devices, not in the state machine.
  if (m_Sm.progRunPending) {
    m_Sm.progRunPending = false;
    mask = m_pNandAPI->SM_ProgData_GetResult();
  } else {
    // A status already collected would be reported again.
    if (!m_bProgStatusPending) return ALG_RES_OK;
    m_bProgStatusPending = false;
    if (m_uSdelayBusyPoll != 0) hw::Spin(m_uSdelayBusyPoll * 10);
    mask = ProgramStatusPoll();
  }
  if (mask == 0) return ALG_RES_OK;
  ose::dbgprintf("Program fail, log_blk %d, page %d\n", static_cast<int>(m_PendingProgAddr >> 12),
                 static_cast<int>(m_PendingProgAddr & 0xFFF));
  return ProgramFailJudge(mask, m_PendingProgAddr, compareValue);
}

u32 StdNand::ProgStatusCheck() {
  const u16 compareValue = StatusPassCompareSet();
  const u16 mask = ProgramStatusPoll();
  return mask == 0 ? ALG_RES_OK : ProgramFailJudge(mask, m_PendingProgAddr, compareValue);
}
