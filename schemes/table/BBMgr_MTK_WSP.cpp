#include "schemes/table/BBMgr_MTK_WSP.h"

#include <algorithm>
#include <cstring>

#include "SourcePos.h"
#include "bbm/SchemeChecks.h"
#include "bbm/SchemeRegistration.h"
#include "bbm/Selection.h"
#include "bbm/Translation.h"
#include "ecc/HammingWords.h"
#include "hw/ByteOrder.h"
#include "ose/Ose.h"
#include "schemes/table/ImageReach.h"
#include "schemes/table/ListedReplacement.h"

BB_SCHEME_REGISTRATION(MTK_WSP, "WSP NAND Training", "BBMgr_MTK_WSP.cpp", BBMgr_MTK_WSP::kId, BBMgr_MTK_WSP::Construct)

namespace {
constexpr char kSrcFile[] = "BBMgr_MTK_WSP";
constexpr char kSFBadBlockTableSize[] = "Bad Block Table Size";
constexpr char kSFBitMaskTableSize[] = "Bit Mask Table Size";
constexpr u32 kNextFreeAt = 12;
constexpr u32 kNextFreePage = 0;
constexpr u32 kBitMaskPage = 3;
constexpr u32 kFirstTablePage = 4;
constexpr u32 kEntryBytes = 2;
// Table entries and the next free block are 16-bit block numbers.
constexpr u32 kBlocksNumbered = 0x10000;
// The spare-area code covers eight 256-byte chunks and fills a 64-byte spare area.
constexpr u32 kEccFromWords = 512;
constexpr u32 kEccMainBytes = 2048;
constexpr u32 kEccSpareBytes = 64;
}  // namespace

BBMgr_MTK_WSP::BBMgr_MTK_WSP(u32 devBlocks, u32 imgBlocks, u32 pagesPerBlock, u32 blkBadMax, u32 mainWords,
                             u32 spareWords, FlashProgAPI* api, u8 busBits, u32 dieAvailStart, u32 dieImgStart,
                             u32 dieAvailEnd, u32 dieImgEnd, u32 devMaxUserSize, u32 bbmarkOffset)
    : BadBlockMgr(devBlocks, imgBlocks, pagesPerBlock, blkBadMax, mainWords, spareWords, api, busBits, dieAvailStart,
                  dieImgStart, dieAvailEnd, dieImgEnd, devMaxUserSize, bbmarkOffset) {
  ose::dbgprintf("BBMgr_MTK_WSP::ctor\n");
}

BBMgr_MTK_WSP::~BBMgr_MTK_WSP() { ose::dbgprintf("BBMgr_MTK_WSP: dtor\n"); }

// Every size is checked before it places an area, sizes a list or a buffer, or bounds a table page.
void BBMgr_MTK_WSP::Initialize() {
  SFValueGetPrivate(kSFBadBlockTableSize, &m_usBBTSize, SRC_POS);
  SFValueGetPrivate(kSFBitMaskTableSize, &m_usBitMaskSize, SRC_POS);
  ose::dbgprintf("m_usBBTSize = %d\n", static_cast<int>(m_usBBTSize));
  ose::dbgprintf("m_usBitMaskSize = %d\n", static_cast<int>(m_usBitMaskSize));
  SizesCheck();
  m_rba_blocks = m_usBBTSize + kTableBlocks;
  m_rba_start = m_dev_blocks - m_rba_blocks;
  m_uba_start = 0;
  using Checks = SchemeChecks;
  SchemeChecks::RBA_UBA_Check(*this, {m_rba_start, m_rba_blocks, m_uba_start, 0},
                              Checks::RBA_UBA_IMAGE_IN_DEVICE | Checks::RBA_UBA_UBA_IN_DEVICE |
                                  Checks::RBA_UBA_RBA_IN_DEVICE | Checks::RBA_UBA_RBA_AT_END |
                                  Checks::RBA_UBA_UBA_OUTSIDE_RBA);
  TablePagesFitCheck();
  ImageReachCheck();
  m_blk_bad_max = m_usBBTSize;
  BadBlockMgr::Initialize();
  m_wsp_page_bytes = m_dev_word_size * (m_page_size + m_spare_sz_words);
  for (int dut = 0; dut < MAX_SOCKET_NUM; ++dut) {
    m_pBBT[dut].assign(m_usBBTSize, 0xFF);
    m_pBitMask[dut].assign(m_usBitMaskSize, 0xFF);
    m_pOutPage[dut].assign(m_wsp_page_bytes, 0xFF);
  }
  m_img_prog_blocks = m_img_blocks - m_uba_start - m_rba_blocks;
  SelectionSet();
}

