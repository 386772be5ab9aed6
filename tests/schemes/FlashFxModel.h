#pragma once
// A model of the FlashFX block-map pages and of the FlashFX Pro 3.0 placement, independent of the schemes:
// the header with its odd-parity fields, the map entries, the spare area left 0xFF, each 16-bit unit of the
// main area exchanged for a 16-bit bus.
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "Types.h"
#include "ecc/HammingWords.h"

namespace ffxmodel {

constexpr u32 kFree = 0xFFFFFFFFu;
constexpr u32 kReservedBad = 0x7FFFFFFEu;
constexpr u32 kMapBlock = 0x7FFFFFFFu;
constexpr u32 kReplaces = 0x80000000u;

struct Device {
  u32 blocks;
  u32 mainBytes;
  u32 spareBytes;
  u32 pagesPerBlock;
  u32 wordBytes;
  u32 reserve = 0;  // 0: the share of the Pro 3.0 schemes
  u32 Reserve() const { return reserve != 0 ? reserve : blocks * 24 / 1024; }
  u32 Entries() const { return (mainBytes - 32) / 4; }
};

inline u32 WithOddParity(u32 value, u32 bit) {
  u32 ones = 0;
  for (u32 b = 0; b < 32; ++b)
    if (b != bit && (value >> b & 1u) != 0) ++ones;
  value &= ~(1u << bit);
  return ones % 2 == 0 ? value | 1u << bit : value;
}

inline void Put(std::vector<u8>& page, u32 at, u32 value, u32 bytes) {
  for (u32 b = 0; b < bytes; ++b) page[at + b] = static_cast<u8>(value >> (8 * b));
}

// The header values before their parity bits; a block code of 0 names the block's size as the Pro 3.0 codes do.
struct Header {
  u32 start = 0;
  u32 blockCode = 0;
  u32 size = 0;
};

// The map page of copy 0 or 1 with `entries` (entry index -> value; every other entry free); the header of the
// reserved area unless `h` names one.
inline std::vector<u8> BmpPage(const Device& d, const std::map<u32, u32>& entries, u32 copy, Header h = {}) {
  std::vector<u8> page(d.mainBytes + d.spareBytes, 0xFF);
  const std::vector<u8> signature = {0xDB, 0xC0, 0x95, 0x77, 0x7A, 0x5C, 0xF7, 0x2C};
  std::copy(signature.begin(), signature.end(), page.begin());
  const u32 blockBytes = d.mainBytes * d.pagesPerBlock;
  u32 code = blockBytes;
  const std::map<u32, u32> largeCodes = {{32768, 15},  {65536, 16},   {131072, 17}, {262144, 18},
                                         {524288, 19}, {1048576, 20}, {2097152, 21}};
  if (largeCodes.count(blockBytes) != 0) code = largeCodes.at(blockBytes);
  if (h.size == 0) h = {d.blocks - d.Reserve(), code, d.Reserve()};
  code = h.blockCode;
  const u32 start = WithOddParity(h.start, 31);
  Put(page, 8, start, 4);
  Put(page, 12, WithOddParity(code, 15), 2);
  Put(page, 14, copy == 0 ? 0 : 0xFFFF, 2);
  Put(page, 16, start, 4);
  Put(page, 20, WithOddParity(code, 15), 2);
  Put(page, 22, d.mainBytes <= 512 ? 512 : 2048, 2);
  Put(page, 26, WithOddParity(h.size, 15), 2);
  Put(page, 28, WithOddParity(h.size, 15), 2);
  for (const auto& e : entries) Put(page, 32 + 4 * e.first, e.second, 4);
  if (d.wordBytes == 2)
    for (u32 at = 0; at < d.mainBytes; at += 2) std::swap(page[at], page[at + 1]);
  return page;
}

// Where the Pro 3.0 placement puts a socket's map and blocks.
struct Placement {
  u32 upperMapBlock;
  std::map<u32, u32> replacement;  // image bad block -> reserved block
  std::map<u32, u32> entries;
};

// Reserved bad blocks marked, the highest free pair above the lowest reserved block, then the image's bad blocks
// from the lowest taking free reserved blocks from the top.
inline Placement ProPlacement(const Device& d, const std::set<u32>& bad) {
  const u32 first = d.blocks - d.Reserve();
  Placement p{0, {}, {}};
  const auto entryOf = [&d](u32 blk) { return d.blocks - 1 - blk; };
  for (u32 blk : bad)
    if (blk >= first) p.entries[entryOf(blk)] = kReservedBad;
  for (u32 upper = d.blocks - 1; upper > first + 1; --upper)
    if (bad.count(upper) == 0 && bad.count(upper - 1) == 0) {
      p.upperMapBlock = upper;
      p.entries[entryOf(upper)] = p.entries[entryOf(upper - 1)] = kMapBlock;
      break;
    }
  u32 next = d.blocks - 1;
  for (u32 blk : bad) {
    if (blk >= first) continue;
    while (p.entries.count(entryOf(next)) != 0) --next;
    p.replacement[blk] = next;
    p.entries[entryOf(next)] = kReplaces | blk;
  }
  return p;
}

// The Monahans placement: the pair right below the listed blocks at the top (one just below the candidate takes
// the good candidate with it), then from the block below the pair down, listed blocks passed, one block for each
// bad block from areaStart up to the reserve's first block; only blocks the walk reaches get entries. With
// areaStart, entries name a block relative to it, bit 31 its odd parity.
inline Placement MarvellPlacement(const Device& d, const std::set<u32>& bad, u32 areaStart = 0) {
  const u32 first = d.blocks - d.Reserve();
  Placement p{0, {}, {}};
  const auto mark = [&](u32 blk, u32 value) { p.entries[d.blocks - 1 - blk] = value; };
  u32 top = d.blocks - 1;
  for (auto it = bad.rbegin(); it != bad.rend(); ++it) {
    if (*it == top) {
      mark(top--, kReservedBad);
    } else if (*it + 1 == top) {
      mark(top--, kReservedBad);
      mark(top--, kReservedBad);
    } else {
      break;
    }
  }
  p.upperMapBlock = top;
  mark(top, kMapBlock);
  mark(top - 1, kMapBlock);
  u32 next = top - 2;
  for (u32 blk : bad) {
    if (blk > first) break;
    if (blk < areaStart) continue;
    while (bad.count(next) != 0) mark(next--, kReservedBad);
    p.replacement[blk] = next;
    if (blk < first) mark(next, areaStart == 0 ? kReplaces | blk : WithOddParity(blk - areaStart, 31));
    --next;
  }
  return p;
}

// Bit by bit, reflected, from all ones, complemented.
inline u32 Crc32(const std::vector<u8>& bytes) {
  u32 reg = 0xFFFFFFFFu;
  for (u8 b : bytes) {
    reg ^= b;
    for (int k = 0; k < 8; ++k) reg = (reg >> 1) ^ ((reg & 1u) != 0 ? 0xEDB88320u : 0u);
  }
  return ~reg;
}

// The Pro 3.3 "dBBM5.00" header and its table of `reserve` + 2 entries (entry index -> value) as the target
// reads it, with its CRC-32.
inline std::vector<u8> Pro33Header(const Device& d, u32 reserve, u32 next, const std::map<u32, u32>& entries,
                                   u32 serial = 0) {
  const u32 blocks = reserve + 2;
  std::vector<u8> h(48 + 4 * blocks, 0xFF);
  const std::string magic = "dBBM5.00";
  std::copy(magic.begin(), magic.end(), h.begin());
  Put(h, 8, serial, 4);
  Put(h, 12, 12, 4);
  Put(h, 16, d.pagesPerBlock, 2);
  u32 shift = 1;
  while ((1u << shift) < d.mainBytes) ++shift;
  Put(h, 18, shift, 1);
  Put(h, 19, 0, 1);
  Put(h, 20, blocks, 2);
  Put(h, 22, 0, 2);
  Put(h, 24, d.blocks - blocks, 4);
  Put(h, 28, blocks, 4);
  Put(h, 32, 1, 4);
  Put(h, 36, next, 4);
  Put(h, 40, 0, 4);
  Put(h, 44, 0, 4);
  for (const auto& e : entries) Put(h, 48 + 4 * e.first, e.second, 4);
  Put(h, 44, Crc32(h), 4);
  return h;
}

// The BCM5892 spare area over a page in the target's order: the tag, each sector's complemented code from
// `from`, then the code of the tag's bytes.
inline std::vector<u8> WithBcmSpare(std::vector<u8> page, u32 mainBytes, u32 from) {
  u8* spare = &page[mainBytes];
  const std::vector<u8> tag = {0x42, 0x64, 0xD9, 0x12};
  const u32 tagBytes = mainBytes == 512 ? 8 : 32;
  if (mainBytes == 512) {
    std::copy(tag.begin(), tag.end(), spare);
    spare[4] = 0x0F;
  } else {
    spare[1] = 0x0F;
    std::copy(tag.begin(), tag.end(), spare + 2);
  }
  const u32 sectors = mainBytes / 512;
  for (u32 k = 0; k < sectors; ++k) {
    const u32 e = ecc::NANDCalcSwEcc(&page[512 * k], 512);
    for (u32 b = 0; b < 3; ++b) spare[from + 3 * k + b] = static_cast<u8>(~(e >> (8 * b)));
  }
  std::vector<u8> tagSector(512, 0xFF);
  std::copy(spare, spare + tagBytes, tagSector.begin());
  const u32 e = ~ecc::NANDCalcSwEcc(tagSector.data(), 512);
  spare[from + 3 * sectors] = static_cast<u8>(e);
  spare[from + 3 * sectors + 1] = static_cast<u8>((e >> 12 & 0xF) | (e >> 16 & 0xF) << 4);
  return page;
}

}  // namespace ffxmodel
