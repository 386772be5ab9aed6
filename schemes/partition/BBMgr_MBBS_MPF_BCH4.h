#pragma once
#include "schemes/partition/MbbsPartitionScheme.h"

// The large-page MBBS scheme for boot loaders that read a flash bad-block table: the boot-loader range keeps
// its blocks in place and needs a good block in every group, the other partitions skip bad blocks, and each
// socket's two-bit table (main and mirror, a version byte, four 4-bit BCH codes) goes to two good blocks of a
// reserved area, where the next power-up can read it instead of scanning the marks.
class BBMgr_MBBS_MPF_BCH4 : public MbbsPartitionScheme<BBMgr_MBBS_MPF_BCH4> {
 public:
  using MbbsPartitionScheme::MbbsPartitionScheme;
  static constexpr u32 kId = 249;
  static const PartitionSchemeForm kForm;
  ~BBMgr_MBBS_MPF_BCH4() override;

  void Initialize() override;
  void PageDataGet(u32 blk, u32 page, DATA_MODE_E& mode, u8* data[MAX_SOCKET_NUM], ImagePageInfo& window) override;
  int BB_QueryStyle() override { return BBMARK_TABLE; }
  int BB_InitialHandleBBMark() override;
  int BB_TableQueryPage(int index, int& blk, int& page) override;
  int BB_TableAnalyzeResult(int index, u16* buf[MAX_SOCKET_NUM]) override;
  int BB_TableGetNumPages() override { return static_cast<int>(m_dwBBTReserved); }
  bool BB_GetBadBlockInfo(u8* info) override;

  // The partitions, then the boot-loader range, its group and the table version settings.
  u32 ReadPartitions();
  void MapBlocks();

 private:
  static constexpr u32 kMainBytes = 2048;
  static constexpr u32 kSectors = 4;
  static constexpr u32 kSectorBytes = 512;
  static constexpr u32 kCodeBytes = 8;
  static constexpr u32 kMagicAt = kMainBytes + 56;
  static constexpr u32 kVersionAt = kMainBytes + 60;
  static constexpr u32 kAllFound = 0x0F;

  void ReadTableArea();
  void KeepTableBlocksSelected();
  void MapTableBlocks(int dut);
  void CreateBBT();
  bool Active(int dut) const { return m_FlashProgAPI_p->SocketStateGet(static_cast<u16>(4 - dut)) == 1; }
  bool TableFound(int dut) const { return (m_BBTExist & 1u << dut) != 0; }
  // DUT d's table page in the device's byte order, its magic `magic`.
  u8* TablePage(int dut, const char* magic);
  void ConvertLogicPageToPhysicalPage(const u8* logical, u8* physical) const;
  void ConvertPhysicalPageToLogicPage(const u8* physical, u8* logical) const;

  u32 m_dwBBSPart = 0;
  u32 m_dwBBTLocation = m_dev_blocks - 1;
  u32 m_dwBBTReserved = 4;
  u32 m_dwUBootGroup = 3;
  u32 m_dwBBTInitVersion = 0;
  u8 m_bResetBBTVersion = 0;
  u8 m_BBTExist = 0;
  HostMem<u8> m_pBBTPage[MAX_SOCKET_NUM];
  HostMem<u8> m_pBBTPhysPage[MAX_SOCKET_NUM];
};
