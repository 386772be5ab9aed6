#include "schemes/fs/MtkImPlacement.h"

#include <algorithm>
#include <utility>

namespace mtk {
namespace {

constexpr u32 kNone = BadBlockMgr::kNoBlock;

class Placer {
 public:
  Placer(const ImFile& im, u32 devBlocks, u32 pagesPerBlock, ImPlacement& out)
      : m_im(im), m_list(im.BlockList()), m_devBlocks(devBlocks), m_ppb(pagesPerBlock), m_out(out) {}

  PlaceResult Place(const BadList& bad) {
    m_out.phyMap.assign(m_devBlocks, kNone);
    m_out.slotMap.assign(m_devBlocks, kNone);
    m_out.used.assign(m_devBlocks, 0);
    for (u32 i = 0; i < bad.count; ++i) {
      if (bad.entries[i].dwBlkNum < m_devBlocks) m_out.used[bad.entries[i].dwBlkNum] = 1;
    }
    if (!PlaceDummyBlock()) return PlaceResult::NoGoodBlock;
    if (!PlaceBoot() || !PlaceCode()) return PlaceResult::NotEnoughBlocks;
    return PlaceResult::Placed;
  }

 private:
  bool Free(u32 blk) const { return m_out.used[blk] == 0; }
  bool FreeSlot(u32 slot) const { return Free(m_list[slot]); }

  bool PlaceDummyBlock() {
    for (u32 blk = m_devBlocks; blk-- > 0;) {
      if (!Free(blk)) continue;
      m_out.used[blk] = 1;
      m_out.phyMap[0] = blk;
      return true;
    }
    return false;
  }

  // An entry with a reserve may hold no more bad blocks than it reserves.
  bool WithinReserve(const ImEntry& e) const {
    if (e.reserve == 0) return true;
    const auto first = m_out.used.begin() + e.start;
    return static_cast<u32>(std::count(first, first + e.blocks, u8{1})) <= e.reserve;
  }

  void Map(u32 logBlk, u32 phys, u32 slot) {
    m_out.phyMap[logBlk] = phys;
    m_out.slotMap[logBlk] = slot;
  }

  // The first slot at or after `from` whose block is free; the list's size when none is.
  u32 NextFreeSlot(u32 from) const {
    while (from < m_list.size() && !FreeSlot(from)) ++from;
    return from;
  }

  u32 ReserveEndPage(const ImEntry& e, u32 first, u32 j) const {
    return e.reserve != 0 ? first + e.reserve * m_ppb : j * m_ppb;
  }

  bool PlaceBoot() {
    const std::vector<ImEntry>& boot = m_im.Boot();
    m_out.boot.assign(boot.size(), RemapRecord{});
    u32 j = 0;
    for (std::size_t i = 0; i < boot.size(); ++i) {
      const ImEntry& e = boot[i];
      if (!WithinReserve(e)) return false;
      u32 first = i == 0 ? e.start * m_ppb : kNone;
      for (u32 k = e.start; k < e.start + e.blocks; ++k) {
        if (i == 0) {
          while (j < m_devBlocks && !Free(j)) ++j;
          if (j >= m_devBlocks) return false;
          Map(k, j, j);
        } else {
          j = NextFreeSlot(j);
          if (j >= m_list.size()) return false;
          Map(k, m_list[j], j);
        }
        if (first == kNone) first = j * m_ppb;
        ++j;
      }
      if (first == kNone) first = j * m_ppb;  // an entry without blocks starts where the next would
      if (i == 0 && e.blocks > 0) j = ListPositionAfter(m_out.phyMap[e.start + e.blocks - 1], j);
      RemapRecord& r = m_out.boot[i];
      r.first = first;
      r.last = j * m_ppb - 1;
      r.reserveEnd = ReserveEndPage(e, first, j);
      j = r.reserveEnd / m_ppb;
    }
    m_out.bootEndPage = m_out.boot.back().reserveEnd;
    // With one boot entry there is no entry 1 to start the rest of the boot area: it starts where it ends.
    m_out.bootStartPage = boot.size() > 1 ? m_out.boot[1].first : m_out.bootEndPage;
    return true;
  }

  // One past the list position of `blk`; `otherwise` when the list does not hold it.
  u32 ListPositionAfter(u32 blk, u32 otherwise) const {
    const auto at = std::find(m_list.begin(), m_list.end(), blk);
    return at == m_list.end() ? otherwise : static_cast<u32>(at - m_list.begin()) + 1;
  }

  bool PlaceCode() {
    const std::vector<ImEntry>& images = m_im.Images();
    const u32 count = m_im.CodeImageCount();
    m_out.code.assign(std::max(count, 1u), RemapRecord{});
    const u32 c0 = m_out.bootEndPage / m_ppb;
    m_out.bootLastBlk = c0 - 1;
    m_out.codeStartBlk = c0;
    u32 j = c0;
    for (u32 i = 0; i < count; ++i) {
      const ImEntry& e = images[i];
      if (!WithinReserve(e)) return false;
      u32 spare = c0 + e.blocks;
      for (u32 k = e.start; k < e.start + e.blocks; ++k) {
        u32 slot = j;
        if (i == 0) {
          if (slot >= m_list.size()) return false;
          if (!FreeSlot(slot)) {
            slot = spare = NextFreeSlot(spare);
            if (slot >= m_list.size()) return false;
            ++spare;
          }
        } else {
          slot = j = NextFreeSlot(j);
          if (slot >= m_list.size()) return false;
        }
        Map(k, m_list[slot], slot);
        if ((e.flags & imflag::kFirstBlockLast) != 0 && k != e.start) Exchange(k, e.start);
        ++j;
      }
      if (i == 0) j = spare;
      RemapRecord& r = m_out.code[i];
      r.first = i == 0 ? c0 * m_ppb : m_out.code[i - 1].reserveEnd + 1;
      r.last = j * m_ppb - 1;
      r.reserveEnd = ReserveEndPage(e, r.first, j) - 1;
      j = (r.reserveEnd + 1) / m_ppb;
    }
    const u32 reserve0 = count > 0 ? images[0].reserve : 0;
    m_out.codeReserveEnd = reserve0 != 0 ? c0 + reserve0 - 1 : m_out.code[0].reserveEnd / m_ppb;
    return true;
  }

  void Exchange(u32 a, u32 b) {
    std::swap(m_out.phyMap[a], m_out.phyMap[b]);
    std::swap(m_out.slotMap[a], m_out.slotMap[b]);
  }

  const ImFile& m_im;
  const std::vector<u32>& m_list;
  u32 m_devBlocks;
  u32 m_ppb;
  ImPlacement& m_out;
};

}  // namespace

PlaceResult PlaceImCode(const ImFile& im, u32 devBlocks, u32 pagesPerBlock, const BadList& bad, ImPlacement& out) {
  return Placer(im, devBlocks, pagesPerBlock, out).Place(bad);
}

}  // namespace mtk
