#include "schemes/skip/BootAreaReplacement.h"

#include <algorithm>

#include "SourcePos.h"
#include "alg/LM_Phapi.h"
#include "bbm/Selection.h"

namespace {
constexpr char kSrcFile[] = "..\\badblockmgr.cpp";

struct BootGeometry {
  u32 mainWords, pagesPerBlock, bootBlocks, reserve;
};
constexpr BootGeometry kBootGeometries[] = {{512, 32, 1024, 32}, {2048, 64, 512, 32}, {4096, 64, 256, 16}};

const BootGeometry* FindBootGeometry(u32 mainWords, u32 pagesPerBlock) {
  for (const BootGeometry& g : kBootGeometries)
    if (g.mainWords == mainWords && g.pagesPerBlock == pagesPerBlock) return &g;
  return nullptr;
}
}  // namespace

BootAreaReplacement::BootAreaReplacement(u32 devBlocks, u32 imgBlocks, u32 pagesPerBlock, u32 blkBadMax,
                                         u32 mainWords, u32 spareWords, FlashProgAPI* api, u8 busBits,
                                         u32 dieAvailStart, u32 dieImgStart, u32 dieAvailEnd, u32 dieImgEnd,
                                         u32 devMaxUserSize, u32 bbmarkOffset)
    : BadBlockMgr(devBlocks, imgBlocks, pagesPerBlock, blkBadMax, mainWords, spareWords, api, busBits, dieAvailStart,
                  dieImgStart, dieAvailEnd, dieImgEnd, devMaxUserSize, bbmarkOffset) {
  const BootGeometry* g = FindBootGeometry(m_page_size, m_pages_per_blk);
  if (g == nullptr) Fail(ALG_ERR_ADDRESS, SRC_POS, "Device with these parameters is not found in table");
  m_dwBootBlocks = g->bootBlocks;
  m_dwBootReserve = g->reserve;
  m_dwAllowedBootBad = g->reserve;
  for (auto& map : m_pMapTable) map.reset(new u32[m_dwBootBlocks]());
}

void BootAreaReplacement::Initialize() {
  BadBlockMgr::Initialize();
  // Replacement blocks come from the top of the boot area: it must lie inside the device.
  if (m_dev_blocks < m_dwBootBlocks)
    FailF(ALG_ERR_CONFIG, SRC_POS, "The device has %u blocks, fewer than its boot area of %u blocks", m_dev_blocks,
          m_dwBootBlocks);
  Selection::BlockRangeEnableSet(*this, BLOCK_OP_PROGRAM, m_dev_blocks - 1, m_dwBootBlocks - m_dwBootReserve, 0);
}

void BootAreaReplacement::BlockNumTranslate(u32 logBlk, u32 phys[MAX_SOCKET_NUM]) {
  if (logBlk >= m_dwBootBlocks) Fail(ALG_ERR_ADDRESS, SRC_POS, "");
  for (int dut = 0; dut < MAX_SOCKET_NUM; ++dut) phys[dut] = m_pMapTable[dut][logBlk];
}

u32 BootAreaReplacement::NumBlocksProgGet() { return std::min(m_img_blocks, m_dwBootBlocks - m_dwBootReserve); }

u32 BootAreaReplacement::NumBlocksReadGet() { return NumBlocksProgGet(); }

u32 BootAreaReplacement::ListedBelow(int dut, u32 blk) const {
  const BadBlkTable* list = m_pBadBlkTable[dut].get();
  return static_cast<u32>(
      std::count_if(list, list + m_usBadBlkFound[dut], [blk](const BadBlkTable& e) { return e.dwBlkNum < blk; }));
}

bool BootAreaReplacement::BadBlocksReadNotify() {
  bool end = BadBlockMgr::BadBlocksReadNotify();
  const u16 active = ActiveDUTMaskGet();
  for (int dut = 0; dut < MAX_SOCKET_NUM; ++dut) {
    bool rejected = false;
    end |= BootBadBlockCheck(dut, rejected);
    // A socket out of the job, or refused here, is not programmed: its map must not end the others' job.
    const bool mapped = !rejected && (active & (1u << dut)) != 0;
    for (u32 blk = 0; blk < m_dwBootBlocks; ++blk) m_pMapTable[dut][blk] = blk;
    if (mapped) BuildMap(dut);
  }
  return end;
}

// The index-th bad block's replacement: the (index + 1)-th good block counted down from the area's top.
u32 BootAreaReplacement::Replacement(int dut, u32 index) const {
  const u32 reserveStart = m_dwBootBlocks - m_dwBootReserve;
  const BadBlkTable* list = m_pBadBlkTable[dut].get();
  const BadBlkTable* listEnd = list + m_usBadBlkFound[dut];
  u32 good = 0;
  for (u32 blk = m_dwBootBlocks; blk-- > reserveStart;) {
    if (std::any_of(list, listEnd, [blk](const BadBlkTable& e) { return e.dwBlkNum == blk; })) continue;
    if (++good == index + 1) return blk;
  }
  Fail(ALG_ERR_ADDRESS, SRC_POS, "Too many bad blocks in Device");
}

void BootAreaReplacement::BuildMap(int dut) {
  const u32 reserveStart = m_dwBootBlocks - m_dwBootReserve;
  for (u32 k = 0; k < m_usBadBlkFound[dut]; ++k) {
    const u32 blk = m_pBadBlkTable[dut][k].dwBlkNum;
    if (blk < reserveStart) m_pMapTable[dut][blk] = Replacement(dut, k);
  }
}
