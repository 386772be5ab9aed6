#pragma once
#include "schemes/table/RelocationTableScheme.h"

// The relocation table with on-chip ECC from block "OMAP ECC Block Cnt" on; the blocks below it, the table's
// among them, carry the software 6-byte code.
class BBMgr_Monahans_InternalECC_V2 : public RelocationTableSchemeOf<BBMgr_Monahans_InternalECC_V2> {
 public:
  using RelocationTableSchemeOf::RelocationTableSchemeOf;
  static constexpr u32 kId = 233;
  static const RelocationTableForm kForm;
  int QueryExpOnChipECCState(int blk) override;

 protected:
  void ReadFirstSettings() override;
  SpareCode SpareCodeGet() const override;

 private:
  u32 m_omap_ecc_blocks = 1;
};
