#include "schemes/partition/BBMgr_QMP_BRCM_ECC.h"

#include "bbm/SchemeRegistration.h"
#include "ose/Ose.h"

BB_SCHEME_REGISTRATION(QMP_BRCM_ECC, "QMP with BRCM ECC", "BBMgr_QMP_BRCM_ECC.cpp", BBMgr_QMP_BRCM_ECC::kId,
                       BBMgr_QMP_BRCM_ECC::Construct)

BadBlockMgr* BBMgr_QMP_BRCM_ECC::Construct(BB_SCHEME_PARAMS* params) {
  return ConstructInPool<BBMgr_QMP_BRCM_ECC>(params);
}

void BBMgr_QMP_BRCM_ECC::Initialize() {
  Trace("BBMgr_QMP_BRCM_ECC Initialize()\n");
  BBMgr_QualcommMPF::Initialize();
}

void BBMgr_QMP_BRCM_ECC::Trace(const char* line) { ose::dbgprintf("%s", line); }

BBMgr_QMP_BRCM_ECC::~BBMgr_QMP_BRCM_ECC() { Trace("BBMgr_QMP_BRCM_ECC Destruct()\n"); }
