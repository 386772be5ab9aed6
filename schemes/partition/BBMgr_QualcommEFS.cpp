#include "schemes/partition/BBMgr_QualcommEFS.h"

#include "bbm/SchemeRegistration.h"
#include "ose/Ose.h"

BB_SCHEME_REGISTRATION(QualcommEFS, "Qualcomm MSM6100 EFS style", "BBMgr_QualcommEFS.cpp", BBMgr_QualcommEFS::kId,
                       BBMgr_QualcommEFS::Construct)

BadBlockMgr* BBMgr_QualcommEFS::Construct(BB_SCHEME_PARAMS* params) {
  return ConstructInPool<BBMgr_QualcommEFS>(params);
}

const EfsForm& BBMgr_QualcommEFS::Form() const {
  static const EfsForm kForm = {EfsForm::Padding::Unmapped,
                                "Found too many bad blocks: %d, on DUT%d, max allowed is %d \n", false, true};
  return kForm;
}

BBMgr_QualcommEFS::~BBMgr_QualcommEFS() { ose::dbgprintf("BBMgr_QualcommEFS: dtor\n"); }
