#include "schemes/xsr/Gbbm22Scheme.h"

#include <algorithm>
#include <cstring>

#include "bbm/BbmText.h"
#include "bbm/WorkSpace.h"
#include "ecc/Hamming.h"
#include "ose/Ose.h"

#define SCHEME_POS static_cast<u16>(__LINE__), SchemeForm().srcFile

namespace {
constexpr const char* kSFPartCount = "NumOfPartEntry";
constexpr const char* kPartFieldNames[] = {"ID", "Attribute", "Start", "Length"};
constexpr u32 kEccAt = 8;
constexpr u32 kTraceBlock = 511;
// 512-word pages: the header pages, then the pages before the map.
constexpr u32 kSmallHeaderPages = 2;
constexpr u32 kSmallMapPage = 4;
}  // namespace

void Gbbm22Scheme::InitializePartInfo() {
  SFValueGetPrivate(kSFPartCount, &m_NumOfPartEntry, SCHEME_POS);
  if (m_NumOfPartEntry > xsr::kMaxPartitions)
    FailF(ALG_ERR_SETTING, SCHEME_POS, "NumOfPartEntry = %u is more than the %u partitions", m_NumOfPartEntry,
          xsr::kMaxPartitions);
  for (u32 n = 0; n < m_NumOfPartEntry; ++n) {
    u32* fields[] = {&m_part[n].dwID, &m_part[n].dwAttribute, &m_part[n].dwStart, &m_part[n].dwLength};
    for (u32 f = 0; f < 4; ++f)
      SFValueGetPrivate(bbm::Format("Partition %u %s", n + 1, kPartFieldNames[f]).c_str(), fields[f], SCHEME_POS);
  }
}

void Gbbm22Scheme::Initialize() {
  InitializePartInfo();
  ReadLimitSettings(kStructureBlocks);
  BadBlockMgr::Initialize();
  m_ucDevBusWidth = static_cast<u8>(m_dev_word_size * 8);
  PlacePageBuffers();
  ReadAreaStarts();
  PostUnlockedStart();
  ReadEpiaSettings();
  UserBlocksCount();
  // The structure blocks' own numbers when the image starts at block 0 and covers the device.
  BlocksEnable(m_usRBAStartNo, m_usRBAStartNo + kStructureBlocks);
}

void Gbbm22Scheme::PlacePageBuffers() {
  m_PageBufBytes = m_dev_word_size * (m_page_size + m_spare_sz_words);
  u32 size = 0;
  u8* ws = WorkSpace::WorkSpaceTables(*this, kPageKinds * MAX_SOCKET_NUM * m_PageBufBytes, &size);
  for (u32 kind = 0; kind < kPageKinds; ++kind)
    for (int dut = 0; dut < MAX_SOCKET_NUM; ++dut) {
      m_pPage[kind][dut] = ws + (kind * MAX_SOCKET_NUM + dut) * m_PageBufBytes;
      std::fill_n(m_pPage[kind][dut], m_PageBufBytes, 0xFF);
    }
  m_pFFPage.assign(m_PageBufBytes, 0xFF);
  for (std::vector<u8>& c : m_pComposePage) c.assign(m_PageBufBytes, 0xFF);
}

void Gbbm22Scheme::ReadEpiaSettings() {
  SFValueGetPrivate("EPIAID", &m_EPIAID, SCHEME_POS);
  SFValueGetPrivate("EPIASize", &m_EPIASize, SCHEME_POS);
  // The host's text may be shorter than the field: copy no further than its end.
  const auto text = [this](const char* name, std::string& into) {
    const char* t = nullptr;
    if (!m_FlashProgAPI_p->SFStringGet(name, &t) || t == nullptr) return false;
    into.assign(t, strnlen(t, xsr::kEpiaTextBytes));
    return true;
  };
  m_hasEPIAInf1 = text("EPIAInf1", m_EPIAInf1);
  m_hasEPIAInf2 = text("EPIAInf2", m_EPIAInf2);
}

u32 Gbbm22Scheme::NumBlocksProgGet() { return m_usUBABlkAmount + kStructureBlocks; }

bool Gbbm22Scheme::BadBlocksReadNotify() {
  std::fill_n(m_socketReported, MAX_SOCKET_NUM, false);
  return BadBlockMgr::BadBlocksReadNotify() || PCBBufferGenerate();
}

// A socket keeps its first report: a rebuild does not report it again.
bool Gbbm22Scheme::SocketFailOnce(int dut, const char* format, u32 n) {
  m_socketSkipped[dut] = true;
  if (m_socketReported[dut]) return false;
  m_socketReported[dut] = true;
  return SocketFailReport(dut, format, static_cast<int>(n), dut + 1);
}

bool Gbbm22Scheme::CalculateReplacementBlks() {
  bool end = false;
  for (int dut = 0; dut < MAX_SOCKET_NUM; ++dut) {
    m_socketSkipped[dut] = false;
    end |= ReplaceSocketBlocks(dut);
  }
  return end;
}

