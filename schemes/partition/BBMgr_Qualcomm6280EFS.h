#pragma once
#include "schemes/partition/BBMgr_QualcommEFS.h"

// The EFS layout whose reserved blocks are the padding: a socket needs no more bad blocks than that.
class BBMgr_Qualcomm6280EFS : public BBMgr_QualcommEFS {
 public:
  using BBMgr_QualcommEFS::BBMgr_QualcommEFS;
  static constexpr u32 kId = 56;
  static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params);
  ~BBMgr_Qualcomm6280EFS() override;

 protected:
  const EfsForm& Form() const override;
};
