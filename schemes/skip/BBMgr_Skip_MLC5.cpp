#include "schemes/skip/BBMgr_Skip_MLC5.h"

#include "bbm/SchemeRegistration.h"

BB_SCHEME_REGISTRATION(Skip_MLC5, "Skip bad blocks MLC5", "BBMgr_Skip_MLC5.cpp", BBMgr_Skip_MLC5::kId, BBMgr_Skip_MLC5::Construct)
