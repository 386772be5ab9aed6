#pragma once
// The MTK WCT/SE2/CS5 image: up to 16 code partitions read from "MTK Partition %d ..." (0-based) and an FS
// area. "FMD Version" 0x0500 (FMD5) places the code partitions behind partition 0 through the FS map table
// and takes the FS regions from the headers in the image (MtkFmd5Regions.h); every other version (FMD4) has
// 256-block regions whose physical start, size and map table are settings of their own. The low two bits of
// "Feature set" choose how an FMD4 code area is laid out, and in every version where the FOTA pages go:
//   3: the code area skip-walked from the boot header's block onward, the FOTA block list on partition 1's
//      last page;
//   2: skip-walked up to the first partition with a reserve, from there each partition behind its
//      predecessor's reserve; partition 1's first three pages hold the FOTA header, space and list pages;
//   1: the ex-header format: skip-walked with five good blocks left free ahead of partition 3, placed from
//      the first partition with a reserve after partition 3; partition 2's first three pages hold the FOTA
//      pages and two blocks the ex-header record with its blocks, whose XOR the boot header folds in. A
//      U-Image closes the code partitions. FMD4 has no FS partitions of format 1, so no socket of such a job
//      is programmed; FMD5 takes each FS partition as a disk of regions;
//   0: no code block is mapped.
// Block-map pages list the blocks behind a partition's first block (FMD5: their map table indexes); FMD4
// gives every region a header page, the page ahead of the map table with the region's bad-block count, FMD5
// every region a mapping table with the socket's replacements. A member brings its messages' source,
// its traces, its block selection commits and, in format 1, its image order rules, FOTA lists and ex-header
// pages.
#include <memory>
#include <vector>

#include "bbm/BBMgr_Qualcomm.h"
#include "bbm/Partitions.h"
#include "schemes/fs/MtkFmd5Regions.h"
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
    bool mapClearsRemapLists;  // FMD5: each map starts from empty remap lists (else the power-up empties them)
    u32 fmd5RotateBits;      // FMD5: attribute bits that move a partition's first block behind its last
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
  bool Fmd5() const { return m_FMDVersion == kFmd5; }
  u32 Phys(int dut, u64 logBlk) const { return logBlk < m_dev_blocks ? m_maps.Map(dut)[logBlk] : kNoBlock; }
  // The number the FOTA records and block maps give a logical block: FMD5 its map table index, else its block.
  u32 Value(int dut, u64 logBlk) const;
  u32 LastPhys(int dut, u32 p) const { return Phys(dut, u64{m_PartStart[p]} + m_PartSize[p] - 1); }
  u32 LastValue(int dut, u32 p) const { return Value(dut, u64{m_PartStart[p]} + m_PartSize[p] - 1); }
  // Writes the FOTA record pair of partition p: its first and last block.
  void StoreFirstAndLast(int dut, u32 p, u8* at) const;
  // FMD5: every socket's remap list emptied.
  void ClearRemapLists();

  u32 m_PartStart[kPartitions] = {};
  u32 m_PartSize[kPartitions] = {};
  u32 m_PartAttr[kPartitions] = {};
  u32 m_num_code_partitions = 0;
  u32 m_num_fs_partitions = 0;  // format 1: the partitions behind the code partitions

 private:
  enum class PageKind {
    Image, BootHeader, FotaHeader, FotaSpace, FotaList, BlockMap, RegionHeader, ExHeader, MappingTable
  };
  struct GeneratedPage {
    PageKind kind = PageKind::Image;
    u32 index = 0;    // block map: the partition; region header, mapping table: the region; ex-header: the
                      // record's first byte
    u32 first = 0;    // block map: the first entry's place in the partition's list; ex-header: the page byte;
                      // mapping table: the page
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
  void CheckPartitionPlace(u32 i, const char* kind) const;
  u32 PageBytes() const { return m_page_sz_bytes; }
  mtk::ImageSource Image() const;
  // Image bytes (16-bit bus: each unit's bytes exchanged); returns the bytes the image delivered.
  u32 ImageBytes(u64 offset, u8* into, u32 bytes) const;
  // count u32 values from the image; 0 where it ends.
  std::vector<u32> ImageWords(u32 offset, u32 count) const;
  // The FMD5 FS map table, up to the count at "Map Table Offset" or the image's end.
  std::vector<u32> Fmd5TableWords() const;
  // FMD5 table entry j: main-area byte "Map Table Offset" + 4 + 4j, the spare areas ahead of it passed over;
  // false where the image ends.
  bool GetBlkDataInFile(u32 j, u32& entry) const;
  std::vector<mtk::Fmd5Disk> Fmd5Disks() const;
  // FMD5: the regions of every disk from the image.
  void MakeFSData();
  void SelectBlocks() const;
  void SelectFmd5Regions() const;

  // Reports the sockets whose bad blocks exceed the limit or the FS area's allowance.
  bool CheckBadBlockCounts(u16& rejected);
  bool FMD4MapBlocks(u16 rejected);
  bool FMD5MapBlocks(u16 rejected);
  // One socket's FMD5 code partitions and FS regions; the socket's failure line, or an empty text.
  std::string MapFmd5Socket(int dut);
  mtk::Fmd5Partitions CodePartitions() const;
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
  GeneratedPage MappingTablePage(u32 blk, u32 page) const;
  void WriteFields(const GeneratedPage& gen, int dut, u8* page) const;
  void WriteSpare(const GeneratedPage& gen, int dut, u8* page) const;
  void WriteBootHeader(int dut, u8* page) const;
  void WriteSpacePage(int dut, u8* page) const;
  void WriteListPage(int dut, u8* page) const;
  void WriteBlockMap(const GeneratedPage& gen, int dut, u8* page) const;
  void WriteRegionHeader(const GeneratedPage& gen, int dut, u8* page) const;
  void WriteMappingTable(const GeneratedPage& gen, int dut, u8* page) const;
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
  std::vector<u32> m_fsTable;  // the FS map table: FMD4 the FS blocks' entries, FMD5 every entry
  std::unique_ptr<u32[]> m_BadBlksInRegion[MAX_SOCKET_NUM];
  u32 m_ex_header0 = 0;
  u32 m_ex_header1 = 0;
  u32 m_ex_addr = 0;
  std::unique_ptr<u8[]> m_pExHeader[MAX_SOCKET_NUM];
  HostMem<u32> m_dwMapTableIdx[MAX_SOCKET_NUM];  // FMD5: per logical block the map table index it took
  HostMem<u8> m_pRemapList[MAX_SOCKET_NUM];      // FMD5: m_blk_bad_max remap entries
  std::vector<mtk::Fmd5Region> m_regions;        // FMD5: every disk's regions in image order
};
