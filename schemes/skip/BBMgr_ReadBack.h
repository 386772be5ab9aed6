#pragma once
#include "bbm/MarkTables.h"

// Reads a master device back into an image: a window of chip blocks, at the same image blocks or moved to
// image block 0; blocks outside the window and, unless asked otherwise, bad blocks are left out.
class BBMgr_ReadBack : public BadBlockMgr {
 public:
  static constexpr u32 kId = 140;

  using BadBlockMgr::BadBlockMgr;
  static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params);

  void Initialize() override;
  void BlockNumTranslate(u32 logBlk, u32 phys[MAX_SOCKET_NUM]) override;
  u32 NumBlocksProgGet() override;
  u32 NumBlocksReadGet() override;
  void PageDataGet(u32 blk, u32 page, DATA_MODE_E& mode, u8* data[MAX_SOCKET_NUM], ImagePageInfo& window) override;
  void PageDataGetRead(u32 blk, u32 page, u8*& dst, ImagePageInfo& window) override;
  bool BadBlocksReadNotify() override;
  bool HasSpecialBBmark() override;
  u16* GetSpecialBBmark() override;
  ~BBMgr_ReadBack() override;

 private:
  void ReadWindowSettings();
  void ReadMarkSettings();
  void PostBanner();
  void PostSummary();
  u32 ChipBlock(u32 logBlk) const;
  bool ListedBad(int dut, u32 chipBlk) const;
  bool InWindow(u32 blk) const;

  u8 m_bReadBadBlocks = 0;
  u8 m_bMoveReadBlocks = 0;
  u32 m_dwChipStartBlock = 0;
  u32 m_dwReadBlocks = 0;
  u8 m_bDefaultBBMark = 1;
  MarkCodeTable m_mark;
};
