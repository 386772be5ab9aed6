#pragma once
// The ICERA modem layout: header copies at fixed blocks (page 0 the image's header patched per socket, page 1
// the socket's bad-block bitmap), boot-code copies with a pool of spare blocks, then up to five file-system
// partitions each skip-mapped from its start; the bitmaps are read back as the bad-block information of a used
// device. Pages are built in bus byte order; the member supplies the sector code of the two header pages.
#include "HostMemory.h"
#include "bbm/BadBlockMgr.h"

class IceraScheme : public BadBlockMgr {
 public:
  static constexpr u32 kFsPartitions = 5;

  using BadBlockMgr::BadBlockMgr;

  void Initialize() override;
  void BlockNumTranslate(u32 logBlk, u32 phys[MAX_SOCKET_NUM]) override;
  u32 NumBlocksProgGet() override;
  u32 NumBlocksReadGet() override;
  void PageDataGet(u32 blk, u32 page, DATA_MODE_E& mode, u8* data[MAX_SOCKET_NUM], ImagePageInfo& window) override;
  bool BadBlocksReadNotify() override;
  bool BBMDisturbBlankCheck() override;
  int BB_QueryStyle() override;
  int BB_InitialHandleBBMark() override;
  int BB_TableQueryPage(int index, int& blk, int& page) override;
  int BB_TableAnalyzeResult(int index, u16* buf[MAX_SOCKET_NUM]) override;
  int BB_TableGetNumPages() override;
  bool BB_GetBadBlockInfo(u8* info) override;

  // The first used partition holding blk; -1 for none.
  int FindFSPartition(u32 blk) const;

 protected:
  static constexpr u32 kSectorBytes = 528;
  static constexpr u32 kSpareBytesPerSector = 16;

  // The class name the debug lines carry.
  virtual const char* ClassName() const = 0;
  // The header's entries beyond the four boot copies' first blocks (bus byte order); none by default.
  virtual void PatchBootEntries(u8* header, int dut);
  // The sector code of a page in bus byte order.
  virtual void AddSectorCode(u8* page) const = 0;
  // Whether the sector code of a page read back (bus byte order) holds; dut and index only name it.
  virtual bool SectorCodeHolds(u8* page, int dut, int index) const = 0;
  // Socket dut's physical block of logical block blk in the boot area.
  u32 BootBlock(u32 blk, int dut);
  u32 Sectors() const { return m_page_sz_bytes / kSectorBytes; }

  u32 m_dwNumHeaderCpy = 4;
  u32 m_dwBootCodeBlocks = 1;

 private:
  void ReadSettings();
  void ReadPartitions();
  void SetAllowances();
  void GeometryCheck() const;
  void SelectBlocks() const;
  void ReservedAreaCheck();
  void LogSettings() const;
  bool IsUsed(u32 j) const { return m_dwFSStart[j] < Programmed() && m_dwFSDataBlocks[j] != 0; }
  u32 Programmed() const;
  // True when the socket fails an area limit and the host ends the job.
  bool AreaLimitsFail(int dut);
  void BuildHeaderPage(int dut, u32 blk, const u8* imagePage);
  void BuildBitmapPage(int dut);
  u8* CodedCopy(int dut, const u8* busPage);
  // A page read back from socket dut, in bus byte order in its code page.
  u8* ReadBackPage(int dut, u16* read);

  u32 m_dwRBAStart = 0;
  u32 m_dwRBASize = 0;
  u32 m_dwUBAStart = 0;
  u32 m_dwUBASize = 0;
  int m_lLastTablePage = -1;
  HostMem<u8> m_BadBlockInfo_p;
  u32 m_dwMaxBBallowedWithinHeaderArea = 0;
  u32 m_dwBootCodeCopies = 4;
  u32 m_dwImageFSStartBlock = 16;
  u32 m_dwFSStart[kFsPartitions] = {};
  u32 m_dwFSDataBlocks[kFsPartitions] = {};
  u32 m_dwFSBBMax[kFsPartitions] = {};
  u32 m_dwBootSpare = 0;
  HostMem<u8> m_pHeaderPage[MAX_SOCKET_NUM];
  HostMem<u8> m_pBitmapPage[MAX_SOCKET_NUM];
  HostMem<u8> m_pEccPage[MAX_SOCKET_NUM];
};
