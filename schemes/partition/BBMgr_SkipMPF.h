#pragma once
#include "bbm/BBMgr_Skip.h"

// Up to 28 partitions from the "SMP Partition" settings in page units; inside each, every socket skips its own
// bad blocks into the partition's spare tail. Tails and blocks outside the partitions are not programmed.
class BBMgr_SkipMPF : public BBMgr_Skip {
 public:
  static constexpr u32 kPartitions = 28;

  using BBMgr_Skip::BBMgr_Skip;
  static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params);

  void Initialize() override;
  void BlockNumTranslate(u32 logBlk, u32 phys[MAX_SOCKET_NUM]) override;
  u32 NumBlocksProgGet() override;
  bool BadBlocksReadNotify() override;
  bool HasSpecialBBmark() override;
  u16* GetSpecialBBmark() override;
  ~BBMgr_SkipMPF() override;

 protected:
  u32 m_dwPartStart[kPartitions] = {};
  u32 m_dwPartEnd[kPartitions] = {};
  u32 m_dwPartLength[kPartitions] = {};
  u32 m_dwPartBlocks[kPartitions] = {};
  u32 m_dwPartBadCnt[MAX_SOCKET_NUM][kPartitions] = {};
  u32 m_dwPartNum = 0;
  u16* m_pSpecialBBmark = nullptr;
  u32 m_dwPartGap[kPartitions] = {};
  u32* m_pMapTable[MAX_SOCKET_NUM] = {};

 private:
  PartitionTable Partitions() const { return {m_dwPartStart, m_dwPartEnd, m_dwPartLength, m_dwPartNum}; }
};
