// Program and verify streamed from the programmer's mass storage: the image goes from mass storage into the
// FPGA's page RAM and the state machine programs or compares each page from there.
#include <algorithm>
#include <cstdint>

#include "SourcePos.h"
#include "ose/Ose.h"
#include "stdnand/StdNand.h"

namespace {
constexpr char kSrcFile[] = "..\\stdnand.cpp";

constexpr int kStreamUnit = 512;
// Distance between the two start offsets QX_Seek can pick, 0 and 0x2000, and also the amount of
// data it counts as already loaded.
constexpr int kPageRamHalf = 0x2000;
constexpr u32 kStreamOpen = 1;
constexpr int kDefaultLoadPages = 16;
constexpr u8 kPseudoFill = 0xDE;
// Real data may contain the fill byte itself, so a run of up to 7 fill bytes at either end of the
// pseudo page is accepted; 8 or more count as not written.
constexpr u32 kPseudoRunLimit = 8;
constexpr u32 kFirstDutReadBack = 13;
}  // namespace

// Rounds up to whole units: 0 bytes give 0, 512 give 1 and 513 give 2.
int GetNum512bPages(int bytes) { return (bytes + kStreamUnit - 1) / kStreamUnit; }

StdNand::QxOpInfo StdNand::QxOpOf(DEV_OP_E op) {
  switch (op) {
    case DEV_OP_PROGRAM:
      return {"Program", ALG_RES_PROG_FAIL};
    case DEV_OP_VERIFY:
      return {"Verify ", ALG_RES_VERIFY_FAIL};
    case DEV_OP_BLANKCHECK:
      return {"Blank  ", ALG_RES_VERIFY_FAIL};
    default:
      Fail(ALG_ERR_ASSERT, SRC_POS, nullptr);
  }
}

// Runs one window in stream order: seek, stream the blocks, pass whatever is left through the
// check code, then restore the mass-storage settings and report the new position to the host. The
// clean-up also runs after a failure or an abort, so new early returns must not bypass it.
u32 StdNand::PV_QX(ImagePageInfo& window, DEV_OP_E op) {
  const QxOpInfo info = QxOpOf(op);
  const u32 windowEnd = window.beg_blk + window.num_blks;
  // Only the operation stops at this bound. windowEnd and num_blks keep the full window, which the
  // check-code pass still has to cover.
  const u32 end = std::min(windowEnd, VerifyBound());
  ose::dbgprintf("StdNand::PV_QX runs blk %d to %d\n", static_cast<int>(window.beg_blk), static_cast<int>(end) - 1);
  const u64 position = window.stream_pos != IMAGE_STREAM_POS_NONE
                           ? window.stream_pos
                           : u64{window.beg_data_offs_hi} << 32 | window.beg_data_offs_lo;
  QxStream s;
  s.op = op;
  s.failResult = info.failResult;
  // The start position of the last pass is stored at the end of this method. A verify that
  // directly follows the program of the same window therefore finds it equal and runs without the
  // check code.
  s.crcPass = position != m_QXStreamPos;
  QX_Seek(position, s.loaded, s.needed, s.spare, s.bramAddr);
  // Fill levels are counted from this offset, so QxPageAhead can derive the level any page needs
  // from pagesDone alone.
  s.start = s.needed;

  u32 result = ResetDevice() != 0 ? ALG_RES_PROG_FAIL : ALG_RES_OK;
  CeSet(PIN_LEVEL_LOW);
  if (m_FlashProgAPI_p->SysEvtChk() != 0) result = ALG_RES_ABORT;
  if (window.beg_blk < end)
    ose::dbgprintf("StdNand::%s_QX() blk %d to %d\n", info.label, static_cast<int>(window.beg_blk),
                   static_cast<int>(end) - 1);
  m_pNandAPI->SM_Clear();
  for (u32 block = window.beg_blk; block < end && result == ALG_RES_OK; ++block)
    result = QxBlock(window, s, block);
  // True when a block ended the loop early or the bound cut the window. With 4 blocks of 64 pages
  // and a bound after the third, pagesDone is 192 of 256 and the last 64 pages are passed here.
  if (s.crcPass && s.pagesDone < window.num_blks * m_PagesPerBlock) {
    ose::dbgprintf("StdNand::%s_QX() blk %d to %d - Calc CRC\n", info.label,
                   static_cast<int>(window.beg_blk + s.pagesDone / m_PagesPerBlock), static_cast<int>(windowEnd) - 1);
    QxCheckCodePass(window, s);
  }
  // The last load may still be running, and the wrap mode and page count must not change
  // underneath it.
  m_pNandAPI->SD_MassStorageWaitDone();
  m_pNandAPI->QX_MassStorageSetAddrWrapMode(false);
  m_pNandAPI->SD_MassStorageSetNumPages(kDefaultLoadPages);
  m_pNandAPI->SM_ResetSwitchMask();
  m_QXStreamPos = position;
  // The host gets the position behind the last unit loaded, not behind the last page used: start
  // 0x10000 with 8 units gives 0x11000. Without a load there is nothing to report.
  if (s.units > 0) {
    u64 state = kStreamOpen, at = position + u64{s.units} * kStreamUnit, extra = 0;
    m_FlashProgAPI_p->MassStorageCtrl(MASS_STORAGE_ADVANCE, &state, &at, &extra);
  }
  if (result == ALG_RES_OK) result = ProgStatusCheck();
  if (ResetDevice() != 0) result = ALG_RES_PROG_FAIL;
  return result;
}

