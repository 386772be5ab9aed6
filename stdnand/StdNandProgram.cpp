// Program over processor bus cycles: the dispatcher with its once-per-power-cycle work, the block and page
// loops, the program status, the free-page analysis and the scheme's pre-programmed blocks.
#include <algorithm>

#include "SourcePos.h"
#include "alg/LM_Phapi.h"
#include "hw/RegBus.h"
#include "ose/Ose.h"
#include "stdnand/StdNand.h"

namespace {
constexpr char kSrcFile[] = "..\\stdnand.cpp";

constexpr u32 kMarkBadBlockScheme = 88;
constexpr u8 kCmdProgram = 0x80;
constexpr u8 kCmdProgramConfirm = 0x10;
constexpr u8 kCmdStatus = 0x70;
constexpr u16 kStatusWriteEnabled = 0x80;
constexpr u16 kStatusFail = 0x01;
constexpr u32 kSpinAfterCommand = 10;
constexpr u32 kSmallPageWords = 1024;
constexpr u16 kNoFreeRun = 0xFFFF;
}  // namespace

u32 StdNand::s_LastFreeCheckBlock = ~u32{0};

StdNand::DataPath StdNand::PathChoose(const ImagePageInfo* window) {
  if ((m_DevParms_p->dwDevFlags & DEVF_PROCESSOR_PATH) != 0 || !m_pNandAPI->SpeedUpInstalled())
    return DataPath::Processor;
  if (window != nullptr && IsSupported(ALG_SUPPORT_QUERY_QUORILEX, nullptr) &&
      window->data_src == IMAGE_DATA_SRC_STREAMABLE)
    return DataPath::Streaming;
  return DataPath::StateMachine;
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
  const DataPath path = PathChoose(&window);
  u32 result = path == DataPath::Processor ? Program_Std(window)
               : path == DataPath::StateMachine ? Program_SM(window)
                                                : PV_QX(window, DEV_OP_PROGRAM);
  if (result == ALG_RES_OK && m_pOTPInfo != nullptr) result = ProgramOTP(window);
  if (result == ALG_RES_OK && ResetDevice() != 0) result = ALG_RES_PROG_FAIL;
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
  if (BlkAddSet(kCmdProgram, false, logBlock, dieBlocks, page, m_DevParms_p->dwProgTimeout, false) != 0)
    return ALG_RES_ADDR_FAIL;
  if (mode == DATA_MODE_E::DATA_MODE_GANG)
    PageProgramGang(data[0], words);
  else if (mode == DATA_MODE_E::DATA_MODE_SET)
    PageProgramSet(data, words);
  CommandCycle(kCmdProgramConfirm);
  hw::Spin(kSpinAfterCommand);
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
  u8* imageData[MAX_SOCKET_NUM] = {};
  for (int dut = 0; dut < MAX_SOCKET_NUM; ++dut)
    if (inWindow(data[dut])) imageData[dut] = data[dut];
  CheckImageBadBlkmark(words, imageData, mode, logBlock, page, table);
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
  const u16 value = static_cast<u16>(m_ReadyBit | kStatusWriteEnabled);
  CompareSet(value, static_cast<u16>(~(m_ReadyBit | kStatusWriteEnabled | kStatusFail)));
  return value;
}

