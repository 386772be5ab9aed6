#pragma once
// The FlashFX block-map layout: the image block for block in the lower part of each device, a reserved area at
// the top that replaces the image's bad blocks, and two block-map pages (the first page of two reserved blocks,
// the logical blocks right behind the image) that tell the target's file system what is bad, what replaces
// what and where the map lies. The replacement of each listed block is kept in its list entry. A scheme of the
// family decides how it walks the reserved area and what the map pages carry beside the map.
#include <memory>

#include "bbm/BadBlockMgr.h"
#include "bbm/MarkTables.h"
#include "schemes/fs/FlashFxPages.h"

class FlashFxMapScheme : public BadBlockMgr {
 public:
  void Initialize() override;
  void BlockNumTranslate(u32 logBlk, u32 phys[MAX_SOCKET_NUM]) override;
  u32 NumBlocksProgGet() override;
  u32 NumBlocksReadGet() override;
  void PageDataGet(u32 blk, u32 page, DATA_MODE_E& mode, u8* data[MAX_SOCKET_NUM], ImagePageInfo& window) override;
  bool BadBlocksReadNotify() override;
  bool HasSpecialBBmark() override;
  u16* GetSpecialBBmark() override;
  // Each socket's map pages; true when a socket report was answered "end".
  virtual bool BMPBufferGenerate() = 0;

 protected:
  FlashFxMapScheme(u32 devBlocks, u32 imgBlocks, u32 pagesPerBlock, u32 blkBadMax, u32 mainWords, u32 spareWords,
                   FlashProgAPI* api, u8 busBits, u32 dieAvailStart, u32 dieImgStart, u32 dieAvailEnd, u32 dieImgEnd,
                   u32 devMaxUserSize, u32 bbmarkOffset, const char* srcFile);

  // The reserved area, its checks, the page buffers and the map blocks' selection.
  void MapAreaSetUp();
  // The blocks the reserved area takes (the socket lists are sized to them).
  virtual u32 ReserveBlocks() const;
  virtual flashfx::BmpHeader MapHeader() const;
  // Every socket's map pages anew.
  bool MapPagesBuild();

  // The reports of a socket whose bad blocks the reserved area or the map cannot take; true when one was
  // answered "end".
  bool ReserveCheck(int dut);
  // Both map pages of DUT d from `map`, copy 0 going to block bmpBlock, copy 1 to the next. A socket without
  // them since the power-up skips the map pages.
  void BmpPagesWrite(int dut, const u32* map, u32 bmpBlock);
  // Reports DUT d whose reserved area holds no place for the two map blocks; true when answered "end".
  bool NoBmpPairReport(int dut);
  u32 MapEntryOf(u32 blk) const { return m_dev_blocks - 1 - blk; }
  u32 MainBytes() const { return m_page_size * m_dev_word_size; }
  u8* BmpPage(int dut, u32 copy) const { return m_pBMPBuf[dut][copy].get(); }
  bool InReservedArea(u32 blk) const { return blk >= m_dwRBAStart; }

  // The map in walking order: each entry describes the block below the previous one, from the top block down.
  struct Walk {
    u32* map;
    u32 next;  // the next map entry
  };
  // Listed blocks at the top, highest first: one right at the candidate is passed, one just below it is passed
  // together with the good candidate above it; then the map pair. Returns its upper block.
  u32 TopWalk(int dut, Walk& walk) const;
  // The map entry of a replaced block.
  using ReplacedEntry = u32 (*)(u32 blk, u32 areaStart);
  // From the block below the pair down, listed blocks passed, one block for each listed block up to the first
  // reserved block but those below `areaStart`, which get none.
  void ReplacementsWalk(int dut, Walk& walk, u32 upper, u32 areaStart, ReplacedEntry entryOf);
  // Each socket's size checks, then its map in walking order and its map pages; true when a report was answered
  // "end" (the sockets after it get none).
  bool WalkedMapPagesBuild(u32 areaStart, ReplacedEntry entryOf);

  const char* const m_srcFile;
  u32 m_dwRBAStart = 0;
  u32 m_dwRBASize = 0;
  u32 m_dwBMPBlock = 0;  // logical block of copy 0, also the image blocks written
  u32 m_dwPageBytes = 0;
  u32 m_dwLastBlock;
  u32 m_dwBMPPhyBlock[MAX_SOCKET_NUM] = {};

 private:
  void AreaChecks() const;
  void SpecialMarkBuild();
  void Mark(Walk& walk, u32 value) const { walk.map[walk.next++] = value; }
  void BelowReserveCheck(int dut, s64 blk) const;

  std::unique_ptr<u8[]> m_pBMPBuf[MAX_SOCKET_NUM][2];
  std::unique_ptr<u8[]> m_pBlankPage;
  MarkCodeTable m_mark;
  bool m_bmpReady[MAX_SOCKET_NUM] = {};
};
