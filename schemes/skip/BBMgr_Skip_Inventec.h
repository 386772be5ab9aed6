#pragma once
#include "schemes/skip/RequiredGoodSkip.h"

// Blocks 0 to 9 must be good; on an 8-bit bus a block is bad where spare byte 5, 21, 37 or 53 is not 0xFF.
class BBMgr_Skip_Inventec : public RequiredGoodSkip<BBMgr_Skip_Inventec> {
 public:
  using RequiredGoodSkip::RequiredGoodSkip;
  static constexpr u32 kId = 88;
  static constexpr const char* kDtorTrace = "BBMgr_Skip_Inventec: dtor\n";
  static constexpr const char* kRefusalFormat =
      "BBMgr_Skip_Inventec::ReportBadBlock() ERROR:  badblk#%d found within the block#%d~#%d is not allowed\n";
  static constexpr FixedMarkForm kMarkForm = {0, {true, SPMARK_BYTE1_NOTFF_BAD, {5, 21, 37, 53}},
                                              {true, SPMARK_WORD_FF_GOOD, {0}}, kDataWidthError};
  void ReadRequiredGoodRange();
};
