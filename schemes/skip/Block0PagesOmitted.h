#pragma once
// Skip schemes for MLC devices whose first block must stay unwritten in a few fixed pages: those pages of
// logical block 0 are neither programmed nor verified on any socket, but a read fills them like any other.
#include <algorithm>

#include "schemes/skip/SkipVariant.h"

struct PageRun {
  u32 first, last;  // inclusive
};

// Scheme brings `static constexpr PageRun kOmittedPages[]`.
template <class Scheme>
class Block0PagesOmitted : public SkipVariant<Scheme> {
 public:
  using SkipVariant<Scheme>::SkipVariant;
  void PageDataGet(u32 blk, u32 page, BadBlockMgr::DATA_MODE_E& mode, u8* data[MAX_SOCKET_NUM],
                   ImagePageInfo& window) override {
    BadBlockMgr::PageDataGet(blk, page, mode, data, window);
    if (blk == 0 && Omitted(page)) std::fill_n(data, MAX_SOCKET_NUM, nullptr);
  }

 private:
  static bool Omitted(u32 page) {
    return std::any_of(std::begin(Scheme::kOmittedPages), std::end(Scheme::kOmittedPages),
                       [page](const PageRun& run) { return run.first <= page && page <= run.last; });
  }
};
