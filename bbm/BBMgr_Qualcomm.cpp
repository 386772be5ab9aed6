/*
 * Registers the skip scheme under a further name and id, inheriting its block translation and
 * counts.
 */
#include "bbm/BBMgr_Qualcomm.h"

#include "bbm/SchemeRegistration.h"
#include "ose/Ose.h"

BB_SCHEME_REGISTRATION(Qualcomm, "Qualcomm MSM6100 style", "BBMgr_Qualcomm.cpp", BBMgr_Qualcomm::kId,
                       BBMgr_Qualcomm::Construct)

BadBlockMgr* BBMgr_Qualcomm::Construct(BB_SCHEME_PARAMS* params) { return ConstructInPool<BBMgr_Qualcomm>(params); }

// New image data needs no action in this scheme; a derived class can override this.
void BBMgr_Qualcomm::NewImageDataNotify() {}

BBMgr_Qualcomm::~BBMgr_Qualcomm() { ose::dbgprintf("BBMgr_Qualcomm: dtor\n"); }
