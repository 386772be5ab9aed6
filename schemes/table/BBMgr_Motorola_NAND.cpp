#include "schemes/table/BBMgr_Motorola_NAND.h"

#include <algorithm>
#include <cstring>

#include "SourcePos.h"
#include "alg/LM_Phapi.h"
#include "bbm/SchemeRegistration.h"
#include "bbm/Translation.h"
#include "ecc/HammingWords.h"
#include "hw/ByteOrder.h"

BB_SCHEME_REGISTRATION(Motorola_NAND, "Motorola NAND", "BBMgr_Motorola_NAND.cpp", BBMgr_Motorola_NAND::kId,
                       BBMgr_Motorola_NAND::Construct)

namespace {
constexpr char kSrcFile[] = "BBMgr_Motorola_NAND";
// By logical block, from T - 1 down to T - 5.
constexpr const char* kMarkers[] = {"m1Bb", "bB0m", "t1Bb", "bB0t", "fN0i"};
constexpr u32 kBbtCopies = 3;  // table blocks 0 to 2 (counted from the top) carry the bad-block table
constexpr u32 kLargestMap = 8192;
constexpr u32 kMarkerBytes = 4;
constexpr u32 kEccBytes = 3;
}  // namespace

BBMgr_Motorola_NAND::BBMgr_Motorola_NAND(u32 devBlocks, u32 imgBlocks, u32 pagesPerBlock, u32 blkBadMax,
                                         u32 mainWords, u32 spareWords, FlashProgAPI* api, u8 busBits,
                                         u32 dieAvailStart, u32 dieImgStart, u32 dieAvailEnd, u32 dieImgEnd,
                                         u32 devMaxUserSize, u32 bbmarkOffset)
    : BadBlockMgr(devBlocks, imgBlocks, pagesPerBlock, blkBadMax, mainWords, spareWords, api, busBits, dieAvailStart,
                  dieImgStart, dieAvailEnd, dieImgEnd, devMaxUserSize, bbmarkOffset),
      m_usMarkerLen(kMarkerBytes),
      m_dwReserveTop(devBlocks - blkBadMax - 1) {}

void BBMgr_Motorola_NAND::Initialize() {
  BadBlockMgr::Initialize();
  const u32 blocksPerBbtPage = 4 * m_mainarea_sz_bytes;
  m_dwBBTPages = (m_dev_blocks + blocksPerBbtPage - 1) / blocksPerBbtPage;
  const u32 entriesPerBbmPage = m_mainarea_sz_bytes / 2;
  const u32 quotient = m_dev_blocks / entriesPerBbmPage;
  m_dwBBMPages = quotient + (quotient < 1024 && m_page_size > 512 ? 1 : 0);
  // Every block has its entry, also where the device's blocks do not fill the last page.
  m_dwBBMPages = std::max(m_dwBBMPages, (m_dev_blocks + entriesPerBbmPage - 1) / entriesPerBbmPage);
  m_pBlankPage.assign(m_page_sz_bytes, 0xFF);
  for (int dut = 0; dut < MAX_SOCKET_NUM; ++dut) {
    m_pBBM[dut].assign(u64{m_dwBBMPages} * m_page_sz_bytes, 0xFF);
    m_pBBT[dut].assign(u64{m_dwBBTPages} * m_page_sz_bytes, 0xFF);
  }
  if (m_img_blocks > m_dev_blocks) Fail(ALG_ERR_SETTING, SRC_POS, "Image blks exceed device blks");
  GeometryCheck();
  m_pSpecialMark.SpecialBBmarkTable(*this, MarkCodeTable::kMarkTable64);
}

void BBMgr_Motorola_NAND::GeometryCheck() const {
  // The table blocks lie below the image's reserve of M blocks.
  if (m_img_blocks < u64{m_blk_bad_max} + kTableBlocks + 1)
    FailF(ALG_ERR_CONFIG, SRC_POS, "Motorola NAND needs more than %u image blocks, the device gives %u.",
          m_blk_bad_max + kTableBlocks, m_img_blocks);
  // The code goes by whole sectors, on a 16-bit bus by pairs of them.
  const u32 sectorUnit = kSectorBytes * m_dev_word_size;
  if (m_mainarea_sz_bytes % sectorUnit != 0)
    FailF(ALG_ERR_CONFIG, SRC_POS, "Motorola NAND needs a main area of a multiple of %u bytes, the device has %u.",
          sectorUnit, m_mainarea_sz_bytes);
  const u32 spareNeeded = kEccAt + kEccBytes * Sectors() + kMarkerBytes;
  if (m_spare_sz_bytes < spareNeeded)
    FailF(ALG_ERR_CONFIG, SRC_POS, "Motorola NAND needs %u spare bytes, the device has %u.", spareNeeded,
          m_spare_sz_bytes);
}

