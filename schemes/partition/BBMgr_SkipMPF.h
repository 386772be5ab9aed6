#pragma once
#include "bbm/BBMgr_Skip.h"
#include "schemes/partition/PartitionSkipScheme.h"

// Up to 28 partitions from the "SMP Partition" settings in page units; each partition's spare tail and the
// blocks outside the partitions are taken out.
class BBMgr_SkipMPF : public PartitionSkipScheme<BBMgr_SkipMPF, BBMgr_Skip, 28> {
 public:
  using PartitionSkipScheme::PartitionSkipScheme;
  ~BBMgr_SkipMPF() override;
  static constexpr u32 kId = 66;
  static const PartitionSchemeForm kForm;
  u32 ReadPartitions();
};
