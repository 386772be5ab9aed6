#include "schemes/fs/BBMgr_MTK.h"

#include "bbm/SchemeRegistration.h"
#include "ose/Ose.h"

BB_SCHEME_REGISTRATION(MTK, "MTK File Trans format", "BBMgr_MTK.cpp", BBMgr_MTK::kId, BBMgr_MTK::Construct)

const MtkImageScheme::Form BBMgr_MTK::kForm = {true, 2};

BadBlockMgr* BBMgr_MTK::Construct(BB_SCHEME_PARAMS* params) {
  // Traced here: the class takes its base's constructors.
  ose::dbgprintf("BBMgr_MTK: ctor\n");
  return ConstructInPool<BBMgr_MTK>(params);
}

void BBMgr_MTK::ReadPartition(u32 i) {
  ReadSetting(i, "Start", &m_PartStart[i]);
  ReadSetting(i, "Size", &m_PartSize[i]);
  ReadSetting(i, "CodeFlag", &m_PartCodeFlag[i]);
  ReadSetting(i, "MFlag", &m_PartMFlag[i]);
}

const MtkImageScheme::Form& BBMgr_MTK::SchemeForm() const { return kForm; }

const char* BBMgr_MTK::Tag(u32 j) const { return m_PartMFlag[j] == 1 ? "ENFB" : nullptr; }

BBMgr_MTK::~BBMgr_MTK() { ose::dbgprintf("BBMgr_MTK: dtor\n"); }
