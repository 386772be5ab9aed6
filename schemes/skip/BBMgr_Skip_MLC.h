#pragma once
#include "schemes/skip/Block0PagesOmitted.h"

// The skip scheme leaving fixed pages of block 0 unprogrammed.
class BBMgr_Skip_MLC : public Block0PagesOmitted<BBMgr_Skip_MLC> {
 public:
  using Block0PagesOmitted::Block0PagesOmitted;
  static constexpr u32 kId = 98;
  static constexpr const char* kDtorTrace = "BBMgr_Skip_MLC: dtor\n";
  static constexpr PageRun kOmittedPages[] = {{2, 5}, {126, 127}};
};
