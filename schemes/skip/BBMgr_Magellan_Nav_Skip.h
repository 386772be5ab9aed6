#pragma once
#include "schemes/skip/MarkTableSkip.h"

// The skip scheme for 8-bit large-block devices marked in spare byte 5.
class BBMgr_Magellan_Nav_Skip : public MarkTableSkip<BBMgr_Magellan_Nav_Skip> {
 public:
  using MarkTableSkip::MarkTableSkip;
  static constexpr u32 kId = 150;
  static constexpr const char* kDtorTrace = "BBMgr_Magellan_Nav_Skip: dtor\n";
  static constexpr FixedMarkForm kMarkForm = {
      64, {true, SPMARK_BYTE1_FF_GOOD, {5}}, {false, SPMARK_NO_CHECK, {}}, kDataWidthError};
  void Initialize() override;
};
