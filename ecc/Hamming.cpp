#include "ecc/Hamming.h"

#include <cstring>

#include "ecc/Bits.h"

namespace ecc {
namespace {

constexpr u32 kAddressMask = 0xFFFFu;
constexpr std::size_t kSectorBytes = 512;
constexpr std::size_t kHalfSectorBytes = 256;

u8 Byte(u32 v) { return static_cast<u8>(v); }

// Interleaved parity set with every parity complemented when asked.
u32 Interleaved(const u8* data, std::size_t count, bool complement) {
  const u32 interleaved = EccLineColumnParity::OfBytes(data, count).Interleaved();
  return complement ? ~interleaved : interleaved;
}

// Bytes 0-2 of the three-byte layout from an interleaved set (LP0_0 at bit 6, CP0_0 at bit 0).
void StoreEccGen3Layout(u32 interleaved, u8* out) {
  out[0] = Byte(interleaved >> 6);
  out[1] = Byte(interleaved >> 14);
  out[2] = Byte((interleaved & 0x3Fu) << 2 | (interleaved >> 22 & 0x3u));
}

void StoreCompute256Layout(u32 interleaved, u8* out) {
  out[0] = Byte(interleaved >> 14);
  out[1] = Byte(interleaved >> 6);
  out[2] = Byte(interleaved << 2 | 0x3u);
}

// Bits 7-0 of an interleaved set in bits 23-16, bits 23-16 in 15-8 and bits 15-8 in 7-0.
u32 LowByteOnTop(u32 interleaved) {
  return (interleaved & 0xFFu) << 16 | (interleaved >> 16 & 0xFFu) << 8 | (interleaved >> 8 & 0xFFu);
}

u8 SwapPairMembers(u8 v) { return static_cast<u8>((v & 0xF0u) | (v & 0x0Au) >> 1 | (v & 0x05u) << 1); }

}  // namespace

namespace {
// Column parity: the XOR of all units; line parity: the XOR of the indices of the units with odd parity.
struct LinesAndColumns {
  u32 lines = 0;
  u32 columns = 0;
  void Add(const LinesAndColumns& other) {
    lines ^= other.lines;
    columns ^= other.columns;
  }
};

template <class Unit>
LinesAndColumns UnitByUnit(const Unit* units, std::size_t first, std::size_t count) {
  LinesAndColumns p;
  for (std::size_t i = first; i < count; ++i) {
    p.columns ^= units[i];
    p.lines ^= static_cast<u32>(i) & (0u - bits::Parity32(units[i]));
  }
  return p;
}

unsigned Parity64(u64 v) { return bits::Parity32(static_cast<u32>(v ^ v >> 32)); }

// Units in 64-bit words. The bulk is read in the host's order (parities do not care where a unit sits);
// only the exclusive-or of all words is put in order, the first unit in the low bits.
template <class Unit>
struct Words {
  static constexpr unsigned kUnitBits = 8 * sizeof(Unit);
  static constexpr unsigned kPerWord = 64 / kUnitBits;
  static constexpr unsigned kPlaceBits = kPerWord == 8 ? 3 : 2;  // index bits of a unit within its word
  static u64 Native(const Unit* units) {
    u64 word;
    std::memcpy(&word, units, sizeof word);
    return word;
  }
  static u64 InOrder(u64 native) {
    Unit units[kPerWord];
    std::memcpy(units, &native, sizeof native);
    u64 word = 0;
    for (unsigned u = 0; u < kPerWord; ++u) word |= u64{units[u]} << (kUnitBits * u);
    return word;
  }
  // The units whose place in the word has bit k set.
  static constexpr u64 PlaceMask(unsigned k) {
    u64 mask = 0;
    for (unsigned u = 0; u < kPerWord; ++u)
      if (u >> k & 1u) mask |= ((u64{1} << kUnitBits) - 1) << (kUnitBits * u);
    return mask;
  }
  static u32 Fold(u64 word) {
    for (unsigned width = 32; width >= kUnitBits; width /= 2) word ^= word >> width;
    return static_cast<u32>(word & ((u64{1} << kUnitBits) - 1));
  }
};

// Blocks of eight words at a time. A unit's index is (block, word in the block, place in the word): the line
// bits of the place come from the exclusive-or of all words, those of the word from the exclusive-ors of the
// words at odd places, and those of the block from each block's parity.
template <class Unit>
LinesAndColumns LineColumnParityOf(const Unit* units, std::size_t count) {
  using W = Words<Unit>;
  constexpr std::size_t kBlockUnits = 8 * W::kPerWord;
  constexpr unsigned kBlockShift = W::kPlaceBits + 3;
  const std::size_t blocks = count / kBlockUnits;
  u64 total = 0, word1 = 0, word2 = 0, word4 = 0;
  u32 blockLines = 0;
  for (std::size_t b = 0; b < blocks; ++b) {
    u64 w[8];
    for (unsigned k = 0; k < 8; ++k) w[k] = W::Native(units + b * kBlockUnits + k * W::kPerWord);
    const u64 x01 = w[0] ^ w[1], x23 = w[2] ^ w[3], x45 = w[4] ^ w[5], x67 = w[6] ^ w[7];
    const u64 all = x01 ^ x23 ^ x45 ^ x67;
    total ^= all;
    word1 ^= w[1] ^ w[3] ^ w[5] ^ w[7];
    word2 ^= x23 ^ x67;
    word4 ^= x45 ^ x67;
    blockLines ^= static_cast<u32>(b) & (0u - Parity64(all));
  }
  total = W::InOrder(total);
  LinesAndColumns p;
  p.columns = W::Fold(total);
  for (unsigned k = 0; k < W::kPlaceBits; ++k) p.lines |= Parity64(total & W::PlaceMask(k)) << k;
  p.lines |= (Parity64(word1) | Parity64(word2) << 1 | Parity64(word4) << 2) << W::kPlaceBits;
  p.lines |= blockLines << kBlockShift;
  p.Add(UnitByUnit(units, blocks * kBlockUnits, count));
  return p;
}
}  // namespace

EccLineColumnParity EccLineColumnParity::OfBytes(const u8* data, std::size_t count) {
  const LinesAndColumns p = LineColumnParityOf(data, count);
  return {p.lines, p.columns, 3};
}

EccLineColumnParity EccLineColumnParity::OfWords(const u16* words, std::size_t count) {
  const LinesAndColumns p = LineColumnParityOf(words, count);
  return {p.lines, p.columns, 4};
}

EccLineColumnParity EccLineColumnParity::WithUnitPairsExchanged() const {
  return {lines_ ^ (P() ? 1u : 0u), columns_, unitShift_};
}

bool EccLineColumnParity::P() const { return bits::Parity32(columns_) != 0; }

u32 EccLineColumnParity::Odd(unsigned width) const {
  // Column parity k covers the bit positions whose bit k is set.
  static constexpr u32 kColumnMasks[] = {0xAAAAu, 0xCCCCu, 0xF0F0u, 0xFF00u};
  u32 odd = lines_ << unitShift_;
  for (unsigned k = 0; k < unitShift_; ++k) odd |= bits::Parity32(columns_ & kColumnMasks[k]) << k;
  return odd & kAddressMask & bits::LowMask(width);
}

u32 EccLineColumnParity::Even(unsigned width) const {
  return (P() ? Odd(16) ^ kAddressMask : Odd(16)) & bits::LowMask(width);
}

u32 EccLineColumnParity::Interleaved() const {
  return bits::Spread16(Even(16)) | bits::Spread16(Odd(16)) << 1;
}

void EccGen3(const u8* data, bool complement, u8* out) {
  StoreEccGen3Layout(Interleaved(data, kSectorBytes, complement), out);
}

void make_ecc_512(const u8* data, u8* out) {
  EccGen3(data, false, out);
  out[0] = SwapPairMembers(out[0]);
}

void GetECC_GBBM2_PIA_RFS121(const u8* data, u8* out) {
  const auto set = EccLineColumnParity::OfBytes(data, kSectorBytes);
  StoreEccGen3Layout(~set.Interleaved(), out);
  out[3] = set.P() ? 0xA0 : 0xF0;
}

void GetECC_ADI_XSR(const u8* data, u8* out) {
  u8 code[3];
  EccGen3(data, true, code);
  const u32 v = code[0] | code[1] << 8 | code[2] << 16;
  const u32 rotated = (v >> 6 | v << 18) & 0xFFFFFFu;
  out[0] = Byte(rotated);
  out[1] = Byte(rotated >> 8);
  out[2] = Byte(rotated >> 16);
}

void Compute256(const u8* data, u8* out) {
  StoreCompute256Layout(~EccLineColumnParity::OfBytes(data, kHalfSectorBytes).Interleaved(), out);
}

void ECC_Monahans_2_3BByte(const u8* data, u8* out) {
  for (std::size_t h = 0; h < 2; ++h) {
    const auto set = EccLineColumnParity::OfBytes(data + h * kHalfSectorBytes, kHalfSectorBytes);
    StoreCompute256Layout(~set.WithUnitPairsExchanged().Interleaved(), out + 3 * h);
  }
}

u32 DclEccGenerate(const u8* data, u32 len) { return Interleaved(data, len, true); }

u32 make_ecc_512byte(const u8* data) { return LowByteOnTop(Interleaved(data, kSectorBytes, true)); }

u32 make_ecc_3byte(const u8* data) {
  const u32 i = Interleaved(data, 3, true);
  return (i >> 6 & 0x3u) << 8 | (i & 0x3Fu) << 2 | (i >> 8 & 0x3u);
}

void parity_code(u8 value, u32* out) {
  for (unsigned b = 0; b < 8; ++b) out[b] = value >> b & 1u;
  out[8] = bits::Parity8(value);
}

u32 make_ecc_256word(const u16* words) {
  return LowByteOnTop(~EccLineColumnParity::OfWords(words, 256).Interleaved());
}

}  // namespace ecc
