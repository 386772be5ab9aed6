#pragma once
#include "schemes/skip/BootAreaReplacement.h"

// A socket with more bad blocks anywhere on the device than the boot area's reserve is refused.
class BBMgrPAN_No_Map : public SkipVariant<BBMgrPAN_No_Map, BootAreaReplacement> {
 public:
  using SkipVariant::SkipVariant;
  static constexpr u32 kId = 127;
  static constexpr const char* kDtorTrace = "BBMgrPAN_No_Map: dtor\n";

 protected:
  bool BootBadBlockCheck(int dut, bool& rejected) override;
};
