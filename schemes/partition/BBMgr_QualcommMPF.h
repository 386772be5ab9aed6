#pragma once
#include "bbm/BBMgr_Qualcomm.h"
#include "schemes/partition/PartitionSkipScheme.h"

// Up to 16 partitions from the "QMP Partition" settings, a Start of all ones marking an unused one; blocks
// between the partitions' data are taken out highest first.
class BBMgr_QualcommMPF : public PartitionSkipScheme<BBMgr_QualcommMPF, BBMgr_Qualcomm, 16> {
 public:
  static constexpr u32 kId = 26;
  static const PartitionSchemeForm kForm;
  using PartitionSkipScheme::PartitionSkipScheme;
  ~BBMgr_QualcommMPF() override;

  // All 16 entries are read and walked; unused ones pass over.
  u32 ReadPartitions();
};
