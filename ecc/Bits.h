#pragma once
// Bit-level helpers shared by the codes.
#include <array>

#include "Types.h"

namespace ecc::bits {

constexpr std::array<u8, 256> MakeParityTable() {
  std::array<u8, 256> table{};
  for (unsigned v = 0; v < 256; ++v) {
    unsigned p = 0;
    for (unsigned b = v; b != 0; b >>= 1) p ^= b & 1u;
    table[v] = static_cast<u8>(p);
  }
  return table;
}
inline constexpr std::array<u8, 256> kParity = MakeParityTable();

constexpr unsigned Parity8(u8 v) { return kParity[v]; }
constexpr unsigned Parity32(u32 v) {
  v ^= v >> 16;
  v ^= v >> 8;
  return kParity[v & 0xFFu];
}

constexpr u8 Reverse8(u8 v) {
  v = static_cast<u8>((v & 0xF0u) >> 4 | (v & 0x0Fu) << 4);
  v = static_cast<u8>((v & 0xCCu) >> 2 | (v & 0x33u) << 2);
  return static_cast<u8>((v & 0xAAu) >> 1 | (v & 0x55u) << 1);
}

constexpr u32 Reverse32(u32 v) {
  v = (v >> 16) | (v << 16);
  v = (v & 0xFF00FF00u) >> 8 | (v & 0x00FF00FFu) << 8;
  v = (v & 0xF0F0F0F0u) >> 4 | (v & 0x0F0F0F0Fu) << 4;
  v = (v & 0xCCCCCCCCu) >> 2 | (v & 0x33333333u) << 2;
  return (v & 0xAAAAAAAAu) >> 1 | (v & 0x55555555u) << 1;
}

// The two halves exchanged.
constexpr u32 Rotate16(u32 v) { return v >> 16 | v << 16; }

// Moves bit q of a 16-bit value to bit 2q.
constexpr u32 Spread16(u32 v) {
  v &= 0xFFFFu;
  v = (v | v << 8) & 0x00FF00FFu;
  v = (v | v << 4) & 0x0F0F0F0Fu;
  v = (v | v << 2) & 0x33333333u;
  return (v | v << 1) & 0x55555555u;
}

// Moves bit 2q of a 32-bit value to bit q.
constexpr u32 Compact32(u32 v) {
  v &= 0x55555555u;
  v = (v | v >> 1) & 0x33333333u;
  v = (v | v >> 2) & 0x0F0F0F0Fu;
  v = (v | v >> 4) & 0x00FF00FFu;
  return (v | v >> 8) & 0x0000FFFFu;
}

constexpr u32 LowMask(unsigned bits) { return bits >= 32 ? ~0u : (1u << bits) - 1u; }

}  // namespace ecc::bits
