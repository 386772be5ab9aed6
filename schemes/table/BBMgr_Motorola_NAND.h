#pragma once
// Good image blocks stay in place; each bad one is replaced from a pool that starts five blocks below the
// device's last M blocks. The last five logical blocks before the image's reserve of M blocks are table blocks,
// on each socket's five highest good blocks: two copies of a remap table (one 16-bit entry per block) and three
// of a bad-block table (two bits per block), each copy's first page marked in its spare area, every table page
// with a 3-byte line/column code per 512 main bytes.
#include <vector>

#include "bbm/BadBlockMgr.h"
#include "bbm/MarkTables.h"

class BBMgr_Motorola_NAND : public BadBlockMgr {
 public:
  static constexpr u32 kId = 174;
  static constexpr u32 kTableBlocks = 5;

  BBMgr_Motorola_NAND(u32 devBlocks, u32 imgBlocks, u32 pagesPerBlock, u32 blkBadMax, u32 mainWords, u32 spareWords,
                      FlashProgAPI* api, u8 busBits, u32 dieAvailStart, u32 dieImgStart, u32 dieAvailEnd,
                      u32 dieImgEnd, u32 devMaxUserSize, u32 bbmarkOffset);
  static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params) { return ConstructInPool<BBMgr_Motorola_NAND>(params); }

  void Initialize() override;
  void BlockNumTranslate(u32 logBlk, u32 phys[MAX_SOCKET_NUM]) override;
  u32 NumBlocksProgGet() override;
  u32 NumBlocksReadGet() override;
  void PageDataGet(u32 blk, u32 page, DATA_MODE_E& mode, u8* data[MAX_SOCKET_NUM], ImagePageInfo& window) override;
  bool BadBlocksReadNotify() override;
  bool HasSpecialBBmark() override;
  u16* GetSpecialBBmark() override;
  ~BBMgr_Motorola_NAND() override = default;

  // Every socket's tables, table blocks and the replacement of each listed bad block.
  virtual void MapTableGenerate();
  // The replacement of the socket's j-th listed bad block: the (j + 1)-th good block from the pool's start.
  virtual u32 FindReplacement(u32 bb, u16 j, int s);
  virtual void UPDATE_BBT(u32 bb, u8* bbt);
  virtual void UPDATE_BBM(u32 bb, u8* bbm, u32 repl);
  virtual void InsertTableMarker(u32 logBlock, u8* page);

 private:
  // Logical blocks from here to T - 1 are the table blocks.
  u32 FirstTableBlock() const { return m_img_blocks - m_blk_bad_max - kTableBlocks; }
  u32 PoolStart() const { return m_dwReserveTop - (kTableBlocks - 1); }
  u32 Sectors() const { return m_mainarea_sz_bytes / kSectorBytes; }
  void GeometryCheck() const;
  void TablesFitCheck() const;
  void PlaceTableBlocks();
  void StoreEcc(u8* page) const;
  // The page that socket dut's table block k (0: the highest) carries as its page `page`.
  u8* TablePage(int dut, u32 k, u32 page);

  static constexpr u32 kSectorBytes = 512;
  static constexpr u32 kEccAt = 40;  // spare byte of the first sector's code

  std::vector<u8> m_pBlankPage;
  u32 m_dwBBTPages = 0;
  u32 m_dwBBMPages = 0;
  u16 m_usMarkerLen;
  u32 m_dwReserveTop;
  std::vector<u8> m_pBBT[MAX_SOCKET_NUM];
  std::vector<u8> m_pBBM[MAX_SOCKET_NUM];
  MarkCodeTable m_pSpecialMark;
  u32 m_TableBlk[MAX_SOCKET_NUM][kTableBlocks] = {};
};