u16 StdNand::ProgramStatusPoll() {
  CommandCycle(kCmdStatus);
  u16 mask = 0;
  for (u32 poll = 0; poll < m_DevParms_p->dwProgTimeout; ++poll) {
    mask = GangReadCycle();
    if (mask == 0) break;
    if ((m_DevParms_p->dwDevFlags & DEVF_REPEAT_CMD) != 0) CommandCycle(kCmdStatus);
    hw::Spin(kSpinAfterCommand);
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
  if (m_bProgRunOnSM) {
    m_bProgRunOnSM = false;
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

// --- free-page analysis ---

// The tables hold whole bytes of page bits for the image blocks; a block not wholly in them is never skipped.
bool StdNand::FreeTablesCover(u32 logBlock) const {
  const u64 tableBits = u64{m_ImgBlocks} * m_PagesPerBlock / 8 * 8;
  return logBlock < m_ImgBlocks && (u64{logBlock} + 1) * m_PagesPerBlock <= tableBits && m_pPageFreeStatus != nullptr &&
         m_pBlockLastFreeSpaceBgnPage != nullptr;
}

bool StdNand::PageFreeBitGet(u32 logBlock, u32 page) const {
  const u32 bit = logBlock * m_PagesPerBlock + page;
  return (m_pPageFreeStatus[bit / 8] & (1u << (bit % 8))) != 0;
}

void StdNand::PageFreeBitSet(u32 logBlock, u32 page, bool isFree) {
  const u32 bit = logBlock * m_PagesPerBlock + page;
  const u8 flag = static_cast<u8>(1u << (bit % 8));
  m_pPageFreeStatus[bit / 8] =
      static_cast<u8>(isFree ? m_pPageFreeStatus[bit / 8] | flag : m_pPageFreeStatus[bit / 8] & ~flag);
}

// Each block is analysed when the walk reaches it, so its tables hold the data about to be written; a
// die loop meeting the same block again does not repeat it.
u32 StdNand::CheckBlockFreePages(ImagePageInfo& window, u32 logBlock) {
  if (logBlock == s_LastFreeCheckBlock) return 1;
  s_LastFreeCheckBlock = logBlock;
  if ((!m_bSkipFreePages && !m_bSkipLastFreeSpace) || !FreeTablesCover(logBlock)) return 1;
  for (u32 page = 0; page < m_PagesPerBlock; ++page) {
    const u32 words = m_bb_mgr_p->NumWordsProgPerPageGet(logBlock, page);
    DATA_MODE_E mode = DATA_MODE_E::DATA_MODE_GANG;
    u8* data[MAX_SOCKET_NUM] = {};
    m_bb_mgr_p->PageDataGet(logBlock, page, mode, data, window);
    PageFreeBitSet(logBlock, page, false);
    if (mode == DATA_MODE_E::DATA_MODE_GANG && data[0] != nullptr && words <= 0xFFFF)
      CheckPageFree(data[0], logBlock, page, static_cast<u16>(words));
  }
  if (m_bSkipLastFreeSpace) LastFreeSpaceFind(logBlock);
  return 1;
}

void StdNand::LastFreeSpaceFind(u32 logBlock) {
  m_pBlockLastFreeSpaceBgnPage[logBlock] = kNoFreeRun;
  for (u32 page = m_PagesPerBlock; page-- > 0 && PageFreeBitGet(logBlock, page);)
    m_pBlockLastFreeSpaceBgnPage[logBlock] = static_cast<u16>(page);
}

bool StdNand::SkipPageAsFree(u32 logBlock, u32 page) {
  if (!FreeTablesCover(logBlock)) return false;
  if (m_bSkipFreePages) return PageFreeBitGet(logBlock, page);
  return m_bSkipLastFreeSpace && page >= m_pBlockLastFreeSpaceBgnPage[logBlock];
}

u32 StdNand::CheckPageFree(const u8* data, u32 logBlock, u32 page, u16 words) {
  if (!FreeTablesCover(logBlock)) return 1;
  const u8* end = data + u32{words} * (m_DataWidth / 8u);
  if (std::all_of(data, end, [](u8 byte) { return byte == 0xFF; })) PageFreeBitSet(logBlock, page, true);
  return 1;
}

// --- pre-programmed blocks ---

u32 StdNand::PreProgVeriBlocks() {
  const int count = m_bb_mgr_p->GetNumBlocksPreProg();
  if (count <= 0) return ALG_RES_OK;
  ose::dbgprintf("STDNAND::PreProgVeriBlocks()\n");
  SwitchToDie(0, nullptr);
  const u32 bytes = m_PageBytes * m_PagesPerBlock;
  u32 result = ALG_RES_OK;
  {
    HostBuffer buffer(m_FlashProgAPI_p, bytes);
    if (buffer.Get() == nullptr) m_FlashProgAPI_p->ExceptionThrow(ALG_ERR_SETTING, SRC_POS, "No Enough Memory!");
    ImagePageInfo window{};
    window.beg_data_p = buffer.Get();
    window.end_data_p = buffer.Get() + bytes - 1;
    window.num_blks = 1;
    window.data_src = IMAGE_DATA_SRC_OWN;
    window.stream_pos = IMAGE_STREAM_POS_NONE;
    for (u32 i = 0; i < static_cast<u32>(count) && result == ALG_RES_OK; ++i)
      result = PreProgBlock(window, i, buffer.Get());
  }
  if (result != ALG_RES_OK) return result;
  result = ProgStatusCheck();
  if (result != ALG_RES_OK) return result;
  SwitchToDie(0, nullptr);
  if (ResetDevice() != 0) return ALG_RES_PROG_FAIL;
  CeSet(PIN_LEVEL_LOW);
  return ALG_RES_OK;
}

// One pre-programmed block: its image data, or an erased block past the image, written and verified at the
// physical blocks the scheme names.
u32 StdNand::PreProgBlock(ImagePageInfo& window, u32 index, u8* buffer) {
  u32 phys[MAX_SOCKET_NUM] = {};
  u32 block = m_bb_mgr_p->GetPreProgBlock(index, phys);
  const u32 bytes = m_PageBytes * m_PagesPerBlock;
  if (block < m_ImgBlocks) {
    if (!m_FlashProgAPI_p->BlockEnableGet(BLOCK_OP_PROGRAM, block)) return ALG_RES_OK;
    if (m_pPreProgStatus == nullptr)
      m_FlashProgAPI_p->ExceptionThrow(ALG_ERR_CONFIG, SRC_POS, "Pre-programmed blocks not announced at Initialize");
    PreProgImageFetch(block, buffer, bytes);
    m_FlashProgAPI_p->BlockEnableSet(BLOCK_OP_PROGRAM, block, 0);
    m_pPreProgStatus[index] = 1;
  } else {
    std::fill(buffer, buffer + bytes, 0xFF);
    block = m_DevBlocks - 1;
  }
  if (m_FlashProgAPI_p->SysEvtChk() != 0) return ALG_RES_ABORT;
  window.beg_blk = block;
  window.beg_data_offs_lo = bytes * block;
  // A block number past both scheme bounds keeps the physical blocks the scheme gave.
  return ForEachDieOf(~u32{0}, phys, [&](u32* dieBlocks) {
    if (ProgramBlock_Std(window, block, dieBlocks) != ALG_RES_OK) return u32{ALG_RES_PROG_FAIL};
    if (VerifyBlock_Std(window, block, dieBlocks) != ALG_RES_OK) return u32{ALG_RES_VERIFY_FAIL};
    return u32{ALG_RES_OK};
  });
}

u32 StdNand::PreProgImageFetch(u32 block, u8* buffer, u32 bytes) {
  if (m_DataWidth % 8 != 0)
    ose::dbgprintf("STDNAND::PreProgVeriBlocks() (m_DataWidth %% 0x08) != 0x00, maybe cause problem\n");
  const u32 offset = static_cast<u32>(ImageBlockAddress(block) * m_DataWidth / 8);
  u8* destination = buffer;
  if (m_FlashProgAPI_p->ImageBufGet(offset, &destination, bytes) < bytes)
    m_FlashProgAPI_p->ExceptionThrow(ALG_ERR_CONFIG, SRC_POS, "ImageBufGet Failed");
  return bytes;
}

// First address and length in address units of one sector, from the sector table or the sector groups.
bool StdNand::SectorSpan(u32 sector, u64& start, u64& words) {
  if (m_DevSectors_p != nullptr) {
    if (sector >= m_DevParms_p->dwNumSectors) return false;
    start = m_DevSectors_p[sector].dwStart;
    words = u64{m_DevSectors_p[sector].dwEnd} - m_DevSectors_p[sector].dwStart + 1;
    return m_DevSectors_p[sector].dwEnd >= m_DevSectors_p[sector].dwStart;
  }
  u32 first = 0;
  for (const DEVSECTORGROUPS* group = GetDevSectorGroups();
       group != nullptr && group->dwNumSectors != 0 && group->dwSectorSize != 0; ++group) {
    if (sector < first + group->dwNumSectors) {
      start = (u64{group->dwStartHi} << 32 | group->dwStartLo) + u64{sector - first} * group->dwSectorSize;
      words = group->dwSectorSize;
      return true;
    }
    first += group->dwNumSectors;
  }
  return false;
}

// The block's first address in address units, from the sector table the device file gives.
u64 StdNand::ImageBlockAddress(u32 block) {
  u64 start = 0, words = 0;
  if (!SectorSpan(block, start, words))
    ExcErrorMsg(ALG_ERR_CONFIG, SRC_POS, "Pre-programmed block outside the sector table");
  return start;
}

u32 StdNand::PreProgVeriBlocksFlagRestore() {
  const int count = m_bb_mgr_p->GetNumBlocksPreProg();
  for (int i = 0; i < count; ++i) {
    u32 phys[MAX_SOCKET_NUM] = {};
    const u32 block = m_bb_mgr_p->GetPreProgBlock(static_cast<u32>(i), phys);
    if (block >= m_ImgBlocks || m_pPreProgStatus == nullptr || m_pPreProgStatus[i] == 0) continue;
    m_FlashProgAPI_p->BlockEnableSet(BLOCK_OP_PROGRAM, block, 1);
    m_pPreProgStatus[i] = 0;
  }
  return 0;
}
