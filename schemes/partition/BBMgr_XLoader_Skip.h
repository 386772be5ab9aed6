#pragma once
#include "schemes/partition/BBMgr_GenericMPF.h"

// The generic multiple-partition scheme under an identifier of its own.
class BBMgr_XLoader_Skip : public BBMgr_GenericMPF {
 public:
  static constexpr u32 kId = 114;
  using BBMgr_GenericMPF::BBMgr_GenericMPF;
  static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params);
};
