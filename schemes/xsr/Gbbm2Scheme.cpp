#include "schemes/xsr/Gbbm2Scheme.h"

#include <algorithm>

#include "ose/Ose.h"

// Errors name the source of the scheme they come from.
#define SCHEME_POS static_cast<u16>(__LINE__), SchemeForm().srcFile

namespace {
constexpr const char* kSFOsStart = "OS: Start block";
constexpr const char* kSFOsBlocks = "OS: Number of blocks";
// Header pages, then the 0xFF pages before a 512-word device's block map.
constexpr u32 kSmallHeaderPages = 2;
constexpr u32 kSmallMapPage = 4;
}  // namespace

void Gbbm2Scheme::Initialize() {
  ReadLimitSettings(kStructureBlocks);
  BadBlockMgr::Initialize();
  m_PageBufBytes = m_dev_word_size * (m_page_size + m_spare_sz_words);
  for (SocketPages& p : m_pages)
    for (std::vector<u8>* buffer : {&p.upcb, &p.lpcb, &p.ubmp, &p.lbmp, &p.compose}) buffer->assign(m_PageBufBytes, 0xFF);
  m_pFFPage.assign(m_PageBufBytes, 0xFF);
  ReadAreaStarts();
  u32 unused = 0;
  SFValueGetPrivate(kSFOsStart, &unused, SCHEME_POS);
  SFValueGetPrivate(kSFOsBlocks, &unused, SCHEME_POS);
  PostUnlockedStart();
  ReadMoreSettings();
  UserBlocksCount();
  BlocksEnable(NumBlocksReadGet(), NumBlocksProgGet());
}

u32 Gbbm2Scheme::NumBlocksProgGet() { return m_usUBABlkAmount + kStructureBlocks; }

bool Gbbm2Scheme::BadBlocksReadNotify() { return BadBlockMgr::BadBlocksReadNotify() || PCBBufferGenerate(); }

void Gbbm2Scheme::CalculateReplacementBlks() {
  for (int dut = 0; dut < MAX_SOCKET_NUM; ++dut) ReplaceSocketBlocks(dut);
}

void Gbbm2Scheme::ReplaceSocketBlocks(int dut) {
  m_LPCB_blk[dut] = NextGood(dut, m_dev_blocks - 1, -1);
  m_first_UPCB_blk[dut] = NextGood(dut, m_usRBAStartNo, 1);
  m_second_UPCB_blk[dut] = NextGood(dut, m_first_UPCB_blk[dut] + 1, 1);
  ReplacementsAssign(dut, m_LPCB_blk[dut] - 1, m_second_UPCB_blk[dut] + 1);
}

bool Gbbm2Scheme::PCBBufferGenerate() {
  CalculateReplacementBlks();
  bool end = false;
  for (int dut = 0; dut < MAX_SOCKET_NUM; ++dut) {
    SocketPages& p = m_pages[dut];
    for (std::vector<u8>* page : {&p.upcb, &p.lpcb, &p.ubmp, &p.lbmp}) std::fill(page->begin(), page->end(), 0xFF);
    if (m_usBadBlkFound[dut] > xsr::kMapEntriesPerSector) {
      end |= SocketFailReport(dut, "Map table is too small for %d blocks on DUT%d \n",
                              static_cast<int>(m_usBadBlkFound[dut]), dut + 1);
      continue;
    }
    BuildSocketPages(dut);
  }
  return end;
}

void Gbbm2Scheme::BuildSocketPages(int dut) {
  SocketPages& p = m_pages[dut];
  const xsr::BadList list{m_pBadBlkTable[dut].get(), m_usBadBlkFound[dut]};
  const xsr::MapAreas areas{m_UnlockedAreaStartBlk, m_usRBAStartNo};
  xsr::PcbHeaderWrite(p.upcb.data(), xsr::kUpcbSignature, m_second_UPCB_blk[dut]);
  FinishPage(p.upcb, xsr::kUpcbHeader);
  xsr::PcbHeaderWrite(p.lpcb.data(), xsr::kLpcbSignature, m_LPCB_blk[dut]);
  FinishPage(p.lpcb, xsr::kLpcbHeader);
  xsr::SingleSectorMapWrite(p.ubmp.data(), list, xsr::kUnlockedMap, areas);
  FinishPage(p.ubmp, xsr::kUnlockedMap);
  xsr::SingleSectorMapWrite(p.lbmp.data(), list, xsr::kLockedMap, areas);
  FinishPage(p.lbmp, xsr::kLockedMap);
}

bool Gbbm2Scheme::ByteOrderStepApplies() const {
  return xsr::ByteOrderStepApplies(m_dev_word_size, m_FlashProgAPI_p);
}

void Gbbm2Scheme::FinishPage(std::vector<u8>& page, xsr::PageKind kind) {
  SpareWrite(page.data(), kind);
  if (ByteOrderStepApplies()) BBMgr_SwapEndian(page.data(), m_PageBufBytes, nullptr, 16);
}

