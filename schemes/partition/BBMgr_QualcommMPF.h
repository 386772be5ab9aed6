#pragma once
#include "bbm/BBMgr_Qualcomm.h"

// Up to 16 partitions from the "QMP Partition" settings; inside each, every socket lays the partition's data
// over its own good blocks from the partition's start. Blocks holding no partition data are not programmed.
class BBMgr_QualcommMPF : public BBMgr_Qualcomm {
 public:
  static constexpr u32 kPartitions = 16;

  using BBMgr_Qualcomm::BBMgr_Qualcomm;
  static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params);

  void Initialize() override;
  void BlockNumTranslate(u32 logBlk, u32 phys[MAX_SOCKET_NUM]) override;
  u32 NumBlocksProgGet() override;
  bool BadBlocksReadNotify() override;
  bool HasSpecialBBmark() override;
  u16* GetSpecialBBmark() override;
  ~BBMgr_QualcommMPF() override;

  void MapBlocks();

 protected:
  u32 m_dwPartStart[kPartitions] = {};
  u32 m_dwPartEnd[kPartitions] = {};
  u32 m_dwPartLength[kPartitions] = {};
  u32 m_dwPartBlocks[kPartitions] = {};
  u32 m_dwPartBadCnt[MAX_SOCKET_NUM][kPartitions] = {};
  u16* m_pSpecialBBmark = nullptr;
  u32 m_dwPartGap[kPartitions] = {};
  u32* m_pMapTable[MAX_SOCKET_NUM] = {};

 private:
  PartitionTable Partitions() const { return {m_dwPartStart, m_dwPartEnd, m_dwPartLength, kPartitions}; }
};
