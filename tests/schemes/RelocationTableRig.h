#pragma once
// The relocation-table schemes on the rig: large-page geometries, a model of the pool walks and of the table
// page each socket must hold in the last page of block 0.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "SchemeRig.h"
#include "hw/ByteOrder.h"

namespace reltable {

constexpr u16 kNoReplacement = 0xFFFF;

// The rank-th (from 1) block not in `bad`, counting down from end - 1 or up from start.
inline u32 RankedBlockDown(const rig::BlockSet& bad, u32 rank, u32 end) {
  for (u32 blk = end; blk-- > 0;)
    if (bad.count(blk) == 0 && --rank == 0) return blk;
  return 0xFFFFFFFFu;
}
inline u32 RankedBlockUp(const rig::BlockSet& bad, u32 rank, u32 start, u32 devBlocks) {
  for (u32 blk = start; blk < devBlocks; ++blk)
    if (bad.count(blk) == 0 && --rank == 0) return blk;
  return 0xFFFFFFFFu;
}

struct Entry {
  u32 bad;
  u16 replacement;
};

// The table's layout bytes (device order): magic, count, entries, 0xFF to the end of the table area.
inline std::vector<u8> TableBytes(const std::vector<Entry>& entries, u32 reserved) {
  std::vector<u8> bytes(4 + 4 * std::size_t{reserved}, 0xFF);
  bytes[0] = 0x4E;
  bytes[1] = 0x52;
  hw::StoreLE16(&bytes[2], static_cast<u16>(entries.size()));
  for (std::size_t j = 0; j < entries.size(); ++j) {
    hw::StoreLE16(&bytes[4 + 4 * j], static_cast<u16>(entries[j].bad));
    hw::StoreLE16(&bytes[6 + 4 * j], entries[j].replacement);
  }
  return bytes;
}

// Layout bytes as a 16-bit bus buffer holds them: every pair exchanged.
inline std::vector<u8> Exchanged(std::vector<u8> bytes) {
  for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) std::swap(bytes[i], bytes[i + 1]);
  return bytes;
}

class RelocationRig : public rig::SchemeRig {
 protected:
  // A 2,048 + 64-byte page, 64 pages per block, a short image on a device of `blocks`.
  void LargePage(u32 blocks, u32 imageBlocks, u8 busWidth = 8) {
    geometry.devBlocks = blocks;
    geometry.imgBlocks = imageBlocks;
    geometry.pagesPerBlock = 64;
    geometry.busWidth = busWidth;
    geometry.mainWords = 2048 * 8 / busWidth;
    geometry.spareWords = 64 * 8 / busWidth;
    geometry.blkBadMax = 20;
    host.SetImage(rig::PatternImage(geometry, imageBlocks));
  }
  u32 LastPage() const { return geometry.pagesPerBlock - 1; }
  std::vector<u8> ImagePage(u32 blk, u32 page) const {
    const auto at = host.Image().begin() + static_cast<std::ptrdiff_t>((blk * geometry.pagesPerBlock + page) *
                                                                       geometry.PageBytes());
    return std::vector<u8>(at, at + geometry.PageBytes());
  }
  // What PageDataGet hands out for a page of the host's image, per socket (null: not programmed).
  std::vector<const u8*> PageData(u32 blk, u32 page, BadBlockMgr::DATA_MODE_E& mode) {
    ImagePageInfo window = Window(host.Image(), geometry, 0, geometry.imgBlocks);
    u8* data[MAX_SOCKET_NUM] = {};
    scheme->PageDataGet(blk, page, mode, data, window);
    return std::vector<const u8*>(data, data + MAX_SOCKET_NUM);
  }
  std::vector<u8> TablePage(int dut) {
    BadBlockMgr::DATA_MODE_E mode;
    const std::vector<const u8*> data = PageData(0, LastPage(), mode);
    EXPECT_EQ(mode, BadBlockMgr::DATA_MODE_SET);
    return std::vector<u8>(data[dut], data[dut] + geometry.PageBytes());
  }
  static std::vector<u8> Part(const std::vector<u8>& bytes, std::size_t from, std::size_t count) {
    return std::vector<u8>(bytes.begin() + static_cast<std::ptrdiff_t>(from),
                           bytes.begin() + static_cast<std::ptrdiff_t>(from + count));
  }
  u32 Phys(u32 logBlk, int dut) {
    u32 phys[MAX_SOCKET_NUM] = {};
    scheme->BlockNumTranslate(logBlk, phys);
    return phys[dut];
  }
};

}  // namespace reltable
