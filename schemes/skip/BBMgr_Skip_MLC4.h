#pragma once
#include "schemes/skip/Block0PagesOmitted.h"
#include "schemes/skip/BBMgr_Skip_MLC2.h"

// BBMgr_Skip_MLC2 under another name.
class BBMgr_Skip_MLC4 : public Block0PagesOmitted<BBMgr_Skip_MLC4> {
 public:
  using Block0PagesOmitted::Block0PagesOmitted;
  static constexpr u32 kId = 176;
  static constexpr const char* kDtorTrace = "BBMgr_Skip_MLC4: dtor\n";
  static constexpr const PageRun (&kOmittedPages)[2] = BBMgr_Skip_MLC2::kOmittedPages;
};
