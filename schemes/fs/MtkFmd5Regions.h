#pragma once
// The FMD5 file system of the MTK WCT image. The FS area is a row of disks, each a row of regions; a region
// opens with a 48-byte header in its first image block and the region's block array behind it. Its lead
// blocks are never programmed, its mapping-table block follows them and its data blocks follow that. Array
// entry d names data block d's physical block (bits 8-31) and its replacement group (bits 0-7).
//
// Per socket the code partitions behind partition 0 take the good blocks the FS map table lists after
// partition 0's last block; a data block whose block is bad takes the next array entry of its group from the
// region's reserve on, each replacement recorded in a 10-byte remap entry that the mapping-table pages carry;
// the mapping-table block takes the highest good group-0 entry above the group-0 replacements.
#include <string>
#include <vector>

#include "schemes/fs/MtkImFile.h"
#include "schemes/fs/MtkRegions.h"

namespace mtk {

struct Fmd5Region {
  u32 first = 0;             // logical block of the header
  u32 leadBlocks = 0;
  u32 groups = 0;            // GroupNum
  u32 dataBlocks = 0;        // DataBlknum
  u32 reserveStart = 0;      // RvdBlkStartAddr: the first entry any group's replacement search looks at
  u32 mappingTableSize = 0;  // bytes
  bool firstDisk = false;
  std::vector<u32> blocks;   // PhysicalBlkNum entries

  u32 TableBlock() const { return first + leadBlocks; }
  u32 DataBlock(u32 d) const { return TableBlock() + 1 + d; }
};

struct Fmd5Disk {
  u32 start;
  u32 blocks;
};

// How the image holds the headers: image bytes per block, and bytes per bus word (2: each pair exchanged);
// the blocks of the device the entries name.
struct Fmd5ImageShape {
  u32 blockBytes;
  u32 wordBytes;
  u32 devBlocks;
};

// Every disk's regions in image order; a disk's walk ends at its last block or where the image ends. Returns
// why the regions cannot be used, or an empty text.
std::string ReadFmd5Regions(const ImageSource& image, const Fmd5ImageShape& shape, const std::vector<Fmd5Disk>& disks,
                            std::vector<Fmd5Region>& out);

// Remap entry: region index, 0xFF, data block index (u16), group, 0xFF, replacement row + 1 (u16), replacement
// row (u16), the row being the array index of the replacement over GroupNum; u16 fields little-endian, an
// unwritten entry all 0xFF.
constexpr u32 kRemapEntryBytes = 10;
void StoreRemapEntry(u8* entry, u32 region, u32 dataBlock, u32 group, u32 row);

// The code partitions as the scheme holds them; rotateBits are the attribute bits that move a partition's
// first block behind its last.
struct Fmd5Partitions {
  const u32* start;
  const u32* size;
  const u32* attr;
  const u32* maxBlocks;
  u32 count;
  u32 rotateBits;
  u32 devBlocks;
};

// One socket's maps: the physical block and, for table-placed blocks, the FS map table index of each logical
// block.
struct Fmd5SocketMaps {
  u32* map;
  u32* tableIndex;
};

// Maps one socket's code partitions over `table`. Returns the socket's failure line (shown: its number in
// messages), or an empty text.
std::string MapFmd5Code(const Fmd5Partitions& parts, const std::vector<u32>& table, const BadList& bad,
                        const Fmd5SocketMaps& maps, int shown);

// One socket's FS regions, mapped in order, their remap entries written from the list's start.
class Fmd5RegionMapper {
 public:
  Fmd5RegionMapper(const BadList& bad, u32* map, u8* remapList, u32 remapLimit)
      : m_bad(bad), m_map(map), m_remap(remapList), m_limit(remapLimit) {}
  // Region r's data blocks; then MapTable for its mapping-table block. Each returns the socket's failure
  // line, or an empty text.
  std::string MapData(const Fmd5Region& region, u32 r, int shown);
  std::string MapTable(const Fmd5Region& region, int shown);

 private:
  const BadList& m_bad;
  u32* m_map;
  u8* m_remap;
  u32 m_limit;
  u32 m_entries = 0;
  u32 m_groupZeroNext = 0;  // the array index group 0's next replacement search starts at
};

// The socket's remap entries of region r (the first `entries` of the list) written into page `pageNum` of
// the region's mapping table, pageBytes main-area bytes a page: a u16 for each data block at twice its
// index, one for each group in the table's last 16 bytes, page offsets taken modulo 65536.
void WriteMappingTablePage(u8* page, u32 pageBytes, u32 pageNum, u32 r, u32 tableBytes, const u8* remapList,
                           u32 entries);

}  // namespace mtk
