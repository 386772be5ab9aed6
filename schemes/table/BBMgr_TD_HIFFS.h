#pragma once
// The image stays in place; a reserve of the bad-block limit plus two blocks ends the device. Each socket's
// user-area bad blocks are replaced downward from the last block, and a checksummed map sector of the
// reserve goes, in two copies, into page 0 of the two good blocks at the reserve's bottom.
#include <memory>

#include "bbm/BadBlockMgr.h"

class BBMgr_TD_HIFFS : public BadBlockMgr {
 public:
  static constexpr u32 kId = 214;
  static constexpr u32 kSectorBytes = 512;

  using BadBlockMgr::BadBlockMgr;
  static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params) { return ConstructInPool<BBMgr_TD_HIFFS>(params); }

  void Initialize() override;
  void BlockNumTranslate(u32 logBlk, u32 phys[MAX_SOCKET_NUM]) override;
  u32 NumBlocksProgGet() override;
  u32 NumBlocksReadGet() override;
  void PageDataGet(u32 blk, u32 page, DATA_MODE_E& mode, u8* data[MAX_SOCKET_NUM], ImagePageInfo& window) override;
  bool BadBlocksReadNotify() override;
  ~BBMgr_TD_HIFFS() override;

 private:
  void LimitCheck();
  void ImageCheck() const;
  void SelectionSet();
  void SocketMapBuild(int dut);
  void ReplacementsAssign(int dut, u8* sector);
  u8* Entry(u8* sector, u32 blk) const;

  u32 m_map_blk_1 = 0;
  u32 m_map_blk_2 = 0;
  u32 m_reserve_start = 0;
  u32 m_Map_PhyBlk_1[MAX_SOCKET_NUM] = {};
  u32 m_Map_PhyBlk_2[MAX_SOCKET_NUM] = {};
  std::unique_ptr<u8[]> m_pMapSector1[MAX_SOCKET_NUM];
  std::unique_ptr<u8[]> m_pMapSector2[MAX_SOCKET_NUM];
};
