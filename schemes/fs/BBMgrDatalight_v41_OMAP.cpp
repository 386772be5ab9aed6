#include "schemes/fs/BBMgrDatalight_v41_OMAP.h"

#include "bbm/BbmText.h"
#include "bbm/SchemeRegistration.h"
#include "ose/Ose.h"

BB_SCHEME_REGISTRATION(Datalight_v41_OMAP, "FlashFX Pro 4.1 with OMAP", "BBMgr_Datalight_v41_OMAP.cpp",
                       BBMgrDatalight_v41_OMAP::kId, BBMgrDatalight_v41_OMAP::Construct)

namespace {
constexpr u32 kClearedSpareByte = 3;
constexpr int kOnChipEcc = 15;
}  // namespace

BBMgrDatalight_v41_OMAP::BBMgrDatalight_v41_OMAP(u32 devBlocks, u32 imgBlocks, u32 pagesPerBlock, u32 blkBadMax,
                                                 u32 mainWords, u32 spareWords, FlashProgAPI* api, u8 busBits,
                                                 u32 dieAvailStart, u32 dieImgStart, u32 dieAvailEnd, u32 dieImgEnd,
                                                 u32 devMaxUserSize, u32 bbmarkOffset)
    : BBMgrDatalight_v3(devBlocks, imgBlocks, pagesPerBlock, blkBadMax, mainWords, spareWords, api, busBits,
                        dieAvailStart, dieImgStart, dieAvailEnd, dieImgEnd, devMaxUserSize, bbmarkOffset) {}

BBMgrDatalight_v41_OMAP::~BBMgrDatalight_v41_OMAP() { ose::dbgprintf("BBMgrDatalight_v41_OMAP Destruct()\n"); }

// The ECC place is only reported: nothing of it goes into the pages.
void BBMgrDatalight_v41_OMAP::Initialize() {
  BBMgrDatalight_v3::Initialize();
  m_dwOmapEccBlockCnt = 4;
  m_FlashProgAPI_p->SFValueGet("OMAP ECC Block Cnt", &m_dwOmapEccBlockCnt);
  const s64 limit = s64{m_spare_sz_bytes} - 3 * s64{MainBytes() / 512};
  m_usEccStoreFrom = flashfx::EccStoreFromRead(*m_FlashProgAPI_p, 2, limit);
  m_FlashProgAPI_p->EvtLogPost(
      bbm::Format("OMAP ECC result store from #%d byte of spare area, 0 based.\n", m_usEccStoreFrom).c_str());
}

// Spare byte 3 as the target reads it.
void BBMgrDatalight_v41_OMAP::PageDataGet(u32 blk, u32 page, DATA_MODE_E& mode, u8* data[MAX_SOCKET_NUM],
                                          ImagePageInfo& window) {
  BBMgrDatalight_v3::PageDataGet(blk, page, mode, data, window);
  if (blk < m_dwBMPBlock || page != 0) return;
  for (int dut = 0; dut < MAX_SOCKET_NUM; ++dut) {
    if (data[dut] == nullptr) continue;
    BBMgr_SwapEndian(data[dut], 0, nullptr, 0);
    data[dut][MainBytes() + kClearedSpareByte] = 0x00;
    BBMgr_SwapEndian(data[dut], 0, nullptr, 0);
  }
}

int BBMgrDatalight_v41_OMAP::QueryExpOnChipECCState(int blk) {
  return blk >= 0 && static_cast<u32>(blk) < m_dwOmapEccBlockCnt ? 0 : kOnChipEcc;
}
