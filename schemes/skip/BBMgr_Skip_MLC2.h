#pragma once
#include "schemes/skip/Block0PagesOmitted.h"

// The skip scheme leaving fixed pages of block 0 unprogrammed.
class BBMgr_Skip_MLC2 : public Block0PagesOmitted<BBMgr_Skip_MLC2> {
 public:
  using Block0PagesOmitted::Block0PagesOmitted;
  static constexpr u32 kId = 138;
  static constexpr const char* kDtorTrace = "BBMgr_Skip_MLC2: dtor\n";
  static constexpr PageRun kOmittedPages[] = {{4, 9}, {126, 127}};
};
