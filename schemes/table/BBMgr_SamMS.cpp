#include "schemes/table/BBMgr_SamMS.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "SourcePos.h"
#include "bbm/SchemeRegistration.h"
#include "bbm/Translation.h"
#include "ecc/Hamming.h"
#include "hw/ByteOrder.h"
#include "ose/Ose.h"
#include "schemes/table/ImageReach.h"

BB_SCHEME_REGISTRATION(SamMS, "Samsung Windows CE style", "BBMgr_SamMS.cpp", BBMgr_SamMS::kId, BBMgr_SamMS::Construct)

namespace {
constexpr char kSrcFile[] = "BBMgr_SamMS";
constexpr u32 kMarkOffset = 2;
constexpr u32 kEntryBytes = 2;
constexpr u16 kGoodBlock = 0xFFFF;
constexpr u32 kEccAt = 8;
constexpr u32 kEccBytes = 3;
constexpr u32 kEccMainBytes = 512;
constexpr char kTooManyBad[] = "Number of bad blocks exceeds maximum on dut%d";
}  // namespace

BadBlockMgr* BBMgr_SamMS::Construct(BB_SCHEME_PARAMS* params) {
  BadBlockMgr* made = ConstructInPool<BBMgr_SamMS>(params);
  static_cast<BBMgr_SamMS*>(made)->m_bbmark_offset = kMarkOffset;
  return made;
}

BBMgr_SamMS::~BBMgr_SamMS() { ose::dbgprintf("BBMgr_SamMS: dtor\n"); }

void BBMgr_SamMS::Initialize() {
  GeometryCheck();
  ImageReachCheck();
  if (!m_pFirstPage) m_pFirstPage = HostMemGet<u8>(m_page_sz_bytes);
  if (!m_pNextPage) m_pNextPage = HostMemGet<u8>(m_page_sz_bytes);
  if (!m_pSpareTemplate) m_pSpareTemplate = HostMemGet<u8>(m_dwSpareBytes);
  u8* first = m_pFirstPage.Get();
  m_FlashProgAPI_p->ImageBufGet(0, &first, m_page_sz_bytes);
  std::memcpy(m_pSpareTemplate.Get(), first + m_mainarea_sz_bytes, m_dwSpareBytes);
  m_dwBBFISize = (m_pages_per_blk - 1) * m_page_sz_bytes;
  for (BBFI_INFO& info : m_BBFIInfo)
    if (!info.pBBFI) info.pBBFI = HostMemGet<u8>(m_dwBBFISize);
  BadBlockMgr::Initialize();
}

// One entry per bus word, entries numbered by 16-bit blocks, a table block below the bad-block limit, and a
// full 512-byte sector and the spare bytes its ECC goes to.
void BBMgr_SamMS::GeometryCheck() const {
  if (m_dev_data_width != 16) Fail(ALG_ERR_CONFIG, SRC_POS, "The BBFI table needs a 16-bit bus");
  const u64 tableEntries = m_pages_per_blk == 0 ? 0 : u64{m_pages_per_blk - 1} * m_page_size;
  const u64 blockEntries = std::min<u64>(tableEntries == 0 ? 0 : tableEntries - 1, kGoodBlock);
  if (m_dev_blocks > blockEntries)
    FailF(ALG_ERR_CONFIG, SRC_POS, "The BBFI table holds %llu blocks, the device has %u",
          static_cast<unsigned long long>(blockEntries), m_dev_blocks);
  if (u64{m_blk_bad_max} + 2 > m_dev_blocks)
    FailF(ALG_ERR_CONFIG, SRC_POS, "A bad block limit of %u leaves no BBFI table block in %u blocks", m_blk_bad_max,
          m_dev_blocks);
  if (m_mainarea_sz_bytes < kEccMainBytes || m_dwSpareBytes < kEccAt + kEccBytes)
    FailF(ALG_ERR_CONFIG, SRC_POS, "The BBFI page ECC does not fit a page of %u + %u bytes", m_mainarea_sz_bytes,
          m_dwSpareBytes);
}

// The host hands out pages of the image only: an image that ends before the table block would leave the
// table and the image's first page unwritten.
void BBMgr_SamMS::ImageReachCheck() const {
  const u64 imageBytes = table::ImageBytesGet(m_FlashProgAPI_p);
  if (imageBytes <= u64{TableBlock()} * m_pages_per_blk * m_page_sz_bytes)
    FailF(ALG_ERR_SETTING, SRC_POS, "Image of %llu bytes ends before the BBFI table block %u",
          static_cast<unsigned long long>(imageBytes), TableBlock());
}

u8* BBMgr_SamMS::EntryAt(u8* pBBFI, u32 entry) const {
  return pBBFI + u64{entry / m_page_size} * m_page_sz_bytes + u64{entry % m_page_size} * kEntryBytes;
}

u8* BBMgr_SamMS::GetPointerToBlockInBBFI(u8* pBBFI, u32 block) const { return EntryAt(pBBFI, block + 1); }

void BBMgr_SamMS::BlockNumTranslate(u32 logBlk, u32 phys[MAX_SOCKET_NUM]) {
  if (logBlk >= m_dev_blocks) Fail(ALG_ERR_ADDRESS, SRC_POS, "");
  for (int dut = 0; dut < MAX_SOCKET_NUM; ++dut) {
    BBFI_INFO& info = m_BBFIInfo[dut];
    const u16 entry = hw::LoadLE16(GetPointerToBlockInBBFI(info.pBBFI.Get(), logBlk));
    phys[dut] = logBlk == TableBlock() ? info.dwBBFIBlock : entry == kGoodBlock ? logBlk : entry;
  }
}

