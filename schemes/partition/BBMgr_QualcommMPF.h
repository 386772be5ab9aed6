#pragma once
#include "schemes/partition/QmpPartitionScheme.h"

// Up to 16 partitions from the "QMP Partition" settings; blocks between the partitions' data are taken out
// highest first.
class BBMgr_QualcommMPF : public QmpPartitionScheme<BBMgr_QualcommMPF> {
 public:
  static constexpr u32 kId = 26;
  static const PartitionSchemeForm kForm;
  using QmpPartitionScheme::QmpPartitionScheme;
  ~BBMgr_QualcommMPF() override;
};
