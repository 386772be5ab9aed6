#include "schemes/table/RelocationTableScheme.h"

#include <algorithm>
#include <cstring>

#include "bbm/SchemeChecks.h"
#include "bbm/Selection.h"
#include "ecc/Bch15.h"
#include "ecc/Hamming.h"
#include "ecc/HammingSixByte.h"
#include "hw/ByteOrder.h"
#include "ose/Ose.h"
#include "schemes/table/ReservedPool.h"

namespace {
constexpr u16 kMagic = 0x524E;  // "NR" in device byte order
constexpr u16 kNoReplacement = 0xFFFF;
constexpr u32 kForceFfPages = 24;  // the pages below the table page that may be left erased
constexpr u32 kSectorBytes = 512;
constexpr u32 kSixByteEccAt = 40;
constexpr u32 kSixByteEccBytes = 6;
constexpr u32 kOnChipChunkBytes = 16;
constexpr u32 kOnChipFieldAt = 8;
constexpr u32 kOnChipFieldBytes = 8;
constexpr u32 kBootRomEccAt = 32;
constexpr u32 kBootRomEccBytes = 30;
constexpr u32 kBootRomMainBytes = 2048;
}  // namespace

RelocationTableScheme::RelocationTableScheme(const RelocationTableForm& form, u32 devBlocks, u32 imgBlocks,
                                             u32 pagesPerBlock, u32 blkBadMax, u32 mainWords, u32 spareWords,
                                             FlashProgAPI* api, u8 busBits, u32 dieAvailStart, u32 dieImgStart,
                                             u32 dieAvailEnd, u32 dieImgEnd, u32 devMaxUserSize, u32 bbmarkOffset)
    : BadBlockMgr(devBlocks, imgBlocks, pagesPerBlock, blkBadMax, mainWords, spareWords, api, busBits, dieAvailStart,
                  dieImgStart, dieAvailEnd, dieImgEnd, devMaxUserSize, bbmarkOffset),
      m_form(form),
      m_reserved_blocks(16),
      m_reserved_end(devBlocks),
      m_update_ecc(0),
      m_force_ff(0) {}

RelocationTableScheme::~RelocationTableScheme() {
  for (int dut = 0; dut < MAX_SOCKET_NUM; ++dut) {
    m_pReplaceBlk[dut].Reset();
    m_pTablePage[dut].Reset();
  }
  ose::dbgprintf("%s: dtor\n", m_form.traceName);
}

void RelocationTableScheme::Initialize() {
  ose::dbgprintf("%s::Initialize () m_dev_word_size = #%dByte\n", m_form.traceName, static_cast<int>(m_dev_word_size));
  BadBlockMgr::Initialize();
  ReadFirstSettings();
  SchemeChecks::LargePageCheck(*this, SchemeChecks::SpareSizeUnit::Bytes);
  ReadPoolSettings();
  PoolAreaCheck();
  SpareCodeFitCheck();
  // The pool is erased with the device but never programmed.
  if (m_reserved_blocks > 0)
    Selection::BlockRangeEnableSet(*this, BLOCK_OP_PROGRAM, m_dev_blocks - 1, m_dev_blocks - m_reserved_blocks, 0);
  m_FlashProgAPI_p->BlockEnableCommit();
  for (int dut = 0; dut < MAX_SOCKET_NUM; ++dut) {
    m_pReplaceBlk[dut] = TableMemGet<u32>(m_reserved_blocks);
    m_pTablePage[dut] = TableMemGet<u8>(m_page_sz_bytes);
    std::memset(m_pTablePage[dut].Get(), 0xFF, m_page_sz_bytes);
  }
}

void RelocationTableScheme::ReadPoolSettings() {
  ReserveCountRead("MON: Number of Reserved blocks");
  TableSpaceCheck();
  ose::dbgprintf("Number of Reserved blocks=#%d\n", static_cast<int>(m_reserved_blocks));
  m_update_ecc = 0;
  u32 spareArea = 0;
  m_FlashProgAPI_p->SFValueGet(m_spec_func_spare_area_type, &spareArea);
  if (spareArea != 0) {
    m_update_ecc = 1;
    ose::dbgprintf("Need to Update ECC field\n");
  }
  ReadEccSettings();
  u32 forceFf = 0;
  if (m_FlashProgAPI_p->SFValueGet("MON: Force filling FF to reserved bad block tables", &forceFf) && forceFf == 1)
    m_force_ff = 1;
  m_FlashProgAPI_p->SFValueGet("MON: Next Block of Reserved Area", &m_reserved_end);
}

void RelocationTableScheme::ReserveCountRead(const char* name) {
  if (!m_FlashProgAPI_p->SFValueGet(name, &m_reserved_blocks))
    FailF(ALG_ERR_SETTING, static_cast<u16>(__LINE__), m_form.srcFile, "Missed Special Feature '%s'", name);
  if (m_reserved_blocks > m_dev_blocks)
    FailF(ALG_ERR_SETTING, static_cast<u16>(__LINE__), m_form.srcFile, "the value of '%s' is over range!", name);
}