u32 BBMgr_SamMS::NumBlocksProgGet() { return std::min(m_img_blocks, m_dev_blocks - m_blk_bad_max); }

u32 BBMgr_SamMS::NumBlocksReadGet() { return NumBlocksProgGet(); }

bool BBMgr_SamMS::BadBlocksReadNotify() {
  if (BadBlockMgr::BadBlocksReadNotify()) return true;
  bool end = false;
  for (int dut = 0; dut < MAX_SOCKET_NUM; ++dut) end |= BBFIBuild(dut);
  return end;
}

bool BBMgr_SamMS::BBFIBuild(int dut) {
  BBFI_INFO& info = m_BBFIInfo[dut];
  const int shown = static_cast<int>(ShownSocket(dut, SocketShown::Reversed));
  info.dwBBFIBlock = 0;
  info.dwBadCount = 0;
  std::memset(info.pBBFI.Get(), 0xFF, m_dwBBFISize);
  TableBlockChoose(dut);
  if (info.dwBadCount >= m_blk_bad_max) return SocketFailReport(dut, kTooManyBad, shown);
  ReplacementWalk(dut);
  hw::StoreLE16(EntryAt(info.pBBFI.Get(), 0), static_cast<u16>(info.dwBadCount));
  FullPagesComplete(dut);
  return info.dwBadCount >= m_blk_bad_max && SocketFailReport(dut, kTooManyBad, shown);
}

// The highest block not listed, at most the limit plus one blocks down; each listed block passed counts.
void BBMgr_SamMS::TableBlockChoose(int dut) {
  BBFI_INFO& info = m_BBFIInfo[dut];
  const u32 lowest = m_dev_blocks - m_blk_bad_max - 2;
  u32 blk = m_dev_blocks - 1;
  for (; blk > lowest && Translation::Listed(*this, dut, blk); --blk) ++info.dwBadCount;
  info.dwBBFIBlock = blk;
}

// Replacements come from below the table block down; above the limit a candidate is taken untested. Each
// step down is one count, so a candidate past block 0 means a count above the limit (the socket is refused)
// and the bad block keeps no entry rather than a wrapped one.
void BBMgr_SamMS::ReplacementWalk(int dut) {
  BBFI_INFO& info = m_BBFIInfo[dut];
  s64 candidate = s64{info.dwBBFIBlock} - 1;
  const auto listed = [this, dut](s64 blk) { return Translation::Listed(*this, dut, static_cast<u32>(blk)); };
  for (u32 j = 0; j < m_usBadBlkFound[dut]; ++j) {
    ++info.dwBadCount;
    for (; candidate >= 0 && listed(candidate) && info.dwBadCount <= m_blk_bad_max; --candidate) ++info.dwBadCount;
    if (candidate >= 0)
      hw::StoreLE16(GetPointerToBlockInBBFI(info.pBBFI.Get(), m_pBadBlkTable[dut][j].dwBlkNum),
                    static_cast<u16>(candidate));
    --candidate;
  }
}

void BBMgr_SamMS::FullPagesComplete(int dut) {
  const u64 entries = u64{m_dev_blocks} + 1;
  for (u32 k = 0; u64{k + 1} * m_page_size <= entries; ++k) {
    u8* page = m_BBFIInfo[dut].pBBFI.Get() + u64{k} * m_page_sz_bytes;
    u8* spare = page + m_mainarea_sz_bytes;
    std::memcpy(spare, m_pSpareTemplate.Get(), m_dwSpareBytes);
    ecc::make_ecc_512(page, spare + kEccAt);
  }
}

void BBMgr_SamMS::PageDataGet(u32 blk, u32 page, DATA_MODE_E& mode, u8* data[MAX_SOCKET_NUM], ImagePageInfo& window) {
  if (page >= m_pages_per_blk) Fail(ALG_ERR_ADDRESS, SRC_POS, "");
  if (blk == TableBlock()) {
    mode = DATA_MODE_SET;
    for (int dut = 0; dut < MAX_SOCKET_NUM; ++dut)
      data[dut] =
          page == 0 ? m_pFirstPage.Get() : m_BBFIInfo[dut].pBBFI.Get() + u64{page - 1} * m_page_sz_bytes;
    return;
  }
  if (page + 1 < m_pages_per_blk) {
    BadBlockMgr::PageDataGet(blk, page + 1, mode, data, window);
    return;
  }
  mode = DATA_MODE_GANG;
  std::fill_n(data, MAX_SOCKET_NUM, NextBlockFirstPage(blk, window));
}

// Past the window the page comes from the host, which must have all of it.
u8* BBMgr_SamMS::NextBlockFirstPage(u32 blk, ImagePageInfo& window) {
  if (blk != window.beg_blk + window.num_blks - 1) {
    DATA_MODE_E mode;
    u8* data[MAX_SOCKET_NUM];
    BadBlockMgr::PageDataGet(blk + 1, 0, mode, data, window);
    return data[0];
  }
  const u64 offset = (u64{blk} + 1) * m_pages_per_blk * m_page_sz_bytes;
  if (offset > UINT32_MAX) Fail(ALG_ERR_ADDRESS, SRC_POS, "");
  u8* next = m_pNextPage.Get();
  const u32 delivered = m_FlashProgAPI_p->ImageBufGet(static_cast<u32>(offset), &next, m_page_sz_bytes);
  if (delivered < m_page_sz_bytes) Fail(ALG_ERR_ADDRESS, SRC_POS, "");
  return next;
}
