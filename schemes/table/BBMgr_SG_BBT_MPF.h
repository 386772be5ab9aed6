#pragma once
#include "schemes/table/SgBbtScheme.h"

// The image over the 16 "QMP Partition" partitions, each skip-mapped from its start, only their data blocks
// and the two table blocks programmed.
class BBMgr_SG_BBT_MPF : public SgBbtScheme {
 public:
  static constexpr u32 kId = 244;
  static constexpr u32 kPartitions = 16;
  using SgBbtScheme::SgBbtScheme;
  static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params) { return ConstructInPool<BBMgr_SG_BBT_MPF>(params); }
  ~BBMgr_SG_BBT_MPF() override;

 protected:
  void SelectImageBlocks() override;
  void MapImageBlocks() override;

 private:
  PartitionSettings<kPartitions> m_parts;
  u32 m_dwPartAttr[kPartitions] = {};  // read, without further effect
};
