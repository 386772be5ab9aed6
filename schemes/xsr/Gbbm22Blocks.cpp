#include "schemes/xsr/Gbbm22Blocks.h"

#include <algorithm>
#include <cstring>

#include "ecc/Hamming.h"
#include "ose/Ose.h"

#define SCHEME_POS static_cast<u16>(__LINE__), SrcFile()

namespace {
constexpr u32 kEccAt = 8;
// 512-word pages: the header pages, then the pages before the map.
constexpr u32 kSmallHeaderPages = 2;
constexpr u32 kSmallMapPage = 4;
}  // namespace

u32 Gbbm22Blocks::NumBlocksProgGet() { return m_usUBABlkAmount + kStructureBlocks; }

void Gbbm22Blocks::CommonBuffersAllocate() {
  m_PageBufBytes = m_dev_word_size * (m_page_size + m_spare_sz_words);
  m_pFFPage.assign(m_PageBufBytes, 0xFF);
  for (std::vector<u8>& c : m_pComposePage) c.assign(m_PageBufBytes, 0xFF);
}

bool Gbbm22Blocks::SocketFail(int dut, const char* format, u32 n) {
  m_socketSkipped[dut] = true;
  return SocketFailReport(dut, format, static_cast<int>(n), dut + 1);
}

bool Gbbm22Blocks::CalculateReplacementBlks() {
  bool end = false;
  for (int dut = 0; dut < MAX_SOCKET_NUM; ++dut)
    if (!m_socketSkipped[dut]) end |= ReplaceSocketBlocks(dut);
  return end;
}

bool Gbbm22Blocks::ReplaceSocketBlocks(int dut) {
  const u32 n = m_usBadBlkFound[dut];
  if (n > m_blk_bad_max) return SocketFail(dut, "Reserved block array too small, need:%d blocks on DUT%d \n", n);
  u32(&b)[kStructureBlocks][MAX_SOCKET_NUM] = m_structureBlk;
  b[kFirstLpcb][dut] = NextGood(dut, m_dev_blocks - 1, -1);
  b[kSecondLpcb][dut] = NextGood(dut, b[kFirstLpcb][dut] - 1, -1);
  b[kReserved0][dut] = NextGood(dut, m_usRBAStartNo, 1);
  b[kReserved1][dut] = NextGood(dut, b[kReserved0][dut] + 1, 1);
  b[kFirstUpcb][dut] = NextGood(dut, b[kReserved1][dut] + 1, 1);
  b[kSecondUpcb][dut] = NextGood(dut, b[kFirstUpcb][dut] + 1, 1);
  ReplacementsAssign(dut, b[kSecondLpcb][dut] - 1, b[kSecondUpcb][dut] + 1);
  ose::dbgprintf(" m_first_UPCB_blk[%d] = %d m_first_LPCB_blk[%d] = %d\n", dut, static_cast<int>(b[kFirstUpcb][dut]),
                 dut, static_cast<int>(b[kFirstLpcb][dut]));
  return false;
}

xsr::BadList Gbbm22Blocks::BadListOf(int dut) const { return {m_pBadBlkTable[dut].get(), m_usBadBlkFound[dut]}; }

bool Gbbm22Blocks::ByteOrderStepApplies() const {
  return xsr::ByteOrderStepApplies(m_dev_word_size, m_FlashProgAPI_p);
}

void Gbbm22Blocks::FinishPage(u8* page, xsr::PageKind kind) {
  u8* spare = page + m_PageBufBytes - m_spare_sz_bytes;
  if (m_page_size == 512 && m_dev_word_size == 1) {
    SpareSizeCheck(xsr::kSmallSpareBytes);
    xsr::SmallPageSpareWrite(page, spare, kind, {m_usRBAStartNo, m_dev_blocks - 1, m_pages_per_blk});
  } else if (m_page_size == 512) {
    SpareSizeCheck(2 * xsr::kSparePieceBytes);
    xsr::WordBusSpareWrite(spare);
  } else if (m_page_size * m_dev_word_size == xsr::kComposedMainBytes) {
    SpareSizeCheck(xsr::kComposedSpareBytes);
    LargeSpareWrite(page, spare);
  } else {
    UnsupportedPageSize();
  }
  if (ByteOrderStepApplies()) BBMgr_SwapEndian(page, m_PageBufBytes, nullptr, 16);
}

void Gbbm22Blocks::LargeSpareWrite(const u8*, u8* spare) { xsr::LargePageSpareWrite(spare); }

bool Gbbm22Blocks::ComposedPages() const {
  return m_page_size * m_dev_word_size == xsr::kComposedMainBytes && m_spare_sz_bytes >= xsr::kComposedSpareBytes;
}

void Gbbm22Blocks::SpareSizeCheck(u32 needed) const {
  if (m_spare_sz_bytes < needed)
    FailF(ALG_ERR_CONFIG, SCHEME_POS, "Spare area of %u bytes cannot hold the %u bytes of the structure pages",
          m_spare_sz_bytes, needed);
}

void Gbbm22Blocks::UnsupportedPageSize() const {
  if (m_page_size == 256) Fail(ALG_ERR_CONFIG, SCHEME_POS, "Under development.");
  ose::dbgprintf("m_page_size = %d\n", static_cast<int>(m_page_size));
  Fail(ALG_ERR_CONFIG, SCHEME_POS, "Not defined spare area.");
}

