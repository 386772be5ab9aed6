#pragma once
// The FlashFX Pro 3.3 header for a BCM5892 target: each header page also carries the target's spare-area tag,
// the software ECC of every 512-byte sector and an ECC of the tag's bytes in its spare area.
#include "schemes/fs/BBMgrDatalight_v33.h"

class BBMgrDatalight_v33_BCM5892 : public BBMgrDatalight_v33 {
 public:
  static constexpr u32 kId = 208;

  BBMgrDatalight_v33_BCM5892(u32 devBlocks, u32 imgBlocks, u32 pagesPerBlock, u32 blkBadMax, u32 mainWords,
                             u32 spareWords, FlashProgAPI* api, u8 busBits, u32 dieAvailStart, u32 dieImgStart,
                             u32 dieAvailEnd, u32 dieImgEnd, u32 devMaxUserSize, u32 bbmarkOffset);
  static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params) {
    return ConstructInPool<BBMgrDatalight_v33_BCM5892>(params);
  }
  ~BBMgrDatalight_v33_BCM5892() override;

  void Initialize() override;
  void PageDataGet(u32 blk, u32 page, DATA_MODE_E& mode, u8* data[MAX_SOCKET_NUM], ImagePageInfo& window) override;

 private:
  u32 Sectors() const { return m_mainarea_sz_bytes / 512; }
  u32 TagBytes() const { return m_mainarea_sz_bytes == 512 ? 8 : 32; }
  void SpareAdd(u8* page);

  u16 m_usEccStoreFrom = 0;
};
