#pragma once
#include "schemes/skip/Block0PagesOmitted.h"
#include "schemes/skip/BBMgr_Skip_MLC2.h"

// BBMgr_Skip_MLC2 under another name.
class BBMgr_Skip_MLC5 : public Block0PagesOmitted<BBMgr_Skip_MLC5> {
 public:
  using Block0PagesOmitted::Block0PagesOmitted;
  static constexpr u32 kId = 186;
  static constexpr const char* kDtorTrace = "BBMgr_Skip_MLC5: dtor\n";
  static constexpr const PageRun (&kOmittedPages)[2] = BBMgr_Skip_MLC2::kOmittedPages;
};
