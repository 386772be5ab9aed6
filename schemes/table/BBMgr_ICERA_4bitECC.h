#pragma once
#include "schemes/table/IceraScheme.h"

// The ICERA layout with a 52-bit BCH parity (four bit errors) per 528-byte sector of the header pages, and the
// last block of the fourth boot copy named in the header.
class BBMgr_ICERA_4bitECC : public IceraScheme {
 public:
  static constexpr u32 kId = 240;
  using IceraScheme::IceraScheme;
  static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params) { return ConstructInPool<BBMgr_ICERA_4bitECC>(params); }
  ~BBMgr_ICERA_4bitECC() override;

 protected:
  const char* ClassName() const override { return "BBMgr_ICERA_4bitECC"; }
  void PatchBootEntries(u8* header, int dut) override;
  void AddSectorCode(u8* page) const override;
  bool SectorCodeHolds(u8* page, int dut, int index) const override;
};
