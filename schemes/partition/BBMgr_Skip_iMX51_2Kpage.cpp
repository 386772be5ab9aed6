#include "schemes/partition/BBMgr_Skip_iMX51_2Kpage.h"

#include <algorithm>
#include <cstring>

#include "SourcePos.h"
#include "bbm/PageData.h"
#include "bbm/SchemeRegistration.h"
#include "bbm/TwoBitTable.h"
#include "ecc/Bch4.h"
#include "ose/Ose.h"

namespace {
constexpr char kSrcFile[] = "..\\bbmgr_skip_imx51_2kpage.cpp";
constexpr u32 kTablePages = 2;  // mirror and main, per socket
constexpr u32 kDescriptorOffset = 512;
constexpr u8 kTableVersion = 0x01;
constexpr u32 kCodedBytes = 520;  // table and descriptor
constexpr u8 kErased = 0xFF;
}  // namespace

BB_SCHEME_REGISTRATION(Skip_iMX51_2Kpage, "Skip_iMX51_2Kpage", "BBMgr_Skip_iMX51_2Kpage.cpp",
                       BBMgr_Skip_iMX51_2Kpage::kId, BBMgr_Skip_iMX51_2Kpage::Construct)

BBMgr_Skip_iMX51_2Kpage::BBMgr_Skip_iMX51_2Kpage(u32 devBlocks, u32 imgBlocks, u32 pagesPerBlock, u32 blkBadMax,
                                                 u32 mainWords, u32 spareWords, FlashProgAPI* api, u8 busBits,
                                                 u32 dieAvailStart, u32 dieImgStart, u32 dieAvailEnd, u32 dieImgEnd,
                                                 u32 devMaxUserSize, u32 bbmarkOffset)
    : BBMgr_Skip(devBlocks, imgBlocks, pagesPerBlock, blkBadMax, mainWords, spareWords, api, busBits, dieAvailStart,
                 dieImgStart, dieAvailEnd, dieImgEnd, devMaxUserSize, bbmarkOffset) {
  m_FlashProgAPI_p->SFValueGet("Bad Block Marker Offset", &m_bbmark_offset);
}

BadBlockMgr* BBMgr_Skip_iMX51_2Kpage::Construct(BB_SCHEME_PARAMS* params) {
  return ConstructInPool<BBMgr_Skip_iMX51_2Kpage>(params);
}

void BBMgr_Skip_iMX51_2Kpage::Initialize() {
  BadBlockMgr::Initialize();
  m_parts.count = SmpPartitionsRead(m_parts.Arrays(), SmpUnit::MainBytes);
  GeometryCheck();
  m_maps.Alloc(*this);
  SelectBlocks();
  if (!m_pBBTBuf) m_pBBTBuf = HostMemGet<u8>(MAX_SOCKET_NUM * kTablePages * m_page_sz_bytes);
  ComposeTables();
}

void BBMgr_Skip_iMX51_2Kpage::GeometryCheck() const {
  if (m_mainarea_sz_bytes != kMainBytes) {
    ose::dbgprintf("BBM Skip_iMX51_2Kpage only support device with 2048 bytes page size.\n");
    Fail(ALG_ERR_ADDRESS, SRC_POS, "");
  }
  // The table pages are laid out for this spare area and hold this many blocks.
  if (m_spare_sz_bytes != kSpareBytes)
    FailF(ALG_ERR_CONFIG, SRC_POS, "Skip_iMX51_2Kpage needs a spare area of %u bytes, the device has %u.", kSpareBytes,
          m_spare_sz_bytes);
  if (m_dev_blocks > kTableBytes * TwoBitTable::kBlocksPerByte)
    FailF(ALG_ERR_CONFIG, SRC_POS, "Skip_iMX51_2Kpage keeps a table of at most %u blocks, the device has %u.",
          kTableBytes * TwoBitTable::kBlocksPerByte, m_dev_blocks);
}

