#pragma once
#include "schemes/table/NfcGeneratedTableScheme.h"

// The generated main and mirror tables with a four-byte line/column parity over each sector's 512 data bytes.
class BBMgr_MPF_MECC : public NfcGeneratedTableScheme {
 public:
  static constexpr u32 kId = 234;
  static const Form kForm;

  template <class... Params>
  explicit BBMgr_MPF_MECC(Params... params) : NfcGeneratedTableScheme(kForm, params...) {}
  static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params);

 protected:
  void SectorParity(const u8* page, u32 offset, u8* out) const override;
};
