#include "schemes/skip/BBMgr_2_1000_LogBlock_Skip.h"

#include "bbm/SchemeRegistration.h"

BB_SCHEME_REGISTRATION(2_1000_LogBlock_Skip, "1000 Logical Block Skip 2.0", "BBMgr_2_1000_LogBlock_Skip.cpp", BBMgr_2_1000_LogBlock_Skip::kId, BBMgr_2_1000_LogBlock_Skip::Construct)
