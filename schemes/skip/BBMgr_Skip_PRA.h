#pragma once
#include "schemes/skip/SkipVariant.h"

// The skip scheme over a private area: only the first "Blocks of Private Area" logical blocks are programmed.
class BBMgr_Skip_PRA : public SkipVariant<BBMgr_Skip_PRA> {
 public:
  using SkipVariant::SkipVariant;
  static constexpr u32 kId = 107;
  static constexpr const char* kDtorTrace = "BBMgr_Skip_PRA: dtor\n";
  void Initialize() override;
  u32 NumBlocksProgGet() override;

 private:
  u32 m_dwPrivateAreaBlocks = 33;
};
