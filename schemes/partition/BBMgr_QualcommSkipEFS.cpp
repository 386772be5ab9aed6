#include "schemes/partition/BBMgr_QualcommSkipEFS.h"

#include "bbm/SchemeRegistration.h"
#include "ose/Ose.h"

BB_SCHEME_REGISTRATION(QualcommSkipEFS, "Qualcomm MSM EFS Skip", "BBMgr_QualcommSkipEFS.cpp",
                       BBMgr_QualcommSkipEFS::kId, BBMgr_QualcommSkipEFS::Construct)

BadBlockMgr* BBMgr_QualcommSkipEFS::Construct(BB_SCHEME_PARAMS* params) {
  return ConstructInPool<BBMgr_QualcommSkipEFS>(params);
}

const EfsForm& BBMgr_QualcommSkipEFS::Form() const {
  static const EfsForm kForm = {EfsForm::Padding::Walked,
                                "Found too many bad blocks: %d, on DUT%d, max allowed is %d \n", false, false};
  return kForm;
}

BBMgr_QualcommSkipEFS::~BBMgr_QualcommSkipEFS() { ose::dbgprintf("BBMgr_QualcommSkipEFS: dtor\n"); }
