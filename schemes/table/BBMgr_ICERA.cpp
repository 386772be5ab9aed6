#include "schemes/table/BBMgr_ICERA.h"

#include "bbm/SchemeRegistration.h"
#include "ecc/HammingWords.h"
#include "hw/ByteOrder.h"
#include "ose/Ose.h"

BB_SCHEME_REGISTRATION(ICERA, "BBM ICERA", "BBMgr_ICERA.cpp", BBMgr_ICERA::kId, BBMgr_ICERA::Construct)

namespace {
constexpr u32 kCodeAt = 8;  // in the sector's 16 spare bytes
}  // namespace

u32 BBMgr_ICERA::SectorCode(u8* page, u32 k) const {
  u8* code = page + m_mainarea_sz_bytes + kSpareBytesPerSector * k + kCodeAt;
  hw::StoreLE16(code, 0);
  return ecc::mphalnand_ECCCalculate(page + kSectorBytes * k, kSectorBytes);
}

void BBMgr_ICERA::AddSectorCode(u8* page) const {
  for (u32 k = 0; k < Sectors(); ++k)
    hw::StoreLE16(page + m_mainarea_sz_bytes + kSpareBytesPerSector * k + kCodeAt,
                  static_cast<u16>(SectorCode(page, k)));
}

bool BBMgr_ICERA::SectorCodeHolds(u8* page, int dut, int index) const {
  for (u32 k = 0; k < Sectors(); ++k) {
    u8* code = page + m_mainarea_sz_bytes + kSpareBytesPerSector * k + kCodeAt;
    const u32 stored = hw::LoadLE16(code);
    const u32 real = SectorCode(page, k);
    if (stored != real) {
      ose::dbgprintf("BBMgr_ICERA::BB_TableAnalyzeResult pageindex = #%d\n", index);
      ose::dbgprintf("dut#%d ecc mismatch while  fragment = 0x%X, ecclocation = #%d offset = #%d\n", dut,
                     static_cast<unsigned>(k), static_cast<int>(kSpareBytesPerSector * k + kCodeAt),
                     static_cast<int>(kSectorBytes * k));
      ose::dbgprintf("ecc = 0x%X, realecc = 0x%X\n", stored, real);
      return false;
    }
    hw::StoreLE16(code, static_cast<u16>(stored));
  }
  return true;
}

BBMgr_ICERA::~BBMgr_ICERA() { ose::dbgprintf("BBMgr_ICERA: dtor\n"); }
