#pragma once
// 1-bit line/column parity (Hamming) codes: the parity set and its three-byte packings.
#include <cstddef>

#include "Types.h"

namespace ecc {

// The parity set of a message of units (bytes or 16-bit words). The odd word is the exclusive-or of the
// bit addresses of all 1 bits, the even word that of their complemented addresses; addresses are taken as
// 16-bit numbers, so a line pair above the message's width reads LPk_1 = 0 and LPk_0 = P.
class EccLineColumnParity {
 public:
  static EccLineColumnParity OfBytes(const u8* data, std::size_t count);
  static EccLineColumnParity OfWords(const u16* words, std::size_t count);
  // The same message with the two units of every pair exchanged.
  EccLineColumnParity WithUnitPairsExchanged() const;

  bool P() const;
  u32 Columns() const { return columns_; }  // exclusive-or of all units
  u32 Lines() const { return lines_; }      // exclusive-or of the indices of the units of odd parity
  u32 Odd(unsigned width) const;
  u32 Even(unsigned width) const;
  // Bit 2q holds the even parity and bit 2q + 1 the odd parity of address bit q.
  u32 Interleaved() const;

 private:
  EccLineColumnParity(u32 lines, u32 columns, unsigned unitShift)
      : lines_(lines), columns_(columns), unitShift_(unitShift) {}
  u32 lines_;
  u32 columns_;
  unsigned unitShift_;  // log2 of the unit's width in bits
};

// The packings of a 512-byte sector unless named otherwise; out receives the bytes shown.
void EccGen3(const u8* data, bool complement, u8* out);  // 3 bytes
void make_ecc_512(const u8* data, u8* out);              // 3 bytes, LP1 and LP0 pair members exchanged
inline void EccGen_S(const u8* data, u8* out) { EccGen3(data, true, out); }
inline void LLCalculateECC512(const u8* data, u8* out) { EccGen3(data, true, out); }
inline void Calculate_ECC(const u8* data, u8* out) { EccGen3(data, true, out); }
void GetECC_GBBM2_PIA_RFS121(const u8* data, u8* out);  // 4 bytes
void GetECC_ADI_XSR(const u8* data, u8* out);           // 3 bytes
void Compute256(const u8* data, u8* out);               // 256-byte message, 3 bytes
void ECC_Monahans_2_3BByte(const u8* data, u8* out);    // 6 bytes
u32 DclEccGenerate(const u8* data, u32 len);
u32 make_ecc_512byte(const u8* data);
u32 make_ecc_3byte(const u8* data);  // 3-byte message, 10 bits
// out[0..7] = bits 0 to 7 of value, out[8] = its parity.
void parity_code(u8 value, u32* out);
u32 make_ecc_256word(const u16* words);  // 256 16-bit word values

}  // namespace ecc
