#pragma once
// The image stays in place; each socket's bad blocks are replaced from a reserved area at the device end,
// and the socket's map of bad and replacement blocks goes into block 0 page 0, behind the image's first
// eight bytes.
#include "HostMemory.h"
#include "bbm/BadBlockMgr.h"

class BBMgrFS : public BadBlockMgr {
 public:
  static constexpr u32 kId = 11;
  static constexpr u32 kMapStart = 8;

  using BadBlockMgr::BadBlockMgr;
  static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params) { return ConstructInPool<BBMgrFS>(params); }

  void Initialize() override;
  void BlockNumTranslate(u32 logBlk, u32 phys[MAX_SOCKET_NUM]) override;
  u32 NumBlocksProgGet() override;
  u32 NumBlocksReadGet() override;
  void PageDataGet(u32 blk, u32 page, DATA_MODE_E& mode, u8* data[MAX_SOCKET_NUM], ImagePageInfo& window) override;
  bool BadBlocksReadNotify() override;
  ~BBMgrFS() override;

 private:
  static constexpr u32 kUBAStartNo = 0;

  void MapBuffersGet();
  void AreaCheck() const;
  void MapFitCheck() const;
  bool BMPBufferGenerate();
  bool PoolTooSmall(int dut);
  bool ReplacementsAssign(int dut);
  void MapPageBuild(int dut);
  void Store16(u8* at, u16 value) const;

  u32 m_usRBAStartNo = 0;
  u32 m_usRBABlkAmount = 0;
  u32 m_fs_page_bytes = 0;
  HostMem<u8> m_pMapPage[MAX_SOCKET_NUM];
  HostMem<u8> m_pOutPage[MAX_SOCKET_NUM];
};
