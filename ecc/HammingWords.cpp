/*
 * Computes parity codes for several message layouts. The routines build an EccLineColumnParity per
 * message or chunk through SetOf, then differ in the widths they request, the order of the even
 * and odd words, complementing and byte order. Nothing is kept between calls; tools_calculate_ecc
 * leaves its extra results in the caller's struct.
 */
#include "ecc/HammingWords.h"

#include "ecc/Bits.h"
#include "ecc/Crc.h"
#include "ecc/Hamming.h"
#include "hw/ByteOrder.h"

namespace ecc {
namespace {

constexpr u32 kSectorBytes = 512;
constexpr u32 kChunkBytes = 256;
constexpr unsigned kSectorWidth = 12;  // bit address width of 512 bytes
constexpr unsigned kChunkWidth = 11;   // bit address width of 256 bytes

EccLineColumnParity SetOf(const u8* data, u32 count) { return EccLineColumnParity::OfBytes(data, count); }

u16 Low16(u32 v) { return static_cast<u16>(v); }

// Signatures of the eight bit positions in the column code.
constexpr u8 kColumnSignature[8] = {0xD, 0x7, 0xC, 0xA, 0x6, 0x9, 0x5, 0x3};

u32 ColumnSignature(u32 columns) {
  u32 code = 0;
  // Signatures combine by XOR: columns 0x81 gives 0xD ^ 0x3 = 0xE, and columns 0 gives 0.
  for (unsigned b = 0; b < 8; ++b) {
    if (columns >> b & 1u) code ^= kColumnSignature[b];
  }
  return code;
}

u16 SgChunkCode(const EccLineColumnParity& set) {
  const u32 even = set.Even(2);
  // Odd parity fills bits 0 to 10 and the two even bits land in 12 and 13, so odd 1 with even 3
  // makes 0x3001 before bit 15 is added.
  u32 value = set.Odd(kChunkWidth) | (even & 1u) << 12 | (even >> 1) << 13;
  value |= bits::Parity32(value & 0x27FEu) << 15;  // bits 13 and 10 to 1
  return Low16(value);
}

}  // namespace

void GetECCVal(const u8* data, u8* out) {
  const auto set = SetOf(data, kSectorBytes);
  hw::StoreLE16(out, Low16(set.Even(kSectorWidth)));
  hw::StoreLE16(out + 2, Low16(set.Odd(kSectorWidth)));
}

void make_ecc_256_ECC2(u8* out, const u8* data) {
  const auto set = SetOf(data, kChunkBytes);
  // Masking after the complement keeps the gap bits 11 and 23 at 0; parity words of zero give the
  // bytes 7F F7 FF.
  const u32 v = ~(set.Even(kChunkWidth) << 12 | set.Odd(kChunkWidth)) & 0x7FF7FFu;
  out[0] = static_cast<u8>(v >> 16);
  out[1] = static_cast<u8>(v >> 8);
  out[2] = static_cast<u8>(v);
}

void make_ecc_8_ECC2(u8* out, const u8* data) {
  const auto set = SetOf(data, 8);
  out[0] = static_cast<u8>(~set.Even(7) & 0x7Fu);
  out[1] = static_cast<u8>(~set.Odd(7) & 0x7Fu);
}

void ECC_Hamming_3BYTE(const u8* data, u8* out, u8 wordSize) {
  auto set = SetOf(data, kSectorBytes);
  // The exchange works on the finished parity set, so the data is neither copied nor reordered.
  if (wordSize == 2) set = set.WithUnitPairsExchanged();
  const u32 even = set.Even(kSectorWidth);
  const u32 odd = set.Odd(kSectorWidth);
  out[0] = static_cast<u8>(even);
  out[1] = static_cast<u8>(odd);
  // The top nibbles share this byte, odd above even: even 0xABC and odd 0x123 give BC 23 1A.
  out[2] = static_cast<u8>((odd >> 8) << 4 | even >> 8);
}

u32 NANDCalcSwEcc(const u8* data, u32 len) {
  const auto set = SetOf(data, len);
  return set.Even(kSectorWidth) << 12 | set.Odd(kSectorWidth);
}

void GenerateECCandCRC_512(const u8* data, u32* ecc, u8* crc) {
  const auto set = SetOf(data, kSectorBytes);
  *ecc = set.Even(kSectorWidth) << 16 | set.Odd(kSectorWidth);
  *crc = static_cast<u8>(CalcCRC16(data, kSectorBytes));
}

void ComputeECC_V1(const u8* data, u8* out, int offset) {
  const auto set = SetOf(data + offset, kSectorBytes);
  // Unlike the masked codes above, the complement leaves the four unused top bits at 1: odd 0x123
  // is stored as FE DC.
  hw::StoreBE16(out, Low16(~set.Odd(kSectorWidth)));
  hw::StoreBE16(out + 2, Low16(~set.Even(kSectorWidth)));
}

void CalculateECC_SpareArea(u8* out, const u8* data, u32 len) {
  const auto set = SetOf(data, len & ~3u);
  hw::StoreLE32(out, set.Even(16) | set.Odd(16) << 16);
}

void UpdateECCLargeBlk(const u8* page, u8* spare) {
  for (u32 j = 0; j < 8; ++j) {
    const auto set = SetOf(page + kChunkBytes * j, kChunkBytes);
    // Each 16-byte spare group takes two codes from its byte 8 on; chunk 3 goes to 16 + 4 + 8 =
    // 28.
    u8* code = spare + 16 * (j / 2) + 4 * (j % 2) + 8;
    hw::StoreLE16(code, Low16(set.Odd(kChunkWidth)));
    hw::StoreLE16(code + 2, Low16(set.Even(kChunkWidth)));
  }
}

void NAND_m_Ecc1Calculate(const u8* data, u8* out, u32 len) {
  for (u32 start = 0, c = 0; start < len; start += kChunkBytes, ++c) {
    // With len 600 the chunks hold 256, 256 and 88 bytes, filling out[0..5].
    const u32 count = len - start < kChunkBytes ? len - start : kChunkBytes;
    hw::StoreBE16(out + 2 * c, SgChunkCode(SetOf(data + start, count)));
  }
}

u32 mphalnand_ECCCalculate(const u8* data, u32 len) {
  const auto set = SetOf(data, len);
  return (set.Lines() & 0x3FFu) << 4 | ColumnSignature(set.Columns());
}

u32 tools_calculate_ecc(const u8* data, u8 len, ToolsEccStatics& statics) {
  const auto set = SetOf(data, len);
  u32 interleaved = set.Interleaved();
  // For such short messages this clears rh and the upper half of rl.
  if (len <= 4) interleaved &= 0x3FFu;  // the column pairs and LP0, LP1 only
  const u32 c = interleaved & 0x3Fu;
  const u32 rl = interleaved >> 6 & 0xFFu;
  const u32 rh = interleaved >> 14 & 0x3Fu;
  // The statics hold each field bit-reversed, while the return value packs the same fields
  // unreversed.
  statics.l_uc_c = bits::Reverse8(static_cast<u8>(c));
  statics.l_uc_rl = bits::Reverse8(static_cast<u8>(rl));
  statics.l_uc_rh = bits::Reverse8(static_cast<u8>(rh));
  statics.l_uc_xor0 = static_cast<u8>(set.Columns());
  return c << 16 | rh << 8 | rl;
}

}  // namespace ecc
