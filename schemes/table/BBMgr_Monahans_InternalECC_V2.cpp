#include "schemes/table/BBMgr_Monahans_InternalECC_V2.h"

#include "bbm/SchemeRegistration.h"

BB_SCHEME_REGISTRATION(Monahans_InternalECC_V2, "Monahans with InternalECC V2", "BBMgr_Monahans_InternalECC_V2.cpp",
                       BBMgr_Monahans_InternalECC_V2::kId, BBMgr_Monahans_InternalECC_V2::Construct)

const RelocationTableForm BBMgr_Monahans_InternalECC_V2::kForm = {
    "BBMgr_Monahans_InternalECC_V2", "..\\bbmgr_monahans_internalecc_v2.cpp", false, false};

// The count is a signed setting: from 2^31 on it reads as negative, and no block is below it.
int BBMgr_Monahans_InternalECC_V2::QueryExpOnChipECCState(int blk) {
  return blk < static_cast<s32>(m_omap_ecc_blocks) ? 0 : kOnChipEccEverySocket;
}

void BBMgr_Monahans_InternalECC_V2::ReadFirstSettings() {
  m_omap_ecc_blocks = 1;
  m_FlashProgAPI_p->SFValueGet("OMAP ECC Block Cnt", &m_omap_ecc_blocks);
}

BBMgr_Monahans_InternalECC_V2::SpareCode BBMgr_Monahans_InternalECC_V2::SpareCodeGet() const {
  if (m_update_ecc == 0) return SpareCode::None;
  return static_cast<s32>(m_omap_ecc_blocks) > 0 ? SpareCode::Monahans6Byte : SpareCode::OnChipEccFields;
}
