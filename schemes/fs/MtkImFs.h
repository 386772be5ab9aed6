#pragma once
// The FS images of an MTK V310 IM file: each a row of regions, a region being its header part (header and map
// entries at the start of its first page), its map data (whole main areas) and its data blocks. Per socket a
// data block whose home block is bad takes a free block of its group tag, and the socket's copy of the
// region's map data records the replacement; the map-data blocks take free tag-0 blocks from the list's end.
#include <vector>

#include "schemes/fs/MtkImPlacement.h"

namespace mtk {

struct ImRegion {
  u32 start;  // logical block of the header part
  u32 h0;     // blocks of the header part
  u32 h1;     // group tags
  u32 h2;     // map entries
  u32 h3;     // data blocks
  u32 h5;     // first entry that may replace a home block
  u32 h7;     // map-data bytes
  u32 mapBlocks;
  std::vector<u32> entries;  // bits 0-7 group tag, bits 8-31 physical block
  std::vector<u8> mapData;   // the image's map-data pages, whole pages with their spare areas

  u32 MapStart() const { return start + h0; }
  u32 DataStart() const { return MapStart() + mapBlocks; }
  u32 End() const { return DataStart() + h3; }
};

struct ImFsImage {
  u32 start;
  u32 end;
  std::vector<ImRegion> regions;
};

// Every FS image's regions, checked against the image, the device and the map data; each region's blocks
// behind its header part are added to `program` as [first, end) ranges.
ImFault ReadFsImages(const ImFile& im, std::vector<ImFsImage>& out, std::vector<std::pair<u32, u32>>& program);

// One socket's FS placement on top of its code placement.
struct ImFsSocket {
  std::vector<std::vector<std::vector<u8>>> mapData;  // per FS image, per region; empty: the image's own
  std::vector<u32> mapBytes;                          // per logical block: map-data bytes handed out
};

// Places the regions' blocks in p.phyMap; false when the socket runs short of a tag's blocks.
bool PlaceFs(const std::vector<ImFsImage>& fs, const ImShape& shape, ImPlacement& p, ImFsSocket& out);

// The socket's rewritten map-data page `page` of logical block blk (a whole page with its spare area), or null
// where the image's page stands. The FS image's first block is never one.
const u8* FsMapPage(const std::vector<ImFsImage>& fs, const ImFsSocket& socket, const ImShape& shape, u32 blk,
                    u32 page);

}  // namespace mtk
