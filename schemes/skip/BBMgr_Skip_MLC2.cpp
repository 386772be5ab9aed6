#include "schemes/skip/BBMgr_Skip_MLC2.h"

#include "bbm/SchemeRegistration.h"

BB_SCHEME_REGISTRATION(Skip_MLC2, "Skip bad blocks MLC2", "BBMgr_Skip_MLC2.cpp", BBMgr_Skip_MLC2::kId, BBMgr_Skip_MLC2::Construct)
