#pragma once
#include "schemes/partition/QmpPartitionScheme.h"

// The QMP partitions with a 64-entry mark-code table whatever the page size.
class BBMgr_HarmanMPF : public QmpPartitionScheme<BBMgr_HarmanMPF> {
 public:
  static constexpr u32 kId = 190;
  static const PartitionSchemeForm kForm;
  using QmpPartitionScheme::QmpPartitionScheme;
  ~BBMgr_HarmanMPF() override;
};
