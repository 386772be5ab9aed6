#pragma once
// A scheme of the skip family: the walk of its base, the constructor every scheme registers and the trace line
// its destructor writes. A member brings its kId and kDtorTrace, and only the operations that differ.
#include "bbm/BBMgr_Skip.h"
#include "ose/Ose.h"

template <class Scheme, class Base = BBMgr_Skip>
class SkipVariant : public Base {
 public:
  using Base::Base;
  static BadBlockMgr* Construct(BadBlockMgr::BB_SCHEME_PARAMS* params) {
    return BadBlockMgr::ConstructInPool<Scheme>(params);
  }
  ~SkipVariant() override { ose::dbgprintf("%s", Scheme::kDtorTrace); }
};
