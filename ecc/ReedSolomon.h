#pragma once
// Reed-Solomon codes over GF(2^9) (8 parity symbols) and GF(2^10) (6 and 8 parity symbols), and a small field
// object that a scheme fills itself.
#include <array>

#include "Types.h"

namespace ecc {

// 519 bytes (462 9-bit symbols of the complemented bytes, the last holding 3 bits); the nine parity
// bytes go to spare[7..15], spare[0..6] stay. Returns 0.
int calc_ecc(const u8* data, u8* spare);
// The same code over page[offset .. offset + 518]; byte offset + 519 takes no part. out[0..8].
void ComputeNFC_ECC_IMX35(const u8* page, u8* out, int offset);
// dst[0..519] = src with every group of four bytes reversed, dst[520..527] = their parity.
void shm_gen_ecc520(const u8* src, u8* dst);

// The code of a flash bad-block map sector: the 512 data bytes, one symbol each, the first the highest degree;
// the 8 parity symbols of (x + alpha) ... (x + alpha^8) over x^10 + x^3 + 1, x^0 first, each least significant
// bit first, fill out[0..9] from bit 0.
constexpr unsigned kBbmapDataBytes = 512;
constexpr unsigned kBbmapParitySymbols = 8;
constexpr unsigned kBbmapParityBytes = 10;
void BbmapSectorParity(const u8* data, u8* out);

// Filled by its builder; the implicit copy constructor copies the three words and the three tables.
struct BinaryGaloisField {
  static constexpr unsigned kTableSize = 1024;

  u32 polynomial = 0;  // including its top term
  u32 generator = 0;
  u32 size = 0;
  std::array<u16, kTableSize> numbers{};
  std::array<u16, kTableSize> antilog{};
  std::array<u16, kTableSize> logTable{};

  // Carry-less product of the low 16 bits of a and b, reduced modulo the polynomial. A polynomial of
  // degree 0 has no field: 1 reduces every product to 0, 0 leaves it as it is.
  u32 Multiply(u32 a, u32 b) const;
  // antilog[i mod (size - 1)]; a size outside 2 to 1,025 is taken as the nearest one inside.
  u16 AlphaFromIndex(u32 i) const;
  // Index of the highest set bit; 0 for 0 and 1.
  static u32 Order(u32 v);
};

}  // namespace ecc
