#include "schemes/skip/BBMgr_Skip_MLC4.h"

#include "bbm/SchemeRegistration.h"

BB_SCHEME_REGISTRATION(Skip_MLC4, "Skip bad blocks MLC4", "BBMgr_Skip_MLC4.cpp", BBMgr_Skip_MLC4::kId, BBMgr_Skip_MLC4::Construct)
