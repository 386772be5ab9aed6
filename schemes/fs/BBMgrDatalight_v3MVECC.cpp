#include "schemes/fs/BBMgrDatalight_v3MVECC.h"

#include <algorithm>

#include "SourcePos.h"
#include "bbm/SchemeRegistration.h"
#include "ecc/HammingSixByte.h"
#include "ose/Ose.h"

BB_SCHEME_REGISTRATION(Datalight_v3MVECC, "FlashFX Pro 3.0 with MarvelECC", "BBMgr_Datalight_v3_MVECC.cpp",
                       BBMgrDatalight_v3MVECC::kId, BBMgrDatalight_v3MVECC::Construct)

namespace {
constexpr char kSrcFile[] = "BBMgr_Datalight_v3_MVECC";
constexpr u32 kSectorBytes = 512;
constexpr u32 kCodeBytes = 6;
constexpr u32 kCodesFrom = 40;
}  // namespace

BBMgrDatalight_v3MVECC::BBMgrDatalight_v3MVECC(u32 devBlocks, u32 imgBlocks, u32 pagesPerBlock, u32 blkBadMax,
                                               u32 mainWords, u32 spareWords, FlashProgAPI* api, u8 busBits,
                                               u32 dieAvailStart, u32 dieImgStart, u32 dieAvailEnd, u32 dieImgEnd,
                                               u32 devMaxUserSize, u32 bbmarkOffset)
    : FlashFxMapScheme(devBlocks, imgBlocks, pagesPerBlock, blkBadMax, mainWords, spareWords, api, busBits,
                       dieAvailStart, dieImgStart, dieAvailEnd, dieImgEnd, devMaxUserSize, bbmarkOffset, kSrcFile) {}

BBMgrDatalight_v3MVECC::~BBMgrDatalight_v3MVECC() { ose::dbgprintf("BBMgrDatalight_v3MVECC: dtor\n"); }

// The sector codes must end inside the spare area.
void BBMgrDatalight_v3MVECC::Initialize() {
  FlashFxMapScheme::Initialize();
  const u32 needed = kCodesFrom + kCodeBytes * (MainBytes() / kSectorBytes);
  if (m_spare_sz_bytes < needed)
    FailF(ALG_ERR_SETTING, SRC_POS, "The sector ECCs need %u spare bytes, the device has %u", needed, m_spare_sz_bytes);
}

bool BBMgrDatalight_v3MVECC::BMPBufferGenerate() {
  if (WalkedMapPagesBuild(0, [](u32 blk, u32) { return flashfx::kMapReplaces | blk; })) return true;
  for (int dut = 0; dut < MAX_SOCKET_NUM; ++dut)
    for (u32 copy = 0; copy < 2; ++copy) SectorCodesWrite(BmpPage(dut, copy));
  return false;
}

// Over the page as the bus sends it; on a 16-bit bus each pair of the code is stored exchanged.
void BBMgrDatalight_v3MVECC::SectorCodesWrite(u8* page) const {
  for (u32 sector = 0; sector < MainBytes() / kSectorBytes; ++sector) {
    u8 code[kCodeBytes];
    ecc::ECC_Monahans_6BYTE(page + kSectorBytes * sector, code, static_cast<u8>(m_dev_word_size));
    if (m_dev_word_size == 2)
      for (u32 b = 0; b < kCodeBytes; b += 2) std::swap(code[b], code[b + 1]);
    std::copy(code, code + kCodeBytes, page + MainBytes() + kCodesFrom + kCodeBytes * sector);
  }
}
