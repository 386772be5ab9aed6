#pragma once
// The FlashFX Pro 3.0 block map for the Monahans NAND controller: the map pair sits right below the bad blocks
// at the top of the device, the replacements are taken down from the block below the pair, the map is written
// in walking order (a reserved bad block below the last replacement stays free in it), and each map page carries
// the controller's 6-byte code of every 512-byte sector from spare byte 40 on.
#include "schemes/fs/FlashFxMapScheme.h"

class BBMgrDatalight_v3MVECC : public FlashFxMapScheme {
 public:
  static constexpr u32 kId = 142;

  BBMgrDatalight_v3MVECC(u32 devBlocks, u32 imgBlocks, u32 pagesPerBlock, u32 blkBadMax, u32 mainWords, u32 spareWords,
                         FlashProgAPI* api, u8 busBits, u32 dieAvailStart, u32 dieImgStart, u32 dieAvailEnd,
                         u32 dieImgEnd, u32 devMaxUserSize, u32 bbmarkOffset);
  static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params) { return ConstructInPool<BBMgrDatalight_v3MVECC>(params); }
  ~BBMgrDatalight_v3MVECC() override;

  void Initialize() override;
  bool BMPBufferGenerate() override;

 private:
  void SectorCodesWrite(u8* page) const;
};
