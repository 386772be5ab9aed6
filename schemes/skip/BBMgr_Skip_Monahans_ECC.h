#pragma once
#include "schemes/skip/SkipVariant.h"

// The skip scheme under its own name.
class BBMgr_Skip_Monahans_ECC : public SkipVariant<BBMgr_Skip_Monahans_ECC> {
 public:
  using SkipVariant::SkipVariant;
  static constexpr u32 kId = 192;
  static constexpr const char* kDtorTrace = "BBMgr_Skip_Monahans_ECC: dtor\n";
};
