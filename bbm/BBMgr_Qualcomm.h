#pragma once
#include "bbm/BBMgr_Skip.h"

// The skip scheme as the base of the QMP partition family.
class BBMgr_Qualcomm : public BBMgr_Skip {
 public:
  using BBMgr_Skip::BBMgr_Skip;
  static constexpr u32 kId = 6;
  static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params);

  void NewImageDataNotify() override;
  ~BBMgr_Qualcomm() override;
};
