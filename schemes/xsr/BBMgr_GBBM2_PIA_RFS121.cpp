#include "schemes/xsr/BBMgr_GBBM2_PIA_RFS121.h"

#include "bbm/SchemeRegistration.h"
#include "ecc/Hamming.h"
#include "ose/Ose.h"

BB_SCHEME_REGISTRATION(GBBM2_PIA_RFS121, "Samsung GBBM2.2 For PIA File", "BBMgr_GBBM2_PIA_RFS121.cpp",
                       BBMgr_GBBM2_PIA_RFS121::kId, BBMgr_GBBM2_PIA_RFS121::Construct)

namespace {
constexpr u32 kEccAt = 8;
}  // namespace

BBMgr_GBBM2_PIA_RFS121::BBMgr_GBBM2_PIA_RFS121(u32 devBlocks, u32 imgBlocks, u32 pagesPerBlock, u32 blkBadMax,
                                               u32 mainWords, u32 spareWords, FlashProgAPI* api, u8 busWidth,
                                               u32 dieAvailStart, u32 dieImgStart, u32 dieAvailEnd, u32 dieImgEnd,
                                               u32 devMaxUserSize, u32 reserved)
    : XsrPiaScheme(devBlocks, imgBlocks, pagesPerBlock, blkBadMax, mainWords, spareWords, api, busWidth, dieAvailStart,
                   dieImgStart, dieAvailEnd, dieImgEnd, devMaxUserSize, reserved) {
  ose::dbgprintf("BBMgr_GBBM2_PIA_RFS121::ctor\n");
}

BadBlockMgr* BBMgr_GBBM2_PIA_RFS121::Construct(BB_SCHEME_PARAMS* params) {
  return ConstructInPool<BBMgr_GBBM2_PIA_RFS121>(params);
}

const XsrPiaScheme::Form& BBMgr_GBBM2_PIA_RFS121::SchemeForm() const {
  static const Form kForm = {"..\\bbmgr_gbbm2_pia_rfs121.cpp", xsr::kPartitionVersion, kFirstLpcb, true, false};
  return kForm;
}

void BBMgr_GBBM2_PIA_RFS121::Initialize() {
  InitializePartInfo();
  ReadLimitSettings(kStructureBlocks);
  BadBlockMgr::Initialize();
  PageBuffersAllocate();
  ReadAreaStarts();
  PostUnlockedStart();
  UserBlocksCount();
  BlocksEnable(m_usRBAStartNo, m_usRBAStartNo + kStructureBlocks);
}

void BBMgr_GBBM2_PIA_RFS121::LargeSpareWrite(const u8* page, u8* spare) {
  XsrPiaScheme::LargeSpareWrite(page, spare);
  ecc::GetECC_GBBM2_PIA_RFS121(page, spare + kEccAt);
}

BBMgr_GBBM2_PIA_RFS121::~BBMgr_GBBM2_PIA_RFS121() { ose::dbgprintf("BBMgr_GBBM2_PIA_RFS121: dtor\n"); }
