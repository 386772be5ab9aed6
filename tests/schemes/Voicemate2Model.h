#pragma once
// The Voicemate2 layouts as the scheme tests expect them, written out from the layout tables: each socket's
// windows, region pairs and searched blocks, where every logical block lies, the management page, and the
// address tables moved to where their blocks lie.
#include <cstring>
#include <set>
#include <vector>

#include "Types.h"
#include "ecc/HammingWords.h"
#include "hw/ByteOrder.h"

namespace voicemate {

constexpr u32 kNone = 0xFFFFFFFFu;  // the socket's area has no good block left for it

struct Shape {
  bool second;  // scheme 65 (language regions) rather than 51
  u32 devBlocks;
  u32 regions;  // 3 for scheme 51, the language count for 65
  u32 mainBytes;
  u32 pageBytes;  // main and spare
  u32 pagesPerBlock;
  u32 BlockAddress(u32 blk) const { return blk * mainBytes * pagesPerBlock; }
  u32 RegionStart(u32 m) const { return devBlocks - (second ? 0 : 330) - 398 * (regions - m); }
};

inline u32 ToolsEcc(const u8* data, u8 len) {
  ecc::ToolsEccStatics statics;
  return ecc::tools_calculate_ecc(data, len, statics);
}

class Socket {
 public:
  Socket(const Shape& s, std::set<u32> bad) : s_(s), bad_(std::move(bad)) {
    const u32 windowLast = s.second ? 128 : 192;
    if (s.second) {
      const u32 sizes[] = {1, 2, 2, 2, 2, 2, 2, 2, 4, 4};
      Windows(sizes, 10, windowLast);
    } else {
      const u32 sizes[] = {2, 2, 2, 2, 2, 2, 2, 3};
      Windows(sizes, 8, windowLast);
    }
    for (u32 m = 0; m < s.regions; ++m) {
      const u32 r = s.RegionStart(m);
      a.push_back(Run(r, 2, r + 67));
      b.push_back(a.back() == kNone ? kNone : Run(a.back() + 2, 2, r + 67));
      h.push_back(Good(r + 68, r + 397));
      h2.push_back(h.back() == kNone ? kNone : Good(h.back() + 1, r + 397));
    }
  }

  bool Bad(u32 blk) const { return bad_.count(blk) != 0; }
  // G: the first good block from `from` to `last`.
  u32 Good(u32 from, u32 last) const { return Run(from, 1, last); }
  // Wn: the first block from `from` with `count` good blocks in a row, ending by `last`.
  u32 Run(u32 from, u32 count, u32 last) const {
    for (u32 x = from; x + count - 1 <= last; ++x) {
      bool all = true;
      for (u32 k = 0; k < count; ++k) all = all && !Bad(x + k);
      if (all) return x;
    }
    return kNone;
  }
  // The k-th good block (from 0) at or after `from`, or kNone past `last`.
  u32 Skip(u32 k, u32 from, u32 last) const {
    for (u32 x = from; x <= last; ++x)
      if (!Bad(x) && k-- == 0) return x;
    return kNone;
  }

  // Where logical block l lies on this socket.
  u32 Phys(u32 l) const {
    const u32 r0 = s_.RegionStart(0);
    if (l == 0) return 0;
    if (l <= 64) return Skip(l - 1, 1, 64);
    if (!s_.second) {
      if (l <= 78) return w[(l - 65) / 2] + (l - 65) % 2;
      if (l <= 81) return w[7] + l - 79;
      if (l <= 192) return 192;
      if (l <= 448) return Skip(l - 193, 193, 448);
      if (l <= 512) return Skip(l - 449, 449, 512);
      if (l < r0) return Skip(l - 513, 513, r0 - 1);
      if (l >= s_.devBlocks - 330) return Skip(l - (s_.devBlocks - 330), s_.devBlocks - 330, s_.devBlocks - 1);
    } else {
      if (l == 65) return w[0];
      if (l <= 79) return w[(l - 64) / 2] + l % 2;
      if (l <= 83) return w[8] + l - 80;
      if (l <= 87) return w[9] + l - 84;
      if (l <= 128) return 128;
      if (l <= 384) return Skip(l - 129, 129, 384);
      if (l <= 448) return Skip(l - 385, 385, 448);
      if (l < r0) return Skip(l - 449, 449, r0 - 1);
    }
    const u32 m = (l - r0) / 398;
    const u32 o = (l - r0) % 398;
    const u32 r = s_.RegionStart(m);
    if (o < 2) return a[m] + o;
    if (o < 4) return b[m] + o - 2;
    if (o < 68) return Skip(o - 4, b[m] + 2, r + 67);
    return Skip(o - 68, r + 68, r + 397);
  }

