#include "schemes/partition/BBMgr_Qualcomm6280EFS.h"

#include "bbm/SchemeRegistration.h"
#include "ose/Ose.h"

BB_SCHEME_REGISTRATION(Qualcomm6280EFS, "Qualcomm MSM6280 EFS style", "BBMgr_Qualcomm6280EFS.cpp",
                       BBMgr_Qualcomm6280EFS::kId, BBMgr_Qualcomm6280EFS::Construct)

BadBlockMgr* BBMgr_Qualcomm6280EFS::Construct(BB_SCHEME_PARAMS* params) {
  return ConstructInPool<BBMgr_Qualcomm6280EFS>(params);
}

const EfsForm& BBMgr_Qualcomm6280EFS::Form() const {
  static const EfsForm kForm = {EfsForm::Padding::Unmapped, "Reserved block array too small, need:%d blocks on DUT%d \n",
                                true, false};
  return kForm;
}

BBMgr_Qualcomm6280EFS::~BBMgr_Qualcomm6280EFS() { ose::dbgprintf("BBMgr_Qualcomm6280EFS: dtor\n"); }
