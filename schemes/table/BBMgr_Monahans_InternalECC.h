#pragma once
#include "schemes/table/RelocationTableScheme.h"

// The relocation table on a device that writes its own ECC: every block with on-chip ECC, and the table
// page's ECC fields left to the device.
class BBMgr_Monahans_InternalECC : public RelocationTableSchemeOf<BBMgr_Monahans_InternalECC> {
 public:
  using RelocationTableSchemeOf::RelocationTableSchemeOf;
  static constexpr u32 kId = 230;
  static const RelocationTableForm kForm;
  int QueryExpOnChipECCState(int blk) override;

 protected:
  SpareCode SpareCodeGet() const override;
};
