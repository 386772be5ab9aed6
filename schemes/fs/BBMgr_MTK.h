#pragma once
#include "schemes/fs/MtkImageScheme.h"

// The MTK File Trans image: four settings per partition; MFlag 1 gives a code partition block-map pages and
// the tag "ENFB", and counts the FS partition's logical blocks.
class BBMgr_MTK : public MtkImageScheme {
 public:
  static constexpr u32 kId = 99;
  using MtkImageScheme::MtkImageScheme;
  static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params);
  ~BBMgr_MTK() override;

 protected:
  static const Form kForm;
  void ReadPartition(u32 i) override;
  const Form& SchemeForm() const override;
  const char* Tag(u32 j) const override;
  u32 FsLogicalBlocks(u32 i) const override { return m_PartMFlag[i]; }
};