void Gbbm22Blocks::BlockNumTranslate(u32 logBlk, u32 phys[MAX_SOCKET_NUM]) {
  if (logBlk >= NumBlocksProgGet()) Fail(ALG_ERR_ADDRESS, SCHEME_POS, "");
  if (logBlk >= m_usUBABlkAmount) {
    for (int dut = 0; dut < MAX_SOCKET_NUM; ++dut) phys[dut] = m_structureBlk[logBlk - m_usUBABlkAmount][dut];
    return;
  }
  UserBlockTranslate(logBlk, phys);
}

void Gbbm22Blocks::PageDataGet(u32 blk, u32 page, DATA_MODE_E& mode, u8* data[MAX_SOCKET_NUM], ImagePageInfo& window) {
  if (blk >= NumBlocksProgGet() || page >= m_pages_per_blk) Fail(ALG_ERR_ADDRESS, SCHEME_POS, "");
  if (blk < m_usUBABlkAmount) {
    BadBlockMgr::PageDataGet(blk, page, mode, data, window);
    return;
  }
  const auto k = static_cast<StructureBlock>(blk - m_usUBABlkAmount);
  if (k == kReserved0 || k == kReserved1) {
    FFPageGet(mode, data, PagePlacement().blankReserved);
  } else if (k == kSecondLpcb || (k == kSecondUpcb && !SecondUpcbWritten())) {
    FFPageGet(mode, data);
  } else if (m_page_size == 512 && m_dev_word_size == 1) {
    SmallStructurePageGet(k, page, mode, data);
  } else if (m_page_size == 512) {
    WordBusStructurePageGet(k, page, mode, data);
  } else if (ComposedPages()) {
    LargeStructurePageGet(k, page, mode, data);
  } else {
    UnsupportedPageSize();
  }
}

void Gbbm22Blocks::PagesOfKind(DATA_MODE_E& mode, u8* data[MAX_SOCKET_NUM], xsr::PageKind kind) {
  mode = DATA_MODE_SET;
  for (int dut = 0; dut < MAX_SOCKET_NUM; ++dut) data[dut] = m_pPage[kind][dut];
}

void Gbbm22Blocks::FFPageGet(DATA_MODE_E& mode, u8* data[MAX_SOCKET_NUM], DATA_MODE_E as) {
  mode = as;
  std::fill_n(data, MAX_SOCKET_NUM, m_pFFPage.data());
}

void Gbbm22Blocks::SmallStructurePageGet(StructureBlock k, u32 page, DATA_MODE_E& mode, u8* data[MAX_SOCKET_NUM]) {
  const bool upcb = k == kFirstUpcb;
  if (page < kSmallHeaderPages)
    PagesOfKind(mode, data, upcb ? xsr::kUpcbHeader : xsr::kLpcbHeader);
  else if (page >= kSmallMapPage)
    PagesOfKind(mode, data, upcb ? xsr::kUnlockedMap : xsr::kLockedMap);
  else if (!upcb)
    PagesOfKind(mode, data, xsr::kPartitionPage);
  else
    FFPageGet(mode, data);
}

void Gbbm22Blocks::WordBusStructurePageGet(StructureBlock k, u32 page, DATA_MODE_E& mode, u8* data[MAX_SOCKET_NUM]) {
  const bool upcb = k == kFirstUpcb;
  if (page == 0)
    DoubledSectorGet(mode, data, upcb ? xsr::kUpcbHeader : xsr::kLpcbHeader);
  else if (page == 1 && !upcb)
    DoubledSectorGet(mode, data, xsr::kPartitionPage);
  else if (page == 2 || page == 3)
    DoubledSectorGet(mode, data, upcb ? xsr::kUnlockedMap : xsr::kLockedMap);
  else
    FFPageGet(mode, data, page == 1 ? DATA_MODE_SET : PagePlacement().blankReserved);
}

void Gbbm22Blocks::DoubledSectorGet(DATA_MODE_E& mode, u8* data[MAX_SOCKET_NUM], xsr::PageKind kind) {
  for (int dut = 0; dut < MAX_SOCKET_NUM; ++dut) {
    u8* out = m_pComposePage[dut].data();
    std::copy_n(m_pPage[kind][dut], m_PageBufBytes, out);
    std::memcpy(out + xsr::kSectorBytes, out, xsr::kSectorBytes);
    data[dut] = out;
  }
  mode = DATA_MODE_SET;
}

void Gbbm22Blocks::Compose(DATA_MODE_E& mode, u8* data[MAX_SOCKET_NUM], const std::array<Pick, 4>& picks) {
  const bool ecc = PagePlacement().eccAtCompose;
  for (int dut = 0; dut < MAX_SOCKET_NUM; ++dut) {
    u8* out = m_pComposePage[dut].data();
    std::fill(m_pComposePage[dut].begin(), m_pComposePage[dut].end(), 0xFF);
    for (u32 s = 0; s < picks.size(); ++s) {
      const Pick& pick = picks[s];
      if (pick.kind < 0) continue;
      const u8* sector = m_pPage[pick.kind][dut] + pick.sector * xsr::kSectorBytes;
      u8* piece = out + xsr::kComposedMainBytes + s * xsr::kSparePieceBytes;
      std::memcpy(out + s * xsr::kSectorBytes, sector, xsr::kSectorBytes);
      std::memcpy(piece, m_pPage[pick.spareKind][dut] + xsr::kComposedMainBytes, xsr::kSparePieceBytes);
      if (ecc) ecc::EccGen3(sector, true, piece + kEccAt);
    }
    data[dut] = out;
  }
  mode = DATA_MODE_SET;
}
