#pragma once
#include "schemes/skip/BootAreaReplacement.h"

// The job sets how many bad blocks the boot area may hold; bad blocks above it do not count.
class BBMgrPAN_No_Map_Config : public SkipVariant<BBMgrPAN_No_Map_Config, BootAreaReplacement> {
 public:
  using SkipVariant::SkipVariant;
  static constexpr u32 kId = 169;
  static constexpr const char* kDtorTrace = "BBMgrPAN_No_Map_Config: dtor\n";
  void Initialize() override;

 protected:
  bool BootBadBlockCheck(int dut, bool& rejected) override;
};
