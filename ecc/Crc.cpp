#include "ecc/Crc.h"

#include <array>

#include "hw/ByteOrder.h"

namespace ecc {
namespace {

// Table for most-significant-bit-first CRCs of `Width` bits: entry v = eight steps of v at the top.
template <typename T, unsigned Width>
constexpr std::array<T, 256> MsbFirstTable(T polynomial) {
  std::array<T, 256> table{};
  const T top = static_cast<T>(T{1} << (Width - 1));
  for (unsigned v = 0; v < 256; ++v) {
    T reg = static_cast<T>(v << (Width - 8));
    for (int step = 0; step < 8; ++step) reg = static_cast<T>((reg & top) ? (reg << 1) ^ polynomial : reg << 1);
    table[v] = reg;
  }
  return table;
}

// Table for least-significant-bit-first CRCs: entry v = eight steps of v.
template <typename T>
constexpr std::array<T, 256> LsbFirstTable(T constant) {
  std::array<T, 256> table{};
  for (unsigned v = 0; v < 256; ++v) {
    T reg = static_cast<T>(v);
    for (int step = 0; step < 8; ++step) reg = static_cast<T>((reg & 1u) ? (reg >> 1) ^ constant : reg >> 1);
    table[v] = reg;
  }
  return table;
}

constexpr auto crctab = MsbFirstTable<u32, 32>(0x04C11DB7u);
constexpr auto kCrc8005Table = MsbFirstTable<u16, 16>(0x8005u);
constexpr auto crctbl = LsbFirstTable<u16>(0x8408u);
constexpr auto rgulCrc32Table = LsbFirstTable<u32>(0xEDB88320u);
constexpr u32 kReflectedConstant = 0x84088000u;
constexpr auto kReflectedTable = LsbFirstTable<u32>(kReflectedConstant);

template <typename T>
T LsbFirstStep(const std::array<T, 256>& table, T reg, u8 byte) {
  return static_cast<T>((reg >> 8) ^ table[(reg ^ byte) & 0xFFu]);
}

}  // namespace

u32 calc_crc(const u8* data, int n) {
  if (n < 4) {
    // Too short to hold the register: the bytes there stand for themselves.
    u32 value = 0;
    for (int i = 0; i < n; ++i) value = value << 8 | data[i];
    return value;
  }
  u32 reg = ~hw::LoadBE32(data);
  for (int i = 4; i < n; ++i) reg = crctab[reg >> 24] ^ (reg << 8 | data[i]);
  return ~reg;
}

u16 CalcCRC(const u8* data, u32 len) {
  u16 reg = 0x4F4E;
  for (u32 i = 0; i < len; ++i) reg = static_cast<u16>(reg << 8 ^ kCrc8005Table[(reg >> 8 ^ data[i]) & 0xFFu]);
  return hw::SwapBytes16(reg);
}

u16 CalcCRC16(const u8* data, u32 len) {
  u16 reg = 0xFFFF;
  for (u32 i = 0; i < len; ++i) reg = LsbFirstStep(crctbl, reg, data[i]);
  return reg;
}

u32 CRC32Helper(u32 reg, u8 byte) {
  for (unsigned b = 0; b < 8; ++b) reg = ((reg ^ (byte >> b)) & 1u) ? (reg >> 1) ^ kReflectedConstant : reg >> 1;
  return reg;
}

u32 CalculateECC_Page63_CRC32(u8* out, const u8* data, u32 len) {
  u32 reg = 1;
  if (data != nullptr) {
    for (u32 i = 0; i < len; ++i) reg = LsbFirstStep(kReflectedTable, reg, data[i]);
  }
  hw::StoreLE32(out, reg);
  return reg;
}

u32 CalculateChecksumI4(const u8* data, int len) {
  u32 sum = 0;
  for (int i = 0; i + 4 <= len; i += 4) sum += static_cast<u32>(data[i + 1]) << 16 | data[i] << 8 | data[i + 2];
  while (sum > 0xFFFFu) sum = (sum & 0xFFFFu) | sum >> 16;
  return ~sum;
}

u32 CalcCRC32(const u8* data, u32 len) {
  u32 reg = 0xFFFFFFFFu;
  for (u32 i = 0; i < len; ++i) reg = LsbFirstStep(rgulCrc32Table, reg, data[i]);
  return ~reg;
}

}  // namespace ecc
