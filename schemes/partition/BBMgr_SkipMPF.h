#pragma once
#include "bbm/BBMgr_Skip.h"
#include "schemes/partition/PartitionSkipScheme.h"

class BBMgr_SkipMPF;
using SkipMPFBase = PartitionSkipScheme<BBMgr_SkipMPF, BBMgr_Skip, 28>;

// Up to 28 partitions from the "SMP Partition" settings in page units; each partition's spare tail and the
// blocks outside the partitions are taken out.
class BBMgr_SkipMPF : public SkipMPFBase {
 public:
  static constexpr u32 kId = 66;
  static const PartitionSchemeForm kForm;

  using SkipMPFBase::SkipMPFBase;
  static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params);
  ~BBMgr_SkipMPF() override;

 private:
  friend SkipMPFBase;
  u32 ReadPartitions();
};
