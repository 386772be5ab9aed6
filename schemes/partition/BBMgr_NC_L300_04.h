#pragma once
#include "schemes/partition/NumberedQmpScheme.h"

// The numbered QMP partitions with partition 0 one-to-one on the device and block 7 required good; on a
// 16-bit bus "BB Mark position" counts words.
class BBMgr_NC_L300_04 : public NumberedQmpScheme {
 public:
  static constexpr u32 kId = 182;
  static const NumberedQmpForm kNumbering;
  template <class... Params>
  explicit BBMgr_NC_L300_04(Params... params) : NumberedQmpScheme(kNumbering, params...) {}
  static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params);
  ~BBMgr_NC_L300_04() override;
};