// Aligns the host's stream with the window and sets the starting fill levels. Errors leave through
// Fail; the return value is constantly 1 and carries no status.
u32 StdNand::QX_Seek(u64 position, int& loaded, int& needed, int& /*spare*/, u32& bramAddr) {
  m_pNandAPI->SD_MassStorageWaitDone();
  u64 state = 0, current = 0, extra = 0;
  m_FlashProgAPI_p->MassStorageCtrl(MASS_STORAGE_QUERY, &state, &current, &extra);
  if (state != kStreamOpen) Fail(ALG_ERR_CONFIG, SRC_POS, nullptr);
  // A stream already standing at the window's start is used as it is, without a seek.
  if (current != position) {
    ose::dbgprintf("StdNand::PV_QX: runnning Seek\n");
    state = kStreamOpen;
    current = position;
    extra = 0;
    if (!m_FlashProgAPI_p->MassStorageCtrl(MASS_STORAGE_SEEK, &state, &current, &extra))
      Fail(ALG_ERR_SEEK, SRC_POS, nullptr);
  }
  // The current buffer decides where the window's first byte lies. For buffer 1, needed is 0x2000
  // and loaded 0x4000; for buffer 0 they are 0 and 0x2000. Either way 0x2000 bytes count as
  // present and the next load is placed behind them.
  const int half = m_pNandAPI->QX_MassStorageGetCurrentBRAMBuffer() == 1 ? kPageRamHalf : 0;
  loaded = kPageRamHalf + half;
  needed = half;
  bramAddr = static_cast<u32>(half);
  m_pNandAPI->SD_MassStorageWaitDone();
  m_pNandAPI->QX_MassStorageSetAddrWrapMode(true);
  m_pNandAPI->QX_MassStorageSetBRAMAddr(static_cast<u32>(loaded));
  return 1;
}

// Every block of the window passes through the stream in order; a block the host deselected (one the scheme
// wrote ahead of the image among them) passes without a run, so that no block is written twice.
u32 StdNand::QxBlock(ImagePageInfo& window, QxStream& s, u32 block) {
  if (m_FlashProgAPI_p->SysEvtChk() != 0) return ALG_RES_ABORT;
  if (!m_FlashProgAPI_p->BlockEnableGet(BLOCK_OP_PROGRAM, block)) {
    for (u32 page = 0; page < m_PagesPerBlock; ++page) QxPassPage(window, s, s.crcPass);
    return ALG_RES_OK;
  }
  u32 excluded = 0;
  if (s.op == DEV_OP_VERIFY) {
    BlockBudgetsSet(block);
    // With a non-zero ECC state the spare words are left out of the compare, but the stream still
    // advances by the full page.
    excluded = m_bb_mgr_p->QueryExpOnChipECCState(static_cast<int>(block)) != 0 ? m_SpareWords : 0;
  }
  // Clears the block's interleaved-verify mark, so SeparateVerifySkippable cannot drop a later
  // verify on the strength of an earlier program run.
  if (s.op == DEV_OP_PROGRAM) InterleavedVerifiedSet(block, false);
  // One starting block per socket. Entries beyond the fourth would be zero-initialised, so this
  // list has to grow with MAX_SOCKET_NUM.
  u32 phys[MAX_SOCKET_NUM] = {block, block, block, block};
  return ForEachDieOf(block, phys, [&](u32* dieBlocks) { return QxStreamBlock(window, s, block, dieBlocks, excluded); });
}

