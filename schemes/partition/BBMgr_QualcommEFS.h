#pragma once
#include "schemes/partition/EfsScheme.h"

// The EFS layout with the padding left unmapped; the device FS start block must be good.
class BBMgr_QualcommEFS : public EfsScheme {
 public:
  using EfsScheme::EfsScheme;
  static constexpr u32 kId = 9;
  static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params);
  ~BBMgr_QualcommEFS() override;

 protected:
  const EfsForm& Form() const override;
};
