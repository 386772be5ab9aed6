#include "schemes/skip/BBMgr_Skip_MLC.h"

#include "bbm/SchemeRegistration.h"

BB_SCHEME_REGISTRATION(Skip_MLC, "Skip Bad Blocks for MLC", "BBMgr_Skip_MLC.cpp", BBMgr_Skip_MLC::kId, BBMgr_Skip_MLC::Construct)
