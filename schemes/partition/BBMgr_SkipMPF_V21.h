#pragma once
#include "bbm/BBMgr_Skip.h"
#include "schemes/partition/BBMgr_SkipMPF.h"
#include "schemes/partition/PartitionSkipScheme.h"

// Skip with partitions, with a special range of logical blocks that are placed two at a time on pairs of
// consecutive good blocks.
class BBMgr_SkipMPF_V21 : public PartitionSkipScheme<BBMgr_SkipMPF_V21, BBMgr_Skip, 28> {
 public:
  using PartitionSkipScheme::PartitionSkipScheme;
  ~BBMgr_SkipMPF_V21() override;
  static constexpr u32 kId = 215;
  static constexpr const PartitionSchemeForm& kForm = BBMgr_SkipMPF::kForm;
  u32 ReadPartitions();

 private:
  u32 m_dwSpecialStart = 0;
  u32 m_dwSpecialEnd = 0;
};