void RelocationTableScheme::TableSpaceCheck() const {
  if (TableAreaBytes() >= u64{m_page_size} * m_dev_word_size)
    Fail(ALG_ERR_SETTING, static_cast<u16>(__LINE__), m_form.srcFile, "No Enough space for the BB table\n");
}

RelocationTableScheme::PoolWalk RelocationTableScheme::PoolWalkGet() const {
  return {m_reserved_end - 1, Translation::PoolDirection::Downward, s64{m_reserved_end} - m_reserved_blocks,
          m_reserved_end,     "MON: Next Block of Reserved Area",   m_reserved_end};
}

void RelocationTableScheme::PoolAreaCheck() {
  const PoolWalk walk = PoolWalkGet();
  SchemeChecks::ReservedPoolCheck(*this, {walk.lowest, walk.end, walk.setting, walk.settingValue}, NumBlocksProgGet(),
                                  static_cast<u16>(__LINE__), m_form.srcFile);
}

RelocationTableScheme::SpareCode RelocationTableScheme::SpareCodeGet() const {
  return m_update_ecc != 0 ? SpareCode::Monahans6Byte : SpareCode::None;
}

// The spare-area code must stay inside the page and cover the main area it is made for.
void RelocationTableScheme::SpareCodeFitCheck() const {
  bool fits = true;
  switch (SpareCodeGet()) {
    case SpareCode::None:
      break;
    case SpareCode::Monahans6Byte:
    case SpareCode::Monahans2x3Byte:
      fits = kSixByteEccAt + kSixByteEccBytes * Sectors() <= m_spare_sz_bytes;
      break;
    case SpareCode::OnChipEccFields:
      fits = kOnChipChunkBytes * Sectors() <= m_spare_sz_bytes;
      break;
    case SpareCode::BootRomBch:
      fits = m_mainarea_sz_bytes == kBootRomMainBytes;
      break;
  }
  if (!fits)
    FailF(ALG_ERR_CONFIG, static_cast<u16>(__LINE__), m_form.srcFile,
          "The table page's spare-area code does not fit a page of %u + %u bytes", m_mainarea_sz_bytes,
          m_spare_sz_bytes);
}

template <class T>
HostMem<T> RelocationTableScheme::TableMemGet(u32 count) const {
  HostMem<T> memory(m_FlashProgAPI_p, count);
  if (!memory) Fail(ALG_ERR_SETTING, static_cast<u16>(__LINE__), m_form.srcFile, "No Enough memory allocated\n");
  return memory;
}

void RelocationTableScheme::BlockNumTranslate(u32 logBlk, u32 phys[MAX_SOCKET_NUM]) {
  BlockNumTranslate(logBlk, phys, 0);
}

void RelocationTableScheme::BlockNumTranslate(u32 logBlk, u32 phys[MAX_SOCKET_NUM], u32) {
  Translation::ReplacementLookup(*this, logBlk, phys, table::ReplacementArrays(m_pReplaceBlk).data());
}

u32 RelocationTableScheme::NumBlocksProgGet() { return std::min(m_img_blocks, m_dev_blocks - m_reserved_blocks); }

u32 RelocationTableScheme::NumBlocksReadGet() { return NumBlocksProgGet(); }

bool RelocationTableScheme::BadBlocksReadNotify() {
  u16 rejected = 0;
  const bool end = table::PoolLimitCheck(*this, m_reserved_blocks, rejected);
  if (end && rejected == 0) return true;
  for (int dut = 0; dut < MAX_SOCKET_NUM; ++dut) {
    if (m_form.traceBadCounts) ose::dbgprintf("m_usBadBlkFound[skt] %d", static_cast<int>(m_usBadBlkFound[dut]));
    if ((rejected & (1u << dut)) != 0) {
      RefusedSocketClear(dut);
      continue;
    }
    AssignReplacements(dut);
    TablePageBuild(dut);
  }
  return end;
}

void RelocationTableScheme::AssignReplacements(int dut) {
  const PoolWalk walk = PoolWalkGet();
  for (u32 j = 0; j < m_usBadBlkFound[dut]; ++j)
    m_pReplaceBlk[dut][j] = Translation::RankedPoolBlock(*this, dut, j + 1, walk.first, walk.direction);
}

// A socket the pool cannot serve keeps no replacements and no table, whether or not the host goes on with it:
// its list is cut to the pool's size so that a lookup stays inside the replacement array.
void RelocationTableScheme::RefusedSocketClear(int dut) {
  m_usBadBlkFound[dut] = std::min(m_usBadBlkFound[dut], m_reserved_blocks);
  for (u32 j = 0; j < m_usBadBlkFound[dut]; ++j) m_pReplaceBlk[dut][j] = m_pBadBlkTable[dut][j].dwBlkNum;
  std::memset(m_pTablePage[dut].Get(), 0xFF, m_page_sz_bytes);
}

