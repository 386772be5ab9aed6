#pragma once
#include "schemes/partition/QmpPartitionScheme.h"

// The QMP partitions with the blocks between the partitions' data taken out highest first, the runs left
// uncommitted, and the short fixed mark-code table of the generic scheme on every page size.
class BBMgr_Marvell : public QmpPartitionScheme<BBMgr_Marvell> {
 public:
  static constexpr u32 kId = 105;
  static const PartitionSchemeForm kForm;
  using QmpPartitionScheme::QmpPartitionScheme;
  ~BBMgr_Marvell() override;
};
