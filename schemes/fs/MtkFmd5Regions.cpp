#include "schemes/fs/MtkFmd5Regions.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "bbm/BbmText.h"
#include "hw/ByteOrder.h"

namespace mtk {
namespace {

using bbm::Format;

constexpr u32 kHeaderWords = 12;
constexpr u32 kHeaderBytes = 4 * kHeaderWords;
// Header words.
constexpr u32 kLeadAt = 0;
constexpr u32 kGroupsAt = 1;
constexpr u32 kEntriesAt = 2;
constexpr u32 kDataAt = 3;
constexpr u32 kReserveAt = 5;
constexpr u32 kTableSizeAt = 7;
// A remap entry's region is a byte, and 0xFF marks an unwritten entry.
constexpr u32 kMaxRegions = 255;
constexpr u32 kGroupBits = 8;
constexpr u32 kGroupMask = 0xFF;
constexpr u32 kGroupWordsBytes = 16;  // the mapping table's last bytes: one u16 per group
// Five table entries are left free ahead of partition 3.
constexpr u32 kGapPartition = 3;
constexpr u32 kGapEntries = 5;

u32 BlockOf(u32 entry) { return entry >> kGroupBits; }
u32 GroupOf(u32 entry) { return entry & kGroupMask; }

std::string NoRemapBlock(int shown) {
  return Format("Found too many bad blocks on DUT%d, Can not allocate FS remap block \n", shown);
}

// words.size() u32 values from image offset `at` (16-bit bus: each pair exchanged first); false where the
// image ends first.
bool ReadWords(const ImageSource& image, u64 at, u32 wordBytes, std::vector<u32>& words) {
  std::vector<u8> bytes(words.size() * 4);
  if (bytes.empty()) return true;
  const u32 length = static_cast<u32>(bytes.size());
  if (ReadInDeviceOrder(image, at, bytes.data(), length, wordBytes) < length) return false;
  for (std::size_t k = 0; k < words.size(); ++k) words[k] = hw::LoadLE32(bytes.data() + 4 * k);
  return true;
}

class RegionReader {
 public:
  RegionReader(const ImageSource& image, const Fmd5ImageShape& shape) : m_image(image), m_shape(shape) {}

  std::string ReadDisk(const Fmd5Disk& disk, bool firstDisk, std::vector<Fmd5Region>& out) const {
    // Every region holds at least its mapping-table block, so the walk ends.
    for (u64 o = 0; o < disk.blocks;) {
      Fmd5Region r;
      r.first = static_cast<u32>(disk.start + o);
      r.firstDisk = firstDisk;
      u32 entries = 0;
      if (!ReadHeader(r, entries)) return {};
      if (out.size() == kMaxRegions) return Format("The FS area holds more than %u regions.", kMaxRegions);
      const u32 index = static_cast<u32>(out.size());
      const u64 span = u64{r.leadBlocks} + r.dataBlocks + 1;
      if (o + span > disk.blocks)
        return Fault(index, r.first, Format("reaches past its disk's last block %u", disk.start + disk.blocks - 1));
      std::string fault = CheckCounts(r, entries, index);
      if (fault.empty()) fault = ReadArray(r, entries, index);
      if (!fault.empty()) return fault;
      o += span;
      out.push_back(std::move(r));
    }
    return {};
  }

 private:
  u64 Offset(u32 blk) const { return u64{blk} * m_shape.blockBytes; }

  // False where the image ends before the header.
  bool ReadHeader(Fmd5Region& r, u32& entries) const {
    std::vector<u32> header(kHeaderWords);
    if (!ReadWords(m_image, Offset(r.first), m_shape.wordBytes, header)) return false;
    r.leadBlocks = header[kLeadAt];
    r.groups = header[kGroupsAt];
    entries = header[kEntriesAt];
    r.dataBlocks = header[kDataAt];
    r.reserveStart = header[kReserveAt];
    r.mappingTableSize = header[kTableSizeAt];
    return true;
  }

  std::string CheckCounts(const Fmd5Region& r, u32 entries, u32 index) const {
    if (r.groups == 0) return Fault(index, r.first, "has GroupNum 0");
    if (r.dataBlocks > entries)
      return Fault(index, r.first, Format("has DataBlknum %u above its PhysicalBlkNum %u", r.dataBlocks, entries));
    if (kHeaderBytes + u64{entries} * 4 > m_shape.blockBytes)
      return Fault(index, r.first, Format("has PhysicalBlkNum %u, more entries than its first block holds", entries));
    // The mapping-table block is searched above the group-0 replacements, which start at the reserve.
    if (u64{r.reserveStart} + 1 >= entries)
      return Fault(index, r.first,
                   Format("has RvdBlkStartAddr %u, which leaves none of its %u entries to its mapping-table block",
                          r.reserveStart, entries));
    return {};
  }

