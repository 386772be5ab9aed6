#pragma once
#include "schemes/skip/MarkTableSkip.h"

// The skip scheme for a file system that keeps its boot structures in blocks 0 and 1: a socket with either
// of them bad is refused.
class BBMgr_EMP_SDKR2A : public MarkTableSkip<BBMgr_EMP_SDKR2A> {
 public:
  using MarkTableSkip::MarkTableSkip;
  static constexpr u32 kId = 146;
  static constexpr const char* kDtorTrace = "BBMgr_EMP_SDKR2A:\tdtor\n";
  static constexpr FixedMarkForm kMarkForm = {7, {true, SPMARK_BYTE1_FF_GOOD, {0, 1, 5}},
                                              {true, SPMARK_BYTE1_FF_GOOD, {0, 1, 5}},
                                              "device\tdata width specified niether 16\tnor\t8!?"};
  void Initialize() override;
  bool BadBlocksReadNotify() override;
};
