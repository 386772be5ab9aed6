#pragma once
#include "schemes/partition/EfsScheme.h"

// The EFS layout whose padding blocks go on over the good blocks after the boot partition.
class BBMgr_QualcommSkipEFS : public EfsScheme {
 public:
  using EfsScheme::EfsScheme;
  static constexpr u32 kId = 43;
  static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params);
  ~BBMgr_QualcommSkipEFS() override;

 protected:
  const EfsForm& Form() const override;
};