  // False when a search of the page ran out of its area.
  bool PageBuilt() const {
    std::vector<u32> searched(w);
    searched.insert(searched.end(), {G1(), AreaGood(0), AreaGood(1)});
    searched.insert(searched.end(), b.begin(), b.end());
    searched.insert(searched.end(), h2.begin(), h2.end());
    for (u32 v : searched)
      if (v == kNone) return false;
    return true;
  }

  std::vector<u8> ManagementPage() const {
    std::vector<u8> page(s_.pageBytes, 0xFF);
    std::memcpy(page.data(), "Voicemate2", 10);
    std::vector<u32> e;
    if (!s_.second) {
      e = {G1(), 65};
      for (u32 j = 0; j < 7; ++j) e.insert(e.end(), {w[j], w[j] + 2});
      e.insert(e.end(), {w[7], w[7] + 3, w[7] + 3, 193, AreaGood(0), 449, AreaGood(1), 513, s_.devBlocks - 330,
                         s_.devBlocks});
    } else {
      e = {G1(), 65, w[0]};
      for (u32 j = 1; j < 8; ++j) e.insert(e.end(), {w[j], w[j] + 2});
      e.insert(e.end(), {w[8], w[8] + 4, w[9], w[9] + 4, w[9] + 4, 129, AreaGood(0), 385, AreaGood(1), 449});
    }
    for (std::size_t i = 0; i < e.size(); ++i) hw::StoreBE32(&page[10 + 4 * i], s_.BlockAddress(e[i]));
    for (u32 m = 0; m < s_.regions; ++m) {
      const u32 r = s_.RegionStart(m);
      const u32 v[6] = {a[m], b[m], r + 68, h[m], h2[m], r + 398};
      for (u32 k = 0; k < 6; ++k) hw::StoreBE32(&page[128 + 4 * (6 * m + k)], s_.BlockAddress(v[k]));
    }
    hw::StoreBE32(&page[124], ToolsEcc(&page[0], 128));
    hw::StoreBE32(&page[252], ToolsEcc(&page[128], 128));
    u32 at = 256;
    for (u32 blk : bad_) {
      hw::StoreBE32(&page[at], s_.BlockAddress(blk));
      at += 4;
    }
    return page;
  }

  // A table block and its codes as this socket receives them; `target` is kNone for the tables whose
  // addresses go to where their blocks lie, else the block every address moves to.
  void MoveTable(std::vector<u8>& table, std::vector<u8>& codes, u32 target) const {
    const u32 blockBytes = s_.mainBytes * s_.pagesPerBlock;
    for (std::size_t at = 0; at + 4 <= table.size(); at += 4) {
      const u32 word = hw::LoadBE32(&table[at]);
      if (word == 0xFFFFFFFFu) continue;
      const u32 blk = word / blockBytes;
      const u32 to = target != kNone ? target : Phys(blk);
      if (to == blk) continue;
      hw::StoreBE32(&table[at], word % blockBytes + s_.BlockAddress(to));
      hw::StoreBE32(&codes[at], ToolsEcc(&table[at], 4));
    }
  }

  std::vector<u32> w, a, b, h, h2;

 private:
  void Windows(const u32* sizes, u32 count, u32 last) {
    u32 from = 65;
    for (u32 j = 0; j < count; ++j) {
      const u32 start = from == kNone ? kNone : Run(from, sizes[j], last);
      w.push_back(start);
      from = start == kNone ? kNone : start + sizes[j];
    }
  }
  u32 G1() const { return Good(1, 64); }
  u32 AreaGood(u32 i) const {
    if (s_.second) return i == 0 ? Good(129, 384) : Good(385, 448);
    return i == 0 ? Good(193, 448) : Good(449, 512);
  }

  Shape s_;
  std::set<u32> bad_;
};

}  // namespace voicemate
