#include "schemes/skip/BBMgr_Thales_Nav_Skip.h"

#include "bbm/SchemeRegistration.h"

BB_SCHEME_REGISTRATION(Thales_Nav_Skip, "Thales Navigation Skip", "BBMgr_Thales_Nav_Skip.cpp",
                       BBMgr_Thales_Nav_Skip::kId, BBMgr_Thales_Nav_Skip::Construct)
