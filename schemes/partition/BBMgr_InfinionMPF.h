#pragma once
#include "schemes/partition/QmpPartitionScheme.h"

// The QMP partitions from the "IMP Partition" settings, with a fixed mark-code table that only pages above 512
// words use.
class BBMgr_InfinionMPF : public QmpPartitionScheme<BBMgr_InfinionMPF> {
 public:
  static constexpr u32 kId = 136;
  static const PartitionSchemeForm kForm;
  using QmpPartitionScheme::QmpPartitionScheme;
  ~BBMgr_InfinionMPF() override;

  static const QmpSettingsForm& SettingsForm();
  bool HasSpecialBBmark() override;
};
