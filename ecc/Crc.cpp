#include "ecc/Crc.h"

#include <array>
#include <cstddef>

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

// Slicing: table s holds the byte tables' entries carried through s more zero bytes, so a run of bytes is
// looked up in as many tables at once instead of one table byte after byte.
template <typename T, unsigned Slices>
using SliceTables = std::array<std::array<T, 256>, Slices>;

template <typename T, unsigned Width, unsigned Slices>
constexpr SliceTables<T, Slices> MsbFirstSlices(T polynomial) {
  SliceTables<T, Slices> slices{};
  slices[0] = MsbFirstTable<T, Width>(polynomial);
  for (unsigned s = 1; s < Slices; ++s)
    for (unsigned v = 0; v < 256; ++v) {
      const T prev = slices[s - 1][v];
      slices[s][v] = static_cast<T>(static_cast<T>(prev << 8) ^ slices[0][prev >> (Width - 8)]);
    }
  return slices;
}

template <typename T, unsigned Slices>
constexpr SliceTables<T, Slices> LsbFirstSlices(T constant) {
  SliceTables<T, Slices> slices{};
  slices[0] = LsbFirstTable<T>(constant);
  for (unsigned s = 1; s < Slices; ++s)
    for (unsigned v = 0; v < 256; ++v) {
      const T prev = slices[s - 1][v];
      slices[s][v] = static_cast<T>((prev >> 8) ^ slices[0][prev & 0xFFu]);
    }
  return slices;
}

constexpr auto crctab = MsbFirstSlices<u32, 32, 4>(0x04C11DB7u);
constexpr auto kCrc8005Table = MsbFirstSlices<u16, 16, 4>(0x8005u);
constexpr auto crctbl = LsbFirstSlices<u16, 8>(0x8408u);
constexpr auto rgulCrc32Table = LsbFirstSlices<u32, 16>(0xEDB88320u);
constexpr u32 kReflectedConstant = 0x84088000u;
constexpr auto kReflectedTable = LsbFirstSlices<u32, 8>(kReflectedConstant);

template <typename T>
T LsbFirstStep(const std::array<T, 256>& table, T reg, u8 byte) {
  return static_cast<T>((reg >> 8) ^ table[(reg ^ byte) & 0xFFu]);
}

// Slices bytes per step: byte j of the step still has Slices - 1 - j byte steps to go.
template <typename T, std::size_t Slices>
T LsbFirstRun(const SliceTables<T, Slices>& t, T reg, const u8* data, std::size_t len) {
  static_assert(Slices % 8 == 0, "whole 64-bit loads per step");
  std::size_t i = 0;
  for (; i + Slices <= len; i += Slices) {
    T next = 0;
    for (std::size_t w = 0; w < Slices / 8; ++w) {
      const u64 x = hw::LoadLE64(data + i + 8 * w) ^ (w == 0 ? reg : T{0});
      for (std::size_t b = 0; b < 8; ++b) next = static_cast<T>(next ^ t[Slices - 1 - (8 * w + b)][x >> (8 * b) & 0xFFu]);
    }
    reg = next;
  }
  for (; i < len; ++i) reg = LsbFirstStep(t[0], reg, data[i]);
  return reg;
}

// The four bytes of a 32-bit value through the four tables, its low byte through table 0.
template <typename T>
T SlicedRemainder(const SliceTables<T, 4>& t, u32 x) {
  return static_cast<T>(t[3][x >> 24] ^ t[2][x >> 16 & 0xFFu] ^ t[1][x >> 8 & 0xFFu] ^ t[0][x & 0xFFu]);
}

}  // namespace

u32 calc_crc(const u8* data, int n) {
  if (n < 4) {
    // Too short to hold the register: the bytes there stand for themselves.
    u32 value = 0;
    for (int i = 0; i < n; ++i) value = value << 8 | data[i];
    return value;
  }
  // Four bytes shifted in push the register's four bytes out, each reduced by the bytes after it.
  u32 reg = ~hw::LoadBE32(data);
  int i = 4;
  for (; i + 4 <= n; i += 4) reg = hw::LoadBE32(data + i) ^ SlicedRemainder(crctab, reg);
  for (; i < n; ++i) reg = crctab[0][reg >> 24] ^ (reg << 8 | data[i]);
  return ~reg;
}

u16 CalcCRC(const u8* data, u32 len) {
  u16 reg = 0x4F4E;
  u32 i = 0;
  for (; i + 4 <= len; i += 4) reg = SlicedRemainder(kCrc8005Table, static_cast<u32>(reg) << 16 ^ hw::LoadBE32(data + i));
  for (; i < len; ++i) reg = static_cast<u16>(reg << 8 ^ kCrc8005Table[0][(reg >> 8 ^ data[i]) & 0xFFu]);
  return hw::SwapBytes16(reg);
}

u16 CalcCRC16(const u8* data, u32 len) {
  return LsbFirstRun(crctbl, u16{0xFFFF}, data, len);
}

u32 CRC32Helper(u32 reg, u8 byte) {
  for (unsigned b = 0; b < 8; ++b) reg = ((reg ^ (byte >> b)) & 1u) ? (reg >> 1) ^ kReflectedConstant : reg >> 1;
  return reg;
}

u32 CalculateECC_Page63_CRC32(u8* out, const u8* data, u32 len) {
  const u32 reg = data != nullptr ? LsbFirstRun(kReflectedTable, u32{1}, data, len) : 1u;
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
  return ~LsbFirstRun(rgulCrc32Table, 0xFFFFFFFFu, data, len);
}

}  // namespace ecc
