#pragma once
#include "schemes/partition/QmpPartitionScheme.h"

// The QMP partitions for a target that sees the device through a 512 MiB window in which byte addresses are
// remapped by an exclusive-or, at a start offset that depends on the device's size. Partitions and image are
// in the target's (logical) block order: each socket's bad blocks are translated into it and sorted, the skip
// runs there, and every logical block is translated back into the physical block the target reads.
class BBMgr_BH200_Broadcom : public QmpPartitionScheme<BBMgr_BH200_Broadcom> {
 public:
  static constexpr u32 kId = 86;
  static const PartitionSchemeForm kForm;
  using QmpPartitionScheme::QmpPartitionScheme;
  ~BBMgr_BH200_Broadcom() override;

  void Initialize() override;
  u32 ReadPartitions();
  void MapBlocks();

  u32 LogicalOf(u32 phys) const;
  u32 PhysicalOf(u32 logBlk) const;

 private:
  u64 BlockBytes() const;
  // Error 552 unless the remapping takes the device's blocks onto themselves.
  void WindowCheck() const;
  void LogicalListsBuild(PartitionMaps::SocketLists& lists);

  u32 m_dwStartOffset = 0;
  u32 m_logListEntries = 0;
  HostMem<BadBlkTable> m_pLogBadBlk[MAX_SOCKET_NUM];  // each socket's bad blocks in logical order
};
