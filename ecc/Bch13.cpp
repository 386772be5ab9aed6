/*
 * Computes 104-bit BCH remainders for several sector layouts with one shared, constant divider
 * table. The encoders differ only in how they order or complement the message bits on the way in
 * and the remainder on the way out. The codeparams record must be filled by initialize_BCH before
 * bch_compute_checks, which takes the message length from it. The field functions work by shifts
 * and XORs, so the table-building calls only check the field size.
 */
#include "ecc/Bch13.h"

#include "ecc/BinaryDivider.h"
#include "ecc/Bits.h"
#include "hw/ByteOrder.h"

namespace ecc {
namespace {

constexpr u32 kFieldBits = 13;
constexpr u32 kFieldPolynomial = 0x201B;
constexpr u32 kFieldOrder = (1u << kFieldBits) - 1;
constexpr u32 kT = 8;
constexpr u32 kParityBits = 104;
constexpr u32 kParityBytes = kParityBits / 8;
constexpr u32 kMessageBytes = 512;

using Divider = detail::BinaryDivider<kParityBits>;
// The leading digit 1 is the x^104 term; the 26 digits after it are the 104 lower coefficients.
constexpr Divider::Tables kG8Tables = Divider::MakeTables(Divider::FromHex("115F914E07B0C138741C5C4FB23"));

using LutRows = u8[256][kParityBytes];
struct EncodeLut {
  LutRows rows;
};

constexpr EncodeLut MakeEncodeLut() {
  EncodeLut lut{};
  for (unsigned v = 0; v < 256; ++v) {
    // Unpacks 64-bit table words into bytes, most significant first: j = 9 takes word 1 shifted
    // right by 48.
    for (unsigned j = 0; j < kParityBytes; ++j) lut.rows[v][j] = static_cast<u8>(kG8Tables[0][v][j / 8] >> (56 - 8 * (j % 8)));
  }
  return lut;
}
constexpr EncodeLut _encode_LUT_data = MakeEncodeLut();
// Row 1 is x^104 mod g8, which equals g8 without its top term, so it also serves as the
// generator's bytes.
constexpr const u8* _bgenpoly_data = _encode_LUT_data.rows[1];

// Feeds 16 or 24 message bits held in `count` bytes starting at the least significant bit of the value.
void PushLsbFirst(Divider& divider, const u8* bytesMsbFirst, unsigned count) {
  for (unsigned i = count; i-- > 0;) divider.PushByte(bits::Reverse8(bytesMsbFirst[i]));
}

}  // namespace

int build_bch_encoder(codeparams* cp) {
  for (u32 j = 0; j < 16; ++j) cp->generator[j] = j < kParityBytes ? _bgenpoly_data[j] : 0;
  cp->table = &_encode_LUT_data.rows[0][0];
  cp->parity_bits = kParityBits;
  cp->parity_bytes = kParityBytes;
  cp->table_rows = 256;
  cp->row_bytes = kParityBytes;
  cp->step_bits = 8;
  return 0;
}

int initialize_BCH(codeparams* cp, decparams*) {
  cp->m = kFieldBits;
  cp->syndromes = 2 * kT;
  cp->locator_terms = 2 * kT + 1;
  cp->t = kT;
  cp->message_bits = 8 * kMessageBytes;
  // 4,096 + 104 = 4,200 bits, or 525 bytes.
  cp->codeword_bits = 8 * kMessageBytes + kParityBits;
  cp->codewords = 1;
  cp->codeword_bytes = kMessageBytes + kParityBytes;
  cp->message_bytes = kMessageBytes;
  cp->sector_codeword_bytes = kMessageBytes + kParityBytes;
  cp->sector_message_bytes = kMessageBytes;
  cp->field_order = kFieldOrder;
  return build_bch_encoder(cp);
}

int make_gf_tables(int m) { return build_gf(m); }
int make_gf_explicit(int m) { return build_gf(m); }
int build_gf(int m) { return m == int{kFieldBits} ? 0 : -1; }

// Shift-and-add multiplication. Both operands must be below 2^13, so that one XOR is enough to
// reduce a after each shift: 0x1000 times 2 shifts to 0x2000 and reduces to 0x1B.
u32 gfmul_explicit(u32 a, u32 b) {
  u32 product = 0;
  for (; b != 0; b >>= 1) {
    if (b & 1u) product ^= a;
    a <<= 1;
    if (a >> kFieldBits) a ^= kFieldPolynomial;
  }
  return product;
}

u32 gfpow_explicit(u32 a, u32 i) {
  u32 result = 1;
  // A nonzero element to the power 8,191 is 1, so the exponent can be reduced first; i = 0 and i =
  // 8,191 both return 1.
  for (u32 e = i % kFieldOrder; e != 0; e >>= 1) {
    if (e & 1u) result = gfmul_explicit(result, a);
    a = gfmul_explicit(a, a);
  }
  return result;
}

u32 alphapower_explicit(u32 i) { return gfpow_explicit(2, i); }

void xor_chunks_n(const u8* a, const u8* b, u8* out, u32 bits) {
  for (u32 j = 0; j < (bits + 7) / 8; ++j) out[j] = a[j] ^ b[j];
}

// Bits pushed past the top byte are lost and zeros enter at the end: 12 34 56 shifted by 12
// becomes 45 60 00.
void shift_chunkarray_left(const u8* src, u32 shift, u8* dst, u32 bits) {
  const u32 count = (bits + 7) / 8;
  const u32 byteShift = shift / 8;
  const u32 bitShift = shift % 8;
  // Ascending order reads only bytes at or after the one written, so dst may be src.
  for (u32 j = 0; j < count; ++j) {
    const u32 from = j + byteShift;
    const u32 high = from < count ? src[from] : 0u;
    const u32 low = from + 1 < count ? src[from + 1] : 0u;
    dst[j] = static_cast<u8>(bitShift == 0 ? high : (high << bitShift | low >> (8 - bitShift)));
  }
}

// The record's table is this code's byte table: the divider's word steps give the same remainder.
void bch_compute_checks(const codeparams* cp, const u8* data, u8* parity) {
  Divider divider(kG8Tables);
  divider.PushBytes(data, cp->message_bits / 8);
  divider.StoreRemainder(parity);
}

void Compute512_ECC_TYPE_18(const u8* sector, u8* out) {
  codeparams cp{};
  decparams dp{};
  initialize_BCH(&cp, &dp);
  bch_compute_checks(&cp, sector, out);
}

void CalcECC(const u8* page, u8* out) {
  // Each sector writes 13 bytes of a 14-byte step, so out[0..3] and bytes 17, 31 and 45 keep their
  // old contents.
  for (u32 i = 0; i < 4; ++i) Compute512_ECC_TYPE_18(page + kMessageBytes * i, out + 4 + 14 * i);
}

void Ecc_13B_BCH(const u8* src, u8* out) {
  Divider divider(kG8Tables);
  divider.PushWords(src, kMessageBytes, detail::LsbFirstBigEndianPairs);
  PushLsbFirst(divider, src + kMessageBytes, 3);
  u8 remainder[kParityBytes];
  divider.StoreRemainder(remainder);
  for (u32 j = 0; j < kParityBytes; ++j) out[j] = remainder[kParityBytes - 1 - j];
}

void ECC_Skip_MX51_14BYTE(const u8* data, u8* out) {
  constexpr u32 kWords = 262;
  Divider divider(kG8Tables);
  divider.PushWords(data, 2 * kWords, detail::ComplementedLittleEndianPairs);
  // V = (complement of R) x 256 + 0xFF, stored as little-endian 16-bit words from its top.
  u8 v[kParityBytes + 1];
  divider.StoreRemainder(v);
  for (u32 j = 0; j < kParityBytes; ++j) v[j] = static_cast<u8>(~v[j]);
  v[kParityBytes] = 0xFF;
  // The load and store swap each byte pair, so the 0xFF filler lands in out[12]. A sector of all
  // 0xFF complements to zeros and has remainder 0, which makes out[0..13] all 0xFF.
  for (u32 k = 0; k < 7; ++k) hw::StoreLE16(out + 2 * k, hw::LoadBE16(v + 2 * k));
  out[14] = 0;
  out[15] = 0;
}

}  // namespace ecc
