#pragma once
#include "schemes/table/RelocationTableScheme.h"

// The relocation table with the 6-byte Monahans ECC of each sector in the table page's spare area.
class BBMgr_Monahans : public RelocationTableSchemeOf<BBMgr_Monahans> {
 public:
  using RelocationTableSchemeOf::RelocationTableSchemeOf;
  static constexpr u32 kId = 108;
  static const RelocationTableForm kForm;
};