// Overlaps pages: while one run is in progress the next page is loaded and its data checked; then
// the old run is collected and the new one started from the other buffer.
u32 StdNand::QxStreamBlock(ImagePageInfo& window, QxStream& s, u32 block, u32* dieBlocks, u32 excluded) {
  GangReadCycle();
  // The same mux as on the block-RAM paths, but with 0 where those pass kDataFromBram, because the
  // page data comes from the page RAM here.
  m_pNandAPI->SM_SetSwitchMask(2, 0);
  bool buffer1 = false;
  u32 result = ALG_RES_OK;
  for (u32 page = 0; page < m_PagesPerBlock && result == ALG_RES_OK; ++page) {
    QxPageAhead(s);
    const u32 words = m_bb_mgr_p->NumWordsProgPerPageGet(block, page);
    // bramAddr and the fill level advance by m_PageBytes per page, so a shorter page would shift
    // every page after it.
    if (words != m_PageWords) Fail(ALG_ERR_SETTING, SRC_POS, "QX des not support  partial page yet\n");
    DATA_MODE_E mode = DATA_MODE_E::DATA_MODE_GANG;
    u8* data[MAX_SOCKET_NUM] = {};
    QxPageData(window, block, page, mode, data);
    // Judges the previous page, not this one. If page 5 failed, that shows here while page is 6;
    // page 6 is still started, and the loop ends after it.
    result = QxRunCollect(s, block, true, "Prog/Verify fail @ blk %d, page %d\n");
    const u32 started = QxPageStart(s, block, dieBlocks, page, mode, data, words - excluded, buffer1);
    if (result == ALG_RES_OK) result = started;
    s.bramAddr += m_PageBytes;
    ++s.pagesDone;
    buffer1 = !buffer1;
  }
  // Collects the run still outstanding. After an earlier failure, handle is false: the result is
  // read and cleared, but the host is not asked a second time.
  const u32 last = QxRunCollect(s, block, result == ALG_RES_OK, "Final Prog/Verify fail @ blk %d, page %d\n");
  if (result == ALG_RES_OK) result = last;
  m_pNandAPI->SM_ResetSwitchMask();
  return result;
}

// Before page k of the window starts, the stream holds it and, inside its block, the page after it.
void StdNand::QxPageAhead(QxStream& s) {
  // With 64 pages per block, pagesDone 10 asks for 12 pages, but pagesDone 63 asks for 64 and not
  // 65, so nothing of the next block is requested early.
  const u32 blockEnd = (s.pagesDone / m_PagesPerBlock + 1) * m_PagesPerBlock;
  const u32 upTo = std::min(s.pagesDone + 2, blockEnd);
  s.needed = std::max(s.needed, s.start + static_cast<int>(upTo * m_PageBytes));
  if (s.needed <= s.loaded) return;
  // With 2112-byte pages and 8192 bytes present, the first two pages need no load. The third needs
  // 4 * 2112 = 8448 bytes; the missing 256 round up to one unit, and loaded becomes 8704.
  const int units = GetNum512bPages(s.needed - s.loaded);
  m_pNandAPI->SD_MassStorageWaitDone();
  m_pNandAPI->SD_MassStorageLoad(units);
  s.loaded += units * kStreamUnit;
  s.units += static_cast<u32>(units);
}

// A page that no run takes; with checkCode its bytes still go through the stream's check code.
void StdNand::QxPassPage(ImagePageInfo& window, QxStream& s, bool checkCode) {
  QxPageAhead(s);
  // bramAddr only ever grows, so the modulo turns it back into a place inside the page RAM.
  if (checkCode) m_pNandAPI->QX_CopyBRAMBuffer(window.beg_data_p, m_PageBytes, s.bramAddr % QX_PAGE_RAM_SIZE, true);
  s.bramAddr += m_PageBytes;
  ++s.pagesDone;
}

