#pragma once
// The "BBT" flash bad-block table that both SG schemes write: two copies, each a header page and a page of
// two bits per block, in pages 0 and 1 of each socket's two highest good blocks (logical blocks D - 1 and
// D - 2), every table page with a 1-bit code per 256 main bytes in its spare area. Where the image blocks go
// is the member's: a subclass maps them and selects them for programming.
#include "bbm/BBMgr_Skip.h"
#include "bbm/Partitions.h"

class SgBbtScheme : public BBMgr_Skip {
 public:
  // The one page layout the table has: a 2,048-byte main area on an 8-bit bus.
  static constexpr u32 kMainWords = 2048;
  static constexpr u32 kMarkOffset = 48;

  SgBbtScheme(u32 devBlocks, u32 imgBlocks, u32 pagesPerBlock, u32 blkBadMax, u32 mainWords, u32 spareWords,
              FlashProgAPI* api, u8 busBits, u32 dieAvailStart, u32 dieImgStart, u32 dieAvailEnd, u32 dieImgEnd,
              u32 devMaxUserSize, u32 bbmarkOffset);

  void Initialize() override;
  void BlockNumTranslate(u32 logBlk, u32 phys[MAX_SOCKET_NUM]) override;
  using BBMgr_Skip::BlockNumTranslate;
  u32 NumBlocksProgGet() override;
  u32 NumBlocksReadGet() override;
  void PageDataGet(u32 blk, u32 page, DATA_MODE_E& mode, u8* data[MAX_SOCKET_NUM], ImagePageInfo& window) override;
  void NewDevicesNotify() override;
  bool BadBlocksReadNotify() override;

 protected:
  // In Initialize, before the table blocks are selected: the member's settings and its image-block selection.
  virtual void SelectImageBlocks() = 0;
  // In BadBlocksReadNotify, on maps preset to none: where each socket's image blocks lie.
  virtual void MapImageBlocks() = 0;
  u32* Map(int dut) const { return m_maps.Map(dut); }

  PartitionMaps m_maps;

 private:
  static constexpr u32 kTablePagesPerDut = 4;  // header and status page of BBT0, then of BBT1
  static constexpr u32 kEccChunks = 8;

  void GeometryCheck() const;
  void MapTableBlocks();
  void BuildTables(int dut);
  u8* TablePage(int dut, u32 index) const;
  void StoreSpareEcc(u8* page) const;

  u8* m_pWorkSpace = nullptr;
};
