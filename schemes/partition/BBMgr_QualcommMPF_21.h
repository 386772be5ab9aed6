#pragma once
#include "schemes/partition/NumberedQmpScheme.h"

// The numbered QMP partitions, every partition skipping its bad blocks; on a 16-bit bus "BB Mark position"
// counts bytes.
class BBMgr_QualcommMPF_21 : public NumberedQmpScheme {
 public:
  static constexpr u32 kId = 115;
  static const NumberedQmpForm kNumbering;
  template <class... Params>
  explicit BBMgr_QualcommMPF_21(Params... params) : NumberedQmpScheme(kNumbering, params...) {}
  static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params);
  ~BBMgr_QualcommMPF_21() override;
};