  std::string ReadArray(Fmd5Region& r, u32 entries, u32 index) const {
    r.blocks.assign(entries, 0);
    if (!ReadWords(m_image, Offset(r.first) + kHeaderBytes, m_shape.wordBytes, r.blocks))
      return Fault(index, r.first, "has a block array that runs past the image end");
    for (u32 k = 0; k < entries; ++k)
      if (BlockOf(r.blocks[k]) >= m_shape.devBlocks)
        return Fault(index, r.first, Format("names block %u past the device end in entry %u", BlockOf(r.blocks[k]), k));
    // A data block's group indexes the replacement rows.
    for (u32 d = 0; d < r.dataBlocks; ++d)
      if (GroupOf(r.blocks[d]) >= r.groups)
        return Fault(index, r.first,
                     Format("gives data block %u the group %u of GroupNum %u", d, GroupOf(r.blocks[d]), r.groups));
    return {};
  }
  static std::string Fault(u32 index, u32 at, const std::string& what) {
    return Format("FS region %u at block %u %s.", index, at, what.c_str());
  }

  const ImageSource& m_image;
  Fmd5ImageShape m_shape;
};

}  // namespace

std::string ReadFmd5Regions(const ImageSource& image, const Fmd5ImageShape& shape, const std::vector<Fmd5Disk>& disks,
                            std::vector<Fmd5Region>& out) {
  out.clear();
  const RegionReader reader(image, shape);
  for (std::size_t d = 0; d < disks.size(); ++d) {
    const std::string fault = reader.ReadDisk(disks[d], d == 0, out);
    if (!fault.empty()) return fault;
  }
  return {};
}

void StoreRemapEntry(u8* entry, u32 region, u32 dataBlock, u32 group, u32 row) {
  entry[0] = static_cast<u8>(region);
  entry[1] = 0xFF;
  hw::StoreLE16(entry + 2, static_cast<u16>(dataBlock));
  entry[4] = static_cast<u8>(group);
  entry[5] = 0xFF;
  hw::StoreLE16(entry + 6, static_cast<u16>(row + 1));
  hw::StoreLE16(entry + 8, static_cast<u16>(row));
}

namespace {

// Partition 0 over the good blocks from 0, then each later partition over the good table entries from the
// table position, which starts behind the entry of partition 0's last block.
class CodePlacer {
 public:
  CodePlacer(const Fmd5Partitions& parts, const std::vector<u32>& table, const BadList& bad,
             const Fmd5SocketMaps& maps, int shown)
      : m_parts(parts), m_table(table), m_bad(bad), m_maps(maps), m_shown(shown) {}

  std::string Place() {
    if (m_parts.count == 0) return {};
    for (u32 v = 0; v < m_parts.size[0]; ++v) m_maps.map[m_parts.start[0] + v] = m_bad.GoodBlock(0, v);
    if (m_parts.count == 1) return {};
    std::string fault = StartBehindPartitionZero();
    for (u32 p = 1; fault.empty() && p < m_parts.count; ++p) {
      MoveTo(p);
      fault = PlacePartition(p);
    }
    return fault;
  }

 private:
  std::string StartBehindPartitionZero() {
    const u32 last = m_parts.size[0] > 0 ? m_maps.map[m_parts.start[0] + m_parts.size[0] - 1] : BadBlockMgr::kNoBlock;
    const auto found = std::find(m_table.begin(), m_table.end(), last);
    if (found == m_table.end())
      return Format("FS map table holds no entry for block %u, the last block of MTK Partition 0, on DUT%d \n", last,
                    m_shown);
    m_t = static_cast<u64>(found - m_table.begin()) + 1;
    return {};
  }

  // Behind a reserve the position follows the previous partition's first block (none: the table ends); five
  // entries stay free ahead of partition 3.
  void MoveTo(u32 p) {
    const u32 prev = p - 1;
    if (p >= 2 && m_parts.maxBlocks[prev] != 0) {
      const u32 start = m_parts.start[prev];
      m_t = u64{start < m_parts.devBlocks ? m_maps.tableIndex[start] : BadBlockMgr::kNoBlock} + m_parts.maxBlocks[prev];
    }
    if (m_parts.start[kGapPartition] == u64{m_parts.start[prev]} + m_parts.size[prev]) m_t += kGapEntries;
  }

