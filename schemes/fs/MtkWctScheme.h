#pragma once
// The MTK WCT/SE2/CS5 image: up to 16 code partitions read from "MTK Partition %d ..." (0-based) and an FS
// area of 256-block regions whose physical start, size and map table are settings of their own. The low two
// bits of "Feature set" choose how the code area is laid out and where its FOTA pages go:
//   3: the code area skip-walked from the boot header's block onward, the FOTA block list on partition 1's
//      last page;
//   2: skip-walked up to the first partition with a reserve, from there each partition behind its
//      predecessor's reserve; partition 1's first three pages hold the FOTA header, space and list pages;
//   1: the ex-header format: skip-walked with five good blocks left free ahead of partition 3, placed from
//      the first partition with a reserve after partition 3; partition 2's first three pages hold the FOTA
//      pages and two blocks the ex-header record with its blocks, whose XOR the boot header folds in. A
//      U-Image closes the code partitions. This file system generation has no FS partitions of format 1, so
//      no socket of such a job is programmed;
//   0: no code block is mapped.
// Block-map pages list the physical blocks behind a partition's first block; every region's header page is
// the page ahead of the map table with the region's bad-block count. A member brings its messages' source,
// its traces, its block selection commits and, in format 1, its image order rules, FOTA lists and ex-header
// pages.
#include <memory>
#include <vector>

#include "bbm/BBMgr_Qualcomm.h"
#include "bbm/Partitions.h"
#include "schemes/fs/MtkRegions.h"
#include "schemes/fs/MtkSpare.h"

class MtkWctScheme : public BBMgr_Qualcomm {
 public:
  static constexpr u32 kPartitions = 16;
  static constexpr u32 kFmd5 = 0x0500;
  static constexpr u32 kAttrUImage = 0x10;  // format 1: the U-Image
  static constexpr u32 kAttrBImage = 0x80;  // format 1: the B-Image
  using BBMgr_Qualcomm::BBMgr_Qualcomm;

  void Initialize() override;
  void BlockNumTranslate(u32 logBlk, u32 phys[MAX_SOCKET_NUM]) override;
  u32 NumBlocksProgGet() override;
  void PageDataGet(u32 blk, u32 page, DATA_MODE_E& mode, u8* data[MAX_SOCKET_NUM], ImagePageInfo& window) override;
  bool BadBlocksReadNotify() override;

 protected:
  struct Form {
    const char* srcFile;
    u16 noPartitionsLine;
    u16 pastDeviceLine;
    bool traces;
    bool commitEveryStep;    // also after the header blocks and each step of the region headers
    bool patchExHeader;      // ex-header pages keep their block's bytes but the block numbers
    u32 format1BlockMapBits; // attribute bits that give a format 1 partition block-map pages
  };
  virtual const Form& SchemeForm() const = 0;
  // Format 1: refuses partitions out of the image's order.
  virtual void CheckImageOrder() = 0;
  // The end of the FOTA records with a value.
  virtual u32 FotaLimit() const = 0;
  // A partition the FOTA records leave out (kNoBlock: none).
  virtual u32 FotaSkipped() const { return kNoBlock; }
  // The 16 bytes at 128 of the space page, preset with 0xFF.
  virtual void FillSpaceSlot(int dut, u8* slot) const = 0;

  u32 Format() const { return m_Feature & 3; }
  u32 Phys(int dut, u64 logBlk) const { return logBlk < m_dev_blocks ? m_maps.Map(dut)[logBlk] : kNoBlock; }
  u32 LastPhys(int dut, u32 p) const { return Phys(dut, u64{m_PartStart[p]} + m_PartSize[p] - 1); }
  // Writes the FOTA record pair of partition p: its first and last block.
  void StoreFirstAndLast(int dut, u32 p, u8* at) const;

  u32 m_PartStart[kPartitions] = {};
  u32 m_PartSize[kPartitions] = {};
  u32 m_PartAttr[kPartitions] = {};
  u32 m_num_code_partitions = 0;

