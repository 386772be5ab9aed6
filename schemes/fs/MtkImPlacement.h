#pragma once
// One socket's placement of an IM file's boot entries and code images: logical block 0 (the dummy block) on
// the device's last good block, boot entry 0 over the good blocks from block 0, the later boot entries and the
// code images over the good blocks of the physical block list, each with its remap record of pages.
#include <vector>

#include "schemes/fs/MtkImFile.h"
#include "schemes/fs/MtkRegions.h"

namespace mtk {

// Pages of one boot entry or code image.
struct RemapRecord {
  u32 first;
  u32 reserveEnd;
  u32 last;
};

struct ImPlacement {
  std::vector<u32> phyMap;   // per logical block; kNoBlock = unmapped
  std::vector<u32> slotMap;  // per logical block: boot entry 0 its block, else its list index
  std::vector<u8> used;      // per physical block: bad or taken
  std::vector<RemapRecord> boot;
  std::vector<RemapRecord> code;
  u32 bootStartPage = 0;
  u32 bootEndPage = 0;
  u32 bootLastBlk = 0;
  u32 codeStartBlk = 0;
  u32 codeReserveEnd = 0;
};

enum class PlaceResult {
  Placed,
  NoGoodBlock,     // no block left for the dummy block
  NotEnoughBlocks, // an entry's bad blocks exceed its reserve, or the list or the device ran out
};

// Places one socket; `bad` is its bad-block list.
PlaceResult PlaceImCode(const ImFile& im, u32 devBlocks, u32 pagesPerBlock, const BadList& bad, ImPlacement& out);

}  // namespace mtk
