#include "schemes/table/SgBbtScheme.h"

#include <algorithm>
#include <cstring>

#include "alg/LM_Phapi.h"
#include "SourcePos.h"
#include "bbm/PageData.h"
#include "bbm/Translation.h"
#include "bbm/TwoBitTable.h"
#include "bbm/WorkSpace.h"
#include "ecc/HammingWords.h"
#include "hw/ByteOrder.h"

namespace {
constexpr char kSrcFile[] = "BBMgr_Skip_SG_BBT";
constexpr u32 kTableBlocks = 2;
constexpr u8 kSignature[] = {'B', 'B', 'T', 0x00};
constexpr u32 kCopyAt = 8;
constexpr u32 kFormatAt = 12;
constexpr u32 kFormat = 0x200;
constexpr u32 kCountAt = 16;
constexpr u32 kHeaderBytes = 31;  // zeros up to here, then erased
constexpr u32 kEccChunkBytes = 256;
}  // namespace

SgBbtScheme::SgBbtScheme(u32 devBlocks, u32 imgBlocks, u32 pagesPerBlock, u32 blkBadMax, u32 mainWords,
                         u32 spareWords, FlashProgAPI* api, u8 busBits, u32 dieAvailStart, u32 dieImgStart,
                         u32 dieAvailEnd, u32 dieImgEnd, u32 devMaxUserSize, u32 bbmarkOffset)
    : BBMgr_Skip(devBlocks, imgBlocks, pagesPerBlock, blkBadMax, mainWords, spareWords, api, busBits, dieAvailStart,
                 dieImgStart, dieAvailEnd, dieImgEnd, devMaxUserSize, bbmarkOffset) {
  if (m_page_size != kMainWords) Fail(ALG_ERR_SETTING, SRC_POS, "Not supported NAND GEOMETRY ");
  m_bbmark_offset = kMarkOffset;
  GeometryCheck();
}

void SgBbtScheme::GeometryCheck() const {
  // The table's byte layout, its 256-byte code chunks and the work space hold 2,048 bytes a main area.
  if (m_dev_word_size != 1)
    FailF(ALG_ERR_CONFIG, SRC_POS, "The SG bad-block table needs an 8-bit bus, the device has %u bits.",
          m_dev_data_width);
  if (m_spare_sz_bytes < 2 * kEccChunks)
    FailF(ALG_ERR_CONFIG, SRC_POS, "The SG bad-block table needs %u spare bytes, the device has %u.", 2 * kEccChunks,
          m_spare_sz_bytes);
  const u32 tableBlocks = TwoBitTable::kBlocksPerByte * m_mainarea_sz_bytes;
  if (m_dev_blocks < kTableBlocks || m_dev_blocks > tableBlocks)
    FailF(ALG_ERR_CONFIG, SRC_POS, "The SG bad-block table covers %u to %u blocks, the device has %u.", kTableBlocks,
          tableBlocks, m_dev_blocks);
}

void SgBbtScheme::Initialize() {
  BadBlockMgr::Initialize();
  SelectImageBlocks();
  m_maps.Alloc(*this);
  for (u32 k = 1; k <= kTableBlocks; ++k) m_FlashProgAPI_p->BlockEnableSet(BLOCK_OP_PROGRAM, m_dev_blocks - k, 1);
  m_FlashProgAPI_p->BlockEnableCommit();
  m_pWorkSpace =
      WorkSpace::WorkSpaceTables(*this, MAX_SOCKET_NUM * kTablePagesPerDut * m_page_sz_bytes, nullptr);
}

void SgBbtScheme::BlockNumTranslate(u32 logBlk, u32 phys[MAX_SOCKET_NUM]) { m_maps.Translate(*this, logBlk, phys); }

u32 SgBbtScheme::NumBlocksProgGet() { return m_dev_blocks; }

u32 SgBbtScheme::NumBlocksReadGet() { return NumBlocksProgGet(); }

u8* SgBbtScheme::TablePage(int dut, u32 index) const {
  return m_pWorkSpace + (u64{kTablePagesPerDut} * static_cast<u32>(dut) + index) * m_page_sz_bytes;
}

void SgBbtScheme::PageDataGet(u32 blk, u32 page, DATA_MODE_E& mode, u8* data[MAX_SOCKET_NUM],
                              ImagePageInfo& window) {
  if (blk < m_dev_blocks - kTableBlocks || page > 1) {
    BadBlockMgr::PageDataGet(blk, page, mode, data, window);
    return;
  }
  // BBT0 (logical D - 1) takes the socket's first two pages, BBT1 the next two.
  const u32 first = blk == m_dev_blocks - 1 ? 0 : 2;
  PageData::PerDutPageData(*this, mode, data, m_pWorkSpace, kTablePagesPerDut * m_page_sz_bytes, first + page);
}

void SgBbtScheme::NewDevicesNotify() {
  BadBlockMgr::NewDevicesNotify();
  for (int dut = 0; dut < MAX_SOCKET_NUM; ++dut)
    for (u32 copy = 0; copy < kTableBlocks; ++copy) {
      u8* half = TablePage(dut, 2 * copy);
      std::memset(half, 0x00, kHeaderBytes);
      std::memset(half + kHeaderBytes, 0xFF, 2 * m_page_sz_bytes - kHeaderBytes);
    }
}

bool SgBbtScheme::BadBlocksReadNotify() {
  if (BadBlockMgr::BadBlocksReadNotify()) return true;
  for (int dut = 0; dut < MAX_SOCKET_NUM; ++dut) std::fill_n(Map(dut), m_dev_blocks, kNoBlock);
  MapImageBlocks();
  MapTableBlocks();
  for (int dut = 0; dut < MAX_SOCKET_NUM; ++dut) BuildTables(dut);
  return false;
}

void SgBbtScheme::MapTableBlocks() {
  u32 phys[MAX_SOCKET_NUM];
  for (u32 k = 1; k <= kTableBlocks; ++k) {
    const u32 logBlk = m_dev_blocks - k;
    Translation::ReverseSkipWalk(*this, logBlk, phys, m_dev_blocks - 1, ActiveDUTMaskGet());
    for (int dut = 0; dut < MAX_SOCKET_NUM; ++dut) Map(dut)[logBlk] = phys[dut];
  }
}

void SgBbtScheme::BuildTables(int dut) {
  for (u32 copy = 0; copy < kTableBlocks; ++copy) {
    u8* header = TablePage(dut, 2 * copy);
    std::memcpy(header, kSignature, sizeof kSignature);
    hw::StoreLE32(header + kCopyAt, copy);
    hw::StoreLE32(header + kFormatAt, kFormat);
    hw::StoreLE32(header + kCountAt, m_usBadBlkFound[dut]);
    TwoBitTable::Build(*this, dut, TablePage(dut, 2 * copy + 1), m_mainarea_sz_bytes);
  }
  for (u32 index = 0; index < kTablePagesPerDut; ++index) StoreSpareEcc(TablePage(dut, index));
}

void SgBbtScheme::StoreSpareEcc(u8* page) const {
  u8* spare = page + m_mainarea_sz_bytes;
  for (u32 k = 0; k < kEccChunks; ++k) {
    u8 code[2];
    ecc::NAND_m_Ecc1Calculate(page + k * (m_mainarea_sz_bytes / kEccChunks), code, kEccChunkBytes);
    hw::StoreLE16(spare + 2 * k, hw::LoadBE16(code));
  }
}