u32 BBMgr_Motorola_NAND::NumBlocksProgGet() {
  // The logical blocks from T on are the image's reserve: none of them has a block.
  return m_img_blocks - m_blk_bad_max;
}

u32 BBMgr_Motorola_NAND::NumBlocksReadGet() { return NumBlocksProgGet(); }

bool BBMgr_Motorola_NAND::HasSpecialBBmark() { return true; }

u16* BBMgr_Motorola_NAND::GetSpecialBBmark() { return m_pSpecialMark.Codes(); }

bool BBMgr_Motorola_NAND::BadBlocksReadNotify() {
  const bool result = BadBlockMgr::BadBlocksReadNotify();
  if (!result) {
    for (u32 k = 0; k < kTableBlocks; ++k)
      m_FlashProgAPI_p->BlockEnableSet(BLOCK_OP_PROGRAM, FirstTableBlock() + k, 1);
    for (u32 blk = m_dev_blocks - m_blk_bad_max; blk < m_dev_blocks; ++blk) {
      m_FlashProgAPI_p->BlockEnableSet(BLOCK_OP_ERASE, blk, 1);
      m_FlashProgAPI_p->BlockEnableSet(BLOCK_OP_PROGRAM, blk, 0);
    }
    MapTableGenerate();
  }
  m_FlashProgAPI_p->BlockEnableCommit();
  return result;
}

void BBMgr_Motorola_NAND::TablesFitCheck() const {
  if (m_dev_blocks > kLargestMap) Fail(ALG_ERR_SETTING, SRC_POS, "BBM table is larger than one block");
  if (std::max(m_dwBBMPages, m_dwBBTPages) > m_pages_per_blk)
    FailF(ALG_ERR_CONFIG, SRC_POS, "Motorola NAND tables need %u pages a block, the device has %u.",
          std::max(m_dwBBMPages, m_dwBBTPages), m_pages_per_blk);
}

void BBMgr_Motorola_NAND::PlaceTableBlocks() {
  u32 phys[MAX_SOCKET_NUM];
  for (u32 k = 0; k < kTableBlocks; ++k) {
    Translation::ReverseSkipWalk(*this, m_dev_blocks - 1 - k, phys, m_dev_blocks - 1, ActiveDUTMaskGet());
    for (int dut = 0; dut < MAX_SOCKET_NUM; ++dut) m_TableBlk[dut][k] = phys[dut];
  }
}

void BBMgr_Motorola_NAND::MapTableGenerate() {
  TablesFitCheck();
  PlaceTableBlocks();
  for (int dut = 0; dut < MAX_SOCKET_NUM; ++dut) {
    std::fill(m_pBBM[dut].begin(), m_pBBM[dut].end(), 0xFF);
    std::fill(m_pBBT[dut].begin(), m_pBBT[dut].end(), 0xFF);
    BadBlkTable* list = m_pBadBlkTable[dut].get();
    for (u32 j = 0; j < m_usBadBlkFound[dut]; ++j) {
      const u32 bb = list[j].dwBlkNum;
      UPDATE_BBT(bb, m_pBBT[dut].data());
      if (bb >= PoolStart()) continue;
      const u32 repl = FindReplacement(bb, static_cast<u16>(j), dut);
      list[j].dwReplBlk = repl;
      UPDATE_BBM(bb, m_pBBM[dut].data(), repl);
    }
    for (u32 p = 0; p < m_dwBBTPages; ++p) StoreEcc(&m_pBBT[dut][u64{p} * m_page_sz_bytes]);
    for (u32 p = 0; p < m_dwBBMPages; ++p) StoreEcc(&m_pBBM[dut][u64{p} * m_page_sz_bytes]);
  }
}

u32 BBMgr_Motorola_NAND::FindReplacement(u32, u16 j, int s) {
  const u32 repl = Translation::RankedPoolBlock(*this, s, u32{j} + 1, PoolStart(),
                                                Translation::PoolDirection::Upward);
  // The pool ends below the socket's lowest table block.
  const u32 lowestTable = std::min(m_TableBlk[s][kTableBlocks - 1], m_dev_blocks);
  if (repl >= lowestTable)
    FailF(ALG_ERR_ADDRESS, SRC_POS, "Skt%d: no replacement block left below the table blocks",
          static_cast<int>(SocketNumChange(static_cast<u32>(s) + 1)));
  return repl;
}

