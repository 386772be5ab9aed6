#pragma once
#include "schemes/xsr/Gbbm22Scheme.h"

class BBMgr_GBBM22_SMDImageFormat : public Gbbm22Scheme {
 public:
  static constexpr u32 kId = 95;

  explicit BBMgr_GBBM22_SMDImageFormat(u32 devBlocks, u32 imgBlocks, u32 pagesPerBlock, u32 blkBadMax, u32 mainWords,
                                       u32 spareWords, FlashProgAPI* api, u8 busWidth, u32 dieAvailStart,
                                       u32 dieImgStart, u32 dieAvailEnd, u32 dieImgEnd, u32 devMaxUserSize,
                                       u32 reserved);
  static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params);
  ~BBMgr_GBBM22_SMDImageFormat() override;

 protected:
  const Form& SchemeForm() const override;
};
