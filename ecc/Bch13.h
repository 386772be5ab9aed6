#pragma once
// BCH codes over GF(2^13) (x^13 + x^4 + x^3 + x + 1) correcting 8 bits: 104 parity bits per sector.
#include "Types.h"

namespace ecc {

// The encoder record of the table-driven library, filled by initialize_BCH.
struct codeparams {
  u32 m;                   // field bits
  u32 syndromes;           // 2t
  u32 parity_bits;
  u32 locator_terms;       // 2t + 1
  u32 t;
  u32 message_bits;
  u32 codeword_bits;
  u32 codewords;           // per sector
  u32 codeword_bytes;
  u32 message_bytes;
  u32 parity_bytes;
  u32 sector_codeword_bytes;
  u32 sector_message_bytes;
  u8 generator[16];        // g8 without x^104, most significant byte first
  u32 table_rows;
  u32 row_bytes;
  u32 step_bits;
  const u8* table;         // table_rows rows of row_bytes: (v(x) x^104) mod g8
  u32 field_order;         // 2^m - 1
};
// The decoder record; nothing here fills it.
struct decparams {};

int initialize_BCH(codeparams* cp, decparams* dp);  // returns 0
int build_bch_encoder(codeparams* cp);              // generator, table and encoder sizes; returns 0
inline void free_bch_encoder(codeparams*) {}        // the tables are constants
inline void free_gf_tables() {}
// The field is fixed: 0 for m = 13, -1 for any other size.
int make_gf_tables(int m);
int make_gf_explicit(int m);
int build_gf(int m);
u32 gfmul_explicit(u32 a, u32 b);
u32 alphapower_explicit(u32 i);      // alpha^(i mod 8191)
u32 gfpow_explicit(u32 a, u32 i);    // a^(i mod 8191)
// out = a xor b over (bits + 7) / 8 bytes.
void xor_chunks_n(const u8* a, const u8* b, u8* out, u32 bits);
// dst = the (bits + 7) / 8-byte big-endian number src shifted left by shift bits; dst may be src.
void shift_chunkarray_left(const u8* src, u32 shift, u8* dst, u32 bits);
inline void shift_chunkarray_left_limited(const u8* src, u32 shift, u8* dst, u32 bits) {
  shift_chunkarray_left(src, shift, dst, bits);
}

// cp->message_bits / 8 bytes, each most significant bit first; parity[0..12] = R most significant byte first.
void bch_compute_checks(const codeparams* cp, const u8* data, u8* parity);
void Compute512_ECC_TYPE_18(const u8* sector, u8* out);  // out[0..12]
void CalcECC(const u8* page, u8* out);  // sector i of 2,048 bytes to out[4 + 14i .. 16 + 14i]
// 515 bytes: 256 big-endian words and a big-endian 24-bit value, each least significant bit first;
// out[0..12] = R least significant byte first.
void Ecc_13B_BCH(const u8* src, u8* out);
// 524 bytes as little-endian words, most significant bit first, complemented; out[0..15].
void ECC_Skip_MX51_14BYTE(const u8* data, u8* out);

}  // namespace ecc
