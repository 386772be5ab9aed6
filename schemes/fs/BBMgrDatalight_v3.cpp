#include "schemes/fs/BBMgrDatalight_v3.h"

#include <algorithm>

#include "SourcePos.h"
#include "bbm/BbmText.h"
#include "bbm/SchemeRegistration.h"
#include "ose/Ose.h"

BB_SCHEME_REGISTRATION(Datalight_v3, "Datalight FlashFX Pro 3.0", "BBMgr_Datalight_v3.cpp", BBMgrDatalight_v3::kId,
                       BBMgrDatalight_v3::Construct)

namespace {
constexpr char kSrcFile[] = "BBMgr_Datalight_v3";
}  // namespace

BBMgrDatalight_v3::BBMgrDatalight_v3(u32 devBlocks, u32 imgBlocks, u32 pagesPerBlock, u32 blkBadMax, u32 mainWords,
                                     u32 spareWords, FlashProgAPI* api, u8 busBits, u32 dieAvailStart, u32 dieImgStart,
                                     u32 dieAvailEnd, u32 dieImgEnd, u32 devMaxUserSize, u32 bbmarkOffset)
    : FlashFxMapScheme(devBlocks, imgBlocks, pagesPerBlock, blkBadMax, mainWords, spareWords, api, busBits,
                       dieAvailStart, dieImgStart, dieAvailEnd, dieImgEnd, devMaxUserSize, bbmarkOffset, kSrcFile) {}

BBMgrDatalight_v3::~BBMgrDatalight_v3() { ose::dbgprintf("BBMgrDatalight_v3: dtor\n"); }

bool BBMgrDatalight_v3::BMPBufferGenerate() {
  HostMem<u32> map(m_FlashProgAPI_p, flashfx::MapEntries(MainBytes()));
  if (!map) Fail(ALG_ERR_SETTING, SRC_POS, "Malloc is not successful.");
  for (int dut = 0; dut < MAX_SOCKET_NUM; ++dut) {
    if (ReserveCheck(dut)) return true;
    // A socket the host lets go on is served as far as its reserved area reaches.
    const u32 upper = BlockMapGenerate(dut, map.Get());
    if (upper == kNoBlock) {
      if (NoBmpPairReport(dut)) return true;
      continue;
    }
    BmpPagesWrite(dut, map.Get(), upper - 1);
  }
  return false;
}

u32 BBMgrDatalight_v3::BlockMapGenerate(int dut, u32* map) {
  std::fill_n(map, flashfx::MapEntries(MainBytes()), flashfx::kMapFree);
  ReservedBadBlocksMark(dut, map);
  const u32 upper = BmpPairPlace(map);
  ReplacementsPlace(dut, map);
  return upper;
}

void BBMgrDatalight_v3::ReservedBadBlocksMark(int dut, u32* map) {
  for (u32 i = m_usBadBlkFound[dut]; i-- > 0 && InReservedArea(m_pBadBlkTable[dut][i].dwBlkNum);) {
    const u32 entry = MapEntryOf(m_pBadBlkTable[dut][i].dwBlkNum);
    map[entry] = flashfx::kMapReservedBad;
    m_FlashProgAPI_p->EvtLogPost(bbm::Format("RBA area bad blocks - Skt:%X Index:%X", dut, entry).c_str());
  }
}

// The lowest reserved block never holds a map copy; a reserve of fewer than three blocks has no place for them.
u32 BBMgrDatalight_v3::BmpPairPlace(u32* map) const {
  for (u32 k = 0; k + 3 <= m_dwRBASize; ++k)
    if (map[k] == flashfx::kMapFree && map[k + 1] == flashfx::kMapFree) {
      map[k] = map[k + 1] = flashfx::kMapBmpBlock;
      return m_dev_blocks - 1 - k;
    }
  return kNoBlock;
}

void BBMgrDatalight_v3::ReplacementsPlace(int dut, u32* map) {
  s64 candidate = m_dwLastBlock;
  for (u32 i = 0; i < m_usBadBlkFound[dut]; ++i) {
    BadBlkTable& entry = m_pBadBlkTable[dut][i];
    if (InReservedArea(entry.dwBlkNum)) continue;
    while (candidate >= m_dwRBAStart && map[MapEntryOf(static_cast<u32>(candidate))] != flashfx::kMapFree) --candidate;
    if (candidate < m_dwRBAStart) Fail(ALG_ERR_SETTING, SRC_POS, "BlockMapGenerate found too many blocks!\n");
    entry.dwReplBlk = static_cast<u32>(candidate);
    map[MapEntryOf(entry.dwReplBlk)] = flashfx::kMapReplaces | entry.dwBlkNum;
    --candidate;
  }
}
