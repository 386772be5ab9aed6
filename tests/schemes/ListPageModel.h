#pragma once
// Models of the bad-block list pages that skip schemes write, built bit by bit from the format's own rules,
// independent of the schemes and of the ecc/ routines.
#include <cstring>
#include <set>
#include <vector>

#include "Types.h"

namespace listpage {

// The reflected CRC with constant 0x84088000 from 1, each byte least significant bit first, no final XOR.
inline u32 HccCrc(const u8* data, std::size_t n) {
  u32 reg = 1;
  for (std::size_t i = 0; i < n; ++i)
    for (int k = 0; k < 8; ++k) {
      const u32 bit = (data[i] >> k) & 1u;
      reg = (reg & 1u) != bit ? (reg >> 1) ^ 0x84088000u : reg >> 1;
    }
  return reg;
}

// Every set bit with address n XORs (n << 16) | (0xFFFF - n).
inline u32 HccSpareCode(const u8* data, u32 len) {
  u32 acc = 0;
  for (u32 n = 0; n < 8 * len; ++n)
    if ((data[n / 8] >> (n % 8)) & 1u) acc ^= n << 16 | (0xFFFFu - n);
  return acc;
}

inline void PutLE(std::vector<u8>& page, std::size_t at, u32 value, u32 bytes) {
  for (u32 i = 0; i < bytes; ++i) page[at + i] = static_cast<u8>(value >> (8 * i));
}

// The HCC EFFS list page of a socket in device byte order.
inline std::vector<u8> HccListPage(const std::set<u32>& bad, u32 pageBytes) {
  std::vector<u8> page(pageBytes, 0xFF);
  const u8 head[] = {0x42, 0x23, 0x1A, 0xBB};
  const u8 spare[] = {0x53, 0x74, 0x98, 0x78};
  std::memcpy(page.data(), head, 4);
  std::memcpy(page.data() + 2056, spare, 4);
  PutLE(page, 8, static_cast<u32>(bad.size()), 2);
  std::size_t at = 10;
  for (u32 blk : bad) {
    PutLE(page, at, blk, 2);
    at += 2;
  }
  PutLE(page, 4, HccCrc(page.data() + 8, 2040), 4);
  PutLE(page, 2052, HccSpareCode(page.data(), 2048), 4);
  return page;
}

// CRC-32/MPEG-2: polynomial 0x04C11DB7 from 0xFFFFFFFF, most significant bit first, no final XOR.
inline u32 Mpeg2Crc(const u8* data, std::size_t n) {
  u32 reg = 0xFFFFFFFFu;
  for (std::size_t i = 0; i < n; ++i) {
    reg ^= static_cast<u32>(data[i]) << 24;
    for (int k = 0; k < 8; ++k) reg = (reg & 0x80000000u) != 0 ? reg << 1 ^ 0x04C11DB7u : reg << 1;
  }
  return reg;
}

// The PalmOne list page of a socket: the magic words, the count and the blocks, the CRC of the main area
// (its last word all ones) at spare byte 1 (2,048-byte main area) or 0.
inline std::vector<u8> PalmOneListPage(const std::set<u32>& bad, u32 mainBytes, u32 pageBytes) {
  std::vector<u8> page(pageBytes, 0xFF);
  const u8 head[] = {0xCE, 0xFA, 0xAD, 0xBA};
  const u8 tail[] = {0xAF, 0xDE, 0xFE, 0xCA};
  std::memcpy(page.data(), head, 4);
  PutLE(page, 4, static_cast<u32>(bad.size()), 4);
  std::size_t at = 8;
  for (u32 blk : bad) {
    PutLE(page, at, blk, 4);
    at += 4;
  }
  std::memcpy(page.data() + at, tail, 4);
  PutLE(page, mainBytes + (mainBytes == 2048 ? 1 : 0), Mpeg2Crc(page.data(), mainBytes - 4), 4);
  return page;
}

}  // namespace listpage
