#pragma once
#include "schemes/skip/SkipVariant.h"

// The skip scheme under its own name.
class BBMgr_Thales_Nav_Skip : public SkipVariant<BBMgr_Thales_Nav_Skip> {
 public:
  using SkipVariant::SkipVariant;
  static constexpr u32 kId = 23;
  static constexpr const char* kDtorTrace = "BBMgr_Thales_Nav_Skip: dtor\n";
};
