// The scheme object itself: construction in the pool, the default operations, the page of a linear image.
#include "bbm/BadBlockMgr.h"

#include <cstdarg>
#include <new>
#include <stdexcept>

#include "SourcePos.h"
#include "alg/LM_Phapi.h"
#include "bbm/BbmText.h"
#include "bbm/PageData.h"
#include "bbm/Translation.h"
#include "ose/Ose.h"

namespace {
constexpr char kSrcFile[] = "..\\badblockmgr.cpp";
constexpr u32 kBitsPerByte = 8;
}  // namespace

// Derives the page geometry from bus words: 1024 main and 32 spare words on a 16-bit bus give 2048
// main bytes, 64 spare bytes and a page of 2112 bytes. m_page_sz_bytes copies m_page_bytes, which
// works only while m_page_bytes is declared before it. The lists are not allocated yet, and
// m_is_initialized stays 0, so ReportBadBlock and NewDevicesNotify fail until it is set.
BadBlockMgr::BadBlockMgr(u32 devBlocks, u32 imgBlocks, u32 pagesPerBlock, u32 blkBadMax, u32 mainWords, u32 spareWords,
                         FlashProgAPI* api, u8 busBits, u32 dieAvailStart, u32 dieImgStart, u32 dieAvailEnd,
                         u32 dieImgEnd, u32 devMaxUserSize, u32 bbmarkOffset)
    : m_dev_blocks(devBlocks),
      m_img_blocks(imgBlocks),
      m_die_avail_start(dieAvailStart),
      m_die_img_start(dieImgStart),
      m_dev_max_user_size(devMaxUserSize),
      m_die_avail_end(dieAvailEnd),
      m_die_img_end(dieImgEnd),
      m_pages_per_blk(pagesPerBlock),
      m_page_size(mainWords),
      m_mainarea_sz_words(mainWords),
      m_spare_sz_words(spareWords),
      m_page_sz_words(mainWords + spareWords),
      m_mainarea_sz_bytes(mainWords * busBits / kBitsPerByte),
      m_spare_sz_bytes(spareWords * busBits / kBitsPerByte),
      m_page_bytes(busBits / kBitsPerByte * (mainWords + spareWords)),
      m_page_sz_bytes(m_page_bytes),
      m_dev_word_size(busBits / kBitsPerByte),
      m_dev_data_width(busBits),
      m_prog_spare_area(0),
      m_blk_bad_max(blkBadMax),
      m_needed_good_blk_start(0),
      m_needed_good_blk_size(0),
      m_is_initialized(0),
      m_FlashProgAPI_p(api),
      m_usBadBlkFound{},
      m_usBadBlkReported{},
      m_bbmark_offset(bbmarkOffset),
      m_post_info_cnt(0),
      m_bad_list_entries(0) {}

BadBlockMgr::~BadBlockMgr() {
  ose::dbgprintf("BadBlockMgr: dtor\n");
  for (auto& list : m_pBadBlkTable) list.reset();
  m_pBBTableBuf.reset();
}

void* BadBlockMgr::operator new(std::size_t size, ALIGNED_BUF_E) {
  void* memory = LM_Phapi::AlignedBufGet(static_cast<u32>(size));
  // Only with no host to report to does the pool hand out nothing; a constructor must never see that.
  if (memory == nullptr) throw std::bad_alloc();
  return memory;
}

void BadBlockMgr::operator delete(void* p, ALIGNED_BUF_E) { LM_Phapi::AlignedBufFree(p); }

void BadBlockMgr::operator delete(void* p) { LM_Phapi::AlignedBufFree(p); }

// The destructor is virtual, so the call runs the scheme's own destructor first and this class's
// last. The pool buffer may go back only after that, because the members still live in it.
void BadBlockMgr::DeleteObj() {
  this->~BadBlockMgr();
  LM_Phapi::AlignedBufFree(this);
}

// Static and given the host explicitly, so it also serves code that has no scheme object at hand.
void BadBlockMgr::HostFail(FlashProgAPI* host, u32 code, u16 line, const char* file, const char* msg) {
  host->ExceptionThrow(code, line, file, msg);
  // The interface promises no return; a host that breaks it must not let the caller go on.
  throw std::logic_error("the host's ExceptionThrow returned");
}

void BadBlockMgr::Fail(u32 code, u16 line, const char* file, const char* msg) const {
  HostFail(m_FlashProgAPI_p, code, line, file, msg);
}

void BadBlockMgr::FailF(u32 code, u16 line, const char* file, const char* format, ...) const {
  va_list args;
  va_start(args, format);
  const std::string msg = bbm::FormatV(format, args);
  // The argument list must be closed before Fail, which does not return.
  va_end(args);
  Fail(code, line, file, msg.c_str());
}

// HostMemGet relies on this never returning: past its check the memory is known to be there.
void BadBlockMgr::NoHostMemory() const { Fail(ALG_ERR_SETTING, SRC_POS, "No Enough Memory!"); }

// Both counts are in bus words: with 1024 main and 32 spare words the result is 1056 when the
// spare area is programmed, else 1024.
u32 BadBlockMgr::NumWordsProgPerPageGet(u32, u32) {
  return m_prog_spare_area != 0 ? m_page_size + m_spare_sz_words : m_page_size;
}

