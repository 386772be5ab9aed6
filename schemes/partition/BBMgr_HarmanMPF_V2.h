#pragma once
#include "schemes/partition/BBMgr_HarmanMPF.h"
#include "schemes/partition/QmpPartitionScheme.h"

// The Harman QMP partitions in which partitions 5 on may end inside their last data block: a valid page
// count per partition tells how far the data reach, and the pages behind it are not programmed.
class BBMgr_HarmanMPF_V2 : public QmpPartitionScheme<BBMgr_HarmanMPF_V2> {
 public:
  static constexpr u32 kId = 221;
  static constexpr const PartitionSchemeForm& kForm = BBMgr_HarmanMPF::kForm;
  using QmpPartitionScheme::QmpPartitionScheme;
  ~BBMgr_HarmanMPF_V2() override;

  u32 ReadPartitions();
  void PageDataGet(u32 blk, u32 page, DATA_MODE_E& mode, u8* data[MAX_SOCKET_NUM], ImagePageInfo& window) override;

 private:
  static constexpr u32 kFirstCounted = 5;  // the first partition, counted from 1, with a valid page count
  void ValidPageCountsRead();
  bool BeyondValidPages(u32 blk, u32 page) const;

  u32 m_dwValidPageCnt[16] = {};
  u32 m_dwUsedPartNum = 0;  // the leading used partitions
};
