#include "schemes/fs/BBMgrDatalight_v41.h"

#include <cstdlib>

#include "bbm/BbmText.h"
#include "bbm/SchemeRegistration.h"
#include "ecc/Hamming.h"
#include "ose/Ose.h"

BB_SCHEME_REGISTRATION(Datalight_v41, "Datalight FlashFX Pro 4.1", "BBMgr_Datalight_v41.cpp", BBMgrDatalight_v41::kId,
                       BBMgrDatalight_v41::Construct)

namespace {
constexpr u32 kSectorBytes = 512;
constexpr u32 kCodeBytes = 3;
constexpr u8 kBlockStatus = 0x0F;
}  // namespace

BBMgrDatalight_v41::BBMgrDatalight_v41(u32 devBlocks, u32 imgBlocks, u32 pagesPerBlock, u32 blkBadMax, u32 mainWords,
                                       u32 spareWords, FlashProgAPI* api, u8 busBits, u32 dieAvailStart,
                                       u32 dieImgStart, u32 dieAvailEnd, u32 dieImgEnd, u32 devMaxUserSize,
                                       u32 bbmarkOffset)
    : BBMgrDatalight_v3(devBlocks, imgBlocks, pagesPerBlock, blkBadMax, mainWords, spareWords, api, busBits,
                        dieAvailStart, dieImgStart, dieAvailEnd, dieImgEnd, devMaxUserSize, bbmarkOffset) {}

BBMgrDatalight_v41::~BBMgrDatalight_v41() { ose::dbgprintf("BBMgrDatalight_v41 Destruct()\n"); }

void BBMgrDatalight_v41::Initialize() {
  BBMgrDatalight_v3::Initialize();
  m_usEcc1StoreFrom = 12;
  m_usEcc2StoreFrom = 8;
  EccPlaceRead("ECC1 store from", m_usEcc1StoreFrom);
  EccPlaceRead("ECC2 store from", m_usEcc2StoreFrom);
  m_usBlockStatusPos = static_cast<u16>(m_usEcc2StoreFrom - 1);
  u32 value = 0;
  if (m_FlashProgAPI_p->SFValueGet("Hardware ECC", &value) && value == 1) {
    m_bHWEcc = 1;
    m_usBlockStatusPos = 3;
  }
  if (m_FlashProgAPI_p->SFValueGet("Block Status Position", &value)) m_usBlockStatusPos = static_cast<u16>(value);
  m_FlashProgAPI_p->EvtLogPost(
      m_bHWEcc != 0 ? "HW ECC will be used for the header."
                    : bbm::Format("Two copies of ECC result stored from #%d and #%d of spare area, 0 based.",
                                  m_usEcc1StoreFrom, m_usEcc2StoreFrom)
                          .c_str());
  if (m_usBlockStatusPos < m_spare_sz_bytes)
    m_FlashProgAPI_p->EvtLogPost(
        bbm::Format("Block Status is stored at #%dth byte of spare area, 0 based. will be updated", m_usBlockStatusPos)
            .c_str());
  if (m_FlashProgAPI_p->SFValueGet("FlashFX: Header ECC", &value) && value == 0) m_bHeaderEcc = 0;
}

// A place whose three bytes would not end inside the spare area keeps the preset one.
void BBMgrDatalight_v41::EccPlaceRead(const char* name, u16& place) const {
  u32 value = 0;
  if (m_FlashProgAPI_p->SFValueGet(name, &value) && u64{value} + kCodeBytes <= m_spare_sz_bytes)
    place = static_cast<u16>(value);
}

void BBMgrDatalight_v41::PageDataGet(u32 blk, u32 page, DATA_MODE_E& mode, u8* data[MAX_SOCKET_NUM],
                                     ImagePageInfo& window) {
  BBMgrDatalight_v3::PageDataGet(blk, page, mode, data, window);
  if (blk < m_dwBMPBlock || page != 0 || m_bHeaderEcc == 0) return;
  for (int dut = 0; dut < MAX_SOCKET_NUM; ++dut)
    if (data[dut] != nullptr) SpareAdd(data[dut]);
}

// The status byte goes into the page as the bus takes it; the codes in the target's byte order.
void BBMgrDatalight_v41::SpareAdd(u8* page) {
  if (m_usBlockStatusPos < m_spare_sz_bytes) page[MainBytes() + m_usBlockStatusPos] = kBlockStatus;
  if (m_bHWEcc != 0) return;
  BBMgr_SwapEndian(page, 0, nullptr, 0);
  SectorCodesWrite(page);
  BBMgr_SwapEndian(page, 0, nullptr, 0);
}

// Both copies of each sector's code, as far as the copies stay apart and each ends inside the spare area.
void BBMgrDatalight_v41::SectorCodesWrite(u8* page) const {
  const u32 distance = static_cast<u32>(std::abs(int{m_usEcc1StoreFrom} - int{m_usEcc2StoreFrom}));
  u8* spare = page + MainBytes();
  for (u32 k = 0; kSectorBytes * k < MainBytes() && kCodeBytes * k + kCodeBytes <= distance; ++k) {
    const u32 e = ecc::DclEccGenerate(page + kSectorBytes * k, kSectorBytes);
    const u8 code[kCodeBytes] = {static_cast<u8>(e >> 14), static_cast<u8>(e >> 6),
                                 static_cast<u8>((e & 0x3F) << 2 | 0x03)};
    for (const u16 from : {m_usEcc1StoreFrom, m_usEcc2StoreFrom}) {
      const u32 at = from + kCodeBytes * k;
      if (at + kCodeBytes > m_spare_sz_bytes) continue;
      for (u32 b = 0; b < kCodeBytes; ++b) spare[at + b] = code[b];
    }
  }
}
