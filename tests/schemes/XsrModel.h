#pragma once
// An independent model of the XSR/GBBM structure pages for the scheme tests.
#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "Types.h"

namespace xsrmodel {

// The line parities LPk_0 / LPk_1 and column parities CPm_0 / CPm_1 of 512 bytes, from their definition.
struct Parities {
  u32 lp[2][9] = {}, cp[2][3] = {};
  u32 all = 0;  // the parity of every bit
  u32 Lp(u32 k) const { return lp[0][k] | lp[1][k] << 1; }
  u32 Cp(u32 m) const { return cp[0][m] | cp[1][m] << 1; }
};

inline Parities ParitiesOf(const u8* data) {
  Parities p;
  for (u32 i = 0; i < 512; ++i) {
    for (u32 bit = 0; bit < 8; ++bit) {
      const u32 v = data[i] >> bit & 1u;
      for (u32 k = 0; k < 9; ++k) p.lp[i >> k & 1u][k] ^= v;
      for (u32 m = 0; m < 3; ++m) p.cp[bit >> m & 1u][m] ^= v;
      p.all ^= v;
    }
  }
  return p;
}

// The 3-byte line/column parity of 512 bytes, not complemented.
inline std::vector<u8> EccOf(const u8* data) {
  const Parities p = ParitiesOf(data);
  u8 b0 = 0, b1 = 0;
  for (u32 k = 0; k < 4; ++k) {
    b0 = static_cast<u8>(b0 | p.Lp(k) << (2 * k));
    b1 = static_cast<u8>(b1 | p.Lp(k + 4) << (2 * k));
  }
  u8 b2 = static_cast<u8>(p.Lp(8));
  for (u32 m = 0; m < 3; ++m) b2 = static_cast<u8>(b2 | p.Cp(m) << (2 + 2 * m));
  return {b0, b1, b2};
}

// The PIA scheme's four bytes: the parity complemented, then A0 for an odd and F0 for an even bit count.
inline std::vector<u8> PiaEccOf(const u8* data) {
  std::vector<u8> ecc = EccOf(data);
  for (u8& b : ecc) b = static_cast<u8>(~b);
  ecc.push_back(ParitiesOf(data).all != 0 ? 0xA0 : 0xF0);
  return ecc;
}

// The ADI scheme's three bytes, complemented: LP3-LP6; LP7, LP8, CP0, CP1; CP2, LP0-LP2 (each pair 0 then 1 from
// bit 0 up).
inline std::vector<u8> AdiEccOf(const u8* data) {
  const Parities p = ParitiesOf(data);
  const u32 b0 = p.Lp(3) | p.Lp(4) << 2 | p.Lp(5) << 4 | p.Lp(6) << 6;
  const u32 b1 = p.Lp(7) | p.Lp(8) << 2 | p.Cp(0) << 4 | p.Cp(1) << 6;
  const u32 b2 = p.Cp(2) | p.Lp(0) << 2 | p.Lp(1) << 4 | p.Lp(2) << 6;
  return {static_cast<u8>(~b0), static_cast<u8>(~b1), static_cast<u8>(~b2)};
}

// Where a socket's structure blocks and replacements lie: the good reserved blocks in ascending order are a
// pool; the two lowest are the UPCBs and the highest the LPCB, unlocked-area bad blocks take the pool from the
// bottom, locked-area ones from the top, a bad block in the reserved area stands for itself.
struct Layout {
  u32 upcb1 = 0, upcb2 = 0, lpcb = 0;
  std::map<u32, u32> replacement;
};

inline Layout GbbmLayout(const std::set<u32>& bad, u32 devBlocks, u32 rbaStart, u32 unlockedStart) {
  std::vector<u32> pool;
  for (u32 b = rbaStart; b < devBlocks; ++b)
    if (bad.count(b) == 0) pool.push_back(b);
  Layout l;
  l.upcb1 = pool[0];
  l.upcb2 = pool[1];
  l.lpcb = pool.back();
  std::size_t fromBottom = 2, fromTop = pool.size() - 2;
  for (u32 b : bad)
    l.replacement[b] = b >= rbaStart ? b : b < unlockedStart ? pool[fromTop--] : pool[fromBottom++];
  return l;
}

// The six structure blocks: the socket's good reserved blocks from the bottom are two blank ones and the two
// UPCBs, its two highest good blocks the LPCBs; unlocked-area bad blocks take the rest from the bottom, locked-area
// ones from the top; bad blocks below lockedStart or inside the reserved area stand for themselves.
struct Layout22 {
  u32 blocks[6] = {};  // reserved 0, reserved 1, first UPCB, second UPCB, first LPCB, second LPCB
  Layout map;
};

inline Layout22 SixBlockLayout(const std::set<u32>& bad, u32 devBlocks, u32 rbaStart, u32 unlockedStart,
                               u32 lockedStart = 0) {
  std::vector<u32> pool;
  for (u32 b = rbaStart; b < devBlocks; ++b)
    if (bad.count(b) == 0) pool.push_back(b);
  Layout22 l;
  for (u32 k = 0; k < 4; ++k) l.blocks[k] = pool[k];
  l.blocks[4] = pool[pool.size() - 1];
  l.blocks[5] = pool[pool.size() - 2];
  std::size_t fromBottom = 4, fromTop = pool.size() - 3;
  for (u32 b : bad)
    l.map.replacement[b] = b >= rbaStart || b < lockedStart ? b : b < unlockedStart ? pool[fromTop--] : pool[fromBottom++];
  return l;
}

// A device the pages are built for.
struct Device {
  u32 mainBytes;
  u32 spareBytes;
  u32 pagesPerBlock;
  u32 devBlocks;
  u32 rbaStart;
  bool wordSwap;    // the byte-order step applies
  bool smallSpare;  // 512-byte sectors with the small-page spare
  bool largeSpare;  // 2,048-byte pages with the large-page spare
  int largeEcc = 0;  // the sector ECC in the large-page spare: 4 the PIA scheme's, 3 the ADI scheme's
  u32 PageBytes() const { return mainBytes + spareBytes; }
};

inline void StoreLE16(std::vector<u8>& page, u32 at, u32 v) {
  page[at] = static_cast<u8>(v);
  page[at + 1] = static_cast<u8>(v >> 8);
}

// The spare a page of that kind gets, then the byte-order step.
inline std::vector<u8> Finished(const Device& d, std::vector<u8> page, int kind) {
  u8* spare = page.data() + d.mainBytes;
  if (d.smallSpare && kind != 1) {
    u32 address = d.rbaStart * d.pagesPerBlock;
    if (kind == 2) address = (d.devBlocks - 1) * d.pagesPerBlock;
    if (kind == 3) address += 2;
    std::size_t at = 0;
    if (kind == 0 || kind == 2 || kind == 3) {
      for (int i = 0; i < 3; ++i) spare[at++] = static_cast<u8>(address >> (8 * i));
    }
    const std::vector<u8> ecc = EccOf(page.data());
    const u8 run[] = {0xFE, 0xFF, 0xFF, ecc[0], ecc[1], ecc[2], 0, 0};
    for (u8 b : run) spare[at++] = b;
  }
  if (d.largeSpare) {
    spare[5] = 0xFE;
    const std::vector<u8> ecc = d.largeEcc == 4 ? PiaEccOf(page.data()) : d.largeEcc == 3 ? AdiEccOf(page.data())
                                                                                           : std::vector<u8>{};
    std::copy(ecc.begin(), ecc.end(), spare + 8);
  }
  if (d.wordSwap)
    for (std::size_t i = 0; i + 1 < page.size(); i += 2) std::swap(page[i], page[i + 1]);
  return page;
}

inline std::vector<u8> HeaderPage(const Device& d, const std::string& signature, u32 partner, int kind) {
  std::vector<u8> page(d.PageBytes(), 0xFF);
  for (std::size_t i = 0; i < 8; ++i) page[i] = static_cast<u8>(signature[i]);
  StoreLE16(page, 8, 1);
  StoreLE16(page, 10, partner);
  for (u32 i = 12; i < 20; ++i) page[i] = 0;
  return Finished(d, page, kind);
}

// kind 3: the unlocked area [unlockedStart, rbaStart), kind 4: the locked one [lockedStart, unlockedStart).
inline std::vector<u8> MapPage(const Device& d, const Layout& l, u32 unlockedStart, int kind, u32 lockedStart = 0) {
  std::vector<u8> page(d.PageBytes(), 0xFF);
  const u8 header[] = {0xFE, 0xFC, 0x01, 0x00};
  std::copy(header, header + 4, page.begin());
  u32 at = 4;
  for (const auto& [bad, repl] : l.replacement) {
    const bool locked = bad < unlockedStart;
    if (bad >= d.rbaStart || bad < lockedStart || locked != (kind == 4)) continue;
    StoreLE16(page, at, bad);
    StoreLE16(page, at + 2, repl - d.rbaStart);
    at += 4;
  }
  return Finished(d, page, kind);
}

// Composed 2,048-byte pages from model pages, as the sectors and spare pieces name them.
inline std::vector<u8> HeaderComposed(const std::vector<u8>& header, std::vector<u8> base) {
  for (u32 s = 0; s < 2; ++s) {
    std::copy(header.begin(), header.begin() + 512, base.begin() + 512 * s);
    std::copy(header.begin() + 2048, header.begin() + 2064, base.begin() + 2048 + 16 * s);
  }
  return base;
}

inline std::vector<u8> MapComposed(const std::vector<u8>& map) {
  std::vector<u8> out(map.size(), 0xFF);
  for (u32 s = 0; s < 4; ++s) {
    std::copy(map.begin(), map.begin() + (s < 2 ? 512 : 4), out.begin() + 512 * s);
    std::copy(map.begin() + 2048, map.begin() + 2064, out.begin() + 2048 + 16 * s);
  }
  return out;
}

// A 2,048-byte page from the sector 0 and spare piece 0 of four pages; a null page gives 0xFF.
inline std::vector<u8> SectorsComposed(u32 pageBytes, const std::vector<const std::vector<u8>*>& sectors) {
  std::vector<u8> out(pageBytes, 0xFF);
  for (u32 s = 0; s < 4; ++s) {
    if (sectors[s] == nullptr) continue;
    const std::vector<u8>& from = *sectors[s];
    std::copy(from.begin(), from.begin() + 512, out.begin() + 512 * s);
    std::copy(from.begin() + 2048, from.begin() + 2064, out.begin() + 2048 + 16 * s);
  }
  return out;
}

// The partition page: "XSRPARTI", the version, the count and the entries (ID, attribute, start, length); no
// spare bytes are written for it.
struct Partition {
  u32 id, attr, start, length;
};

inline std::vector<u8> PartitionPage(u32 pageBytes, const std::vector<Partition>& parts, u32 version = 0x00011000) {
  std::vector<u8> page(pageBytes, 0xFF);
  const auto put = [&page](std::size_t at, u32 v) {
    for (u32 i = 0; i < 4; ++i) page[at + i] = static_cast<u8>(v >> (8 * i));
  };
  const std::string sig = "XSRPARTI";
  std::copy(sig.begin(), sig.end(), page.begin());
  put(8, version);
  put(12, static_cast<u32>(parts.size()));
  for (std::size_t i = 0; i < parts.size(); ++i) {
    put(16 + 16 * i, parts[i].id);
    put(20 + 16 * i, parts[i].attr);
    put(24 + 16 * i, parts[i].start);
    put(28 + 16 * i, parts[i].length);
  }
  return page;
}

}  // namespace xsrmodel
