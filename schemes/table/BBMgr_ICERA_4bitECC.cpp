#include "schemes/table/BBMgr_ICERA_4bitECC.h"

#include <algorithm>
#include <vector>

#include "bbm/SchemeRegistration.h"
#include "ecc/Bch4.h"
#include "hw/ByteOrder.h"
#include "ose/Ose.h"

BB_SCHEME_REGISTRATION(ICERA_4bitECC, "BBM ICERA 4bit ECC", "BBMgr_ICERA_4bitECC.cpp", BBMgr_ICERA_4bitECC::kId,
                       BBMgr_ICERA_4bitECC::Construct)

namespace {
constexpr u32 kLastBootBlockAt = 56;
constexpr u32 kBootCopies = 4;
}  // namespace

void BBMgr_ICERA_4bitECC::PatchBootEntries(u8* header, int dut) {
  hw::StoreLE32(header + kLastBootBlockAt,
                BootBlock(m_dwNumHeaderCpy + kBootCopies * m_dwBootCodeBlocks - 1, dut));
}

void BBMgr_ICERA_4bitECC::AddSectorCode(u8* page) const {
  // The page is in bus byte order already.
  ecc::Calculate4bitECC(page, m_page_sz_bytes, m_mainarea_sz_bytes, 1);
}

bool BBMgr_ICERA_4bitECC::SectorCodeHolds(u8* page, int, int) const {
  u8* spare = page + m_mainarea_sz_bytes;
  const std::vector<u8> read(spare, spare + m_spare_sz_bytes);
  AddSectorCode(page);
  return std::equal(read.begin(), read.end(), spare);
}

BBMgr_ICERA_4bitECC::~BBMgr_ICERA_4bitECC() { ose::dbgprintf("BBMgr_ICERA_4bitECC: dtor\n"); }
