#pragma once
#include "schemes/skip/SkipVariant.h"

// The skip scheme whose logical block 0 always lies in physical block 0, bad or not; the other blocks skip
// the bad ones from block 1 on, and only the blocks the image uses are erased.
class BBMgr_Skip_with_Check_image_ECC : public SkipVariant<BBMgr_Skip_with_Check_image_ECC> {
 public:
  using SkipVariant::SkipVariant;
  static constexpr u32 kId = 254;
  static constexpr const char* kDtorTrace = "BBMgr_Skip_with_Check_image_ECC: dtor\n";
  using BBMgr_Skip::BlockNumTranslate;
  void BlockNumTranslate(u32 logBlk, u32 phys[MAX_SOCKET_NUM], u32 from) override;
  bool BadBlocksReadNotify() override;
  bool NeedBBMStyleErase() override { return true; }

 private:
  const char* RefusalOf(int dut) const;
};