bool Gbbm22Scheme::ReplaceSocketBlocks(int dut) {
  const u32 n = m_usBadBlkFound[dut];
  if (n > m_blk_bad_max) return SocketFailOnce(dut, "Reserved block array too small, need:%d blocks on DUT%d \n", n);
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

bool Gbbm22Scheme::PCBBufferGenerate() {
  if (CalculateReplacementBlks()) return true;
  bool end = false;
  for (int dut = 0; dut < MAX_SOCKET_NUM; ++dut) {
    if (m_socketSkipped[dut]) continue;
    for (xsr::PageKind kind : {xsr::kPartitionPage, xsr::kUnlockedMap, xsr::kLockedMap, xsr::kEpiaPage})
      std::fill_n(m_pPage[kind][dut], m_PageBufBytes, 0xFF);
    if (m_usBadBlkFound[dut] > 2 * xsr::kMapEntriesPerSector) {
      end |= SocketFailOnce(dut, "Map table is too small for %d blocks on DUT%d \n", m_usBadBlkFound[dut]);
      continue;
    }
    BuildSocketPages(dut);
  }
  return end;
}

void Gbbm22Scheme::BuildSocketPages(int dut) {
  const auto at = [this, dut](xsr::PageKind kind) { return m_pPage[kind][dut]; };
  const xsr::BadList list{m_pBadBlkTable[dut].get(), m_usBadBlkFound[dut]};
  const xsr::MapAreas areas{m_UnlockedAreaStartBlk, m_usRBAStartNo};
  const u32 mainBytes = m_page_size * m_dev_word_size;
  xsr::PcbHeaderWrite(at(xsr::kUpcbHeader), xsr::kUpcbSignature, m_structureBlk[kSecondUpcb][dut]);
  xsr::PartitionPageWrite(at(xsr::kPartitionPage), m_part, m_NumOfPartEntry);
  xsr::PcbHeaderWrite(at(xsr::kLpcbHeader), xsr::kLpcbSignature, m_structureBlk[kSecondLpcb][dut]);
  xsr::FourSectorMapWrite(at(xsr::kUnlockedMap), mainBytes, list, xsr::kUnlockedMap, areas);
  xsr::FourSectorMapWrite(at(xsr::kLockedMap), mainBytes, list, xsr::kLockedMap, areas);
  xsr::PcbHeaderWrite(at(xsr::kSecondUpcbHeader), xsr::kUpcbSignature, m_structureBlk[kFirstUpcb][dut]);
  xsr::EpiaPageWrite(at(xsr::kEpiaPage), m_EPIAID, m_EPIASize, m_hasEPIAInf1 ? m_EPIAInf1.c_str() : nullptr,
                     m_hasEPIAInf2 ? m_EPIAInf2.c_str() : nullptr);
  for (u32 kind = 0; kind < kPageKinds; ++kind) {
    const auto k = static_cast<xsr::PageKind>(kind);
    FinishPage(at(k), k);
  }
}

bool Gbbm22Scheme::ByteOrderStepApplies() const {
  return xsr::ByteOrderStepApplies(m_dev_word_size, m_FlashProgAPI_p);
}

void Gbbm22Scheme::FinishPage(u8* page, xsr::PageKind kind) {
  u8* spare = page + m_PageBufBytes - m_spare_sz_bytes;
  if (m_page_size == 512 && m_dev_word_size == 1) {
    SpareSizeCheck(xsr::kSmallSpareBytes);
    xsr::SmallPageSpareWrite(page, spare, kind, {m_usRBAStartNo, m_dev_blocks - 1, m_pages_per_blk});
  } else if (m_page_size == 512) {
    SpareSizeCheck(2 * xsr::kSparePieceBytes);
    xsr::WordBusSpareWrite(spare);
  } else if (m_page_size * m_dev_word_size == xsr::kComposedMainBytes) {
    SpareSizeCheck(xsr::kComposedSpareBytes);
    xsr::LargePageSpareWrite(spare);
  } else {
    UnsupportedPageSize();
  }
  if (ByteOrderStepApplies()) BBMgr_SwapEndian(page, m_PageBufBytes, nullptr, 16);
}

bool Gbbm22Scheme::ComposedPages() const {
  return m_page_size * m_dev_word_size == xsr::kComposedMainBytes && m_spare_sz_bytes >= xsr::kComposedSpareBytes;
}

void Gbbm22Scheme::SpareSizeCheck(u32 needed) const {
  if (m_spare_sz_bytes < needed)
    FailF(ALG_ERR_CONFIG, SCHEME_POS, "Spare area of %u bytes cannot hold the %u bytes of the structure pages",
          m_spare_sz_bytes, needed);
}

void Gbbm22Scheme::UnsupportedPageSize() const {
  if (m_page_size == 256) Fail(ALG_ERR_CONFIG, SCHEME_POS, "Under development.");
  ose::dbgprintf("m_page_size = %d\n", static_cast<int>(m_page_size));
  Fail(ALG_ERR_CONFIG, SCHEME_POS, "Not defined spare area.");
}

void Gbbm22Scheme::BlockNumTranslate(u32 logBlk, u32 phys[MAX_SOCKET_NUM]) {
  if (logBlk >= NumBlocksProgGet()) Fail(ALG_ERR_ADDRESS, SCHEME_POS, "");
  if (logBlk >= m_usUBABlkAmount) {
    for (int dut = 0; dut < MAX_SOCKET_NUM; ++dut) phys[dut] = m_structureBlk[logBlk - m_usUBABlkAmount][dut];
    return;
  }
  UserBlockTranslate(logBlk, phys);
}

void Gbbm22Scheme::PageDataGet(u32 blk, u32 page, DATA_MODE_E& mode, u8* data[MAX_SOCKET_NUM], ImagePageInfo& window) {
  if (blk >= NumBlocksProgGet() || page >= m_pages_per_blk) Fail(ALG_ERR_ADDRESS, SCHEME_POS, "");
  if (SchemeForm().rebuildsAtBlockZero && blk == 0 && page == 0) PCBBufferGenerate();
  if (blk < m_usUBABlkAmount) {
    BadBlockMgr::PageDataGet(blk, page, mode, data, window);
    return;
  }
  const auto k = static_cast<StructureBlock>(blk - m_usUBABlkAmount);
  if (blk == kTraceBlock) ose::dbgprintf("block_num = 511, blk_num = %d\n", static_cast<int>(k));
  if (k == kReserved0 || k == kReserved1 || k == kSecondLpcb || (k == kSecondUpcb && m_page_size != 2048)) {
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

void Gbbm22Scheme::PagesOfKind(DATA_MODE_E& mode, u8* data[MAX_SOCKET_NUM], xsr::PageKind kind) {
  mode = DATA_MODE_SET;
  for (int dut = 0; dut < MAX_SOCKET_NUM; ++dut) data[dut] = m_pPage[kind][dut];
}

void Gbbm22Scheme::FFPageGet(DATA_MODE_E& mode, u8* data[MAX_SOCKET_NUM]) {
  mode = DATA_MODE_SET;
  std::fill_n(data, MAX_SOCKET_NUM, m_pFFPage.data());
}

void Gbbm22Scheme::SmallStructurePageGet(StructureBlock k, u32 page, DATA_MODE_E& mode, u8* data[MAX_SOCKET_NUM]) {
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

void Gbbm22Scheme::WordBusStructurePageGet(StructureBlock k, u32 page, DATA_MODE_E& mode, u8* data[MAX_SOCKET_NUM]) {
  const bool upcb = k == kFirstUpcb;
  if (page == 0)
    DoubledSectorGet(mode, data, upcb ? xsr::kUpcbHeader : xsr::kLpcbHeader);
  else if (page == 1 && !upcb)
    DoubledSectorGet(mode, data, xsr::kPartitionPage);
  else if (page == 2 || page == 3)
    DoubledSectorGet(mode, data, upcb ? xsr::kUnlockedMap : xsr::kLockedMap);
  else
    FFPageGet(mode, data);
}

void Gbbm22Scheme::DoubledSectorGet(DATA_MODE_E& mode, u8* data[MAX_SOCKET_NUM], xsr::PageKind kind) {
  for (int dut = 0; dut < MAX_SOCKET_NUM; ++dut) {
    u8* out = m_pComposePage[dut].data();
    std::copy_n(m_pPage[kind][dut], m_PageBufBytes, out);
    std::memcpy(out + xsr::kSectorBytes, out, xsr::kSectorBytes);
    data[dut] = out;
  }
  mode = DATA_MODE_SET;
}

void Gbbm22Scheme::LargeStructurePageGet(StructureBlock k, u32 page, DATA_MODE_E& mode, u8* data[MAX_SOCKET_NUM]) {
  const int u = xsr::kUpcbHeader;
  if (page > 1) {
    FFPageGet(mode, data);
  } else if (k == kFirstLpcb) {
    const int head = page == 0 ? xsr::kLpcbHeader : xsr::kLockedMap;
    const int tail = page == 0 ? xsr::kPartitionPage : xsr::kLockedMap;
    const u32 tailSector = page == 0 ? 0 : 1;
    Compose(mode, data, {{{head, 0, head}, {head, 0, head}, {tail, tailSector, tail}, {tail, tailSector, tail}}});
  } else if (page == 1) {
    const int m = xsr::kUnlockedMap;
    Compose(mode, data, {{{m, 0, m}, {m, 0, m}, {m, 1, m}, {m, 1, m}}});
  } else {
    const int head = k == kFirstUpcb ? xsr::kUpcbHeader : xsr::kSecondUpcbHeader;
    const bool withEpia = m_page_size == 2048;
    const Pick tail = withEpia ? Pick{xsr::kEpiaPage, 0, u} : Pick{-1, 0, -1};
    Compose(mode, data, {{{head, 0, u}, {head, 0, u}, tail, tail}});
  }
}

void Gbbm22Scheme::Compose(DATA_MODE_E& mode, u8* data[MAX_SOCKET_NUM], const std::array<Pick, 4>& picks) {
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
      ecc::EccGen3(sector, true, piece + kEccAt);
    }
    data[dut] = out;
  }
  mode = DATA_MODE_SET;
}
