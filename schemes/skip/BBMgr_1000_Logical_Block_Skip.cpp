#include "schemes/skip/BBMgr_1000_Logical_Block_Skip.h"

#include "bbm/SchemeRegistration.h"

BB_SCHEME_REGISTRATION(1000_Logical_Block_Skip, "1000 Logical Block Skip", "BBMgr_1000_Logical_Block_Skip.cpp", BBMgr_1000_Logical_Block_Skip::kId, BBMgr_1000_Logical_Block_Skip::Construct)
