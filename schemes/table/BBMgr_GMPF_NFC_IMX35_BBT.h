#pragma once
#include "schemes/table/NfcGeneratedTableScheme.h"

// The generated main and mirror tables with the controller's Reed-Solomon parity over each sector's 519 bytes.
class BBMgr_GMPF_NFC_IMX35_BBT : public NfcGeneratedTableScheme {
 public:
  static constexpr u32 kId = 220;
  static const Form kForm;

  template <class... Params>
  explicit BBMgr_GMPF_NFC_IMX35_BBT(Params... params) : NfcGeneratedTableScheme(kForm, params...) {}
  static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params);

 protected:
  void SectorParity(const u8* page, u32 offset, u8* out) const override;
};
