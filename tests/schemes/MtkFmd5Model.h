#pragma once
// FMD5 images of the MTK WCT schemes for the tests: the FS map table and the regions' headers and block
// arrays written where the format puts them, and each socket's placement and mapping-table pages worked out
// here, independently of the schemes' walks.
#include <algorithm>
#include <map>
#include <set>
#include <vector>

#include "hw/ByteOrder.h"

namespace fmd5 {

struct Shape {
  u32 mainBytes;
  u32 spareBytes;
  u32 pagesPerBlock;
  u32 busWidth = 8;
  u32 PageBytes() const { return mainBytes + spareBytes; }
  u32 BlockBytes() const { return PageBytes() * pagesPerBlock; }
};

struct Entry {
  u32 block;
  u32 group;
};

struct Region {
  u32 first;  // logical block of the header
  u32 lead;
  u32 groups;
  u32 reserve;  // RvdBlkStartAddr
  u32 tableBytes;
  u32 dataBlocks;
  std::vector<Entry> entries;  // PhysicalBlkNum entries, the data blocks' first
  u32 TableBlock() const { return first + lead; }
  u32 DataBlock(u32 d) const { return first + lead + 1 + d; }
  u32 End() const { return DataBlock(dataBlocks); }
};

// A u32 the scheme reads little-endian; a 16-bit bus image holds each pair exchanged.
inline void Put32(std::vector<u8>& image, std::size_t at, u32 value, u32 busWidth) {
  for (u32 b = 0; b < 4; ++b) image.at(busWidth == 16 ? (at + b) ^ 1 : at + b) = static_cast<u8>(value >> (8 * b));
}

// The count at image byte `offset`, entry j at main-area byte offset + 4 + 4j (the spare areas passed over).
inline void WriteTable(std::vector<u8>& image, const Shape& s, u32 offset, const std::vector<u32>& table) {
  Put32(image, offset, static_cast<u32>(table.size()), s.busWidth);
  for (std::size_t j = 0; j < table.size(); ++j) {
    const std::size_t main = offset + 4 + 4 * j;
    Put32(image, main + main / s.mainBytes * s.spareBytes, table[j], s.busWidth);
  }
}

// The header's twelve words at the start of the region's first block, the block array behind them; words
// 2 and 3 may be given other than the array's and data blocks' counts.
inline void WriteRegion(std::vector<u8>& image, const Shape& s, const Region& r, u32 physicalBlkNum,
                        u32 dataBlknum) {
  const std::size_t at = std::size_t{r.first} * s.BlockBytes();
  const u32 words[12] = {r.lead, r.groups, physicalBlkNum, dataBlknum, 0, r.reserve, 0, r.tableBytes, 0, 0, 0, 0};
  for (u32 k = 0; k < 12; ++k) Put32(image, at + 4 * k, words[k], s.busWidth);
  for (std::size_t k = 0; k < r.entries.size(); ++k)
    Put32(image, at + 48 + 4 * k, r.entries[k].block << 8 | r.entries[k].group, s.busWidth);
}
inline void WriteRegion(std::vector<u8>& image, const Shape& s, const Region& r) {
  WriteRegion(image, s, r, static_cast<u32>(r.entries.size()), r.dataBlocks);
}

struct Code {
  u32 start;
  u32 size;
  bool rotated = false;
};

struct Remap {
  u32 region;
  u32 d;
  u32 g;
  u32 row;  // array index of the replacement over the group count
};

struct Socket {
  std::map<u32, u32> phys;   // logical block -> physical block
  std::map<u32, u32> index;  // code partitions from 1: logical block -> table index
  std::vector<Remap> remaps;
};

// Partition 0 over the good blocks from 0; every later partition over the table's good entries behind the one
// naming partition 0's last block (no reserves, no gap); data blocks replaced by the first unused entry of
// their group from the reserve on; each mapping-table block on the highest good group-0 entry above the
// group-0 replacements.
inline Socket Place(const std::vector<Code>& code, const std::vector<u32>& table, const std::vector<Region>& regions,
                    const std::set<u32>& bad) {
  Socket s;
  u32 good = 0;
  for (u32 v = 0; v < code[0].size; ++v, ++good) {
    while (bad.count(good) != 0) ++good;
    s.phys[code[0].start + v] = good;
  }
  u32 t = 0;
  while (table[t] != s.phys[code[0].start + code[0].size - 1]) ++t;
  ++t;
  for (std::size_t p = 1; p < code.size(); ++p) {
    std::vector<u32> taken;
    for (u32 v = 0; v < code[p].size; ++v, ++t) {
      while (bad.count(table[t]) != 0) ++t;
      taken.push_back(t);
    }
    if (code[p].rotated) std::rotate(taken.begin(), taken.begin() + 1, taken.end());
    for (u32 v = 0; v < code[p].size; ++v) {
      s.phys[code[p].start + v] = table[taken[v]];
      s.index[code[p].start + v] = taken[v];
    }
  }
  for (u32 r = 0; r < regions.size(); ++r) {
    const Region& region = regions[r];
    std::vector<u32> next(region.groups, region.reserve);
    for (u32 d = 0; d < region.dataBlocks; ++d) {
      Entry e = region.entries[d];
      while (bad.count(e.block) != 0) {
        u32& i = next[e.group];
        while (region.entries[i].group != e.group) ++i;
        s.remaps.push_back({r, d, e.group, i / region.groups});
        e.block = region.entries[i++].block;
      }
      s.phys[region.DataBlock(d)] = e.block;
    }
    for (u32 k = static_cast<u32>(region.entries.size()) - 1; k > next[0]; --k) {
      if (bad.count(region.entries[k].block) == 0 && region.entries[k].group == 0) {
        s.phys[region.TableBlock()] = region.entries[k].block;
        break;
      }
    }
  }
  return s;
}

// Mapping-table page `page` of region r from the image's page: each replaced data block's row at twice its
// index, each group's last row + 1 in the table's last 16 bytes, little-endian u16s.
inline std::vector<u8> MappingTablePage(std::vector<u8> imagePage, const Shape& sh, const Socket& s, u32 r,
                                        const Region& region, u32 page) {
  auto put = [&](u32 offset, u32 value) {
    if (offset / sh.mainBytes == page) hw::StoreLE16(&imagePage[offset % sh.mainBytes], static_cast<u16>(value));
  };
  for (const Remap& m : s.remaps) {
    if (m.region != r) continue;
    put(2 * m.d, m.row);
    put(region.tableBytes - 16 + 2 * m.g, m.row + 1);
  }
  return imagePage;
}

}  // namespace fmd5
