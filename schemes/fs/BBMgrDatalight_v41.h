#pragma once
// The FlashFX Pro 4.1 block map: the Pro 3.0 layout, with a block-status byte and two copies of each sector's
// software ECC in the spare area of the map pages.
#include "schemes/fs/BBMgrDatalight_v3.h"

class BBMgrDatalight_v41 : public BBMgrDatalight_v3 {
 public:
  static constexpr u32 kId = 210;

  BBMgrDatalight_v41(u32 devBlocks, u32 imgBlocks, u32 pagesPerBlock, u32 blkBadMax, u32 mainWords, u32 spareWords,
                     FlashProgAPI* api, u8 busBits, u32 dieAvailStart, u32 dieImgStart, u32 dieAvailEnd, u32 dieImgEnd,
                     u32 devMaxUserSize, u32 bbmarkOffset);
  static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params) { return ConstructInPool<BBMgrDatalight_v41>(params); }
  ~BBMgrDatalight_v41() override;

  void Initialize() override;
  void PageDataGet(u32 blk, u32 page, DATA_MODE_E& mode, u8* data[MAX_SOCKET_NUM], ImagePageInfo& window) override;

 private:
  void EccPlaceRead(const char* name, u16& place) const;
  void SpareAdd(u8* page);
  void SectorCodesWrite(u8* page) const;

  u16 m_usEcc1StoreFrom = 12;
  u16 m_usEcc2StoreFrom = 8;
  u16 m_usBlockStatusPos = 0;
  u8 m_bHWEcc = 0;
  u8 m_bHeaderEcc = 1;
};