void Gbbm2Scheme::SpareWrite(u8* page, xsr::PageKind kind) {
  u8* spare = page + m_PageBufBytes - m_spare_sz_bytes;
  if (m_page_size == 256) UnsupportedPageSize(true);
  if (m_page_size == 512) {
    if (m_dev_word_size == 2 && !SchemeForm().smallSpareOnWordBus) return;
    SpareSizeCheck(xsr::kSmallSpareBytes);
    xsr::SmallPageSpareWrite(page, spare, kind, {m_usRBAStartNo, m_dev_blocks - 1, m_pages_per_blk});
    return;
  }
  if ((m_page_size == 1024 && m_dev_word_size == 2) || (m_page_size == 2048 && m_dev_word_size == 1)) {
    SpareSizeCheck(xsr::kComposedSpareBytes);
    xsr::LargePageSpareWrite(spare);
    return;
  }
  UnsupportedPageSize(false);
}

void Gbbm2Scheme::SpareSizeCheck(u32 needed) const {
  if (m_spare_sz_bytes < needed)
    FailF(ALG_ERR_CONFIG, SCHEME_POS, "Spare area of %u bytes cannot hold the %u bytes of the structure pages",
          m_spare_sz_bytes, needed);
}

void Gbbm2Scheme::UnsupportedPageSize(bool underDevelopment) const {
  if (underDevelopment) Fail(ALG_ERR_CONFIG, SCHEME_POS, "Under development.");
  ose::dbgprintf("m_page_size = %d\n", static_cast<int>(m_page_size));
  Fail(ALG_ERR_CONFIG, SCHEME_POS, "Not defined spare area.");
}

void Gbbm2Scheme::BlockNumTranslate(u32 logBlk, u32 phys[MAX_SOCKET_NUM]) {
  if (logBlk >= NumBlocksProgGet()) Fail(ALG_ERR_ADDRESS, SCHEME_POS, "");
  if (logBlk >= m_usUBABlkAmount) {
    const u32* const blocks[kStructureBlocks] = {m_first_UPCB_blk, m_second_UPCB_blk, m_LPCB_blk};
    for (int dut = 0; dut < MAX_SOCKET_NUM; ++dut) phys[dut] = blocks[logBlk - m_usUBABlkAmount][dut];
    return;
  }
  UserBlockTranslate(logBlk, phys);
}

void Gbbm2Scheme::PageDataGet(u32 blk, u32 page, DATA_MODE_E& mode, u8* data[MAX_SOCKET_NUM], ImagePageInfo& window) {
  if (blk >= NumBlocksProgGet() || page >= m_pages_per_blk) Fail(ALG_ERR_ADDRESS, SCHEME_POS, "");
  if (blk < m_usUBABlkAmount) {
    BadBlockMgr::PageDataGet(blk, page, mode, data, window);
    return;
  }
  const auto k = static_cast<StructureBlock>(blk - m_usUBABlkAmount);
  if (m_page_size == 512)
    SmallStructurePageGet(k, blk, page, mode, data, window);
  else
    LargeStructurePageGet(k, blk, page, mode, data, window);
}

void Gbbm2Scheme::SmallStructurePageGet(StructureBlock k, u32 blk, u32 page, DATA_MODE_E& mode,
                                        u8* data[MAX_SOCKET_NUM], ImagePageInfo& window) {
  if (k == kSecondUpcb || (k == kFirstUpcb && page >= kSmallHeaderPages && page < kSmallMapPage)) {
    FFPageGet(mode, data, DATA_MODE_SET);
  } else if (k == kLpcb && page >= kSmallHeaderPages && page < kSmallMapPage) {
    // The image's own content stays there.
    BadBlockMgr::PageDataGet(blk, page, mode, data, window);
  } else {
    const bool header = page < kSmallHeaderPages;
    SocketPagesGet(mode, data,
                   k == kLpcb ? (header ? &SocketPages::lpcb : &SocketPages::lbmp)
                              : (header ? &SocketPages::upcb : &SocketPages::ubmp));
  }
}

void Gbbm2Scheme::SocketPagesGet(DATA_MODE_E& mode, u8* data[MAX_SOCKET_NUM], std::vector<u8> SocketPages::*kind) {
  mode = DATA_MODE_SET;
  for (int dut = 0; dut < MAX_SOCKET_NUM; ++dut) data[dut] = (m_pages[dut].*kind).data();
}

void Gbbm2Scheme::FFPageGet(DATA_MODE_E& mode, u8* data[MAX_SOCKET_NUM], DATA_MODE_E as) {
  mode = as;
  std::fill_n(data, MAX_SOCKET_NUM, m_pFFPage.data());
}

void Gbbm2Scheme::HeaderPagesCompose(DATA_MODE_E& mode, u8* data[MAX_SOCKET_NUM],
                                     std::vector<u8> SocketPages::*header, const u8* base) {
  for (SocketPages& p : m_pages) {
    std::copy_n(base, m_PageBufBytes, p.compose.begin());
    xsr::ComposeHeaderPage(p.compose.data(), (p.*header).data());
  }
  SocketPagesGet(mode, data, &SocketPages::compose);
}

void Gbbm2Scheme::MapPagesCompose(DATA_MODE_E& mode, u8* data[MAX_SOCKET_NUM], std::vector<u8> SocketPages::*map) {
  for (SocketPages& p : m_pages) {
    std::fill(p.compose.begin(), p.compose.end(), 0xFF);
    xsr::ComposeMapPage(p.compose.data(), (p.*map).data());
  }
  SocketPagesGet(mode, data, &SocketPages::compose);
}
