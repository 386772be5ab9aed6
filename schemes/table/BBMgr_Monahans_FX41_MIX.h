#pragma once
#include "bbm/BadBlockMgr.h"

// A front area handled by the Monahans relocation table, a FlashFX Pro 4.1 image behind it and the Monahans
// reserved pool at the end of the device; each area is delegated to a child scheme built through the registry.
class BBMgr_Monahans_FX41_MIX : public BadBlockMgr {
 public:
  static constexpr u32 kId = 236;

  using BadBlockMgr::BadBlockMgr;
  // The registered factory: the scheme and its two children share the scheme budget.
  static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params);
  // The registered scheme `id` built with `params`.
  static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params, int id);
  ~BBMgr_Monahans_FX41_MIX() override;

  void Initialize() override;
  void BlockNumTranslate(u32 logBlk, u32 phys[MAX_SOCKET_NUM]) override;
  u32 NumBlocksProgGet() override;
  u32 NumBlocksReadGet() override;
  void PageDataGet(u32 blk, u32 page, DATA_MODE_E& mode, u8* data[MAX_SOCKET_NUM], ImagePageInfo& window) override;
  void PageDataGetRead(u32 blk, u32 page, u8*& dst, ImagePageInfo& window) override;
  int ReportBadBlock(u16 dutMask, u32 blk) override;
  void NewDevicesNotify() override;
  bool BadBlocksReadNotify() override;
  int QueryExpOnChipECCState(int blk) override;

 private:
  BadBlockMgr& Monahans() const;
  BadBlockMgr& Fx41() const;
  // Device blocks the FlashFX child does not see: the front area and the pool.
  u32 OutsideFx41() const { return m_mon_reserved_blocks + m_mon_area_blocks; }
  // The first of the FlashFX child's two map blocks, in device numbers.
  u32 MapPairStart() const;
  void ChildrenBuild();
  static void ChildStart(BadBlockMgr& child);
  static void ChildFree(BadBlockMgr*& child);

  BadBlockMgr* m_pMonahansBBM = nullptr;
  BadBlockMgr* m_pFX41BBM = nullptr;
  u32 m_mon_area_blocks = 6;
  u32 m_mon_reserved_blocks = 5;
};
