#pragma once
// The image covers the whole device; a reserved area of 20 blocks per 1,024 sits below two table blocks at
// the device end. Each socket's user-area bad blocks are replaced downward from the top of the area, every
// logical block goes through the socket's block map, and page 0 of both table blocks holds the socket's
// bad-block table.
#include "HostMemory.h"
#include "bbm/BadBlockMgr.h"

class BBMgrHYUNDAI : public BadBlockMgr {
 public:
  static constexpr u32 kId = 218;

  using BadBlockMgr::BadBlockMgr;
  static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params) { return ConstructInPool<BBMgrHYUNDAI>(params); }

  void Initialize() override;
  void BlockNumTranslate(u32 logBlk, u32 phys[MAX_SOCKET_NUM]) override;
  u32 NumBlocksProgGet() override;
  u32 NumBlocksReadGet() override;
  void PageDataGet(u32 blk, u32 page, DATA_MODE_E& mode, u8* data[MAX_SOCKET_NUM], ImagePageInfo& window) override;
  bool BadBlocksReadNotify() override;
  ~BBMgrHYUNDAI() override;

 private:
  static constexpr u16 kTag = 0x817E;
  static constexpr u32 kRbaPer1024 = 20;
  static constexpr u32 kTableBlocks = 2;

  void AreaCheck() const;
  void PageFitCheck() const;
  template <class T>
  HostMem<T> SchemeMemGet(u32 count) const;
  void SelectionSet() const;
  bool MapBlocks(int dut);
  bool ReplacementsAssign(int dut);
  void TableBlocksCheck(int dut) const;
  void BMPBufferGenerate(int dut);
  void SetSpareAreaValues(u8* page, u8* spare) const;
  bool IsTableBlock(u32 blk) const { return blk >= m_bbt_block[0]; }

  u32 m_usRBAStart = 0;
  u32 m_rba_blocks = 0;
  u32 m_uba_start = 0;
  u32 m_page_bytes = 0;
  u16 m_bad_blk_cnt[MAX_SOCKET_NUM] = {};
  HostMem<u8> m_pBBTPage[MAX_SOCKET_NUM];
  HostMem<u32> m_pBlockMap[MAX_SOCKET_NUM];
  u32 m_bbt_block[kTableBlocks] = {};
};
