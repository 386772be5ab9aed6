#pragma once
// The reference model of the skip layouts the end-to-end jobs check, independent of the schemes' walks.
#include <set>
#include <vector>

#include "Types.h"

namespace e2e {

// Page `page` of image block `block`, pages of pageBytes and blocks of pagesPerBlock pages.
inline std::vector<u8> ImagePage(const std::vector<u8>& image, u32 pagesPerBlock, u32 pageBytes, u32 block,
                                 u32 page) {
  const auto at = image.begin() + static_cast<std::ptrdiff_t>((std::size_t{block} * pagesPerBlock + page) * pageBytes);
  return std::vector<u8>(at, at + pageBytes);
}

// The k-th good block from block 0.
inline u32 GoodBlock(const std::set<u32>& bad, u32 k) {
  for (u32 phys = 0;; ++phys)
    if (bad.count(phys) == 0 && k-- == 0) return phys;
}

}  // namespace e2e
