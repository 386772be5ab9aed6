#pragma once
#include "bbm/BadBlockMgr.h"

// The image block for block on the same block numbers of every socket, bad blocks included.
class BBMgr_None : public BadBlockMgr {
 public:
  BBMgr_None(u32 devBlocks, u32 imgBlocks, u32 pagesPerBlock, u32 blkBadMax, u32 mainWords, u32 spareWords,
             FlashProgAPI* api, u8 busBits, u32 dieAvailStart, u32 dieImgStart, u32 dieAvailEnd, u32 dieImgEnd,
             u32 devMaxUserSize, u32 bbmarkOffset);
  static constexpr u32 kId = 0;
  static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params);

  void BlockNumTranslate(u32 logBlk, u32 phys[MAX_SOCKET_NUM]) override;
  u32 NumBlocksProgGet() override;
  u32 NumBlocksReadGet() override;
  bool BadBlocksReadNotify() override;
  ~BBMgr_None() override;
};
