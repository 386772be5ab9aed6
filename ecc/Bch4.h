#pragma once
// BCH codes over GF(2^13) correcting 4 bits: 52 parity bits per sector (53 with an overall-parity factor).
#include "Types.h"

namespace ecc {

// 520 bytes as little-endian words, most significant bit first, complemented; out[0..7].
void ECC_Skip_iMX51_8BYTE(const u8* data, u8* out);
// len bytes, most significant bit first; R x 4096 as a big-endian 64-bit value, of which the first
// outBytes bytes (at most 8) are written.
void BCH_4bits_m13(const u8* data, u8* out, int len, int outBytes);
// A 528-byte sector: the parity of bytes 0-519 (least significant bit first) goes to bytes 520-526 as a
// bit stream; the high nibble of byte 526 and byte 527 keep their values.
void make_ecc_512_4bit_v31(u8* sector);
// len bytes as big-endian 32-bit words, each from bit 0 to bit 31, at most 8,139 bits; a partial last word
// reads its missing bytes as 0. out[0] = register bits 31-0, out[1] = bits 51-32.
void CalculateParity(const u8* data, int len, u32* out);
// Every 528-byte chunk of a page (520 bytes for the last) gets its parity at mainBytes + 16i + 8, in the
// bus byte order of wordSize (2 exchanges the bytes of every pair). Returns 0.
int Calculate4bitECC(u8* page, u32 pageBytes, u32 mainBytes, u8 wordSize);
// Generator (x + 1) g4; len bytes, most significant bit first; out[0..6] = R x 8 big-endian.
void enc_reg(int len, const u8* data, u8* out);
// out[0..6] = (v(x) x^53 mod (x + 1) g4) x 8, most significant byte first.
void enc_mult(u8 v, u8* out);

}  // namespace ecc
