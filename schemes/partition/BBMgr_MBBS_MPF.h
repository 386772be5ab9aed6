#pragma once
#include "schemes/partition/MbbsPartitionScheme.h"

// Three strategies by partition number: up to the first range's last partition every good block stays in
// place, up to the second's blocks stay in place in pairs of good blocks, and the rest skip bad blocks
// inside the partition.
class BBMgr_MBBS_MPF : public MbbsPartitionScheme<BBMgr_MBBS_MPF> {
 public:
  using MbbsPartitionScheme::MbbsPartitionScheme;
  static constexpr u32 kId = 243;
  static const PartitionSchemeForm kForm;
  ~BBMgr_MBBS_MPF() override;
  // The partitions, then the last partition of each of the first two ranges.
  u32 ReadPartitions();
  void MapBlocks();

 private:
  u32 m_dwBBSPart[2] = {0, 1};
};