// The window's pages the operation did not stream, so that the check code covers the whole window.
void StdNand::QxCheckCodePass(ImagePageInfo& window, QxStream& s) {
  while (s.pagesDone < window.num_blks * m_PagesPerBlock) {
    QxPassPage(window, s, true);
    // Holds because QxPageAhead stops at the block's end and blocks fill whole units: 64 pages of
    // 2112 bytes are exactly 264 units. A geometry whose block size is not a multiple of 512 would
    // fail here.
    if (s.pagesDone % m_PagesPerBlock == 0 && s.loaded != s.needed)
      Fail(ALG_ERR_ASSERT, SRC_POS, "assert failed: nFillLevel_MassStorage == nRequiredFillLevel_MS");
  }
}

// Gang pages must be the window's own bytes, which the stream delivers; per-socket pages come from the scheme.
void StdNand::QxPageData(ImagePageInfo& window, u32 block, u32 page, DATA_MODE_E& mode, u8** data) {
  m_bb_mgr_p->PageDataGet(block, page, mode, data, window);
  if (mode == DATA_MODE_E::DATA_MODE_GANG) {
    // Offset of the page within the window. For 2112-byte pages, 64 per block, and a window
    // starting at block 2, page 1 of block 2 gives 2112 * 129 - 270336 = 2112.
    const u64 offset = u64{m_PageBytes} * (u64{block} * m_PagesPerBlock + page) -
                       (u64{window.beg_data_offs_hi} << 32 | window.beg_data_offs_lo);
    if (reinterpret_cast<std::uintptr_t>(data[0]) != reinterpret_cast<std::uintptr_t>(window.beg_data_p) + offset) {
      ose::dbgprintf("This special BBM might can't run with QX\n");
      Fail(ALG_ERR_SETTING, SRC_POS, "buf_p != data_pp[0]");
    }
    return;
  }
  if (mode != DATA_MODE_E::DATA_MODE_SET) Fail(ALG_ERR_SETTING, SRC_POS, nullptr);
  ImagePageInfo pseudo{};
  CreatePseudoImagePageInfo(pseudo, static_cast<int>(block), static_cast<int>(page));
  // The page goes back to the host also when the scheme refuses it with an error report.
  struct PseudoPageRelease {
    StdNand& alg;
    ImagePageInfo& window;
    ~PseudoPageRelease() { alg.HostMemFree(window.beg_data_p); }
  } release{*this, pseudo};
  DATA_MODE_E pseudoMode = mode;
  u8* other[MAX_SOCKET_NUM] = {};
  // This second call only tests whether the scheme fills a page from a substitute window. Its mode
  // and pointers are dropped; the page is processed with the data from the first call.
  m_bb_mgr_p->PageDataGet(block, page, pseudoMode, other, pseudo);
  DestroyPseudoImagePageInfo(pseudo);
}

// The result of the run started last, if one is pending. A failure the host answers with "end" ends the
// operation, except on a check-code pass, which must stream the whole window.
u32 StdNand::QxRunCollect(QxStream& s, u32 block, bool handle, const char* failText) {
  if (s.runPage == kNoRunPending) return ALG_RES_OK;
  const u32 page = s.runPage;
  // Cleared before judging, so that a run is never collected twice.
  s.runPage = kNoRunPending;
  u16 fail = m_pNandAPI->SM_VerData_GetResult();
  if (fail == 0) return ALG_RES_OK;
  if (s.op == DEV_OP_VERIFY) fail = ProcessVerifyBitFail(block, page, fail, nullptr);
  // Must follow every non-zero result, even a tolerated one; otherwise the next run would inherit
  // it.
  SmCompareClear();
  if (fail == 0 || !handle) return ALG_RES_OK;
  ose::dbgprintf(failText, static_cast<int>(block), static_cast<int>(page));
  const bool goOn = MisCompare(s.op, static_cast<u8>(fail & 0xFF), DeviceAddrCompute(block, page), 0);
  return goOn || s.crcPass ? ALG_RES_OK : s.failResult;
}

