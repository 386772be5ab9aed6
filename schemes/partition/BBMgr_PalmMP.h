#pragma once
#include "bbm/BadBlockMgr.h"

// Boot-code, tokens and OS image partitions at fixed physical starts; each socket skips its own bad blocks
// from the partition's first block. The last blocks of the boot-code and tokens partitions are their bad-block
// reserves and are not programmed.
class BBMgr_PalmMP : public BadBlockMgr {
 public:
  BBMgr_PalmMP(u32 devBlocks, u32 imgBlocks, u32 pagesPerBlock, u32 blkBadMax, u32 mainWords, u32 spareWords,
               FlashProgAPI* api, u8 busBits, u32 dieAvailStart, u32 dieImgStart, u32 dieAvailEnd, u32 dieImgEnd,
               u32 devMaxUserSize, u32 bbmarkOffset);
  ~BBMgr_PalmMP() override;
  static constexpr u32 kId = 93;
  static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params);

  void Initialize() override;
  void BlockNumTranslate(u32 logBlk, u32 phys[MAX_SOCKET_NUM]) override;
  u32 NumBlocksProgGet() override;
  u32 NumBlocksReadGet() override;
  bool BadBlocksReadNotify() override;

 private:
  void ReadSettings();
  void CheckSettings() const;
  void DisableReserves();
  bool InReserve(u32 blk) const;
  // The highest block no socket lists bad.
  u32 HighestCommonGoodBlock() const;
  // The reason DUT d cannot hold its partitions, or an empty text.
  std::string SocketFault(int dut);
  u32 ListedIn(int dut, u64 first, u64 last) const;

  u32 m_dwBootCodeMaxBB = 0;
  u32 m_dwTokensMaxBB = 0;
  u32 m_dwTokensPhyStartBlock = 0;
  u32 m_dwOSImagePhyStartBlock = 0;
};
