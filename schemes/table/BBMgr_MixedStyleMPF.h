#pragma once
#include <string>

#include "HostMemory.h"
#include "bbm/BadBlockMgr.h"

// The image over up to 16 partitions, each with a bad-block style of its own: none (a socket skips the pages of
// its bad blocks), forward skip from the partition start, reverse skip from the partition end, or none again; the
// last two are BB-map partitions, whose blocks carry each socket's flash bad-block table (BBMAP pages, every
// 528-byte sector with a Reed-Solomon parity over GF(2^10)) in their first pages. Program and verify take the
// map block in block 0's turn, so that it is written first; a power-up may read the tables back instead of
// scanning marks.
class BBMgr_MixedStyleMPF : public BadBlockMgr {
 public:
  static constexpr u32 kId = 156;
  static constexpr u32 kPartitions = 16;
  // "QMP Partition <N> Attribute" bits 0-6.
  enum PartitionStyle : u32 {
    kStyleNone = 0,
    kStyleSkip = 1,
    kStyleMapSkip = 2,
    kStyleMapNone = 3,
  };

  BBMgr_MixedStyleMPF(u32 devBlocks, u32 imgBlocks, u32 pagesPerBlock, u32 blkBadMax, u32 mainWords, u32 spareWords,
                      FlashProgAPI* api, u8 busBits, u32 dieAvailStart, u32 dieImgStart, u32 dieAvailEnd, u32 dieImgEnd,
                      u32 devMaxUserSize, u32 bbmarkOffset);
  static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params);

  void Initialize() override;
  void BlockNumTranslate(u32 logBlk, u32 phys[MAX_SOCKET_NUM]) override;
  u32 NumBlocksProgGet() override;
  u32 NumBlocksReadGet() override;
  void PageDataGet(u32 blk, u32 page, DATA_MODE_E& mode, u8* data[MAX_SOCKET_NUM], ImagePageInfo& window) override;
  void PageDataGetRead(u32 blk, u32 page, u8*& dst, ImagePageInfo& window) override;
  bool BadBlocksReadNotify() override;
  bool BBMDisturbBlankCheck() override;
  int BB_QueryStyle() override;
  int BB_InitialHandleBBMark() override;
  int BB_TableQueryPage(int index, int& blk, int& page) override;
  int BB_TableAnalyzeResult(int index, u16* buf[MAX_SOCKET_NUM]) override;
  int BB_TableGetNumPages() override;
  bool BB_GetBadBlockInfo(u8* info) override;
  ~BBMgr_MixedStyleMPF() override;
  // Each socket's block logBlk walked down past its bad blocks up to `end`; error 40 for an active socket the
  // walk takes below block 0.
  virtual void Skip_Rev(u32 logBlk, u32 phys[MAX_SOCKET_NUM], u32 end);

 private:
  // The partition holding logical block blk; kPartitions for none.
  u32 FindPartition(u32 blk) const;
  bool IsPartitionUsed(u32 k) const;
  bool IsMapPartition(u32 k) const;
  // Whether a used partition has one of the two styles.
  bool AnyPartitionOfStyle(u32 style, u32 other) const;
  // The first used BB-map partition, whose blocks a power-up reads back; kPartitions for none.
  u32 FirstMapPartition() const;
  // The first block the read-back takes pages from (device blocks, read without skipping).
  s64 FirstTableBlock() const;

  void ReadPartition(u32 k);
  u32 DefaultMaxBB(u32 k) const;
  void DropUnpaddedSpares();
  void CheckAndLogPartitions();
  void PlanMapPages();
  void CheckMapGeometry() const;
  void SelectBlocks();
  void LogMarkLocation();
  void PostLine(const std::string& line);

  // Block 0 and the map block change places while the host programs or verifies.
  u32 WalkBlock(u32 blk) const;
  u32 DeviceBlock(u32 k, u32 blk) const { return blk + m_PartStart[k] - m_PartDataStart[k]; }
  void SwapPageGet(u32 blk, u32 page, DATA_MODE_E& mode, u8* data[MAX_SOCKET_NUM]);
  void SkipBadSockets(u32 devBlk, DATA_MODE_E& mode, u8* data[MAX_SOCKET_NUM]) const;

  // The BBMAP pages: page p of a block covers blocks from p x 4 x (main-area bytes), each whole 528-byte sector
  // 2,048 of them.
  bool IsMapPage(u32 page) const;
  u32 Sectors() const { return m_page_bytes / kSectorBytes; }
  u64 SectorFirstBlock(u32 page, u32 k) const;
  void BuildMapPage(int dut, const u8* imagePage, u32 devBlk, u32 page);
  void ReadMapPage(int dut, const u8* bytes, u32 page);
  void MarkListedBad(int dut, const u8* sector, u64 firstBlock);
  void CountPartitionBadBlocks(int dut, u32 counts[kPartitions]) const;

  static constexpr u32 kSectorBytes = 528;

  u32 m_PartDataStart[kPartitions] = {};
  u32 m_PartStart[kPartitions] = {};
  u32 m_PartEnd[kPartitions] = {};
  u32 m_PartLength[kPartitions] = {};
  u32 m_PartStyle[kPartitions] = {};
  u32 m_PartMaxBB[kPartitions] = {};
  bool m_PartNoPadding[kPartitions] = {};
  HostMem<u8> m_pBBMapPage[MAX_SOCKET_NUM];
  u32 m_BBTablepages = 0;
  u32 m_BBTablepagesPerBlock = 0;
  s32 m_TablePageRead[MAX_SOCKET_NUM] = {-1, -1, -1, -1};
  HostMem<u8> m_BadBlockInfo_p;
  u16 m_bbmarkloc = 0;
  u16 m_bbmarkmask = 0;
  u32 m_BBMapBlock = kNoBlock;
  HostMem<u8> m_pSwapPage;
  // Settled in Initialize, for this object alone.
  bool m_disturbBlankCheck = false;
};
