#pragma once
// The MTK image family: up to 16 partitions from the "MTK Partition" settings, code partitions laid from
// block 0 over each socket's good blocks and one FS partition in regions (MtkRegions.h). Per socket the
// scheme keeps a logical-to-physical map and generates the pages that name physical blocks: the boot header,
// the partition table, the code partitions' block maps and the region headers. A member brings its settings,
// its partition tags and, where it differs, its code area and spare layout.
#include <memory>
#include <vector>

#include "bbm/BBMgr_Qualcomm.h"
#include "bbm/Partitions.h"
#include "schemes/fs/MtkRegions.h"
#include "schemes/fs/MtkSpare.h"

class MtkImageScheme : public BBMgr_Qualcomm {
 public:
  static constexpr u32 kPartitions = 16;
  using BBMgr_Qualcomm::BBMgr_Qualcomm;

  void Initialize() override;
  void BlockNumTranslate(u32 logBlk, u32 phys[MAX_SOCKET_NUM]) override;
  u32 NumBlocksProgGet() override;
  void PageDataGet(u32 blk, u32 page, DATA_MODE_E& mode, u8* data[MAX_SOCKET_NUM], ImagePageInfo& window) override;
  bool BadBlocksReadNotify() override;

 protected:
  enum class PageKind {
    Image,
    BootHeader,
    PartitionTable,
    BlockMap,
    RegionHeader,
    FotaHeader,
    FotaList,
    FotaPartition,
  };
  struct GeneratedPage {
    PageKind kind = PageKind::Image;
    u32 index = 0;    // block map: the partition; region header: the region
    u32 first = 0;    // block map: the first entry's place in the partition's list
    u32 entries = 0;  // block map: entries on the page
  };
  struct Form {
    bool traces;           // the developer traces of the map and the selection
    u32 countBytes;  // width of the partition table page's count
  };

  // The settings of partition i, read in their order.
  virtual void ReadPartition(u32 i) = 0;
  // Settings read after the partitions.
  virtual void ReadMoreSettings() {}
  virtual const Form& SchemeForm() const = 0;
  // The tag of record j of the partition pages, or null to keep the image's bytes.
  virtual const char* Tag(u32 j) const = 0;
  virtual u32 FsLogicalBlocks(u32 i) const = 0;
  virtual bool Version2() const { return false; }
  // Partitions whose blocks the code area's map uses beyond the code partitions.
  virtual u32 MappedPartitions() const { return m_Codepart_num; }
  virtual void MapCodeArea(int dut, const mtk::BadList& bad, u32* map) const;
  // The code area's last run: `blocks` code blocks over the good blocks from physical block `from`, above
  // every other code block the socket programs.
  struct CodeRun {
    u64 from;
    u32 blocks;
  };
  virtual CodeRun LastCodeRun(int dut) const;
  // Takes out of programming the code-area blocks the map leaves without a block; true when it did.
  virtual bool DeselectUnmappedCodeBlocks() { return false; }
  virtual GeneratedPage CodeAreaPage(u32 blk, u32 page) const;
  virtual void WriteFields(const GeneratedPage& gen, int dut, u8* page) const;
  virtual void WriteSpare(const GeneratedPage& gen, int dut, u8* page) const;

  void ReadSetting(u32 i, const char* what, u32* value);
  GeneratedPage BlockMapPage(u32 blk, u32 page) const;
  // DUT d's map entry of a logical block; kNoBlock past the map.
  u32 Phys(int dut, u64 logBlk) const;
  u32 LastPhys(int dut, u32 i) const { return Phys(dut, u64{m_PartStart[i]} + m_PartSize[i] - 1); }
  mtk::BadList BadListOf(int dut) const { return {m_pBadBlkTable[dut].get(), m_usBadBlkFound[dut]}; }
  mtk::PageShape Shape() const;
  void CheckCodePartition(u32 i) const;
  // Ten 16-byte records for partitions first on, each the partition's block at 8 and its tag at 12, then
  // the count of code partitions from first on.
  void WritePartitionRecords(int dut, u8* page, u32 first, u32 countBytes) const;
  u32 HeaderValue(const GeneratedPage& gen, int dut) const {
    return m_BadBlksInRegion[dut][gen.index] + mtk::kHeaderValueBase;
  }

  u32 m_PartStart[kPartitions] = {};
  u32 m_PartSize[kPartitions] = {};
  u32 m_PartCodeFlag[kPartitions] = {};
  u32 m_PartMFlag[kPartitions] = {};  // 1: block-map pages and the tag "ENFB"
  u32 m_Codepart_num = 0;             // the FS partition's index: the code partitions ahead of it
  u32 m_FS_Start = 0;
  bool m_FS_Used = false;
  mtk::FsArea m_fs;

 private:
  void ChooseFsPartition(u32 i);
  void CheckLayout() const;
  void SelectBlocks();
  void SelectAroundFsArea() const;
  // One past the last code partition's block; 0 without a code partition.
  u32 CodeEnd() const;
  std::vector<u32> ReadFsMapTable() const;
  void MapCode(int dut);
  // Reports a socket whose bad blocks leave its FS area or its code area short of good blocks; true when it did.
  bool AreaOverfull(int dut, bool& end);
  bool RejectOverfull(int dut, const char* area, u32 bad, s64 allowed, bool& end);
  void MapFs(u16 rejected);
  GeneratedPage SelectPage(u32 blk, u32 page) const;
  void WriteBootHeader(int dut, u8* page) const;
  void WriteBlockMap(const GeneratedPage& gen, int dut, u8* page) const;
  void WriteRegionHeader(const GeneratedPage& gen, int dut, u8* page) const;

  bool m_fsChosen = false;
  PartitionMaps m_maps;
  std::unique_ptr<u8[]> m_pPageBuf[MAX_SOCKET_NUM];
  std::unique_ptr<u32[]> m_BadBlksInRegion[MAX_SOCKET_NUM];
};
