#include "schemes/fs/BBMgrDatalight_v33_BCM5892.h"

#include <algorithm>
#include <cstring>

#include "SourcePos.h"
#include "bbm/BbmText.h"
#include "bbm/SchemeRegistration.h"
#include "ecc/HammingWords.h"
#include "ose/Ose.h"
#include "schemes/fs/FlashFxPages.h"

BB_SCHEME_REGISTRATION(Datalight_v33_BCM5892, "FlashFX Pro 3.3 with BCM5892", "BBMgr_Datalight_v33_BCM5892.cpp",
                       BBMgrDatalight_v33_BCM5892::kId, BBMgrDatalight_v33_BCM5892::Construct)

namespace {
constexpr char kSrcFile[] = "BBMgr_Datalight_v33_BCM5892";
constexpr u32 kSectorBytes = 512;
constexpr u8 kTag[] = {0x42, 0x64, 0xD9, 0x12};
constexpr u8 kTagMark = 0x0F;
constexpr u32 kTagEccBytes = 2;
}  // namespace

BBMgrDatalight_v33_BCM5892::BBMgrDatalight_v33_BCM5892(u32 devBlocks, u32 imgBlocks, u32 pagesPerBlock, u32 blkBadMax,
                                                       u32 mainWords, u32 spareWords, FlashProgAPI* api, u8 busBits,
                                                       u32 dieAvailStart, u32 dieImgStart, u32 dieAvailEnd,
                                                       u32 dieImgEnd, u32 devMaxUserSize, u32 bbmarkOffset)
    : BBMgrDatalight_v33(devBlocks, imgBlocks, pagesPerBlock, blkBadMax, mainWords, spareWords, api, busBits,
                         dieAvailStart, dieImgStart, dieAvailEnd, dieImgEnd, devMaxUserSize, bbmarkOffset) {}

BBMgrDatalight_v33_BCM5892::~BBMgrDatalight_v33_BCM5892() { ose::dbgprintf("BBMgrDatalight_v33_BCM5892 Destruct()\n"); }

// The sector codes and the tag's two code bytes must end inside the spare area, which must hold the tag.
void BBMgrDatalight_v33_BCM5892::Initialize() {
  BBMgrDatalight_v33::Initialize();
  if (m_mainarea_sz_bytes != 512 && m_mainarea_sz_bytes != 2048)
    Fail(ALG_ERR_SETTING, SRC_POS, "Page size note supported yet!\n");
  if (m_spare_sz_bytes < TagBytes() || m_spare_sz_bytes < 3 * Sectors() + kTagEccBytes)
    FailF(ALG_ERR_SETTING, SRC_POS, "The spare area of %u bytes cannot hold the tag and the ECC bytes",
          m_spare_sz_bytes);
  const s64 limit = s64{m_spare_sz_bytes} - 3 * s64{Sectors()} - kTagEccBytes + 1;
  m_usEccStoreFrom = flashfx::EccStoreFromRead(*m_FlashProgAPI_p, m_mainarea_sz_bytes == 512 ? 8 : 32, limit);
  m_FlashProgAPI_p->EvtLogPost(
      bbm::Format("ECC result store from #%d byte of spare area, 0 based.\n", m_usEccStoreFrom).c_str());
}

void BBMgrDatalight_v33_BCM5892::PageDataGet(u32 blk, u32 page, DATA_MODE_E& mode, u8* data[MAX_SOCKET_NUM],
                                             ImagePageInfo& window) {
  BBMgrDatalight_v33::PageDataGet(blk, page, mode, data, window);
  if (mode != DATA_MODE_SET) return;
  for (int dut = 0; dut < MAX_SOCKET_NUM; ++dut)
    if (data[dut] != nullptr) SpareAdd(data[dut]);
}

// Written in the target's byte order: a 16-bit bus's page is exchanged to it and back.
void BBMgrDatalight_v33_BCM5892::SpareAdd(u8* page) {
  BBMgr_SwapEndian(page, 0, nullptr, 0);
  u8* spare = page + m_mainarea_sz_bytes;
  if (m_mainarea_sz_bytes == 512) {
    std::copy(std::begin(kTag), std::end(kTag), spare);
    spare[4] = kTagMark;
  } else {
    spare[1] = kTagMark;
    std::copy(std::begin(kTag), std::end(kTag), spare + 2);
  }
  for (u32 k = 0; k < Sectors(); ++k) {
    const u32 code = ~ecc::NANDCalcSwEcc(page + kSectorBytes * k, kSectorBytes);
    for (u32 b = 0; b < 3; ++b) spare[m_usEccStoreFrom + 3 * k + b] = static_cast<u8>(code >> (8 * b));
  }
  u8 tag[kSectorBytes];
  std::memset(tag, 0xFF, sizeof tag);
  std::memcpy(tag, spare, TagBytes());
  const u32 code = ~ecc::NANDCalcSwEcc(tag, kSectorBytes);
  const u32 at = m_usEccStoreFrom + 3 * Sectors();
  spare[at] = static_cast<u8>(code);
  spare[at + 1] = static_cast<u8>(((code >> 12) & 0x0F) | ((code >> 16) & 0x0F) << 4);
  BBMgr_SwapEndian(page, 0, nullptr, 0);
}
