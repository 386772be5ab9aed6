#pragma once
#include "schemes/partition/QmpPartitionScheme.h"

// The QMP partitions with every block taken out of programming and each partition's data blocks taken back
// in, the run left uncommitted; a short fixed mark-code table that only small pages use.
class BBMgr_GenericMPF : public QmpPartitionScheme<BBMgr_GenericMPF> {
 public:
  static constexpr u32 kId = 116;
  static const PartitionSchemeForm kForm;
  // Word 0 and word 5, where small pages carry their marks.
  static const MarkCodeTable::FixedMarkForm kSmallPageMarks;
  using QmpPartitionScheme::QmpPartitionScheme;
  ~BBMgr_GenericMPF() override;

  static const QmpSettingsForm& SettingsForm() { return kGenericMpfSettings; }
  bool HasSpecialBBmark() override;
};
