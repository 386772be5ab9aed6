#include "ecc/HammingSixByte.h"

#include "ecc/Bits.h"
#include "ecc/Hamming.h"
#include "hw/ByteOrder.h"

namespace ecc {
namespace {

constexpr unsigned kWords = 256;
constexpr unsigned kStreamWidth = 11;  // bit address width of a 256-byte stream
constexpr unsigned kCodeBytes = 6;

// The 22-bit word of one stream: its even word below its odd word.
u64 StreamWord(const u8* stream) {
  const auto set = EccLineColumnParity::OfBytes(stream, kWords);
  return set.Even(kStreamWidth) | static_cast<u64>(set.Odd(kStreamWidth)) << kStreamWidth;
}

// The 44-bit code: the even-line stream's word in the even bit positions, the odd-line one's in the odd.
u64 SixByteCode(const u16* words) {
  u8 evenLines[kWords];
  u8 oddLines[kWords];
  for (unsigned i = 0; i < kWords; ++i) {
    evenLines[i] = static_cast<u8>(bits::Compact32(words[i]));
    oddLines[i] = static_cast<u8>(bits::Compact32(words[i] >> 1u));
  }
  const u64 even = StreamWord(evenLines);
  const u64 odd = StreamWord(oddLines);
  u64 code = 0;
  for (unsigned m = 0; m < 2 * kStreamWidth; ++m) code |= (even >> m & 1u) << (2 * m) | (odd >> m & 1u) << (2 * m + 1);
  return code;
}

void StoreCode(u64 code, u8* out) {
  for (unsigned i = 0; i < kCodeBytes; ++i) out[i] = static_cast<u8>(code >> (8 * i));
}

}  // namespace

void ECC_Monahans_6BYTE(const u8* data, u8* out, u8 wordSize) {
  u16 words[kWords];
  for (unsigned i = 0; i < kWords; ++i) words[i] = wordSize == 2 ? hw::LoadBE16(data + 2 * i) : hw::LoadLE16(data + 2 * i);
  StoreCode(SixByteCode(words), out);
}

void EccGen_IMI6B(const u16* words, u8* out) {
  // The words are laid out high byte first and read back as an 8-bit device would, low byte first.
  u16 swapped[kWords];
  for (unsigned i = 0; i < kWords; ++i) swapped[i] = hw::SwapBytes16(words[i]);
  u8 code[kCodeBytes];
  StoreCode(SixByteCode(swapped), code);
  for (unsigned i = 0; i < 16; ++i) out[i] = 0xFF;
  for (unsigned i = 0; i < kCodeBytes; ++i) out[8 + i] = code[i ^ 1u];
}

}  // namespace ecc
