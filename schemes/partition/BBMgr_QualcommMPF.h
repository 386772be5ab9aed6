#pragma once
#include "bbm/BBMgr_Qualcomm.h"
#include "schemes/partition/PartitionSkipScheme.h"

class BBMgr_QualcommMPF;
using QualcommMPFBase = PartitionSkipScheme<BBMgr_QualcommMPF, BBMgr_Qualcomm, 16>;

// Up to 16 partitions from the "QMP Partition" settings, a Start of all ones marking an unused one; blocks
// between the partitions' data are taken out highest first.
class BBMgr_QualcommMPF : public QualcommMPFBase {
 public:
  static constexpr u32 kId = 26;
  static const PartitionSchemeForm kForm;

  using QualcommMPFBase::QualcommMPFBase;
  static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params);
  ~BBMgr_QualcommMPF() override;

 private:
  friend QualcommMPFBase;
  u32 ReadPartitions();
};
