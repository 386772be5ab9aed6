#pragma once
#include "schemes/skip/SkipVariant.h"

// The skip scheme with block 0 alone selected for programming; the last block keeps the host's selection.
class BBMgr_Block0OnlyType : public SkipVariant<BBMgr_Block0OnlyType> {
 public:
  BBMgr_Block0OnlyType(u32 devBlocks, u32 imgBlocks, u32 pagesPerBlock, u32 blkBadMax, u32 mainWords, u32 spareWords,
                       FlashProgAPI* api, u8 busBits, u32 dieAvailStart, u32 dieImgStart, u32 dieAvailEnd,
                       u32 dieImgEnd, u32 devMaxUserSize, u32 bbmarkOffset);
  static constexpr u32 kId = 209;
  static constexpr const char* kDtorTrace = "BBMgr_Block0OnlyType: dtor\n";
  void Initialize() override;
  u32 NumBlocksProgGet() override;
};
