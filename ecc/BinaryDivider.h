#pragma once
// Systematic encoding of binary cyclic codes: R(x) = M(x) x^Degree mod g(x), the message fed highest
// degree first, one bit, one byte or a whole 32- or 64-bit word per step. A word step looks each of its
// bytes up in its own table (byte j of an n-byte word in the table of x^(Degree + 8(n - 1 - j)) multiples),
// so the steps of its bytes do not wait on one another.
#include <array>
#include <cstddef>

#include "Types.h"
#include "ecc/Bits.h"
#include "hw/ByteOrder.h"

namespace ecc::detail {

// Four message bytes as the 32 bits a code divides, first bit in bit 31, in the orders the codes read them.
inline u32 LsbFirstBytes(const u8* p) { return bits::Reverse32(hw::LoadLE32(p)); }
inline u32 LsbFirstBigEndianWord(const u8* p) { return bits::Reverse32(hw::LoadBE32(p)); }
// Two big-endian 16-bit words, each least significant bit first.
inline u32 LsbFirstBigEndianPairs(const u8* p) { return bits::Rotate16(LsbFirstBigEndianWord(p)); }
// Two little-endian 16-bit words, each most significant bit first, complemented.
inline u32 ComplementedLittleEndianPairs(const u8* p) { return ~bits::Rotate16(hw::LoadLE32(p)); }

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
  // Bytes a word step may take: eight where the register holds them and the tables stay small, else four.
  static constexpr unsigned kSliceBytes = Degree >= 64 && kWords <= 2 ? 8 : 4;
  // Table s: row v = v(x) x^(Degree + 8s) mod g(x); table 0 is the byte step's.
  using Tables = std::array<Table, kSliceBytes>;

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

  static constexpr Tables MakeTables(const Register& generatorLow) {
    Tables tables{};
    tables[0] = MakeTable(generatorLow);
    for (unsigned s = 1; s < kSliceBytes; ++s) {
      for (unsigned v = 0; v < 256; ++v) {
        Register reg = tables[s - 1][v];
        const unsigned top = static_cast<unsigned>(reg[0] >> 56);
        ShiftLeft(reg, 8);
        Xor(reg, tables[0][top]);
        tables[s][v] = reg;
      }
    }
    return tables;
  }

  explicit constexpr BinaryDivider(const Tables& tables) : tables_(&tables) {}

  void PushByte(u8 bits) { PushSlice<1>(bits); }
  void PushBit(unsigned bit) { Step(reg_, bit, (*tables_)[0][1]); }
  // 32 message bits, the first in bit 31.
  void PushWord32(u32 bits) { PushSlice<4>(bits); }
  // 64 message bits, the first in bit 63.
  void PushWord64(u64 bits) {
    if constexpr (kSliceBytes >= 8) {
      PushSlice<8>(bits);
    } else {
      PushSlice<4>(bits >> 32);
      PushSlice<4>(bits & 0xFFFFFFFFu);
    }
  }
  // The first count / 4 groups of four bytes, each turned into its 32 message bits by wordOf; returns the
  // bytes taken.
  template <class WordOf>
  std::size_t PushWords(const u8* bytes, std::size_t count, WordOf wordOf) {
    std::size_t i = 0;
    for (; i + 8 <= count; i += 8) PushWord64(u64{wordOf(bytes + i)} << 32 | wordOf(bytes + i + 4));
    for (; i + 4 <= count; i += 4) PushWord32(wordOf(bytes + i));
    return i;
  }
  // Bytes each read most significant bit first.
  void PushBytes(const u8* bytes, std::size_t count) {
    for (std::size_t i = PushWords(bytes, count, hw::LoadBE32); i < count; ++i) PushByte(bytes[i]);
  }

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

  // The register's top n bytes and the n message bytes go through the n tables at once.
  template <unsigned N>
  void PushSlice(u64 bits) {
    static_assert(N <= kSliceBytes && 8 * N <= Degree, "a word step takes at most the register's bits");
    const u64 top = (reg_[0] >> (64 - 8 * N)) ^ bits;
    ShiftLeft(reg_, 8 * N);
    for (unsigned s = 0; s < N; ++s) Xor(reg_, (*tables_)[s][(top >> (8 * s)) & 0xFFu]);
  }

  static constexpr void ShiftLeft(Register& reg, unsigned shift) {
    if (shift == 64) {
      for (unsigned i = 0; i < kWords; ++i) reg[i] = i + 1 < kWords ? reg[i + 1] : 0;
      return;
    }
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

  const Tables* tables_;
  Register reg_{};
};

}  // namespace ecc::detail
