#pragma once
// An independent model of the XSR/GBBM structure pages for the scheme tests.
#include <vector>

#include "Types.h"

namespace xsrmodel {

// The 3-byte line/column parity of 512 bytes, not complemented, from its definition.
inline std::vector<u8> EccOf(const u8* data) {
  u32 lp[2][9] = {}, cp[2][3] = {};
  for (u32 i = 0; i < 512; ++i) {
    for (u32 bit = 0; bit < 8; ++bit) {
      const u32 v = data[i] >> bit & 1u;
      for (u32 k = 0; k < 9; ++k) lp[i >> k & 1u][k] ^= v;
      for (u32 m = 0; m < 3; ++m) cp[bit >> m & 1u][m] ^= v;
    }
  }
  const auto pair = [](const u32 (&p)[2][9], u32 k) { return p[0][k] | p[1][k] << 1; };
  u8 b0 = 0, b1 = 0;
  for (u32 k = 0; k < 4; ++k) {
    b0 = static_cast<u8>(b0 | pair(lp, k) << (2 * k));
    b1 = static_cast<u8>(b1 | pair(lp, k + 4) << (2 * k));
  }
  u8 b2 = static_cast<u8>(pair(lp, 8));
  for (u32 m = 0; m < 3; ++m) b2 = static_cast<u8>(b2 | (cp[0][m] | cp[1][m] << 1) << (2 + 2 * m));
  return {b0, b1, b2};
}

}  // namespace xsrmodel