// A reserve larger than the device would wrap its start past the area checks; block numbers must fit the
// 16-bit table entries.
void BBMgr_MTK_WSP::SizesCheck() const {
  if (m_usBBTSize > m_dev_blocks)
    FailF(ALG_ERR_SETTING, SRC_POS, "Bad Block Table Size %u exceeds the device's %u blocks", m_usBBTSize,
          m_dev_blocks);
  if (m_dev_blocks > kBlocksNumbered)
    FailF(ALG_ERR_CONFIG, SRC_POS, "A device of %u blocks: block numbers do not fit the 16-bit table entries",
          m_dev_blocks);
}

// Page 0 holds the next free block, page 3 the bit mask and the pages from 4 the bad-block table, inside
// the block; the bit mask has a bit for every user-area block.
void BBMgr_MTK_WSP::TablePagesFitCheck() const {
  const u32 userBlocks = m_dev_blocks - m_rba_blocks;
  if (u64{m_usBitMaskSize} * 8 < userBlocks)
    FailF(ALG_ERR_SETTING, SRC_POS, "Bit Mask Table Size %u: %llu bits for %u user area blocks", m_usBitMaskSize,
          static_cast<unsigned long long>(u64{m_usBitMaskSize} * 8), userBlocks);
  if (m_mainarea_sz_bytes < kNextFreeAt + kEntryBytes)
    FailF(ALG_ERR_CONFIG, SRC_POS, "Main area of %u bytes cannot hold the next free block at bytes 12-13",
          m_mainarea_sz_bytes);
  if (m_usBitMaskSize > m_mainarea_sz_bytes)
    FailF(ALG_ERR_CONFIG, SRC_POS, "A bit mask table of %u bytes does not fit the %u-byte main area", m_usBitMaskSize,
          m_mainarea_sz_bytes);
  if (u64{kFirstTablePage} + TablePages() > m_pages_per_blk)
    FailF(ALG_ERR_CONFIG, SRC_POS, "Table pages 0 to %u do not fit a %u-page block", kFirstTablePage + TablePages() - 1,
          m_pages_per_blk);
  const bool eccApplies = m_page_size > kEccFromWords;
  if (eccApplies && (m_mainarea_sz_bytes != kEccMainBytes || m_spare_sz_bytes != kEccSpareBytes))
    FailF(ALG_ERR_CONFIG, SRC_POS, "The table pages' spare area code needs 2048 + 64-byte pages, not %u + %u",
          m_mainarea_sz_bytes, m_spare_sz_bytes);
}

// The table pages start as copies of the image's pages of the last two blocks, and the host hands out pages
// of the image only; a shorter image would also leave no user data below the reserve.
void BBMgr_MTK_WSP::ImageReachCheck() const {
  const u32 lastTableBlock = m_dev_blocks - 1;
  if (m_img_blocks <= lastTableBlock)
    FailF(ALG_ERR_SETTING, SRC_POS, "Image of %u blocks ends before the table blocks %u and %u", m_img_blocks,
          lastTableBlock - 1, lastTableBlock);
  const u64 imageBytes = table::ImageBytesGet(m_FlashProgAPI_p);
  if (imageBytes <= u64{m_pages_per_blk} * m_page_sz_bytes * lastTableBlock)
    FailF(ALG_ERR_SETTING, SRC_POS, "Image of %llu bytes ends before the table blocks %u and %u",
          static_cast<unsigned long long>(imageBytes), lastTableBlock - 1, lastTableBlock);
}

