#pragma once
// The FlashFX Pro 4.1 block map for an OMAP target: the Pro 3.0 layout with spare byte 3 of the map pages
// cleared, and the controller's on-chip ECC expected on every block from a set count on.
#include "schemes/fs/BBMgrDatalight_v3.h"

class BBMgrDatalight_v41_OMAP : public BBMgrDatalight_v3 {
 public:
  static constexpr u32 kId = 212;

  BBMgrDatalight_v41_OMAP(u32 devBlocks, u32 imgBlocks, u32 pagesPerBlock, u32 blkBadMax, u32 mainWords, u32 spareWords,
                          FlashProgAPI* api, u8 busBits, u32 dieAvailStart, u32 dieImgStart, u32 dieAvailEnd,
                          u32 dieImgEnd, u32 devMaxUserSize, u32 bbmarkOffset);
  static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params) { return ConstructInPool<BBMgrDatalight_v41_OMAP>(params); }
  ~BBMgrDatalight_v41_OMAP() override;

  void Initialize() override;
  void PageDataGet(u32 blk, u32 page, DATA_MODE_E& mode, u8* data[MAX_SOCKET_NUM], ImagePageInfo& window) override;
  int QueryExpOnChipECCState(int blk) override;

 private:
  u16 m_usEccStoreFrom = 2;
  u32 m_dwOmapEccBlockCnt = 4;
};
