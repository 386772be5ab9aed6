#pragma once
#include "bbm/Partitions.h"

// A boot area and a table partition placed in pairs of good blocks, a free area at the device's end. The
// first eight blocks of the table partition carry table pages that each socket's copy gets patched with the
// physical blocks of its table area, data pairs and free area and two block counts, with new 13-byte BCH
// codes for the patched sectors.
class BBMgr_Skip_Partition_Table : public BadBlockMgr {
 public:
  BBMgr_Skip_Partition_Table(u32 devBlocks, u32 imgBlocks, u32 pagesPerBlock, u32 blkBadMax, u32 mainWords,
                             u32 spareWords, FlashProgAPI* api, u8 busBits, u32 dieAvailStart, u32 dieImgStart,
                             u32 dieAvailEnd, u32 dieImgEnd, u32 devMaxUserSize, u32 bbmarkOffset);
  ~BBMgr_Skip_Partition_Table() override;
  static constexpr u32 kId = 183;
  static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params);

  void Initialize() override;
  void BlockNumTranslate(u32 logBlk, u32 phys[MAX_SOCKET_NUM]) override;
  u32 NumBlocksProgGet() override;
  u32 NumBlocksReadGet() override;
  void PageDataGet(u32 blk, u32 page, DATA_MODE_E& mode, u8* data[MAX_SOCKET_NUM], ImagePageInfo& window) override;
  bool BadBlocksReadNotify() override;

  // The 4-byte table field: the value's low 16 bits in device order, then two zero bytes.
  static void UpdateInfo(u8* buffer, u32 value);

 private:
  static constexpr u32 kPartitions = 2;
  void GeometryCheck() const;
  void ReadSettings();
  void SettingsCheck() const;
  void LogPartitions();
  void MapBlocks();
  void NotEnoughBlocksCheck(int dut);
  void ImageFitCheck(int dut);
  void CountFreePairs(int dut);
  void CountLostBlocks(int dut);
  // DUT d's physical block of logical block blk; kNoBlock past the device.
  u32 PhysOf(int dut, u64 blk) const;
  // The table page index of page `page` of table block blk.
  u32 TableIndex(u32 blk, u32 page) const;
  // Whether page `page` of table block blk is a table page (else it goes out as the image holds it).
  bool IsTablePage(u32 blk, u32 page) const;
  void PatchForEachSocket(u32 blk, u32 page, DATA_MODE_E& mode, u8* data[MAX_SOCKET_NUM]);
  u32 FreeListPage() const;
  void PatchPage(int dut, u32 blk, u32 page, u8* buffer) const;
  void PatchFreeArea(int dut, u8* buffer) const;
  void EncodeSector(u8* buffer, u32 sector) const;

  BadBlockMgr::PartitionMaps m_maps;
  HostMem<u8> m_pPageBuf[MAX_SOCKET_NUM];
  u32 m_dwDevPartitionSt[kPartitions] = {};
  u32 m_dwDevPartitionLen[kPartitions] = {};
  u32 m_dwDataStart = 0;
  u32 m_dwFreeBlocks = 0;
  u32 m_dwUsableBlocks[MAX_SOCKET_NUM] = {};
  u32 m_dwLostBlocks[MAX_SOCKET_NUM] = {};
  u32 m_dwFreePairs[MAX_SOCKET_NUM] = {};
  // The partition table as the maps take it.
  u32 m_partStart[kPartitions] = {};
  u32 m_partEnd[kPartitions] = {};
  u32 m_noCountLimit[kPartitions] = {};
};
