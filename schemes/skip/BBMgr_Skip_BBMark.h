#pragma once
#include "schemes/skip/MarkTableSkip.h"

// The skip scheme with a 32-code mark table: words 0, 5 and the "Bad Block Marker Offset" carry the mark.
class BBMgr_Skip_BBMark : public MarkTableSkip<BBMgr_Skip_BBMark> {
 public:
  using MarkTableSkip::MarkTableSkip;
  static constexpr u32 kId = 60;
  static constexpr const char* kDtorTrace = "BBMgr_Skip_BBMark: dtor\n";
  void Initialize() override;
};
