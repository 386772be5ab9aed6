#include "schemes/skip/BBMgr_MODE5.h"

#include "bbm/SchemeRegistration.h"

BB_SCHEME_REGISTRATION(MODE5, "Techsonic Mode5 style", "BBMgr_MODE5.cpp", BBMgr_MODE5::kId, BBMgr_MODE5::Construct)