u32 BadBlockMgr::NumWordsReadPerPageGet(u32 blk, u32 page) { return NumWordsProgPerPageGet(blk, page); }

void BadBlockMgr::PageDataGet(u32 blk, u32 page, DATA_MODE_E& mode, u8* data[MAX_SOCKET_NUM], ImagePageInfo& window) {
  mode = DATA_MODE_GANG;
  // The image is linear, page after page with the spare bytes included. With 64 pages of 2112
  // bytes, block 2 page 3 starts at (2 * 64 + 3) * 2112 = 276672. The arithmetic is 64-bit because
  // a large image passes 4 GB.
  const u64 offset = (u64{blk} * m_pages_per_blk + page) * m_page_sz_bytes;
  const u64 imageBytes = u64{m_img_blocks} * m_pages_per_blk * m_page_sz_bytes;
  // A block counts when either the program walk or the read walk reaches it, since PageDataGetRead
  // comes through here too. The page number needs its own test below: one that is too high would
  // otherwise land in the next block.
  const bool walked = blk < NumBlocksProgGet() || blk < NumBlocksReadGet();
  if (offset >= imageBytes || !walked || page >= m_pages_per_blk) Fail(ALG_ERR_ADDRESS, SRC_POS, "");
  u8* pageData = PageData::PageInWindow(*this, offset, window);
  for (int dut = 0; dut < MAX_SOCKET_NUM; ++dut) data[dut] = pageData;
}

void BadBlockMgr::PageDataGetRead(u32 blk, u32 page, u8*& dst, ImagePageInfo& window) {
  DATA_MODE_E mode;
  u8* data[MAX_SOCKET_NUM];
  // The qualified call bypasses a scheme's override of PageDataGet. The base version puts the same
  // pointer into all four entries, so the first one is enough.
  BadBlockMgr::PageDataGet(blk, page, mode, data, window);
  dst = data[0];
}

int BadBlockMgr::ReportBackBadBlock(u8*) { return 0; }
void BadBlockMgr::NewImageDataNotify() {}
u32 BadBlockMgr::GetBadBlockMarkOffset() { return m_bbmark_offset; }
int BadBlockMgr::GetBlocksToMarkBad(int*, u32**, u8*, int*) { return 2; }
void BadBlockMgr::CleanUpGetBlocksToMarkBad(int*, u32**) {}
int BadBlockMgr::FillBadBlocksWithZeros() { return 0; }
int BadBlockMgr::EraseBadBlockBeforeFillWithZeros() { return 0; }
bool BadBlockMgr::HasSpecialBBmark() { return false; }
u16* BadBlockMgr::GetSpecialBBmark() { return nullptr; }
int BadBlockMgr::GetNumBlocksPreProg() { return 0; }
u32 BadBlockMgr::GetPreProgBlock(u32, u32*) { return kNoBlock; }

void BadBlockMgr::BlockNumTranslate_Skip(u32 logBlk, u32 phys[MAX_SOCKET_NUM], u32 from) {
  // Only active sockets are checked against the device size; the entry of an inactive socket may
  // lie past its end.
  Translation::SkipWalk(*this, logBlk, phys, from, ActiveDUTMaskGet());
}

bool BadBlockMgr::BBMDisturbBlankCheck() { return false; }
int BadBlockMgr::BB_QueryStyle() { return BBMARK_DEFAULT; }
int BadBlockMgr::BB_InitialHandleBBMark() { return 1; }
int BadBlockMgr::BB_MarkQueryPage(int, int, int&, u16*, u16*) { return 0; }
// The low byte 0 says not bad, and the high byte has every socket's bit set, which ends the pass
// at once.
u16 BadBlockMgr::BB_MarkAnalyzePageResult(int, int, u16*) { return 0xFF00; }
int BadBlockMgr::BB_MarkGetNumPages(int) { return 0; }
int BadBlockMgr::BB_TableQueryPage(int, int&, int&) { return 0; }
int BadBlockMgr::BB_TableAnalyzeResult(int, u16**) { return 0; }
int BadBlockMgr::BB_TableGetNumPages() { return 0; }
bool BadBlockMgr::BB_GetBadBlockInfo(u8*) { return false; }
int BadBlockMgr::GetPIValue(u32*, u32) { return 0; }
int BadBlockMgr::QueryExpOnChipECCState(int) { return 0; }
bool BadBlockMgr::NeedBBMStyleErase() { return false; }
// Taken as unsigned, -1 is the largest value, so it never wins when the smaller limit is chosen.
int BadBlockMgr::ErrorBitsAllowedPerSector(int) { return -1; }
int BadBlockMgr::TotallyErrorBitsAllowedInBlock(int) { return -1; }

// DUT 0 is shown as 5 - 1 = 4 in the reversed form and as 1 in the ordinal form; DUT 3 as 1 and 4.
u32 BadBlockMgr::ShownSocket(int dut, SocketShown form) {
  const u32 ordinal = static_cast<u32>(dut) + 1;
  return form == SocketShown::Reversed ? SocketNumChange(ordinal) : ordinal;
}
