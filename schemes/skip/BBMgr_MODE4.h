#pragma once
#include "schemes/skip/SkipVariant.h"
#include "schemes/skip/TablePageSkip.h"

// The table page "NAND128MMODE4" with a one-byte count.
class BBMgr_MODE4 : public SkipVariant<BBMgr_MODE4, TablePageSkip> {
 public:
  using SkipVariant::SkipVariant;
  static constexpr u32 kId = 53;
  static constexpr const char* kDtorTrace = "BBMgr_MODE4: dtor\n";
  static constexpr TablePageForm kTableForm = {"NAND128MMODE4", 1, false, false, "..\\bbmgr_mode4.cpp"};

 protected:
  const TablePageForm& TableForm() const override { return kTableForm; }
};