u32 BBMgr_MTK_WSP::TablePages() const {
  const u32 half = m_mainarea_sz_bytes / 2;
  return (m_usBBTSize + half - 1) / half;
}

void BBMgr_MTK_WSP::SelectionSet() const {
  if (m_usBBTSize > 0)
    Selection::BlockRangeEnableSet(*this, BLOCK_OP_PROGRAM, m_dev_blocks - kTableBlocks - 1, m_rba_start, 0);
  Selection::BlockRangeEnableSet(*this, BLOCK_OP_PROGRAM, m_dev_blocks - 1, m_dev_blocks - kTableBlocks, 1);
  m_FlashProgAPI_p->BlockEnableCommit();
}

u32 BBMgr_MTK_WSP::NumBlocksProgGet() { return m_dev_blocks; }

u32 BBMgr_MTK_WSP::NumBlocksReadGet() { return m_dev_blocks; }

bool BBMgr_MTK_WSP::BadBlocksReadNotify() {
  if (BadBlockMgr::BadBlocksReadNotify()) return true;
  return CalculateReplacementBlks();
}

bool BBMgr_MTK_WSP::CalculateReplacementBlks() {
  bool end = false;
  for (int dut = 0; dut < MAX_SOCKET_NUM; ++dut) end |= SocketTablesBuild(dut);
  return end;
}

// The base checks keep a list to the reserve's size, so the table blocks and the replacements all fit the
// reserve and the two blocks above it; but the table holds half as many entries as the reserve has blocks.
bool BBMgr_MTK_WSP::SocketTablesBuild(int dut) {
  std::fill(m_pBitMask[dut].begin(), m_pBitMask[dut].end(), 0xFF);
  for (u32 k = 0; k < kTableBlocks; ++k)
    m_TableBlk[dut][k] =
        Translation::RankedPoolBlock(*this, dut, k + 1, m_dev_blocks - 1, Translation::PoolDirection::Downward);
  const u32 userBad = ReplacementsAssign(dut);
  if (u64{userBad} * kEntryBytes > m_usBBTSize)
    return SocketFailReport(dut, "Bad block Table overflow : %d bad blocks on DUT%d \n",
                            static_cast<int>(m_usBadBlkFound[dut]),
                            static_cast<int>(ShownSocket(dut, SocketShown::Ordinal)));
  BadBlockTableBuild(dut);
  return false;
}

u32 BBMgr_MTK_WSP::ReplacementsAssign(int dut) {
  m_next_free[dut] = m_rba_start;
  u32 rank = 0;
  for (u32 j = 0; j < m_usBadBlkFound[dut]; ++j) {
    BadBlkTable& entry = m_pBadBlkTable[dut][j];
    const u32 blk = entry.dwBlkNum;
    if (blk >= m_rba_start) {
      entry.dwReplBlk = blk;
      continue;
    }
    m_pBitMask[dut][blk / 8] &= static_cast<u8>(~(1u << (blk & 7)));
    entry.dwReplBlk = Translation::RankedPoolBlock(*this, dut, ++rank, m_rba_start, Translation::PoolDirection::Upward);
    m_next_free[dut] = entry.dwReplBlk + 1;
  }
  return rank;
}

void BBMgr_MTK_WSP::BadBlockTableBuild(int dut) {
  std::vector<u8>& table = m_pBBT[dut];
  std::fill(table.begin(), table.end(), 0xFF);
  u32 at = 0;
  for (u32 j = 0; j < m_usBadBlkFound[dut]; ++j) {
    const u32 blk = m_pBadBlkTable[dut][j].dwBlkNum;
    if (blk >= m_rba_start) continue;
    hw::StoreLE16(&table[at], static_cast<u16>(blk));
    at += kEntryBytes;
  }
}

