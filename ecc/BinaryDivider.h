#pragma once
// Systematic encoding of binary cyclic codes: R(x) = M(x) x^Degree mod g(x), the message fed highest
// degree first, one byte (or one bit) per step.
#include <array>

#include "Types.h"

namespace ecc::detail {

template <unsigned Degree>
class BinaryDivider {
  static_assert(Degree >= 8, "a byte step needs at least eight register bits");

 public:
  static constexpr unsigned kWords = (Degree + 63) / 64;
  static constexpr unsigned kBytes = (Degree + 7) / 8;
  // Left-aligned register: r_(Degree-1) in bit 63 of word 0, the bits below r_0 always 0.
  using Register = std::array<u64, kWords>;
  // Row v = v(x) x^Degree mod g(x), v read with bit 7 as the x^7 coefficient; row 1 is g without x^Degree.
  using Table = std::array<Register, 256>;

  // The generator's terms below x^Degree, from hexadecimal digits of all its coefficients, x^Degree first.
  static constexpr Register FromHex(const char* hex) {
    unsigned digits = 0;
    while (hex[digits] != '\0') ++digits;
    Register low{};
    for (unsigned d = 0; d < digits; ++d) {
      const char c = hex[digits - 1 - d];
      const unsigned value = c <= '9' ? unsigned(c - '0') : unsigned(c - 'A' + 10);
      for (unsigned b = 0; b < 4; ++b) {
        if ((value >> b & 1u) != 0 && 4 * d + b < Degree) SetCoefficient(low, 4 * d + b);
      }
    }
    return low;
  }

  // The same from coefficients 0/1 of x^0 upward (the x^Degree term, if present, is ignored).
  static constexpr Register FromCoefficients(const int* coefficients) {
    Register low{};
    for (unsigned k = 0; k < Degree; ++k) {
      if (coefficients[k] != 0) SetCoefficient(low, k);
    }
    return low;
  }

  static constexpr Table MakeTable(const Register& generatorLow) {
    Table table{};
    for (unsigned v = 0; v < 256; ++v) {
      Register reg{};
      for (int b = 7; b >= 0; --b) Step(reg, v >> b & 1u, generatorLow);
      table[v] = reg;
    }
    return table;
  }

  explicit constexpr BinaryDivider(const Table& table) : table_(&table) {}

  void PushByte(u8 bits) {
    const unsigned top = static_cast<unsigned>(reg_[0] >> 56) ^ bits;
    ShiftLeft(reg_, 8);
    Xor(reg_, (*table_)[top]);
  }

  void PushBit(unsigned bit) { Step(reg_, bit, (*table_)[1]); }

  const Register& Remainder() const { return reg_; }

  // kBytes bytes, r_(Degree-1) in bit 7 of out[0]; the bits of the last byte below r_0 are 0.
  void StoreRemainder(u8* out) const {
    for (unsigned j = 0; j < kBytes; ++j) out[j] = static_cast<u8>(reg_[j / 8] >> (56 - 8 * (j % 8)));
  }

 private:
  static constexpr void SetCoefficient(Register& reg, unsigned k) {
    const unsigned fromBottom = kWords * 64 - Degree + k;
    reg[kWords - 1 - fromBottom / 64] |= u64{1} << (fromBottom % 64);
  }

  static constexpr void ShiftLeft(Register& reg, unsigned shift) {
    for (unsigned i = 0; i < kWords; ++i) {
      const u64 carry = i + 1 < kWords ? reg[i + 1] >> (64 - shift) : 0;
      reg[i] = reg[i] << shift | carry;
    }
  }

  static constexpr void Xor(Register& reg, const Register& with) {
    for (unsigned i = 0; i < kWords; ++i) reg[i] ^= with[i];
  }

  static constexpr void Step(Register& reg, unsigned bit, const Register& generatorLow) {
    const bool feedback = ((reg[0] >> 63) ^ bit) & 1u;
    ShiftLeft(reg, 1);
    if (feedback) Xor(reg, generatorLow);
  }

  const Table* table_;
  Register reg_{};
};

}  // namespace ecc::detail