void RelocationTableScheme::TablePageBuild(int dut) {
  u8* page = m_pTablePage[dut].Get();
  std::memset(page, 0xFF, m_page_sz_bytes);
  if (m_dev_word_size != 1 && m_dev_word_size != 2) {
    if (m_form.unsupportedWordSizeFails)
      Fail(ALG_ERR_SETTING, static_cast<u16>(__LINE__), m_form.srcFile, "Not Supportted A\n");
    ose::dbgprintf("Not Supportted A\n");
    return;
  }
  const u32 count = m_usBadBlkFound[dut];
  const s64 poolStart = s64{m_reserved_end} - m_reserved_blocks;
  Store16(page, 0, kMagic);
  Store16(page, 2, static_cast<u16>(count));
  for (u32 j = 0; j < count; ++j) {
    const u32 bad = m_pBadBlkTable[dut][j].dwBlkNum;
    Store16(page, 4 + 4 * j, static_cast<u16>(bad));
    Store16(page, 6 + 4 * j, s64{bad} >= poolStart ? kNoReplacement : static_cast<u16>(m_pReplaceBlk[dut][j]));
  }
}

void RelocationTableScheme::PageDataGet(u32 blk, u32 page, DATA_MODE_E& mode, u8* data[MAX_SOCKET_NUM],
                                        ImagePageInfo& window) {
  if (blk >= NumBlocksProgGet() || page >= m_pages_per_blk)
    Fail(ALG_ERR_ADDRESS, static_cast<u16>(__LINE__), m_form.srcFile, "");
  mode = DATA_MODE_GANG;
  BadBlockMgr::PageDataGet(blk, page, mode, data, window);
  if (blk != 0) return;
  if (page == m_pages_per_blk - 1) {
    // Rebuilt at every call, so that program and verify see the same page.
    mode = DATA_MODE_SET;
    for (int dut = 0; dut < MAX_SOCKET_NUM; ++dut) {
      TablePageFill(dut, data[dut]);
      data[dut] = m_pTablePage[dut].Get();
    }
    return;
  }
  const u32 forceFfFirst = m_pages_per_blk > kForceFfPages ? m_pages_per_blk - kForceFfPages : 0;
  if (m_force_ff != 0 && page >= forceFfFirst) std::fill_n(data, MAX_SOCKET_NUM, nullptr);
}

void RelocationTableScheme::TablePageFill(int dut, const u8* image) {
  u8* page = m_pTablePage[dut].Get();
  const u32 table = static_cast<u32>(TableAreaBytes());
  std::memcpy(page + table, image + table, m_page_sz_bytes - table);
  SpareCodeWrite(page);
}

void RelocationTableScheme::SpareCodeWrite(u8* page) const {
  const u32 spare = m_mainarea_sz_bytes;
  u8 code[kBootRomEccBytes];
  switch (SpareCodeGet()) {
    case SpareCode::None:
      return;
    case SpareCode::Monahans6Byte:
      for (u32 k = 0; k < Sectors(); ++k) {
        ecc::ECC_Monahans_6BYTE(page + kSectorBytes * k, code, static_cast<u8>(m_dev_word_size));
        LayoutBytesStore(page, spare + kSixByteEccAt + kSixByteEccBytes * k, code, kSixByteEccBytes,
                         EccPairsExchanged());
      }
      return;
    case SpareCode::Monahans2x3Byte:
      for (u32 k = 0; k < Sectors(); ++k) {
        ecc::ECC_Monahans_2_3BByte(page + kSectorBytes * k, code);
        LayoutBytesStore(page, spare + kSixByteEccAt + kSixByteEccBytes * k, code, kSixByteEccBytes,
                         EccPairsExchanged());
      }
      return;
    case SpareCode::OnChipEccFields:
      for (u32 k = 0; k < Sectors(); ++k)
        std::memset(page + spare + kOnChipChunkBytes * k + kOnChipFieldAt, 0xFF, kOnChipFieldBytes);
      return;
    case SpareCode::BootRomBch: {
      u8 reversed[kBootRomEccBytes];
      ecc::CalBootRomEcc(page, code);
      std::reverse_copy(code, code + kBootRomEccBytes, reversed);
      LayoutBytesStore(page, spare + kBootRomEccAt, reversed, kBootRomEccBytes, EccPairsExchanged());
      return;
    }
  }
}

void RelocationTableScheme::LayoutBytesStore(u8* page, u32 at, const u8* bytes, u32 n, bool exchanged) {
  for (u32 i = 0; i < n; ++i) page[at + (exchanged ? i ^ 1u : i)] = bytes[i];
}

void RelocationTableScheme::Store16(u8* page, u32 at, u16 value) const {
  if (m_dev_word_size == 2)
    hw::StoreBE16(page + at, value);
  else
    hw::StoreLE16(page + at, value);
}
