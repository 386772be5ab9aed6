/*
 * Computes 52-bit BCH parity under three generators, and a 53-bit variant, for different page
 * layouts. Each encoder starts a fresh divider, feeds the message in its own bit order and
 * rearranges the remainder, which sits at the top of a 64-bit word with the unused low bits zero.
 * Calculate4bitECC is built on CalculateParity and adapts the page's byte order to it; the others
 * work directly on their data.
 */
#include "ecc/Bch4.h"

#include <algorithm>

#include "ecc/BinaryDivider.h"
#include "ecc/Bits.h"
#include "hw/ByteOrder.h"

namespace ecc {
namespace {

using Divider52 = detail::BinaryDivider<52>;
using Divider53 = detail::BinaryDivider<53>;

// g4 over x^13 + x^4 + x^3 + x + 1, gB over 0x2E91, gC over 0x25AF, and (x + 1) g4.
constexpr Divider52::Tables kG4Tables = Divider52::MakeTables(Divider52::FromHex("14523043AB86AB"));
constexpr Divider52::Tables kGBTables = Divider52::MakeTables(Divider52::FromHex("1381A10BDA2D8F"));
constexpr Divider52::Tables kGCTables = Divider52::MakeTables(Divider52::FromHex("1000061B19E2E9"));
constexpr Divider53::Tables kG4X1Tables = Divider53::MakeTables(Divider53::FromHex("3CF650C4FC8BFD"));

// 8,191 - 52 = 8,139.
constexpr u32 kWordCodeMaxBits = 8139;  // the code's length less its 52 parity bits
constexpr u32 kChunkBytes = 528;
constexpr u32 kLastChunkBytes = 520;

void StoreLittleEndianWords(u64 value, u8* out) {
  // The highest 16 bits go first, each word low byte first: 0x0123456789ABCDEF is stored as 23 01
  // 67 45 AB 89 EF CD.
  for (unsigned k = 0; k < 4; ++k) hw::StoreLE16(out + 2 * k, static_cast<u16>(value >> (48 - 16 * k)));
}

// One big-endian word, bit 0 first; only its first `count` bits when the message ends inside it.
void PushWordLsbFirst(Divider52& divider, const u8* word, u32 count) {
  if (count == 32) return divider.PushWord32(detail::LsbFirstBigEndianWord(word));
  const u32 value = hw::LoadBE32(word);
  for (u32 k = 0; k < count; ++k) divider.PushBit(value >> k & 1u);
}

}  // namespace

void ECC_Skip_iMX51_8BYTE(const u8* data, u8* out) {
  constexpr u32 kWords = 260;
  Divider52 divider(kG4Tables);
  // Complementing input and remainder makes 520 bytes of 0xFF yield eight parity bytes of 0xFF.
  divider.PushWords(data, 2 * kWords, detail::ComplementedLittleEndianPairs);
  // V = (complement of R) x 4096 + 0xFFF.
  StoreLittleEndianWords(~divider.Remainder()[0], out);
}

void BCH_4bits_m13(const u8* data, u8* out, int len, int outBytes) {
  Divider52 divider(kGBTables);
  divider.PushBytes(data, len > 0 ? static_cast<std::size_t>(len) : 0);
  u8 value[8];
  hw::StoreBE64(value, divider.Remainder()[0]);
  // The parity fills six and a half bytes, so the low half of the seventh and the whole eighth are
  // zero.
  std::copy(value, value + std::clamp(outBytes, 0, 8), out);
}

void make_ecc_512_4bit_v31(u8* sector) {
  constexpr u32 kMessageBytes = 520;
  Divider52 divider(kG4Tables);
  divider.PushWords(sector, kMessageBytes, detail::LsbFirstBytes);
  u8 parity[Divider52::kBytes];
  divider.StoreRemainder(parity);
  for (u32 j = 0; j < 6; ++j) sector[kMessageBytes + j] = bits::Reverse8(parity[j]);
  // The last four parity bits share this byte with other data, so its upper half is preserved.
  sector[kMessageBytes + 6] = static_cast<u8>((sector[kMessageBytes + 6] & 0xF0u) | bits::Reverse8(parity[6]));
}

void CalculateParity(const u8* data, int len, u32* out) {
  const u32 bytes = len > 0 ? static_cast<u32>(len) : 0u;
  // A partial last word is padded with zeros and counted in full, up to the code's limit. For
  // 1,020 bytes the limit leaves 254 whole words and 8,139 - 8,128 = 11 bits of the next.
  const u32 messageBits = std::min((bytes + 3) / 4 * 32, kWordCodeMaxBits);
  Divider52 divider(kGCTables);
  const u32 wholeWords = std::min(bytes / 4, messageBits / 32);
  for (u32 start = static_cast<u32>(divider.PushWords(data, 4 * wholeWords, detail::LsbFirstBigEndianWord));
       8 * start < messageBits; start += 4) {
    u8 word[4] = {};
    std::copy(data + start, data + std::min(start + 4, bytes), word);
    PushWordLsbFirst(divider, word, std::min(32u, messageBits - 8 * start));
  }
  const u64 reg = divider.Remainder()[0];
  // Reversal puts the first parity bit in bit 0 of out[0]; out[1] holds the remaining 20 bits.
  out[0] = bits::Reverse32(static_cast<u32>(reg >> 32));
  out[1] = bits::Reverse32(static_cast<u32>(reg)) & 0xFFFFFu;
}

int Calculate4bitECC(u8* page, u32 pageBytes, u32 mainBytes, u8 wordSize) {
  const u32 swap = wordSize == 2 ? 1u : 0u;
  const u32 chunks = pageBytes / kChunkBytes;
  // Chunks must run in ascending order. With 2,112-byte pages and 2,048 main bytes, the last chunk
  // covers 1,584 to 2,103, including the parity just stored for chunks 0 to 2, and stops right
  // before its own at 2,104.
  for (u32 i = 0; i < chunks; ++i) {
    const u32 len = i + 1 == chunks ? kLastChunkBytes : kChunkBytes;
    // CalculateParity reads big-endian words from bit 0; reversing each group of four bytes makes its
    // message the chunk's bytes in order, each from bit 0.
    u8 chunk[kChunkBytes];
    // The swap exchanges the bytes of each 16-bit word, here on reading and below on storing.
    for (u32 k = 0; k < len; ++k) chunk[k ^ 3u] = page[(kChunkBytes * i + k) ^ swap];
    u32 parity[2];
    CalculateParity(chunk, static_cast<int>(len), parity);
    u8 stored[8];
    hw::StoreLE32(stored, parity[0]);
    hw::StoreLE32(stored + 4, parity[1]);
    for (u32 n = 0; n < 8; ++n) page[(mainBytes + 16 * i + 8 + n) ^ swap] = stored[n];
  }
  return 0;
}

// The extra factor x + 1 gives every codeword an even number of one bits.
void enc_reg(int len, const u8* data, u8* out) {
  Divider53 divider(kG4X1Tables);
  divider.PushBytes(data, len > 0 ? static_cast<std::size_t>(len) : 0);
  divider.StoreRemainder(out);
}

// Starting from an empty register, this is the table row for a single byte.
void enc_mult(u8 v, u8* out) {
  Divider53 divider(kG4X1Tables);
  divider.PushByte(v);
  divider.StoreRemainder(out);
}

}  // namespace ecc
