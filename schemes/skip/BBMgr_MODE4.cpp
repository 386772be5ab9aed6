#include "schemes/skip/BBMgr_MODE4.h"

#include "bbm/SchemeRegistration.h"

BB_SCHEME_REGISTRATION(MODE4, "Techsonic Mode4 style", "BBMgr_MODE4.cpp", BBMgr_MODE4::kId, BBMgr_MODE4::Construct)
