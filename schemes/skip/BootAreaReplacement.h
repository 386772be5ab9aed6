#pragma once
// Schemes that program only a boot area at the start of the device. The area's last blocks are a reserve: a
// bad block of the data part is replaced by a good reserve block taken from the top of the area downwards,
// every good block keeps its number, and no map is written to the device. The area's size follows from the
// page geometry; a member decides which sockets hold too many bad blocks.
#include <memory>

#include "bbm/BadBlockMgr.h"
#include "schemes/skip/SkipVariant.h"

class BootAreaReplacement : public BadBlockMgr {
 public:
  BootAreaReplacement(u32 devBlocks, u32 imgBlocks, u32 pagesPerBlock, u32 blkBadMax, u32 mainWords, u32 spareWords,
                      FlashProgAPI* api, u8 busBits, u32 dieAvailStart, u32 dieImgStart, u32 dieAvailEnd,
                      u32 dieImgEnd, u32 devMaxUserSize, u32 bbmarkOffset);
  void Initialize() override;
  void BlockNumTranslate(u32 logBlk, u32 phys[MAX_SOCKET_NUM]) override;
  u32 NumBlocksProgGet() override;
  u32 NumBlocksReadGet() override;
  bool BadBlocksReadNotify() override;

 protected:
  // Refuses DUT d (rejected) when it holds too many bad blocks; true when the host ends the operation.
  virtual bool BootBadBlockCheck(int dut, bool& rejected) = 0;
  u32 ListedBelow(int dut, u32 blk) const;

  u32 m_dwBootBlocks;
  u32 m_dwBootReserve;
  u32 m_dwAllowedBootBad;

 private:
  void BuildMap(int dut);
  u32 Replacement(int dut, u32 index) const;
  std::unique_ptr<u32[]> m_pMapTable[MAX_SOCKET_NUM];
};