void BBMgr_Skip_iMX51_2Kpage::SelectBlocks() const {
  FlashProgAPI& host = *m_FlashProgAPI_p;
  u64 afterLast = 0;
  for (u32 j = 0; j < m_parts.count; ++j) {
    const u64 dataEnd = u64{m_parts.start[j]} + m_parts.length[j];
    for (u64 blk = m_parts.start[j]; blk <= m_parts.end[j]; ++blk)
      host.BlockEnableSet(BLOCK_OP_PROGRAM, static_cast<u32>(blk), blk < dataEnd ? 1 : 0);
    afterLast = u64{m_parts.end[j]} + 1;
  }
  // Behind the last partition only the table blocks are programmed.
  for (u64 blk = afterLast; blk < m_dev_blocks; ++blk)
    host.BlockEnableSet(BLOCK_OP_PROGRAM, static_cast<u32>(blk), blk + kTablePages >= m_dev_blocks ? 1 : 0);
  host.BlockEnableCommit();
}

u8* BBMgr_Skip_iMX51_2Kpage::TablePageOf(int dut, TablePage which) const {
  return m_pBBTBuf.Get() + (u64{kTablePages} * static_cast<u32>(dut) + which) * m_page_sz_bytes;
}

void BBMgr_Skip_iMX51_2Kpage::ComposeTables() {
  for (int dut = 0; dut < MAX_SOCKET_NUM; ++dut) {
    ComposeTablePage(dut, kMirror);
    ComposeTablePage(dut, kMain);
  }
}

void BBMgr_Skip_iMX51_2Kpage::ComposeTablePage(int dut, TablePage which) {
  u8* page = TablePageOf(dut, which);
  std::memset(page, kErased, m_page_sz_bytes);
  TwoBitTable::Build(*this, dut, page, kTableBytes);
  const char* pattern = which == kMain ? TwoBitTable::kMainPattern : TwoBitTable::kMirrorPattern;
  std::memcpy(page + kDescriptorOffset, pattern, TwoBitTable::kPatternBytes);
  page[kDescriptorOffset + TwoBitTable::kPatternBytes] = kTableVersion;
  ecc::ECC_Skip_iMX51_8BYTE(page, page + kCodedBytes);
  // Laid out in device byte order; the bus stores byte pairs exchanged.
  BBMgr_SwapEndian(page, m_page_sz_bytes, nullptr, 0);
}

void BBMgr_Skip_iMX51_2Kpage::MapBlocks() {
  for (int dut = 0; dut < MAX_SOCKET_NUM; ++dut) std::fill_n(m_maps.Map(dut), m_dev_blocks, kNoBlock);
  // The last blocks, the tables among them, get no map entry: they are addressed as themselves.
  const u32 walked = m_dev_blocks > m_blk_bad_max ? m_dev_blocks - m_blk_bad_max : 0;
  for (u32 logBlk = 0; logBlk < walked; ++logBlk) {
    u32 phys[MAX_SOCKET_NUM];
    BBMgr_Skip::BlockNumTranslate(logBlk, phys);
    for (int dut = 0; dut < MAX_SOCKET_NUM; ++dut) m_maps.Map(dut)[logBlk] = phys[dut];
  }
}

bool BBMgr_Skip_iMX51_2Kpage::BadBlocksReadNotify() {
  if (BadBlockMgr::BadBlocksReadNotify()) return true;
  MapBlocks();
  ComposeTables();
  return false;
}

void BBMgr_Skip_iMX51_2Kpage::BlockNumTranslate(u32 logBlk, u32 phys[MAX_SOCKET_NUM]) {
  m_maps.Translate(*this, logBlk, phys);
}

u32 BBMgr_Skip_iMX51_2Kpage::NumBlocksProgGet() { return m_dev_blocks; }

u32 BBMgr_Skip_iMX51_2Kpage::NumBlocksReadGet() { return NumBlocksProgGet(); }

void BBMgr_Skip_iMX51_2Kpage::PageDataGet(u32 blk, u32 page, DATA_MODE_E& mode, u8* data[MAX_SOCKET_NUM],
                                          ImagePageInfo& window) {
  BadBlockMgr::PageDataGet(blk, page, mode, data, window);
  if (page != 0 || blk + kTablePages < m_dev_blocks) return;
  const TablePage which = blk + 1 == m_dev_blocks ? kMain : kMirror;
  PageData::PerDutPageData(*this, mode, data, TablePageOf(0, which), kTablePages * m_page_sz_bytes, 0);
}

BBMgr_Skip_iMX51_2Kpage::~BBMgr_Skip_iMX51_2Kpage() { ose::dbgprintf("BBMgr_Skip_iMX51_2Kpage: dtor\n"); }
