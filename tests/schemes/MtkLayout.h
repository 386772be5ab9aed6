#pragma once
// The MTK image family as the tests see it: the partition settings, an image with its FS map table, and the
// reference placement of each socket's blocks, independent of the schemes' walks.
#include <string>
#include <vector>

#include "SchemeRig.h"
#include "hw/ByteOrder.h"

namespace mtktest {

constexpr u32 kUnused = 0xFFFFFFFFu;
constexpr u32 kRegion = 256;
constexpr u32 kUsable = 244;

struct Partition {
  u32 start;
  u32 size;
  u32 codeFlag;
  u32 mFlag;          // MFlag, or MRFlag
  u32 maxBlocks = 0;  // the fifth setting of the FDM 4.5 form
};

// Partitions 1 to parts.size() as given, the rest unused code partitions.
inline void SetPartitions(sim::SimHost& host, const std::vector<Partition>& parts, bool fiveSettings) {
  for (u32 n = 1; n <= 16; ++n) {
    const std::string name = "MTK Partition " + std::to_string(n) + " ";
    const Partition p = n <= parts.size() ? parts[n - 1] : Partition{kUnused, 0, 1, 0, 0};
    host.SetFeature(name + "Start", p.start);
    host.SetFeature(name + "Size", p.size);
    host.SetFeature(name + "CodeFlag", p.codeFlag);
    host.SetFeature(name + (fiveSettings ? "MRFlag" : "MFlag"), p.mFlag);
    if (fiveSettings) host.SetFeature(name + "Max blocks", p.maxBlocks);
  }
}

struct Fs {
  u32 start;
  u32 regions;
  u32 logical;
  u32 HeaderBlock(u32 r) const { return start + logical + r; }
  u32 TableBlock() const { return start + logical + regions; }
  u32 ImageBlocks() const { return TableBlock() + 1; }
};

// A pattern image whose FS map table holds `table` (little-endian words at the table block's start).
inline std::vector<u8> ImageWithTable(const rig::Geometry& g, const Fs& fs, const std::vector<u32>& table) {
  std::vector<u8> image = rig::PatternImage(g, fs.ImageBlocks());
  for (std::size_t l = 0; l < table.size(); ++l)
    hw::StoreLE32(image.data() + std::size_t{fs.TableBlock()} * g.BlockBytes() + 4 * l, table[l]);
  return image;
}

inline std::vector<u32> DenseTable(u32 logical) {
  std::vector<u32> table(logical);
  for (u32 l = 0; l < logical; ++l) table[l] = l;
  return table;
}

// Each socket's blocks for a dense table: code blocks over the good blocks from 0; region r's header on its
// first good block and its FS blocks on the next ones, in order, as many as 244 less its bad blocks.
struct Placement {
  std::vector<u32> code;    // logical block < fs.start
  std::vector<u32> fs;      // FS block l
  std::vector<u32> header;  // region r
  std::vector<u32> badInRegion;
};

inline Placement DensePlacement(const Fs& fs, const rig::BlockSet& bad) {
  Placement p;
  for (u32 i = 0; i < fs.start; ++i) p.code.push_back(rig::KthGoodBlock(bad, i, 0));
  for (u32 r = 0; r < fs.regions; ++r) {
    const u32 first = fs.start + kRegion * r;
    u32 inRegion = 0;
    for (u32 b : bad) inRegion += b >= first && b < first + kRegion ? 1 : 0;
    p.badInRegion.push_back(inRegion);
    p.header.push_back(rig::KthGoodBlock(bad, 0, first));
    const u32 usable = inRegion > kUsable ? 0 : kUsable - inRegion;
    for (u32 n = 1; n <= usable && p.fs.size() < fs.logical; ++n) p.fs.push_back(rig::KthGoodBlock(bad, n, first));
  }
  return p;
}

// A page in device byte order from the buffer a socket was given (16-bit bus: each pair exchanged).
inline std::vector<u8> DeviceOrder(std::vector<u8> page, u32 busWidth) {
  if (busWidth == 16)
    for (std::size_t i = 0; i + 1 < page.size(); i += 2) std::swap(page[i], page[i + 1]);
  return page;
}

// The rig with the views the MTK tests take of a scheme and its devices.
class MtkRig : public rig::SchemeRig {
 protected:
  u32 Translate(u32 logBlk, int dut) {
    u32 phys[4] = {};
    scheme->BlockNumTranslate(logBlk, phys);
    return phys[dut];
  }
  std::vector<u8> ImagePage(u32 blk, u32 page) const {
    const auto at = host.Image().begin() + (std::size_t{blk} * geometry.pagesPerBlock + page) * geometry.PageBytes();
    return std::vector<u8>(at, at + geometry.PageBytes());
  }
  const std::vector<u8>& DevicePage(int dut, u32 phys, u32 page) const { return Device(dut).at({phys, page}); }
  u32 Main() const { return geometry.mainWords * geometry.WordBytes(); }
};

}  // namespace mtktest