  std::string PlacePartition(u32 p) {
    const u32 first = m_parts.start[p];
    const u32 end = first + m_parts.size[p];
    for (u32 L = first; L < end; ++L) {
      while (m_t < m_table.size() && m_bad.Listed(m_table[m_t])) ++m_t;
      if (m_t >= m_table.size())
        return Format("FS map table has no good block left for MTK Partition %u on DUT%d \n", p, m_shown);
      if (m_table[m_t] >= m_parts.devBlocks)
        return Format("FS map table entry %u names block %u past the device end on DUT%d \n", static_cast<u32>(m_t),
                      m_table[m_t], m_shown);
      m_maps.map[L] = m_table[m_t];
      m_maps.tableIndex[L] = static_cast<u32>(m_t++);
    }
    if ((m_parts.attr[p] & m_parts.rotateBits) != 0 && end - first > 1) {
      std::rotate(m_maps.map + first, m_maps.map + first + 1, m_maps.map + end);
      std::rotate(m_maps.tableIndex + first, m_maps.tableIndex + first + 1, m_maps.tableIndex + end);
    }
    return {};
  }

  const Fmd5Partitions& m_parts;
  const std::vector<u32>& m_table;
  const BadList& m_bad;
  const Fmd5SocketMaps& m_maps;
  int m_shown;
  u64 m_t = 0;  // the table position
};

}  // namespace

std::string MapFmd5Code(const Fmd5Partitions& parts, const std::vector<u32>& table, const BadList& bad,
                        const Fmd5SocketMaps& maps, int shown) {
  return CodePlacer(parts, table, bad, maps, shown).Place();
}

std::string Fmd5RegionMapper::MapData(const Fmd5Region& region, u32 r, int shown) {
  const u32 entries = static_cast<u32>(region.blocks.size());
  std::vector<u32> next(region.groups, region.reserveStart);
  m_groupZeroNext = region.reserveStart;
  for (u32 d = 0; d < region.dataBlocks; ++d) {
    const u32 g = GroupOf(region.blocks[d]);
    u32 phys = BlockOf(region.blocks[d]);
    u32& row = next[g];
    while (m_bad.Listed(phys)) {
      while (row < entries && GroupOf(region.blocks[row]) != g) ++row;
      if (row >= entries) return NoRemapBlock(shown);
      if (m_entries >= m_limit)
        return Format("Found too many bad blocks on DUT%d, the FS remap list is full at %u entries \n", shown, m_limit);
      phys = BlockOf(region.blocks[row]);
      StoreRemapEntry(m_remap + kRemapEntryBytes * m_entries++, r, d, g, row / region.groups);
      ++row;
    }
    m_map[region.DataBlock(d)] = phys;
  }
  m_groupZeroNext = next[0];
  return {};
}

std::string Fmd5RegionMapper::MapTable(const Fmd5Region& region, int shown) {
  s64 k = static_cast<s64>(region.blocks.size()) - 1;
  while (k > s64{m_groupZeroNext}) {
    u32 entry = region.blocks[k];
    while (m_bad.Listed(BlockOf(entry))) {
      if (--k < 0) return NoRemapBlock(shown);
      entry = region.blocks[k];
    }
    --k;
    if (GroupOf(entry) == 0) {
      m_map[region.TableBlock()] = BlockOf(entry);
      return {};
    }
  }
  return NoRemapBlock(shown);
}

void WriteMappingTablePage(u8* page, u32 pageBytes, u32 pageNum, u32 r, u32 tableBytes, const u8* remapList,
                           u32 entries) {
  const u64 from = u64{pageNum} * pageBytes;
  auto put = [&](u16 offset, const u8* value) {
    if (offset >= from && offset < from + pageBytes) std::memcpy(page + (offset - from), value, 2);
  };
  for (u32 i = 0; i < entries; ++i) {
    const u8* entry = remapList + kRemapEntryBytes * i;
    if (entry[0] != r) continue;
    put(static_cast<u16>(2 * hw::LoadLE16(entry + 2)), entry + 8);
    put(static_cast<u16>(tableBytes - kGroupWordsBytes + 2 * entry[4]), entry + 6);
  }
}

}  // namespace mtk
