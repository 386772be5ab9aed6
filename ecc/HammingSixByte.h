#pragma once
// Two interleaved 1-bit line/column parity codes over the even and odd data lines of a 16-bit bus.
#include "Types.h"

namespace ecc {

// 512 bytes; wordSize 2 reads big-endian bus words, 1 little-endian ones; out[0..5].
void ECC_Monahans_6BYTE(const u8* data, u8* out, u8 wordSize);
// 256 word values; out[0..15] is a spare image with the code in bytes 8 to 13 and 0xFF elsewhere.
void EccGen_IMI6B(const u16* words, u8* out);

}  // namespace ecc