void BBMgr_MTK_WSP::BlockNumTranslate(u32 logBlk, u32 phys[MAX_SOCKET_NUM]) {
  if (logBlk >= NumBlocksProgGet()) Fail(ALG_ERR_ADDRESS, SRC_POS, "");
  for (int dut = 0; dut < MAX_SOCKET_NUM; ++dut) {
    phys[dut] = IsTableBlock(logBlk) ? m_TableBlk[dut][m_dev_blocks - 1 - logBlk]
                                     : table::ListedReplacement(m_pBadBlkTable[dut].get(), m_usBadBlkFound[dut], logBlk);
    if (phys[dut] >= m_dev_blocks) Fail(ALG_ERR_SETTING, SRC_POS, "effective block number exceeds device size");
  }
}

void BBMgr_MTK_WSP::PageDataGet(u32 blk, u32 page, DATA_MODE_E& mode, u8* data[MAX_SOCKET_NUM],
                                ImagePageInfo& window) {
  if (blk >= NumBlocksProgGet() || page >= m_pages_per_blk) Fail(ALG_ERR_ADDRESS, SRC_POS, "");
  mode = DATA_MODE_GANG;
  if (blk >= m_img_prog_blocks && !IsTableBlock(blk)) {
    std::fill_n(data, MAX_SOCKET_NUM, nullptr);
    return;
  }
  BadBlockMgr::PageDataGet(blk, page, mode, data, window);
  const TablePage kind = IsTableBlock(blk) ? TablePageOf(page) : TablePage::None;
  if (kind == TablePage::None) return;
  if (kind == TablePage::BitMask)
    ose::dbgprintf("Make BitMaskTable : blk = %d, page = %d\n", static_cast<int>(blk), static_cast<int>(page));
  if (kind == TablePage::BadBlocks)
    ose::dbgprintf("Make BadBlkTable : blk = %d, page = %d\n", static_cast<int>(blk), static_cast<int>(page));
  const u8* image = data[0];
  for (int dut = 0; dut < MAX_SOCKET_NUM; ++dut) {
    u8* out = m_pOutPage[dut].data();
    std::memcpy(out, image, m_wsp_page_bytes);
    // Table bytes and their code are laid out in device byte order; the image's bytes keep their places.
    BBMgr_SwapEndian(out, m_wsp_page_bytes, nullptr, 0);
    TableBytesWrite(kind, dut, page, out);
    if (m_page_size > kEccFromWords) ecc::UpdateECCLargeBlk(out, out + m_mainarea_sz_bytes);
    BBMgr_SwapEndian(out, m_wsp_page_bytes, nullptr, 0);
    data[dut] = out;
  }
  mode = DATA_MODE_SET;
}

BBMgr_MTK_WSP::TablePage BBMgr_MTK_WSP::TablePageOf(u32 page) const {
  if (page == kNextFreePage) return TablePage::NextFree;
  if (page == kBitMaskPage) return TablePage::BitMask;
  if (page >= kFirstTablePage && page - kFirstTablePage < TablePages()) return TablePage::BadBlocks;
  return TablePage::None;
}

void BBMgr_MTK_WSP::TableBytesWrite(TablePage kind, int dut, u32 page, u8* out) const {
  switch (kind) {
    case TablePage::NextFree:
      hw::StoreLE16(out + kNextFreeAt, static_cast<u16>(m_next_free[dut]));
      return;
    case TablePage::BitMask:
      std::copy(m_pBitMask[dut].begin(), m_pBitMask[dut].end(), out);
      return;
    case TablePage::BadBlocks: {
      const u32 half = m_mainarea_sz_bytes / 2;
      const u32 from = (page - kFirstTablePage) * half;
      std::copy_n(m_pBBT[dut].begin() + from, std::min(half, m_usBBTSize - from), out);
      return;
    }
    case TablePage::None:
      return;
  }
}
