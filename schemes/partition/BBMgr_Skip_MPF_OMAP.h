#pragma once
#include "schemes/partition/QmpPartitionScheme.h"

// The QMP partitions with a mark-code table whose length follows the main-area size; other main areas keep
// the QMP table, one entry per spare byte.
class BBMgr_Skip_MPF_OMAP : public QmpPartitionScheme<BBMgr_Skip_MPF_OMAP> {
 public:
  static constexpr u32 kId = 217;
  static const PartitionSchemeForm kForm;
  using QmpPartitionScheme::QmpPartitionScheme;
  ~BBMgr_Skip_MPF_OMAP() override;

  void BuildMarkTable();
};
