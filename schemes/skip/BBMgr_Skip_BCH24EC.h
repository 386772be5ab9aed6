#pragma once
#include "schemes/skip/SkipVariant.h"

// The skip scheme under its own name.
class BBMgr_Skip_BCH24EC : public SkipVariant<BBMgr_Skip_BCH24EC> {
 public:
  using SkipVariant::SkipVariant;
  static constexpr u32 kId = 251;
  static constexpr const char* kDtorTrace = "BBMgr_Skip_BCH24EC: dtor\n";
};
