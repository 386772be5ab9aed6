#pragma once
#include "schemes/skip/SkipVariant.h"
#include "schemes/skip/TablePageSkip.h"

// The table page "NAND002GMODE5" with a two-byte count, the table block taken into the job, and a short image's
// last block given to the table.
class BBMgr_MODE5 : public SkipVariant<BBMgr_MODE5, TablePageSkip> {
 public:
  using SkipVariant::SkipVariant;
  static constexpr u32 kId = 72;
  static constexpr const char* kDtorTrace = "BBMgr_MODE5: dtor\n";
  static constexpr TablePageForm kTableForm = {"NAND002GMODE5", 2, true, true, "..\\bbmgr_mode5.cpp"};

 protected:
  const TablePageForm& TableForm() const override { return kTableForm; }
};
