#pragma once
#include "schemes/table/RelocationTableScheme.h"

// The relocation table with the boot ROM's BCH code in the table page's spare area.
class BBMgr_Monahans_with_BCH_ECC : public RelocationTableSchemeOf<BBMgr_Monahans_with_BCH_ECC> {
 public:
  using RelocationTableSchemeOf::RelocationTableSchemeOf;
  static constexpr u32 kId = 248;
  static const RelocationTableForm kForm;

 protected:
  SpareCode SpareCodeGet() const override;
};
