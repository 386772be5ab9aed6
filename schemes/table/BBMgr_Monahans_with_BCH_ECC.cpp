#include "schemes/table/BBMgr_Monahans_with_BCH_ECC.h"

#include "bbm/SchemeRegistration.h"

BB_SCHEME_REGISTRATION(Monahans_with_BCH_ECC, "Monahans with BCH ECC", "BBMgr_Monahans_with_BCH_ECC.cpp",
                       BBMgr_Monahans_with_BCH_ECC::kId, BBMgr_Monahans_with_BCH_ECC::Construct)

// Its traces keep the name of the scheme it was made from.
const RelocationTableForm BBMgr_Monahans_with_BCH_ECC::kForm = {"BBMgr_Monahans", "..\\bbmgr_monahans_with_bch_ecc.cpp",
                                                                false, false};

BBMgr_Monahans_with_BCH_ECC::SpareCode BBMgr_Monahans_with_BCH_ECC::SpareCodeGet() const {
  return m_update_ecc != 0 ? SpareCode::BootRomBch : SpareCode::None;
}
