#pragma once
// The image stays in place; a reserve of "Bad Block Table Size" blocks closes the user area, and the device's
// last two logical blocks are the table blocks. Each socket's user-area bad blocks are replaced upward from
// the reserve's start, and the socket's two highest good blocks carry its next free reserve block, a bit
// mask of its bad blocks and its bad-block table, with a line/column parity code in the spare area.
#include <vector>

#include "bbm/BadBlockMgr.h"

class BBMgr_MTK_WSP : public BadBlockMgr {
 public:
  static constexpr u32 kId = 148;

  BBMgr_MTK_WSP(u32 devBlocks, u32 imgBlocks, u32 pagesPerBlock, u32 blkBadMax, u32 mainWords, u32 spareWords,
                FlashProgAPI* api, u8 busBits, u32 dieAvailStart, u32 dieImgStart, u32 dieAvailEnd, u32 dieImgEnd,
                u32 devMaxUserSize, u32 bbmarkOffset);
  static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params) { return ConstructInPool<BBMgr_MTK_WSP>(params); }

  void Initialize() override;
  void BlockNumTranslate(u32 logBlk, u32 phys[MAX_SOCKET_NUM]) override;
  u32 NumBlocksProgGet() override;
  u32 NumBlocksReadGet() override;
  void PageDataGet(u32 blk, u32 page, DATA_MODE_E& mode, u8* data[MAX_SOCKET_NUM], ImagePageInfo& window) override;
  bool BadBlocksReadNotify() override;
  ~BBMgr_MTK_WSP() override;

 private:
  static constexpr u32 kTableBlocks = 2;
  // What a page of a table block carries over its image copy.
  enum class TablePage { None, NextFree, BitMask, BadBlocks };

  void SizesCheck() const;
  void TablePagesFitCheck() const;
  void ImageReachCheck() const;
  void SelectionSet() const;
  // Table blocks, replacements and both tables of every socket; true when the host ends the job.
  bool CalculateReplacementBlks();
  bool SocketTablesBuild(int dut);
  // Clears the user-area bad blocks' bits and gives each its reserve block; returns how many there are.
  u32 ReplacementsAssign(int dut);
  void BadBlockTableBuild(int dut);
  bool IsTableBlock(u32 blk) const { return blk >= m_dev_blocks - kTableBlocks; }
  // Pages of the bad-block table, from page 4, each holding half a main area of it.
  u32 TablePages() const;
  TablePage TablePageOf(u32 page) const;
  // The page's table bytes over the image copy, in device byte order.
  void TableBytesWrite(TablePage kind, int dut, u32 page, u8* out) const;

  u32 m_rba_start = 0;
  u32 m_rba_blocks = 0;
  u32 m_uba_start = 0;
  u32 m_usBitMaskSize = 0;
  u32 m_usBBTSize = 0;
  u32 m_wsp_page_bytes = 0;
  u32 m_next_free[MAX_SOCKET_NUM] = {};
  u32 m_img_prog_blocks = 0;
  std::vector<u8> m_pBBT[MAX_SOCKET_NUM];
  std::vector<u8> m_pBitMask[MAX_SOCKET_NUM];
  std::vector<u8> m_pOutPage[MAX_SOCKET_NUM];
  u32 m_TableBlk[MAX_SOCKET_NUM][kTableBlocks] = {};
};
