#pragma once
// 1-bit line/column parity codes packed as even and odd words, little-endian words and per-chunk codes.
// E and O are the even and odd words of EccLineColumnParity over the routine's own message.
#include "Types.h"

namespace ecc {

void GetECCVal(const u8* data, u8* out);          // 512 bytes; E then O, 12 bits each, little-endian
void make_ecc_256_ECC2(u8* out, const u8* data);  // 256 bytes; 3 bytes
void make_ecc_8_ECC2(u8* out, const u8* data);    // 8 bytes; 2 bytes
// wordSize: bytes per bus word; 2 takes the two bytes of every pair exchanged.
void ECC_Hamming_3BYTE(const u8* data, u8* out, u8 wordSize);
u32 NANDCalcSwEcc(const u8* data, u32 len);
// *crc receives the low byte of CalcCRC16 over the same 512 bytes.
void GenerateECCandCRC_512(const u8* data, u32* ecc, u8* crc);
void ComputeECC_V1(const u8* data, u8* out, int offset);  // the 512 bytes at data + offset; 4 bytes
void CalculateECC_SpareArea(u8* out, const u8* data, u32 len);  // whole groups of four bytes only
// 2,048 bytes as eight 256-byte chunks; writes spare bytes 8-15, 24-31, 40-47 and 56-63.
void UpdateECCLargeBlk(const u8* page, u8* spare);
// One big-endian 16-bit code per 256-byte chunk at out + 2c; a partial last chunk covers the bytes it has.
void NAND_m_Ecc1Calculate(const u8* data, u8* out, u32 len);
u32 mphalnand_ECCCalculate(const u8* data, u32 len);  // 14 bits

// The four statics that each scheme file of this code keeps; every call rewrites them.
struct ToolsEccStatics {
  u8 l_uc_c = 0;
  u8 l_uc_rl = 0;
  u8 l_uc_rh = 0;
  u8 l_uc_xor0 = 0;
};
u32 tools_calculate_ecc(const u8* data, u8 len, ToolsEccStatics& statics);  // len at most 128

}  // namespace ecc
