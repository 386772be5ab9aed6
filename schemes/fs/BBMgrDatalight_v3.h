#pragma once
// The FlashFX Pro 3.0 block map: the two map blocks are the highest free pair of the reserved area (never its
// lowest block), and the image's bad blocks, lowest first, take the free reserved blocks from the top down.
#include "schemes/fs/FlashFxMapScheme.h"

class BBMgrDatalight_v3 : public FlashFxMapScheme {
 public:
  static constexpr u32 kId = 76;

  BBMgrDatalight_v3(u32 devBlocks, u32 imgBlocks, u32 pagesPerBlock, u32 blkBadMax, u32 mainWords, u32 spareWords,
                    FlashProgAPI* api, u8 busBits, u32 dieAvailStart, u32 dieImgStart, u32 dieAvailEnd, u32 dieImgEnd,
                    u32 devMaxUserSize, u32 bbmarkOffset);
  static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params) { return ConstructInPool<BBMgrDatalight_v3>(params); }
  ~BBMgrDatalight_v3() override;

  bool BMPBufferGenerate() override;
  // DUT d's map into `map`; returns the upper map block, kNoBlock when the reserved area has no free pair.
  virtual u32 BlockMapGenerate(int dut, u32* map);

 private:
  void ReservedBadBlocksMark(int dut, u32* map);
  u32 BmpPairPlace(u32* map) const;
  void ReplacementsPlace(int dut, u32* map);
};
