#pragma once
// A plain GF(2^m) for checking codewords against their roots; it shares nothing with the encoders.
#include <vector>

#include "Types.h"

namespace ecc_test {

class TestField {
 public:
  TestField(unsigned bits, u32 polynomial) : bits_(bits), polynomial_(polynomial) {}

  u32 Mul(u32 a, u32 b) const {
    u32 product = 0;
    for (unsigned k = 0; k < bits_; ++k) {
      if (b >> k & 1u) product ^= a;
      a <<= 1;
      if (a >> bits_ & 1u) a ^= polynomial_;
    }
    return product;
  }

  u32 AlphaPower(unsigned e) const {
    u32 v = 1;
    for (unsigned i = 0; i < e; ++i) v = Mul(v, 2);
    return v;
  }

  // A polynomial over GF(2^m) (or GF(2): coefficients 0 and 1), highest degree first, at x.
  u32 Evaluate(const std::vector<u32>& coefficientsHighFirst, u32 x) const {
    u32 acc = 0;
    for (u32 c : coefficientsHighFirst) acc = Mul(acc, x) ^ c;
    return acc;
  }

  // The powers e of alpha at which the polynomial is not zero, among first..last.
  std::vector<unsigned> NonRoots(const std::vector<u32>& coefficientsHighFirst, unsigned first, unsigned last) const {
    std::vector<unsigned> bad;
    for (unsigned e = first; e <= last; ++e) {
      if (Evaluate(coefficientsHighFirst, AlphaPower(e)) != 0) bad.push_back(e);
    }
    return bad;
  }

 private:
  unsigned bits_;
  u32 polynomial_;
};

// Bits of a byte, in the order asked.
inline void AppendMsbFirst(std::vector<u32>& bits, u32 value, unsigned width) {
  for (unsigned k = width; k-- > 0;) bits.push_back(value >> k & 1u);
}
inline void AppendLsbFirst(std::vector<u32>& bits, u32 value, unsigned width) {
  for (unsigned k = 0; k < width; ++k) bits.push_back(value >> k & 1u);
}

}  // namespace ecc_test