void BBMgr_Motorola_NAND::UPDATE_BBT(u32 bb, u8* bbt) {
  const u32 blocksPerPage = 4 * m_mainarea_sz_bytes;
  const u32 page = bb / blocksPerPage;
  if (page >= m_dwBBTPages) Fail(ALG_ERR_SETTING, SRC_POS, "Bad BBT table");
  const u32 blocksPerWord = 4 * m_dev_word_size;
  u8* word = bbt + u64{page} * m_page_sz_bytes + (bb % blocksPerPage) / blocksPerWord * m_dev_word_size;
  const u32 clear = ~(3u << (2 * (bb % blocksPerWord)));
  if (m_dev_word_size == 1)
    *word = static_cast<u8>(*word & clear);
  else
    hw::StoreBE16(word, static_cast<u16>(hw::LoadBE16(word) & clear));
}

void BBMgr_Motorola_NAND::UPDATE_BBM(u32 bb, u8* bbm, u32 repl) {
  const u32 entriesPerPage = m_mainarea_sz_bytes / 2;
  u8* entry = bbm + u64{bb / entriesPerPage} * m_page_sz_bytes + 2 * (bb % entriesPerPage);
  const u16 value = static_cast<u16>(repl - PoolStart());
  if (m_dev_word_size == 1)
    hw::StoreLE16(entry, value);
  else
    hw::StoreBE16(entry, value);
}

void BBMgr_Motorola_NAND::StoreEcc(u8* page) const {
  u8* spare = page + m_mainarea_sz_bytes + kEccAt;
  if (m_dev_word_size == 1) {
    for (u32 k = 0; k < Sectors(); ++k) ecc::ECC_Hamming_3BYTE(page + k * kSectorBytes, spare + kEccBytes * k, 1);
    return;
  }
  // A 16-bit bus takes the codes of two sectors as three words.
  for (u32 j = 0; j < Sectors() / 2; ++j) {
    u8 e[kEccBytes];
    u8 f[kEccBytes];
    ecc::ECC_Hamming_3BYTE(page + 2 * j * kSectorBytes, e, 2);
    ecc::ECC_Hamming_3BYTE(page + (2 * j + 1) * kSectorBytes, f, 2);
    const u8 pair[] = {e[1], e[0], f[0], e[2], f[2], f[1]};
    std::memcpy(spare + sizeof pair * j, pair, sizeof pair);
  }
}

void BBMgr_Motorola_NAND::InsertTableMarker(u32 logBlock, u8* page) {
  const u32 last = FirstTableBlock() + kTableBlocks - 1;
  page[m_mainarea_sz_bytes + 1] = 0x00;
  std::memcpy(page + m_page_sz_bytes - m_usMarkerLen, kMarkers[last - logBlock], m_usMarkerLen);
}

u8* BBMgr_Motorola_NAND::TablePage(int dut, u32 k, u32 page) {
  const bool bbt = k < kBbtCopies;
  const u32 pages = bbt ? m_dwBBTPages : m_dwBBMPages;
  if (page >= pages) return m_pBlankPage.data();
  return &(bbt ? m_pBBT[dut] : m_pBBM[dut])[u64{page} * m_page_sz_bytes];
}

void BBMgr_Motorola_NAND::PageDataGet(u32 blk, u32 page, DATA_MODE_E& mode, u8* data[MAX_SOCKET_NUM],
                                      ImagePageInfo& window) {
  if (blk < FirstTableBlock() || blk >= FirstTableBlock() + kTableBlocks) {
    BadBlockMgr::PageDataGet(blk, page, mode, data, window);
    return;
  }
  mode = DATA_MODE_SET;
  const u32 k = blk - FirstTableBlock();
  for (int dut = 0; dut < MAX_SOCKET_NUM; ++dut) {
    data[dut] = TablePage(dut, k, page);
    if (page == 0) InsertTableMarker(blk, data[dut]);
  }
}

void BBMgr_Motorola_NAND::BlockNumTranslate(u32 logBlk, u32 phys[MAX_SOCKET_NUM]) {
  const bool tableBlock = logBlk >= FirstTableBlock() && logBlk < FirstTableBlock() + kTableBlocks;
  for (int dut = 0; dut < MAX_SOCKET_NUM; ++dut) {
    if (tableBlock) {
      phys[dut] = m_TableBlk[dut][logBlk - FirstTableBlock()];
      continue;
    }
    const BadBlkTable* list = m_pBadBlkTable[dut].get();
    const BadBlkTable* end = list + m_usBadBlkFound[dut];
    const BadBlkTable* entry =
        std::find_if(list, end, [logBlk](const BadBlkTable& e) { return e.dwBlkNum == logBlk; });
    phys[dut] = entry != end ? entry->dwReplBlk : logBlk;
  }
}