// A gang page returns with its run still pending for QxRunCollect. A per-socket page is finished
// on return and leaves runPage untouched.
u32 StdNand::QxPageStart(QxStream& s, u32 block, u32* dieBlocks, u32 page, DATA_MODE_E mode, u8** data,
                         u32 words, bool buffer1) {
  if (mode == DATA_MODE_E::DATA_MODE_GANG) {
    SmRunSetUp(dieBlocks, page, buffer1);
    m_pNandAPI->QX_StartOp(s.op, words, s.bramAddr, true, s.crcPass, buffer1);
    s.runPage = page;
    return ALG_RES_OK;
  }
  // The processor takes over the pins here, which requires that no run is in progress;
  // QxStreamBlock collects the previous one just before.
  m_pNandAPI->SM_ResetSwitchMask();
  u32 result = ALG_RES_OK;
  if (s.op == DEV_OP_PROGRAM)
    PerSocketPageProgram(block, dieBlocks, page, data, words);
  else if (s.op == DEV_OP_VERIFY)
    result = PageReadSetup(block, dieBlocks, page, READ_SETUP_CONFIRM_AGAIN) != 0
                 ? u32{ALG_RES_ADDR_FAIL}
                 : PageVerifySet(block, page, data, words);
  m_pNandAPI->SM_SetSwitchMask(2, 0);
  return result;
}

// Builds a one-block window around a single page buffer filled with a known byte. The caller owns
// the buffer until DestroyPseudoImagePageInfo frees it.
u32 StdNand::CreatePseudoImagePageInfo(ImagePageInfo& window, int blk, int page) {
  window = ImagePageInfo{};
  window.beg_data_p = static_cast<u8*>(m_FlashProgAPI_p->MemAlloc(m_PageBytes));
  if (window.beg_data_p == nullptr) Fail(ALG_ERR_ASSERT, SRC_POS, "assert failed: impi.beg_data_p != NULL");
  std::fill(window.beg_data_p, window.beg_data_p + m_PageBytes, kPseudoFill);
  const u64 offset = u64{m_PageBytes} * (static_cast<u64>(blk) * m_PagesPerBlock + static_cast<u64>(page));
  // Points at the last byte, not behind it.
  window.end_data_p = window.beg_data_p + m_PageBytes - 1;
  window.beg_data_offs_lo = static_cast<u32>(offset);
  window.beg_data_offs_hi = static_cast<u32>(offset >> 32);
  window.beg_blk = static_cast<u32>(blk);
  window.num_blks = 1;
  window.host_b2 = 1;
  window.host_w1 = 1;
  window.host_w2 = 1;
  window.data_src = IMAGE_DATA_SRC_BUFFER;
  window.stream_pos = offset;
  ose::dbgprintf("blk_idx = #%d page_idx = #%d i = 0x%X\n", blk, page, static_cast<unsigned>(offset));
  return 1;
}

// The scheme must have filled the whole pseudo page; the buffer goes back before a refusal is reported.
void StdNand::DestroyPseudoImagePageInfo(ImagePageInfo& window) {
  const u8* page = window.beg_data_p;
  const u8* pageEnd = page + m_PageBytes;
  const auto isFill = [](u8 byte) { return byte == kPseudoFill; };
  // Counts the untouched bytes at the front; tail does the same from the back. A page the scheme
  // never wrote gives m_PageBytes for both. Both counts must be taken before the buffer is freed.
  const u32 head = static_cast<u32>(std::find_if_not(page, pageEnd, isFill) - page);
  const u32 tail = static_cast<u32>(std::find_if_not(std::make_reverse_iterator(pageEnd),
                                                     std::make_reverse_iterator(page), isFill) -
                                    std::make_reverse_iterator(pageEnd));
  m_FlashProgAPI_p->MemFree(window.beg_data_p);
  // The release guard in QxPageData reads this pointer afterwards; the null keeps it from freeing
  // the same page again.
  window.beg_data_p = nullptr;
  window.end_data_p = nullptr;
  if (m_PageBytes > 0 && head >= kPseudoRunLimit) Fail(ALG_ERR_CONFIG, SRC_POS, "QX not compatible with this BBM\n");
  if (tail >= kPseudoRunLimit) Fail(ALG_ERR_CONFIG, SRC_POS, nullptr);
}

// The per-socket read-back registers; their addresses come from the host once for the module's life.
void StdNand::GetDutsValue(u16 values[MAX_SOCKET_NUM]) {
  static u32 s_addresses[MAX_SOCKET_NUM] = {};
  for (u32 dut = 0; dut < MAX_SOCKET_NUM; ++dut) {
    // Zero marks an address not yet fetched. The table is static and so shared by all StdNand
    // objects; socket 2 asks for register 13 + 2 = 15.
    if (s_addresses[dut] == 0) s_addresses[dut] = m_FlashProgAPI_p->HWRegAddrGet(kFirstDutReadBack + dut);
    values[dut] = hw::Reg16(s_addresses[dut]).Get();
  }
}
