#pragma once
#include "bbm/BadBlockMgr.h"

// Three drives at fixed blocks, each skipping the bad blocks of its own range; the first eight pages of
// logical block 0 carry a per-socket 16 KiB system block that lists the drives and the bad blocks met.
class BBMgr_PantechH9_Skip : public BadBlockMgr {
 public:
  static constexpr u32 kId = 118;
  static constexpr u32 kDrives = 3;
  static constexpr u32 kSystemBlockBytes = 16384;
  static constexpr u32 kSystemPages = 8;
  static constexpr u32 kSystemPageBytes = 2112;
  // A padding entry of the block map: a logical block no drive uses.
  static constexpr u32 kPadding = 0xFFFFFFFFu;

  using BadBlockMgr::BadBlockMgr;
  static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params);
  ~BBMgr_PantechH9_Skip() override;

  void Initialize() override;
  void BlockNumTranslate(u32 logBlk, u32 phys[MAX_SOCKET_NUM]) override;
  u32 NumBlocksProgGet() override;
  u32 NumBlocksReadGet() override;
  void PageDataGet(u32 blk, u32 page, DATA_MODE_E& mode, u8* data[MAX_SOCKET_NUM], ImagePageInfo& window) override;
  bool BadBlocksReadNotify() override;

  static const char* const m_sBootDMSSSize;
  static const char* const m_sData1Size;
  static const char* const m_sData2Size;
  static const char m_nand_nfs_id[8];
  static const char m_OKNFS_SYS_VER[19];

 private:
  void GeometryCheck() const;
  void ReadDriveSizes();
  void SelectDriveBlocks() const;
  void BMPBufferGenerate();
  void init_system_block(int dut);
  void fill_h9_system_parameters(int dut);
  void MapBlocks(int dut);
  // Maps `count` logical blocks from `first` onward; returns the last physical block given, or kPadding.
  u32 MapDrive(int dut, u32 first, u32 count, const u32* bad, u32 badCount, u32& cursor);
  void gen_nand_system_block_image(int dut);
  void add_bad_block(u32 drive, u32 block);
  static u32 getLogicalPartion(u32 block);
  u32 DriveBlocks(u32 drive);

  u32 m_DriveStart[kDrives] = {};
  u32 m_DriveSize[kDrives] = {};
  u32 m_BadCount[kDrives] = {};
  HostMem<u32> m_BlockMap[MAX_SOCKET_NUM];
  HostMem<u8> m_SystemBlock[MAX_SOCKET_NUM];
  HostMem<u8> m_SystemPages[MAX_SOCKET_NUM];
  u8* m_CurSystemBlock = nullptr;
};
