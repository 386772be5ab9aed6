#pragma once
#include "schemes/xsr/XsrPiaScheme.h"

// The image in the user block area, the partition page's first entry always there, the LPCB header naming its
// own block and a four-byte sector ECC in the spare of 2,048-byte pages.
class BBMgr_GBBM2_PIA_RFS121 : public XsrPiaScheme {
 public:
  static constexpr u32 kId = 77;

  explicit BBMgr_GBBM2_PIA_RFS121(u32 devBlocks, u32 imgBlocks, u32 pagesPerBlock, u32 blkBadMax, u32 mainWords,
                                  u32 spareWords, FlashProgAPI* api, u8 busWidth, u32 dieAvailStart, u32 dieImgStart,
                                  u32 dieAvailEnd, u32 dieImgEnd, u32 devMaxUserSize, u32 reserved);
  static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params);
  ~BBMgr_GBBM2_PIA_RFS121() override;

  void Initialize() override;

 protected:
  const Form& SchemeForm() const override;
  void LargeSpareWrite(const u8* page, u8* spare) override;
};
