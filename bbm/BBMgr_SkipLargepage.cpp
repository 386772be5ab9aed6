// The skip scheme under a name of its own; it has no class of its own.
#include "bbm/BBMgr_Skip.h"
#include "bbm/SchemeRegistration.h"

BB_SCHEME_REGISTRATION(SkipLargepage, "Skip with Atmel BBM Largepage", "BBMgr_SkipLargepage.cpp",
                       BBMgr_Skip::kLargepageId, BBMgr_Skip::Construct)
