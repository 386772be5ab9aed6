#include "schemes/xsr/BBMgr_GBBM22_AMAX.h"

#include "bbm/SchemeRegistration.h"
#include "ose/Ose.h"

BB_SCHEME_REGISTRATION(GBBM22_AMAX, "AMAX GBBM v2.2", "BBMgr_GBBM22_AMAX.cpp", BBMgr_GBBM22_AMAX::kId,
                       BBMgr_GBBM22_AMAX::Construct)

BBMgr_GBBM22_AMAX::BBMgr_GBBM22_AMAX(u32 devBlocks, u32 imgBlocks, u32 pagesPerBlock, u32 blkBadMax, u32 mainWords,
                                     u32 spareWords, FlashProgAPI* api, u8 busWidth, u32 dieAvailStart, u32 dieImgStart,
                                     u32 dieAvailEnd, u32 dieImgEnd, u32 devMaxUserSize, u32 reserved)
    : Gbbm22Scheme(devBlocks, imgBlocks, pagesPerBlock, blkBadMax, mainWords, spareWords, api, busWidth, dieAvailStart,
                   dieImgStart, dieAvailEnd, dieImgEnd, devMaxUserSize, reserved) {
  ose::dbgprintf("BBMgr_GBBM22_AMAX::ctor\n");
}

BadBlockMgr* BBMgr_GBBM22_AMAX::Construct(BB_SCHEME_PARAMS* params) {
  return ConstructInPool<BBMgr_GBBM22_AMAX>(params);
}

const Gbbm22Scheme::Form& BBMgr_GBBM22_AMAX::SchemeForm() const {
  static const Form kForm = {"..\\bbmgr_gbbm22_amax.cpp", true};
  return kForm;
}

BBMgr_GBBM22_AMAX::~BBMgr_GBBM22_AMAX() { ose::dbgprintf("BBMgr_GBBM22_AMAX: dtor\n"); }
