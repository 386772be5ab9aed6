#include "schemes/table/BBMgr_Monahans_AtmelECC.h"

#include "bbm/SchemeRegistration.h"

BB_SCHEME_REGISTRATION(Monahans_AtmelECC, "Monahans with AtmelECC", "BBMgr_Monahans_AtmelECC.cpp",
                       BBMgr_Monahans_AtmelECC::kId, BBMgr_Monahans_AtmelECC::Construct)

const RelocationTableForm BBMgr_Monahans_AtmelECC::kForm = {"BBMgr_Monahans_AtmelECC",
                                                            "..\\bbmgr_monahans_atmelecc.cpp", false, false};

void BBMgr_Monahans_AtmelECC::ReadEccSettings() {
  u32 swap = 0;
  m_FlashProgAPI_p->SFValueGet("ECC Byte Swap Enable", &swap);
  m_ecc_byte_swap = swap != 0 ? 1 : 0;
}

BBMgr_Monahans_AtmelECC::SpareCode BBMgr_Monahans_AtmelECC::SpareCodeGet() const {
  return m_update_ecc != 0 ? SpareCode::Monahans2x3Byte : SpareCode::None;
}

bool BBMgr_Monahans_AtmelECC::EccPairsExchanged() const {
  return RelocationTableScheme::EccPairsExchanged() && m_ecc_byte_swap == 0;
}
