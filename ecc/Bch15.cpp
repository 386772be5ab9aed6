/*
 * Derives the generator of a 16-bit-correcting BCH code from its roots and uses it to compute boot
 * ROM parity. The BCH constructor does field arithmetic on exponents through a power table and its
 * inverse, and multiplies out one factor per root. CalBootRomEcc does not call encode; it turns
 * the generator into byte tables once and runs the faster divider over the data, while encode
 * divides coefficient by coefficient.
 */
#include "ecc/Bch15.h"

#include <algorithm>

#include "ecc/BinaryDivider.h"
#include "ecc/Bits.h"
#include "ose/Ose.h"

namespace ecc {
namespace {

constexpr int kFieldOrder = 0x7FFF;  // 2^15 - 1
constexpr int kRoots = BCH::kGeneratorDegree;
constexpr int kMessageBytes = 2080;

// x^15 + x + 1, coefficients from x^15 down to x^0.
constexpr int pp[16] = {1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 1};

// Entry i = alpha^i for i below 32,767; the last entry is the zero element.
const std::array<int, kFieldOrder + 1>& exp2IntConversionTable() {
  static const auto table = [] {
    int reduction = 0;
    for (int j = 1; j < 16; ++j) reduction |= pp[j] << (15 - j);
    std::array<int, kFieldOrder + 1> t{};
    int value = 1;
    for (int i = 0; i < kFieldOrder; ++i) {
      t[i] = value;
      value <<= 1;
      // Replaces x^15 by x + 1: entry 14 is 0x4000, and entry 15 becomes 3.
      if (value >> 15) value = (value & kFieldOrder) ^ reduction;
    }
    // With an entry for the zero element, add needs no special case for kZero.
    t[kFieldOrder] = 0;
    return t;
  }();
  return table;
}

// The generator's roots: every conjugate of alpha^1 to alpha^32, ascending.
std::array<int, kRoots> root() {
  std::array<int, kRoots> roots{};
  int count = 0;
  // Doubling an exponent gives its conjugates, so odd starts suffice: 2 and 4 already follow from
  // 1. Sixteen starts with 15 conjugates each fill the 240 places exactly.
  for (int j = 1; j < 32; j += 2) {
    for (int k = 0, r = j; k < 15; ++k, r = 2 * r % kFieldOrder) roots[count++] = r;
  }
  std::sort(roots.begin(), roots.end());
  return roots;
}

using Divider = detail::BinaryDivider<BCH::kGeneratorDegree>;

}  // namespace

BCH::BCH() {
  const auto& exp = exp2IntConversionTable();
  for (int i = 0; i < kFieldOrder; ++i) log_[exp[i]] = i;
  log_[0] = kZero;

  std::array<int, kGeneratorDegree + 1> product{};
  std::array<int, kGeneratorDegree + 1> next{};
  product[0] = 0;  // the polynomial 1
  int degree = 0;
  for (int r : root()) {
    const int factor[2] = {r, 0};  // x - alpha^r
    // The product needs its own buffer, because polyMult clears the output before it reads the
    // factors.
    polyMult(product.data(), degree, factor, 1, next.data());
    product = next;
    ++degree;
  }
  // Still in exponent form: 0 stands for the coefficient 1 and kZero for 0. The roots are closed
  // under squaring, so no other value should occur.
  for (int k = 0; k <= kGeneratorDegree; ++k) {
    if (product[k] == 0) {
      generator_[k] = 1;
    } else if (product[k] == kZero) {
      generator_[k] = 0;
    } else {
      ose::dbgprintf("BCH constructor error!\n");
      generator_[k] = product[k];
    }
  }
}

// Adding exponents multiplies elements, as in 32,766 + 2 giving 1; zero has no exponent and must
// be caught first.
int BCH::multiply(int a, int b) { return a == kZero || b == kZero ? kZero : (a + b) % kFieldOrder; }

int BCH::add(int a, int b) const {
  const auto& exp = exp2IntConversionTable();
  return log_[exp[a] ^ exp[b]];
}

void BCH::polyMult(const int* p, int degP, const int* q, int degQ, int* out) const {
  std::fill(out, out + degP + degQ + 1, kZero);
  for (int i = 0; i <= degP; ++i) {
    for (int j = 0; j <= degQ; ++j) out[i + j] = add(out[i + j], multiply(p[i], q[j]));
  }
}

void BCH::findRemainderGF2(const int* message, int messageDegree, const int* generator, int generatorDegree,
                           int* remainder) {
  std::fill(remainder, remainder + generatorDegree, 0);
  for (int d = messageDegree; d >= 0; --d) {
    // The coefficient about to leave the register decides the subtraction. The generator's top
    // coefficient is taken as 1 and not read.
    const int top = remainder[generatorDegree - 1];
    std::copy_backward(remainder, remainder + generatorDegree - 1, remainder + generatorDegree);
    remainder[0] = message[d];
    if (top != 0) {
      for (int k = 0; k < generatorDegree; ++k) remainder[k] ^= generator[k];
    }
  }
}

// The message array holds 16,880 coefficients with the data from index 240 up; the lower ones are
// overwritten.
void BCH::encode(int* message, int* parity) const {
  std::fill(message, message + kGeneratorDegree, 0);
  findRemainderGF2(message, kMessageDegree, generator(), kGeneratorDegree, parity);
}

void CalBootRomEcc(const u8* data, u8* out) {
  static const BCH code;
  static const Divider::Tables tables = Divider::MakeTables(Divider::FromCoefficients(code.generator()));
  Divider divider(tables);
  divider.PushWords(data, kMessageBytes, detail::LsbFirstBytes);
  u8 remainder[Divider::kBytes];
  divider.StoreRemainder(remainder);
  // Reversing both the byte order and the bits within each byte puts the x^0 coefficient in bit 7
  // of out[0].
  for (unsigned i = 0; i < Divider::kBytes; ++i) out[i] = bits::Reverse8(remainder[Divider::kBytes - 1 - i]);
}

}  // namespace ecc
