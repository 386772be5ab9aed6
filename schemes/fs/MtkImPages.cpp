#include "schemes/fs/MtkImPages.h"

#include <algorithm>
#include <cstring>

#include "ecc/Bch4.h"
#include "hw/ByteOrder.h"

namespace mtk {
namespace {

constexpr u32 kSectorMain = 512;
constexpr u32 kSectorSpare = 16;
constexpr u32 kSectorBytes = kSectorMain + kSectorSpare;
constexpr u32 kSpaceFlagsAt = 128;
constexpr u32 kSpaceFlagWords = 4;
constexpr u32 kSpaceRecords = 20;
constexpr u32 kSpaceTailAt = 264;
constexpr u32 kSpaceChecksumAt = 268;

u32 SpaceRecordAt(u32 r) { return r < 10 ? 8 + 12 * r : 24 + 12 * r; }

// Code images the List and Space pages describe record by record: neither the U-Image nor a last B-Image.
bool Listed(const ImFile& im, u32 i) {
  const u32 flags = im.Images()[i].flags;
  if ((flags & imflag::kUImage) != 0) return false;
  return !(i + 1 == im.CodeImageCount() && (flags & imflag::kBImage) != 0);
}

}  // namespace

void WriteBrlytPage(u8* page, const ImPlacement& p) {
  hw::StoreLE32(page + 12, p.bootStartPage);
  hw::StoreLE32(page + 16, p.bootEndPage);
  for (u32 j = 1; j < p.boot.size(); ++j) {
    hw::StoreLE32(page + 20 * j + 8, p.boot[j].first);
    hw::StoreLE32(page + 20 * j + 12, p.boot[j].reserveEnd);
  }
}

void WriteCbrPage(u8* page, const ImPlacement& p) { hw::StoreLE32(page + 64, p.codeStartBlk); }

void WriteListPage(u8* page, const ImFile& im, const ImPlacement& p) {
  hw::StoreLE32(page + 20, p.bootLastBlk);
  hw::StoreLE32(page + 24, p.codeStartBlk);
  hw::StoreLE32(page + 28, p.codeReserveEnd);
  for (u32 i = 1; i < im.CodeImageCount(); ++i) {
    if (!Listed(im, i)) continue;
    hw::StoreLE32(page + 16 * i + 36, p.code[i].first);
    hw::StoreLE32(page + 16 * i + 40, p.code[i].reserveEnd);
  }
}

void WriteSpacePage(u8* page, const ImFile& im, const ImPlacement& p, u32 pagesPerBlock) {
  for (u32 w = 0; w < kSpaceFlagWords; ++w) hw::StoreLE32(page + kSpaceFlagsAt + 4 * w, 0xFFFFFFFFu);
  const auto blocksOf = [&](u32 i, u32 at) {
    hw::StoreLE32(page + at, p.code[i].first / pagesPerBlock);
    hw::StoreLE32(page + at + 4, p.code[i].last / pagesPerBlock);
  };
  const int u = im.UImageIndex();
  if (u >= 0 && static_cast<u32>(u) < im.CodeImageCount()) blocksOf(static_cast<u32>(u), kSpaceFlagsAt);
  if (im.LastCodeIsBImage()) blocksOf(im.CodeImageCount() - 1, kSpaceFlagsAt + 8);
  for (u32 r = 0; r < kSpaceRecords && r + 1 < im.CodeImageCount(); ++r) {
    const u32 i = r + 1;
    if (!Listed(im, i)) continue;
    const u32 at = SpaceRecordAt(r);
    const u32 first = p.code[i].first / pagesPerBlock;
    const u32 last = p.code[i].last / pagesPerBlock;
    const u32 reserve = im.Images()[i].reserve;
    hw::StoreLE32(page + at, first);
    hw::StoreLE32(page + at + 4, last);
    hw::StoreLE32(page + at + 8, reserve != 0 ? first + reserve - 1 : last);
  }
  hw::StoreLE32(page + kSpaceChecksumAt, SpaceChecksum(page));
}

u32 SpaceChecksum(const u8* page) {
  u32 sum = hw::LoadLE32(page) + hw::LoadLE32(page + 4);
  for (u32 r = 0; r < kSpaceRecords; ++r) {
    for (u32 w = 0; w < 3; ++w) sum += hw::LoadLE32(page + SpaceRecordAt(r) + 4 * w);
  }
  for (u32 w = 0; w < kSpaceFlagWords; ++w) sum += hw::LoadLE32(page + kSpaceFlagsAt + 4 * w);
  return sum + hw::LoadLE32(page + kSpaceTailAt);
}

bool WriteMappingTablePage(u8* out, const ImFile& im, u32 i, u32 page, const ImPlacement& p, u32 mainBytes) {
  const ImEntry& e = im.Images()[i];
  if ((e.flags & (imflag::kMappingTable | imflag::kFirstBlockLast)) == 0) return false;
  if ((e.flags & imflag::kTableFromPage1) != 0) {
    if (page == 0) return false;
    --page;
  }
  const u64 perPage = mainBytes / 4;
  const u64 from = perPage * page;
  if (from >= e.blocks) return false;
  // Entry n names the slot of the image's block n + 1; the last entry would name the block after the image,
  // which is not the image's to name, so its place keeps the image's bytes.
  const u64 to = std::min<u64>(from + perPage, e.blocks - 1);
  for (u64 n = from; n < to; ++n) hw::StoreLE32(out + 4 * (n - from), p.slotMap[e.start + n + 1]);
  return true;
}

void ConvertFormat(const u8* imagePage, u8* devicePage, const ImPageShape& shape, bool fresh) {
  const u32 sectors = shape.mainBytes / kSectorMain;
  for (u32 s = 0; s < sectors; ++s) {
    u8* sector = devicePage + kSectorBytes * s;
    std::memcpy(sector, imagePage + kSectorMain * s, kSectorMain);
    std::memcpy(sector + kSectorMain, imagePage + shape.mainBytes + kSectorSpare * s, kSectorSpare);
    if (fresh) ecc::make_ecc_512_4bit_v31(sector);
  }
}

void WriteRemarkPage(u8* devicePage, u32 pageBytes, const char* text, u32 textBytes, u16 indicator) {
  std::fill_n(devicePage, pageBytes, u8{0xFF});
  std::memcpy(devicePage, text, std::min(textBytes, kSectorMain));
  hw::StoreLE16(devicePage + kSectorMain, indicator);
}

}  // namespace mtk
