#pragma once
// The file-system area of the MTK image formats: regions of 256 blocks, each counting 244 less its bad blocks
// as usable. Per socket the walk places the FS blocks the image's FS map table assigns to each region on the
// good blocks behind the region's first good block, which holds the region's header block.
#include <string>

#include "bbm/BadBlockMgr.h"

namespace mtk {

constexpr u32 kRegionBlocks = 256;
constexpr u32 kRegionUsable = 244;
// A region header page records the region's bad blocks plus this.
constexpr u32 kHeaderValueBase = 12;
// The header value, stored twice in the region header page.
void RegionHeaderWrite(u8* page, u32 badBlocksInRegion);

// Logical layout: the FS blocks from `start`, then one header block per region, then the FS map table block.
// The regions lie on the physical blocks from `physStart`.
struct FsArea {
  u32 start = 0;
  u32 regions = 0;
  u32 logicalBlocks = 0;
  u32 physStart = 0;

  u32 RegionStart(u32 r) const { return physStart + kRegionBlocks * r; }
  u32 LastBlock() const { return physStart + kRegionBlocks * regions - 1; }
  u32 HeaderBlock(u32 r) const { return start + logicalBlocks + r; }
  u32 TableBlock() const { return HeaderBlock(regions); }
  u32 Allowance() const { return kRegionUsable * regions - logicalBlocks; }
};

// One socket's bad-block list, ascending.
struct BadList {
  const BadBlockMgr::BadBlkTable* entries;
  u32 count;

  u32 CountIn(u32 first, u32 last) const;
  bool Listed(u32 blk) const;
  // The k-th good block (from 0) at or after `from`; kNoBlock when it lies beyond 32 bits.
  u32 GoodBlock(u32 from, u32 k) const;
};

// FS block l is table[l]; the regions' usable counts cumulate, and a value at or above region r's sum goes
// to a later region. Fills badInRegion (one entry per region) and the socket's map entries of the FS blocks
// and of every region's header block. Returns why the table cannot be placed, or an empty text.
std::string MapFsArea(const FsArea& area, const BadList& bad, const u32* table, u32* badInRegion, u32* map,
                      bool trace, int dut);

}  // namespace mtk
