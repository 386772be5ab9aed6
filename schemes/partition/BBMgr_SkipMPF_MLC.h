#pragma once
#include "schemes/partition/QmpPartitionScheme.h"

// The QMP partitions for multi-level-cell devices: while programming, a page whose data are all ones is not
// written; the other operations see it unchanged.
class BBMgr_SkipMPF_MLC : public QmpPartitionScheme<BBMgr_SkipMPF_MLC> {
 public:
  static constexpr u32 kId = 153;
  static const PartitionSchemeForm kForm;
  using QmpPartitionScheme::QmpPartitionScheme;
  ~BBMgr_SkipMPF_MLC() override;

  void PageDataGet(u32 blk, u32 page, DATA_MODE_E& mode, u8* data[MAX_SOCKET_NUM], ImagePageInfo& window) override;
};
