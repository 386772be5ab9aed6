#pragma once
#include "schemes/table/IceraScheme.h"

// The ICERA layout with a 14-bit line/column code per 528-byte sector of the header pages.
class BBMgr_ICERA : public IceraScheme {
 public:
  static constexpr u32 kId = 152;
  using IceraScheme::IceraScheme;
  static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params) { return ConstructInPool<BBMgr_ICERA>(params); }
  ~BBMgr_ICERA() override;

 protected:
  const char* ClassName() const override { return "BBMgr_ICERA"; }
  void AddSectorCode(u8* page) const override;
  bool SectorCodeHolds(u8* page, int dut, int index) const override;

 private:
  // The code of sector k, with its own two code bytes counted as 0.
  u32 SectorCode(u8* page, u32 k) const;
};
