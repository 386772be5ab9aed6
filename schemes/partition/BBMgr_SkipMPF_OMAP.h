#pragma once
#include "bbm/BBMgr_Skip.h"
#include "schemes/partition/BBMgr_SkipMPF_No_OMAP.h"
#include "schemes/partition/PartitionSkipScheme.h"

// The 16 "SMP Partition" partitions with the first one as an OMAP ROM loader's boot partition: every block
// of it but its last receives a copy of the image's first block, so one bad block in it is survived.
class BBMgr_SkipMPF_OMAP : public PartitionSkipScheme<BBMgr_SkipMPF_OMAP, BBMgr_Skip, 16> {
 public:
  using PartitionSkipScheme::PartitionSkipScheme;
  ~BBMgr_SkipMPF_OMAP() override;
  static constexpr u32 kId = 120;
  static constexpr const PartitionSchemeForm& kForm = BBMgr_SkipMPF_No_OMAP::kForm;
  u32 ReadPartitions();
  void SelectBlocks();

  void Initialize() override;
  void PageDataGet(u32 blk, u32 page, DATA_MODE_E& mode, u8* data[MAX_SOCKET_NUM], ImagePageInfo& window) override;

 private:
  void TakeBootCopy();
  u8* m_pWorkSpace = nullptr;  // the boot copy, in the host's work space
};
