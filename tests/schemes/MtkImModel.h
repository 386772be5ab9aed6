#pragma once
// IM files for the tests, written the way the format lays them out, on a small 512-byte-page device.
#include <algorithm>
#include <cstring>
#include <vector>

#include "schemes/fs/MtkImFile.h"

namespace imtest {

using mtk::ImEntry;
using mtk::ImShape;

constexpr u32 kMain = 512;
constexpr u32 kPage = 528;
constexpr u32 kPagesPerBlock = 4;
constexpr u32 kDevBlocks = 32;
constexpr u32 kProgBlocks = 30;

inline ImShape Shape(u32 wordSize = 1) {
  return {kMain, kPage, kPagesPerBlock, kDevBlocks, kProgBlocks, wordSize, 8 * wordSize};
}

// An IM file written the way the format lays it out: main-area byte n of the image lies in page n / 512.
struct ImImage {
  std::vector<u8> bytes = std::vector<u8>(kDevBlocks * kPagesPerBlock * kPage, 0xFF);

  static u32 RawOf(u32 mainByte) { return mainByte / kMain * kPage + mainByte % kMain; }
  void Put8(u32 mainByte, u8 v) { bytes[RawOf(mainByte)] = v; }
  void Put16(u32 mainByte, u16 v) {
    Put8(mainByte, static_cast<u8>(v));
    Put8(mainByte + 1, static_cast<u8>(v >> 8));
  }
  void Put32(u32 mainByte, u32 v) {
    Put16(mainByte, static_cast<u16>(v));
    Put16(mainByte + 2, static_cast<u16>(v >> 16));
  }
  void PutEntry(u32 mainByte, const ImEntry& e) {
    Put32(mainByte, e.start);
    Put32(mainByte + 4, e.blocks);
    Put32(mainByte + 8, e.flags);
    Put32(mainByte + 12, e.reserve);
  }
  // The exchanged pairs a 16-bit bus image holds.
  std::vector<u8> Swapped16() const {
    std::vector<u8> out = bytes;
    for (std::size_t i = 0; i + 1 < out.size(); i += 2) std::swap(out[i], out[i + 1]);
    return out;
  }
};

// Table positions in main-area bytes; the image table crosses from page 0 into page 1.
constexpr u32 kBootAt = 64;
constexpr u32 kImagesAt = 500;
constexpr u32 kListAt = 2 * kMain + 8;

// An IM file with these tables and a matching header.
inline ImImage ImageOf(const std::vector<ImEntry>& boot, const std::vector<ImEntry>& images,
                       const std::vector<u32>& list) {
  ImImage im;
  im.Put16(0, kMain);
  im.Put16(2, kMain * kPagesPerBlock / 1024);
  im.Put8(8, 8);
  im.Put8(9, 0);
  im.Put16(10, 0);
  im.Put16(12, 0x0500);
  im.Put16(14, 3);
  im.Put32(16, 1);
  im.Put32(32, ImImage::RawOf(kBootAt));
  im.Put32(36, ImImage::RawOf(kImagesAt));
  im.Put32(40, ImImage::RawOf(kListAt));
  im.Put16(44, static_cast<u16>(boot.size()));
  im.Put16(46, static_cast<u16>(images.size()));
  for (std::size_t i = 0; i < boot.size(); ++i) im.PutEntry(kBootAt + 16 * static_cast<u32>(i), boot[i]);
  for (std::size_t i = 0; i < images.size(); ++i) im.PutEntry(kImagesAt + 16 * static_cast<u32>(i), images[i]);
  im.Put32(kListAt, static_cast<u32>(list.size()));
  for (std::size_t k = 0; k < list.size(); ++k) im.Put32(kListAt + 4 + 4 * static_cast<u32>(k), list[k]);
  return im;
}

// Serves the image bytes it holds and no more, as the host's image buffer does.
inline mtk::ImageSource SourceOf(const std::vector<u8>& bytes) {
  return [&bytes](u32 offset, u8* dst, u32 length) -> u32 {
    if (offset >= bytes.size()) return 0;
    const u32 n = std::min<u32>(length, static_cast<u32>(bytes.size()) - offset);
    std::memcpy(dst, bytes.data() + offset, n);
    return n;
  };
}

}  // namespace imtest
