#include "schemes/fs/MtkRegions.h"

#include <algorithm>
#include <vector>

#include "bbm/BbmText.h"
#include "hw/ByteOrder.h"
#include "ose/Ose.h"

namespace mtk {

u32 BadList::CountIn(u32 first, u32 last) const {
  return static_cast<u32>(std::count_if(entries, entries + count, [first, last](const BadBlockMgr::BadBlkTable& e) {
    return e.dwBlkNum >= first && e.dwBlkNum <= last;
  }));
}

bool BadList::Listed(u32 blk) const {
  const BadBlockMgr::BadBlkTable* end = entries + count;
  const auto* at = std::lower_bound(entries, end, blk,
                                    [](const BadBlockMgr::BadBlkTable& e, u32 b) { return e.dwBlkNum < b; });
  return at != end && at->dwBlkNum == blk;
}

u32 BadList::GoodBlock(u32 from, u32 k) const {
  u64 blk = u64{from} + k;
  for (u32 i = 0; i < count; ++i) {
    const u32 listed = entries[i].dwBlkNum;
    if (listed < from) continue;
    if (listed > blk) break;
    ++blk;
  }
  return static_cast<u32>(std::min<u64>(blk, BadBlockMgr::kNoBlock));
}

namespace {

class RegionWalk {
 public:
  RegionWalk(const FsArea& area, const BadList& bad, u32* badInRegion, u32* map, bool trace, int dut)
      : m_area(area), m_bad(bad), m_map(map), m_trace(trace), m_dut(dut), m_usable(area.regions),
        m_sums(area.regions), m_mapped(area.regions, false) {
    u32 sum = 0;
    for (u32 r = 0; r < area.regions; ++r) {
      badInRegion[r] = bad.CountIn(area.RegionStart(r), area.RegionStart(r) + kRegionBlocks - 1);
      // A region with more bad blocks than usable ones takes none.
      m_usable[r] = kRegionUsable - std::min(badInRegion[r], kRegionUsable);
      m_sums[r] = sum += m_usable[r];
      if (trace) ose::dbgprintf("m_BadBlksInRegion[%d][%d] = %d\n", dut, static_cast<int>(r), static_cast<int>(badInRegion[r]));
    }
  }

  std::string Place(const u32* table) {
    u32 region = 0;
    u32 placed = 0;
    for (u32 l = 0; l < m_area.logicalBlocks; ++l) {
      const u32 target = RegionOf(table[l]);
      if (target == m_area.regions)
        return bbm::Format("FS map table value %u of FS block %u lies beyond the last FS region on DUT%d.", table[l], l,
                           Shown());
      if (target > region) {
        placed = 0;
        for (u32 r = region + 1; r < target; ++r) MapHeader(r);
      }
      region = target;
      if (placed == 0) MapHeader(region);
      if (++placed > m_usable[region])
        return bbm::Format("FS map table puts more blocks into FS region %u than it holds on DUT%d.", region, Shown());
      m_map[m_area.start + l] = m_bad.GoodBlock(m_area.RegionStart(region), placed);
    }
    for (u32 r = 0; r < m_area.regions; ++r)
      if (!m_mapped[r]) MapHeader(r);
    return {};
  }

 private:
  int Shown() const { return static_cast<int>(BadBlockMgr::SocketNumChange(static_cast<u32>(m_dut) + 1)); }
  u32 RegionOf(u32 value) const {
    return static_cast<u32>(std::upper_bound(m_sums.begin(), m_sums.end(), value) - m_sums.begin());
  }
  void MapHeader(u32 r) {
    const u32 logical = m_area.HeaderBlock(r);
    m_map[logical] = m_bad.GoodBlock(m_area.RegionStart(r), 0);
    m_mapped[r] = true;
    if (m_trace) ose::dbgprintf("Make Pattern blk %d ==> %d\n", static_cast<int>(logical), static_cast<int>(m_map[logical]));
  }

  const FsArea& m_area;
  const BadList& m_bad;
  u32* m_map;
  bool m_trace;
  int m_dut;
  std::vector<u32> m_usable;
  std::vector<u32> m_sums;  // usable blocks of regions 0 to r
  std::vector<bool> m_mapped;
};

}  // namespace

std::string MapFsArea(const FsArea& area, const BadList& bad, const u32* table, u32* badInRegion, u32* map,
                      bool trace, int dut) {
  return RegionWalk(area, bad, badInRegion, map, trace, dut).Place(table);
}

void RegionHeaderWrite(u8* page, u32 badBlocksInRegion) {
  for (u32 at : {64u, 320u}) hw::StoreLE32(page + at, badBlocksInRegion + kHeaderValueBase);
}

}  // namespace mtk
