#include "schemes/fs/MtkImFs.h"

#include <algorithm>

#include "AlgErrors.h"
#include "bbm/BbmText.h"
#include "hw/ByteOrder.h"

namespace mtk {
namespace {

using bbm::Format;

constexpr u32 kRegionHeaderBytes = 48;
constexpr u32 kTagWordsBytes = 16;
constexpr u32 kMaxTags = 256;

ImFault RegionFault(u32 at, const std::string& what) {
  return {ALG_ERR_SETTING, Format("IM File Error: the region at block %u %s.\n", at, what.c_str())};
}

u64 CeilDiv(u64 a, u64 b) { return (a + b - 1) / b; }

class RegionReader {
 public:
  explicit RegionReader(const ImFile& im) : m_im(im), m_shape(im.Shape()) {}

  ImFault Read(u32 at, u32 imageEnd, ImRegion& r) const {
    u8 raw[kRegionHeaderBytes];
    if (ImFault f = m_im.GetImageData(PageOffset(at), raw, kRegionHeaderBytes, false, true)) return f;
    r.start = at;
    r.h0 = hw::LoadLE32(raw);
    r.h1 = hw::LoadLE32(raw + 4);
    r.h2 = hw::LoadLE32(raw + 8);
    r.h3 = hw::LoadLE32(raw + 12);
    r.h5 = hw::LoadLE32(raw + 20);
    r.h7 = hw::LoadLE32(raw + 28);
    if (r.h0 == 0 && r.h7 == 0 && r.h3 == 0) return RegionFault(at, "holds no blocks");
    const u64 mapBlocks = CeilDiv(r.h7, u64{m_shape.mainBytes} * m_shape.pagesPerBlock);
    if (u64{at} + r.h0 + mapBlocks + r.h3 > imageEnd) return {ALG_ERR_SETTING, "IM File Error.\n"};
    r.mapBlocks = static_cast<u32>(mapBlocks);
    if (ImFault f = CheckCounts(r)) return f;
    if (ImFault f = ReadEntries(r)) return f;
    return ReadMapData(r);
  }

 private:
  u64 PageOffset(u32 blk) const { return u64{blk} * m_shape.pagesPerBlock * m_shape.pageBytes; }

  ImFault CheckCounts(const ImRegion& r) const {
    if (r.h1 == 0 || r.h1 > kMaxTags) return RegionFault(r.start, Format("has %u group tags", r.h1));
    if (kRegionHeaderBytes + u64{r.h2} * 4 > m_shape.pageBytes) {
      return RegionFault(r.start, Format("lists %u map entries, more than its first page holds", r.h2));
    }
    if (r.h2 < r.h3) return RegionFault(r.start, Format("lists %u map entries for %u data blocks", r.h2, r.h3));
    if (r.h3 > 0 && r.h7 < std::max<u64>(2 * u64{r.h3}, kTagWordsBytes)) {
      return RegionFault(r.start, Format("has %u bytes of map data for %u data blocks", r.h7, r.h3));
    }
    return {};
  }

  ImFault ReadEntries(ImRegion& r) const {
    r.entries.assign(r.h2, 0);
    if (r.h2 == 0) return {};
    std::vector<u8> raw(4 * u64{r.h2});
    const u64 at = PageOffset(r.start) + kRegionHeaderBytes;
    if (ImFault f = m_im.GetImageData(at, raw.data(), static_cast<u32>(raw.size()), false, true)) return f;
    for (u32 k = 0; k < r.h2; ++k) {
      const u32 entry = hw::LoadLE32(raw.data() + 4 * k);
      if ((entry >> 8) >= m_shape.devBlocks) {
        return RegionFault(r.start, Format("names block %u past the device in map entry %u", entry >> 8, k));
      }
      // A home block's tag indexes the tag cursors and the tag words at the map data's end.
      const u32 tag = entry & 0xFF;
      if (k < r.h3 && (tag >= r.h1 || 2 * tag >= kTagWordsBytes)) {
        return RegionFault(r.start, Format("gives map entry %u the tag %u of %u", k, tag, r.h1));
      }
      r.entries[k] = entry;
    }
    return {};
  }

  ImFault ReadMapData(ImRegion& r) const {
    const u64 pages = CeilDiv(r.h7, m_shape.mainBytes);
    r.mapData.assign(pages * m_shape.pageBytes, 0xFF);
    if (pages == 0) return {};
    return m_im.GetImageData(PageOffset(r.MapStart()), r.mapData.data(), static_cast<u32>(r.mapData.size()), false,
                             false);
  }

