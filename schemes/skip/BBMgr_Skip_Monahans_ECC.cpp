#include "schemes/skip/BBMgr_Skip_Monahans_ECC.h"

#include "bbm/SchemeRegistration.h"

BB_SCHEME_REGISTRATION(Skip_Monahans_ECC, "Skip With Monahans ECC", "BBMgr_Skip_Monahans_ECC.cpp",
                       BBMgr_Skip_Monahans_ECC::kId, BBMgr_Skip_Monahans_ECC::Construct)
