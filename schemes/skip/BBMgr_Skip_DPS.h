#pragma once
#include "bbm/MarkTables.h"

// The image over each socket's good blocks from block 0, its last four blocks on the four highest good
// blocks. Page 0 of each of those four (the DPS page, four sections of 512 + 16 bytes) is patched per
// socket: its block numbers translated, the socket's bad-block count filled in, each section's code redone.
class BBMgr_Skip_DPS : public BadBlockMgr {
 public:
  static constexpr u32 kId = 84;
  static constexpr u32 kDpsBlocks = 4;

  using BadBlockMgr::BadBlockMgr;
  static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params);
  ~BBMgr_Skip_DPS() override;

  // Error 552 for a page shorter than the DPS page or fewer than four blocks to program; 553 for a bus
  // other than 8 bits.
  void Initialize() override;
  void BlockNumTranslate(u32 logBlk, u32 phys[MAX_SOCKET_NUM]) override;
  u32 NumBlocksProgGet() override;
  // A read leaves the four DPS blocks out.
  u32 NumBlocksReadGet() override;
  void PageDataGet(u32 blk, u32 page, DATA_MODE_E& mode, u8* data[MAX_SOCKET_NUM], ImagePageInfo& window) override;
  bool HasSpecialBBmark() override;
  u16* GetSpecialBBmark() override;
  virtual void BlockNumTranslate(u32 logBlk, u32 phys[MAX_SOCKET_NUM], u32 from);

 private:
  void GeometryCheck();
  void BuildMarkTable();
  // The (count + 1)-th good block of DUT d counted down from `top`.
  u32 GoodBlockFromTop(int dut, u32 top) const;
  void PatchDpsPage(int dut, u8* page) const;

  HostMem<u8> m_pPageBuf[MAX_SOCKET_NUM];
  MarkCodeTable m_mark;
};
