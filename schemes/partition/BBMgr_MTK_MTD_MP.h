#pragma once
#include "bbm/BadBlockMgr.h"

// Up to 32 MTD partitions whose data lie packed one after another in the image: each image block goes to its
// partition's physical start plus its offset in the partition, skipping every bad block from block 0. Image
// blocks in no partition's data are not programmed.
class BBMgr_MTK_MTD_MP : public BadBlockMgr {
 public:
  BBMgr_MTK_MTD_MP(u32 devBlocks, u32 imgBlocks, u32 pagesPerBlock, u32 blkBadMax, u32 mainWords, u32 spareWords,
                   FlashProgAPI* api, u8 busBits, u32 dieAvailStart, u32 dieImgStart, u32 dieAvailEnd,
                   u32 dieImgEnd, u32 devMaxUserSize, u32 bbmarkOffset);
  ~BBMgr_MTK_MTD_MP() override;
  static constexpr u32 kId = 213;
  static constexpr u32 kPartitions = 32;
  static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params);

  void Initialize() override;
  void BlockNumTranslate(u32 logBlk, u32 phys[MAX_SOCKET_NUM]) override;
  u32 NumBlocksProgGet() override;
  u32 NumBlocksReadGet() override;

  bool IsPartitionUsed(u32 n) const { return m_dwPartPhyStart[n] != kPartitionUnused; }

 private:
  void ReadPartitions();
  void DisableBlocksOutsideData();
  // The first used partition whose data hold image block blk; kPartitions for none.
  u32 FindPartition(u32 blk) const;

  u32 m_dwPartPhyStart[kPartitions] = {};
  u32 m_dwPartDataStart[kPartitions] = {};
  u32 m_dwPartDataBlocks[kPartitions] = {};
};