 private:
  enum class PageKind { Image, BootHeader, FotaHeader, FotaSpace, FotaList, BlockMap, RegionHeader, ExHeader };
  struct GeneratedPage {
    PageKind kind = PageKind::Image;
    u32 index = 0;    // block map: the partition; region header: the region; ex-header: the record's first byte
    u32 first = 0;    // block map: the first entry's place in the partition's list; ex-header: the page byte
    u32 entries = 0;  // block map: entries on the page; ex-header: bytes
  };
  // The FOTA pages' partitions: the first listed, the count written and the end of those with a value.
  struct FotaList {
    u32 first;
    u32 count;
    u32 limit;
  };

  void ReadSettings();
  void ReadFsSettings();
  void ReadPartitions(u32 maxPartitions);
  void ReadExHeaderSettings();
  void CheckExHeader() const;
  void CheckLayout() const;
  void CheckFsArea() const;
  u32 PageBytes() const { return m_page_sz_bytes; }
  // count u32 values from the image (16-bit bus: each unit's bytes exchanged first); 0 where it ends.
  std::vector<u32> ImageWords(u32 offset, u32 count) const;
  void SelectBlocks() const;

  // Reports the sockets whose bad blocks exceed the limit or the FS area's allowance.
  bool CheckBadBlockCounts(u16& rejected);
  bool FMD4MapBlocks(u16 rejected);
  // Maps DUT d's code area; returns the physical block of its last code block, or kNoBlock without one.
  u32 MapCodeArea(int dut);
  // Logical blocks from the boot header's up to end over the good blocks from 0; the last one's block.
  u32 SkipWalkCode(int dut, u32 from, u32 end, u32 shift);
  u32 PlacePartitions(int dut, u32 first);
  u32 FirstReserved(u32 from) const;
  bool MapFsArea(int dut, u32 lastCode);

  mtk::BadList BadListOf(int dut) const { return {m_pBadBlkTable[dut].get(), m_usBadBlkFound[dut]}; }
  mtk::PageShape Shape() const;

  GeneratedPage SelectPage(u32 blk, u32 page) const;
  GeneratedPage CodeAreaPage(u32 blk, u32 page) const;
  GeneratedPage BlockMapPage(u32 blk, u32 page, u32 firstPartition) const;
  void WriteFields(const GeneratedPage& gen, int dut, u8* page) const;
  void WriteSpare(const GeneratedPage& gen, int dut, u8* page) const;
  void WriteBootHeader(int dut, u8* page) const;
  void WriteSpacePage(int dut, u8* page) const;
  void WriteListPage(int dut, u8* page) const;
  void WriteBlockMap(const GeneratedPage& gen, int dut, u8* page) const;
  void WriteRegionHeader(const GeneratedPage& gen, int dut, u8* page) const;
  FotaList FotaPartitions(u32 first) const;
  // Record byte r is one of the block numbers of partition 1.
  bool ExBlockByte(u32 r) const;
  // Per socket the ex-header record: the image's, with the blocks of partition 1.
  void MakeExHeaderPage();
  void GetExtBlkData(u8* record) const;
  GeneratedPage ExHeaderPage(u32 page) const;

  u32 m_PartMaxBlks[kPartitions] = {};
  u32 m_ECCVersion = 0;
  u32 m_FMDVersion = 0;
  u32 m_Feature = 0;
  u32 m_MapTableOffset = 0;
  u32 m_dwHeaderBlocks = 0;
  bool m_FS_Used = false;
  mtk::FsArea m_fs;  // logical start "FielSystem Start Block", physical start and regions of its own settings
  PartitionMaps m_maps;
  std::unique_ptr<u8[]> m_pPageBuf[MAX_SOCKET_NUM];
  std::vector<u8> m_pattern_data;  // the image page ahead of the map table: every region header's template
  std::vector<u32> m_fsTable;
  std::unique_ptr<u32[]> m_BadBlksInRegion[MAX_SOCKET_NUM];
  u32 m_ex_header0 = 0;
  u32 m_ex_header1 = 0;
  u32 m_ex_addr = 0;
  std::unique_ptr<u8[]> m_pExHeader[MAX_SOCKET_NUM];
};
