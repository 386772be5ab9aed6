#include "schemes/partition/BBMgr_QualcommMPF_21.h"

#include "bbm/SchemeRegistration.h"
#include "ose/Ose.h"

BB_SCHEME_REGISTRATION(QualcommMPF_21, "Qualcomm Multiple Partition v2.1", "BBMgr_QualcommMPF_21.cpp",
                       BBMgr_QualcommMPF_21::kId, BBMgr_QualcommMPF_21::Construct)

const NumberedQmpForm BBMgr_QualcommMPF_21::kNumbering = {true, false, false};

BadBlockMgr* BBMgr_QualcommMPF_21::Construct(BB_SCHEME_PARAMS* params) {
  return ConstructInPool<BBMgr_QualcommMPF_21>(params);
}

BBMgr_QualcommMPF_21::~BBMgr_QualcommMPF_21() { ose::dbgprintf("BBMgr_QualcommMPF_21: dtor\n"); }
