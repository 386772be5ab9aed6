#pragma once
#include "bbm/BBMgr_Skip.h"
#include "schemes/partition/PartitionSkipScheme.h"

// Up to 16 partitions from the "SMP Partition" settings in page units; each partition's spare tail is taken
// out, blocks outside the partitions stay as the host selected them; no mark table of its own.
class BBMgr_SkipMPF_No_OMAP : public PartitionSkipScheme<BBMgr_SkipMPF_No_OMAP, BBMgr_Skip, 16> {
 public:
  using PartitionSkipScheme::PartitionSkipScheme;
  ~BBMgr_SkipMPF_No_OMAP() override;
  static constexpr u32 kId = 149;
  static const PartitionSchemeForm kForm;
  u32 ReadPartitions();
};
