#include "schemes/xsr/BBMgr_GBBM22_SMDImageFormat.h"

#include "bbm/SchemeRegistration.h"
#include "ose/Ose.h"

BB_SCHEME_REGISTRATION(GBBM22_SMDImageFormat, "GBBM v2.2 for SMD Image Format", "BBMgr_GBBM22_SMDImageFormat.cpp",
                       BBMgr_GBBM22_SMDImageFormat::kId, BBMgr_GBBM22_SMDImageFormat::Construct)

BBMgr_GBBM22_SMDImageFormat::BBMgr_GBBM22_SMDImageFormat(u32 devBlocks, u32 imgBlocks, u32 pagesPerBlock, u32 blkBadMax,
                                                         u32 mainWords, u32 spareWords, FlashProgAPI* api, u8 busWidth,
                                                         u32 dieAvailStart, u32 dieImgStart, u32 dieAvailEnd,
                                                         u32 dieImgEnd, u32 devMaxUserSize, u32 reserved)
    : Gbbm22Scheme(devBlocks, imgBlocks, pagesPerBlock, blkBadMax, mainWords, spareWords, api, busWidth, dieAvailStart,
                   dieImgStart, dieAvailEnd, dieImgEnd, devMaxUserSize, reserved) {
  ose::dbgprintf("BBMgr_GBBM22_SMDImageFormat::ctor\n");
}

BadBlockMgr* BBMgr_GBBM22_SMDImageFormat::Construct(BB_SCHEME_PARAMS* params) {
  return ConstructInPool<BBMgr_GBBM22_SMDImageFormat>(params);
}

const Gbbm22Scheme::Form& BBMgr_GBBM22_SMDImageFormat::SchemeForm() const {
  static const Form kForm = {"..\\bbmgr_gbbm22_smdimageformat.cpp", false};
  return kForm;
}

BBMgr_GBBM22_SMDImageFormat::~BBMgr_GBBM22_SMDImageFormat() { ose::dbgprintf("BBMgr_GBBM22_SMDImageFormat: dtor\n"); }
