#pragma once
// The reference layout of the partition schemes, independent of their walks: data block i of partition j lies
// on the i-th good block from the partition's start; nothing else is written. With a data offset, data block i
// is image block start + dataOffset + i.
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
                                           const std::vector<Partition>& parts, const rig::BlockSet& bad,
                                           u32 dataOffset = 0) {
  rig::DeviceContents device;
  for (const Partition& p : parts) {
    for (u32 i = 0; i < p.length; ++i) {
      const u32 phys = rig::KthGoodBlock(bad, i, p.start);
      for (u32 page = 0; page < g.pagesPerBlock; ++page) {
        const std::size_t offset = (std::size_t{p.start + dataOffset + i} * g.pagesPerBlock + page) * g.PageBytes();
        device[{phys, page}] = std::vector<u8>(image.begin() + offset, image.begin() + offset + g.PageBytes());
      }
    }
  }
  return device;
}

constexpr u32 kQmpUnused = 0xFFFFFFFFu;

// "QMP Partition" settings (or those of `prefix`) in blocks: partitions 1 to parts.size() as given, the rest
// of the 16 unused.
inline void SetQmpPartitions(sim::SimHost& host, const std::vector<Partition>& parts,
                             const std::string& prefix = "QMP Partition") {
  for (u32 n = 1; n <= 16; ++n) {
    const std::string name = prefix + " " + std::to_string(n);
    const bool used = n <= parts.size();
    host.SetFeature(name + " Start", used ? parts[n - 1].start : kQmpUnused);
    host.SetFeature(name + " End", used ? parts[n - 1].end : kQmpUnused);
    host.SetFeature(name + " Length", used ? parts[n - 1].length : 0);
  }
}

// One "SMP Partition" setting, in pages as the job gives them.
inline void SetSmpPartitionPages(sim::SimHost& host, u32 number, u32 start, u32 end, u32 length) {
  const std::string name = "SMP Partition " + std::to_string(number);
  host.SetFeature(name + " Start", start);
  host.SetFeature(name + " End", end);
  host.SetFeature(name + " Length", length);
}

// "SMP Partition" settings: blocks given as pages that round the way the settings do: any page of the end
// block, a length one page into its last block.
inline void SetSmpPartitions(sim::SimHost& host, u32 pagesPerBlock, const std::vector<Partition>& parts) {
  const u32 ppb = pagesPerBlock;
  host.SetFeature("SMP Partition Number", static_cast<u32>(parts.size()));
  for (u32 n = 1; n <= parts.size(); ++n) {
    const Partition& p = parts[n - 1];
    SetSmpPartitionPages(host, n, p.start * ppb + ppb - 1, p.end * ppb + ppb - 1,
                         p.length == 0 ? 0 : (p.length - 1) * ppb + 1);
  }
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

// The device the partition tests share: 64 blocks, up to 8 bad ones a socket, three partitions to lay out.
class PartitionRig : public rig::SchemeRig {
 protected:
  void SetUp() override {
    geometry.devBlocks = 64;
    geometry.imgBlocks = 64;
    geometry.blkBadMax = 8;
  }
  u32 Translate(u32 logBlk, int dut) {
    u32 phys[4] = {};
    scheme->BlockNumTranslate(logBlk, phys);
    return phys[dut];
  }
  // What PageDataGet hands out for a page, with the image window (kWindowByte everywhere) it points into.
  struct PageHandOut {
    std::vector<u8> window;
    BadBlockMgr::DATA_MODE_E mode;
    u8* data[MAX_SOCKET_NUM];
  };
  PageHandOut HandOut(u32 blk, u32 page) {
    PageHandOut out{std::vector<u8>(geometry.BlockBytes(), kWindowByte), BadBlockMgr::DATA_MODE_GANG, {}};
    ImagePageInfo window = Window(out.window, geometry, blk, 1);
    scheme->PageDataGet(blk, page, out.mode, out.data, window);
    return out;
  }
  // What PageDataGet hands socket dut for that page.
  std::vector<u8> PageFor(u32 blk, u32 page, int dut) {
    const PageHandOut out = HandOut(blk, page);
    const u8* source = out.mode == BadBlockMgr::DATA_MODE_SET ? out.data[dut] : out.data[0];
    return std::vector<u8>(source, source + geometry.PageBytes());
  }
  static constexpr u8 kWindowByte = 0x11;
  const std::vector<Partition> parts = {{2, 13, 9}, {16, 39, 20}, {40, 55, 12}};
};

}  // namespace parttest
