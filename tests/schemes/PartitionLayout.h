#pragma once
// The reference layout of the partition schemes, independent of their walks: data block i of partition j lies
// on the i-th good block from the partition's start; nothing else is written.
#include <algorithm>
#include <string>
#include <vector>

#include "SchemeRig.h"

namespace parttest {

struct Partition {
  u32 start;
  u32 end;  // inclusive
  u32 length;
};

inline rig::DeviceContents PartitionLayout(const rig::Geometry& g, const std::vector<u8>& image,
                                           const std::vector<Partition>& parts, const rig::BlockSet& bad) {
  rig::DeviceContents device;
  for (const Partition& p : parts) {
    for (u32 i = 0; i < p.length; ++i) {
      const u32 phys = rig::KthGoodBlock(bad, i, p.start);
      for (u32 page = 0; page < g.pagesPerBlock; ++page) {
        const std::size_t offset = (std::size_t{p.start + i} * g.pagesPerBlock + page) * g.PageBytes();
        device[{phys, page}] = std::vector<u8>(image.begin() + offset, image.begin() + offset + g.PageBytes());
      }
    }
  }
  return device;
}

// Image blocks that hold partition data.
inline rig::BlockSet DataBlocks(const std::vector<Partition>& parts) {
  rig::BlockSet blocks;
  for (const Partition& p : parts)
    for (u32 i = 0; i < p.length; ++i) blocks.insert(p.start + i);
  return blocks;
}

// The blocks taken out of programming, in the order the host saw them; every change must be a take-out.
inline std::vector<u32> ProgramTakeOuts(sim::SimHost& host) {
  std::vector<u32> blocks;
  for (const auto& change : host.BlockEnableChanges(BLOCK_OP_PROGRAM)) {
    EXPECT_EQ(change.second, 0u) << "block " << change.first << " taken in";
    blocks.push_back(change.first);
  }
  EXPECT_TRUE(host.BlockEnableChanges(BLOCK_OP_ERASE).empty());
  return blocks;
}

// Every data block of `readBack` holds what the image holds there.
inline void ExpectDataReadBack(const rig::Geometry& g, const std::vector<u8>& image, const std::vector<u8>& readBack,
                               const rig::BlockSet& dataBlocks, const std::string& what) {
  for (u32 blk : dataBlocks) {
    const std::size_t offset = std::size_t{blk} * g.BlockBytes();
    EXPECT_TRUE(std::equal(image.begin() + offset, image.begin() + offset + g.BlockBytes(), readBack.begin() + offset))
        << what << " block " << blk;
  }
}

}  // namespace parttest