  const ImFile& m_im;
  const ImShape& m_shape;
};

}  // namespace

ImFault ReadFsImages(const ImFile& im, std::vector<ImFsImage>& out, std::vector<std::pair<u32, u32>>& program) {
  if (im.FsImageCount() == 0) return {ALG_ERR_SETTING, "There is no need to make FS.\n"};
  const RegionReader reader(im);
  out.clear();
  for (u32 i = im.CodeImageCount(); i < im.Images().size(); ++i) {
    const ImEntry& e = im.Images()[i];
    ImFsImage fs{e.start, e.start + e.blocks, {}};
    // Every region holds at least one block, so the walk ends at the image's end.
    for (u32 at = fs.start; at < fs.end;) {
      ImRegion r{};
      if (ImFault f = reader.Read(at, fs.end, r)) return f;
      program.emplace_back(r.MapStart(), r.End());
      at = r.End();
      fs.regions.push_back(std::move(r));
    }
    out.push_back(std::move(fs));
  }
  return {};
}

namespace {

class FsPlacer {
 public:
  FsPlacer(const ImShape& shape, ImPlacement& p) : m_shape(shape), m_p(p) {}

  bool Place(const ImRegion& r, std::vector<u8>& socketMap, std::vector<u32>& mapBytes) const {
    std::vector<u32> cursor(r.h1, r.h5);
    bool replaced = false;
    for (u32 k = 0; k < r.h3; ++k) {
      const u32 home = r.entries[k];
      if (Free(home)) {
        m_p.phyMap[r.DataStart() + k] = home >> 8;
        continue;
      }
      const u32 tag = home & 0xFF;
      u32 i = cursor[tag];
      while (i < r.h2 && !((r.entries[i] & 0xFF) == tag && Free(r.entries[i]))) ++i;
      if (i >= r.h2) return false;
      m_p.phyMap[r.DataStart() + k] = r.entries[i] >> 8;
      if (!replaced) socketMap = r.mapData;
      replaced = true;
      const u32 v = i / r.h1;
      PutMapWord(socketMap, 2 * k, v);
      PutMapWord(socketMap, r.h7 - kTagWordsBytes + 2 * tag, v + 1);
      cursor[tag] = i + 1;
    }
    if (replaced) CountMapBytes(r, mapBytes);
    return PlaceMapBlocks(r, cursor[0]);
  }

 private:
  bool Free(u32 entry) const { return m_p.used[entry >> 8] == 0; }

  // Map-data byte x in the region's pages; on a 16-bit bus the pages hold each pair exchanged.
  void PutMapWord(std::vector<u8>& pages, u32 x, u32 value) const {
    for (u32 b = 0; b < 2; ++b) {
      const u32 at = x + b;
      u64 index = u64{at / m_shape.mainBytes} * m_shape.pageBytes + at % m_shape.mainBytes;
      if (m_shape.wordSize == 2) index ^= 1;
      pages[index] = static_cast<u8>(value >> (8 * b));
    }
  }

  void CountMapBytes(const ImRegion& r, std::vector<u32>& mapBytes) const {
    const u64 blockMain = u64{m_shape.mainBytes} * m_shape.pagesPerBlock;
    for (u32 b = 0; b < r.mapBlocks; ++b) {
      mapBytes[r.MapStart() + b] = static_cast<u32>(std::min<u64>(blockMain, r.h7 - b * blockMain));
    }
  }

  // From the list's end down, never below the tag-0 cursor.
  bool PlaceMapBlocks(const ImRegion& r, u32 floor) const {
    s64 i = s64{r.h2} - 1;
    for (u32 b = 0; b < r.mapBlocks; ++b) {
      while (i >= s64{floor} && !((r.entries[i] & 0xFF) == 0 && Free(r.entries[i]))) --i;
      if (i < s64{floor}) return false;
      m_p.phyMap[r.MapStart() + b] = r.entries[i] >> 8;
      --i;
    }
    return true;
  }

  const ImShape& m_shape;
  ImPlacement& m_p;
};

}  // namespace

bool PlaceFs(const std::vector<ImFsImage>& fs, const ImShape& shape, ImPlacement& p, ImFsSocket& out) {
  out.mapData.assign(fs.size(), {});
  out.mapBytes.assign(shape.devBlocks, 0);
  const FsPlacer placer(shape, p);
  for (std::size_t d = 0; d < fs.size(); ++d) {
    out.mapData[d].assign(fs[d].regions.size(), {});
    for (std::size_t r = 0; r < fs[d].regions.size(); ++r) {
      if (!placer.Place(fs[d].regions[r], out.mapData[d][r], out.mapBytes)) return false;
    }
  }
  return true;
}

const u8* FsMapPage(const std::vector<ImFsImage>& fs, const ImFsSocket& socket, const ImShape& shape, u32 blk,
                    u32 page) {
  if (blk >= socket.mapBytes.size() || CeilDiv(socket.mapBytes[blk], shape.mainBytes) <= page) return nullptr;
  for (std::size_t d = 0; d < fs.size(); ++d) {
    if (!(fs[d].start < blk && blk < fs[d].end)) continue;
    for (std::size_t r = 0; r < fs[d].regions.size(); ++r) {
      const ImRegion& region = fs[d].regions[r];
      if (blk < region.MapStart() || blk >= region.DataStart()) continue;
      const std::vector<u8>& pages = socket.mapData[d][r];
      const u64 at = (u64{blk - region.MapStart()} * shape.pagesPerBlock + page) * shape.pageBytes;
      return at + shape.pageBytes <= pages.size() ? pages.data() + at : nullptr;
    }
  }
  return nullptr;
}

}  // namespace mtk
