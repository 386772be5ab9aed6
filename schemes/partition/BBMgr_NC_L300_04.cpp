#include "schemes/partition/BBMgr_NC_L300_04.h"

#include "bbm/SchemeRegistration.h"
#include "ose/Ose.h"

BB_SCHEME_REGISTRATION(NC_L300_04, "NComputing L300 0.4", "BBMgr_NC_L300_04.cpp", BBMgr_NC_L300_04::kId,
                       BBMgr_NC_L300_04::Construct)

const NumberedQmpForm BBMgr_NC_L300_04::kNumbering = {false, true, true};

BadBlockMgr* BBMgr_NC_L300_04::Construct(BB_SCHEME_PARAMS* params) { return ConstructInPool<BBMgr_NC_L300_04>(params); }

BBMgr_NC_L300_04::~BBMgr_NC_L300_04() { ose::dbgprintf("BBMgr_NC_L300_04: dtor\n"); }
