#pragma once
#include "bbm/BBMgr_Skip.h"
#include "schemes/partition/PartitionSkipScheme.h"

// An image of 4 boot blocks and a file system over two fixed areas: the boot area, blocks 0 to 7, holds image
// blocks 0 to 3, the file-system area from block 8 the image from block 4 on; each socket skips its own bad
// blocks from the area's first block.
class BBMgr_PhoenixSkipType : public PartitionSkipScheme<BBMgr_PhoenixSkipType, BBMgr_Skip, 2> {
 public:
  BBMgr_PhoenixSkipType(u32 devBlocks, u32 imgBlocks, u32 pagesPerBlock, u32 blkBadMax, u32 mainWords,
                        u32 spareWords, FlashProgAPI* api, u8 busBits, u32 dieAvailStart, u32 dieImgStart,
                        u32 dieAvailEnd, u32 dieImgEnd, u32 devMaxUserSize, u32 bbmarkOffset);
  ~BBMgr_PhoenixSkipType() override;
  static constexpr u32 kId = 203;
  static const PartitionSchemeForm kForm;

  void Initialize() override;
  u32 NumBlocksProgGet() override;
  u32 NumBlocksReadGet() override;
  u32 ReadPartitions();
  void SelectBlocks();

 private:
  static constexpr u32 kBootArea = 0;
  static constexpr u32 kFileSystemArea = 1;
  static constexpr u32 kBootImageBlocks = 4;
  static constexpr u32 kFileSystemStart = 8;
  // Spare blocks below this count are the file-system area's own bad-block allowance.
  static constexpr u32 kOwnAllowanceBelow = 20;
  u32 FileSystemLength() const;

  u32 m_dwPartMaxBad[kPartitions] = {};
  u32 m_dwLogicalStart[kPartitions] = {};
};
