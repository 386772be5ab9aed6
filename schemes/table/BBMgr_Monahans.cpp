#include "schemes/table/BBMgr_Monahans.h"

#include "bbm/SchemeRegistration.h"

BB_SCHEME_REGISTRATION(Monahans, "Monahans BBM", "BBMgr_Monahans.cpp", BBMgr_Monahans::kId, BBMgr_Monahans::Construct)

const RelocationTableForm BBMgr_Monahans::kForm = {"BBMgr_Monahans", "..\\bbmgr_monahans.cpp", false, false};
