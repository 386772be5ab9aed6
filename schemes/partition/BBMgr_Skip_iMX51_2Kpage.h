#pragma once
#include "bbm/BBMgr_Skip.h"
#include "bbm/Partitions.h"

// The image over each socket's good blocks from block 0 for an i.MX51 controller on 2,048-byte pages: the
// "SMP Partition" settings, in main-area bytes, only choose the blocks programmed, and the device's last two
// blocks receive the controller's flash bad-block table of the socket (mirror, then main table).
class BBMgr_Skip_iMX51_2Kpage : public BBMgr_Skip {
 public:
  static constexpr u32 kId = 197;
  // Main and spare bytes of the one page layout the table pages have.
  static constexpr u32 kMainBytes = 2048;
  static constexpr u32 kSpareBytes = 64;
  // The table pages hold blocks 0 to 2,047.
  static constexpr u32 kTableBytes = 512;

  BBMgr_Skip_iMX51_2Kpage(u32 devBlocks, u32 imgBlocks, u32 pagesPerBlock, u32 blkBadMax, u32 mainWords,
                          u32 spareWords, FlashProgAPI* api, u8 busBits, u32 dieAvailStart, u32 dieImgStart,
                          u32 dieAvailEnd, u32 dieImgEnd, u32 devMaxUserSize, u32 bbmarkOffset);
  static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params);

  void Initialize() override;
  void BlockNumTranslate(u32 logBlk, u32 phys[MAX_SOCKET_NUM]) override;
  u32 NumBlocksProgGet() override;
  u32 NumBlocksReadGet() override;
  void PageDataGet(u32 blk, u32 page, DATA_MODE_E& mode, u8* data[MAX_SOCKET_NUM], ImagePageInfo& window) override;
  bool BadBlocksReadNotify() override;
  ~BBMgr_Skip_iMX51_2Kpage() override;

 private:
  enum TablePage : u32 { kMirror = 0, kMain = 1 };
  void GeometryCheck() const;
  void SelectBlocks() const;
  void MapBlocks();
  // Every socket's two table pages, rebuilt whole from its bad blocks (none before the first scan).
  void ComposeTables();
  void ComposeTablePage(int dut, TablePage which);
  u8* TablePageOf(int dut, TablePage which) const;

  PartitionSettings<16> m_parts;
  PartitionMaps m_maps;
  HostMem<u8> m_pBBTBuf;  // per socket the mirror page, then the main page
};
