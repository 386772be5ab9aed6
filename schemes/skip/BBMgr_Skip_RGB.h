#pragma once
#include "schemes/skip/RequiredGoodSkip.h"

// The required-good range comes from the job's settings.
class BBMgr_Skip_RGB : public RequiredGoodSkip<BBMgr_Skip_RGB> {
 public:
  using RequiredGoodSkip::RequiredGoodSkip;
  static constexpr u32 kId = 94;
  static constexpr const char* kDtorTrace = "BBMgr_Skip_RGB: dtor\n";
  static constexpr const char* kRefusalFormat =
      "BBMgr_Skip_RGB::ReportBadBlock() ERROR:  badblk#%d found within the block#%d~#%d is not allowed\n";
  static constexpr FixedMarkForm kMarkForm = {0, {true, SPMARK_BYTE1_FF_GOOD, {5}}, {true, SPMARK_WORD_FF_GOOD, {0}},
                                              kDataWidthError};
  void ReadRequiredGoodRange();
};
