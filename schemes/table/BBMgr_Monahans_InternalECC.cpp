#include "schemes/table/BBMgr_Monahans_InternalECC.h"

#include "bbm/SchemeRegistration.h"

BB_SCHEME_REGISTRATION(Monahans_InternalECC, "Monahans with InternalECC", "BBMgr_Monahans_InternalECC.cpp",
                       BBMgr_Monahans_InternalECC::kId, BBMgr_Monahans_InternalECC::Construct)

const RelocationTableForm BBMgr_Monahans_InternalECC::kForm = {"BBMgr_Monahans_InternalECC",
                                                               "..\\bbmgr_monahans_internalecc.cpp", false, false};

int BBMgr_Monahans_InternalECC::QueryExpOnChipECCState(int) { return kOnChipEccEverySocket; }

BBMgr_Monahans_InternalECC::SpareCode BBMgr_Monahans_InternalECC::SpareCodeGet() const {
  return m_update_ecc != 0 ? SpareCode::OnChipEccFields : SpareCode::None;
}
