#include "schemes/fs/MtkSpare.h"

#include "ecc/HammingWords.h"
#include "hw/ByteOrder.h"

namespace mtk {
namespace {
constexpr u32 kSectorBytes = 512;
constexpr u32 kEccBytes = 4;

struct LineColumnLayout {
  u32 sectors;
  u32 codeAt[4];  // spare offset of each sector's code
  u32 valueAt;    // header pages only
};
// Code pages, then header pages.
constexpr LineColumnLayout kLarge[2] = {{4, {44, 48, 52, 56}, 0}, {2, {8, 24, 40, 56}, 4}};
constexpr u32 kLargeSectors = 4;
constexpr LineColumnLayout kSmall[2] = {{1, {8}, 0}, {1, {0}, 12}};

constexpr u32 kVer2GroupBytes = 16;
constexpr u32 kVer2CodeAt = 8;
constexpr u32 kVer2SpareCodeAt = 14;
constexpr u32 kChunkBytes = 256;
constexpr u32 kChunkCodeBytes = 3;

u32 Ver2Sectors(const PageShape& shape, bool header) {
  if (!shape.large) return 1;
  return header && !shape.headerOnEverySector ? 2 : kLargeSectors;
}

u32 LineColumnSectors(const PageShape& shape, const LineColumnLayout& layout, bool header) {
  return header && shape.large && shape.headerOnEverySector ? kLargeSectors : layout.sectors;
}
}  // namespace

void SetSpareAreaCodes(u8* page, const PageShape& shape, bool header) {
  const LineColumnLayout& layout = (shape.large ? kLarge : kSmall)[header ? 1 : 0];
  u8* spare = page + shape.mainBytes;
  for (u32 i = 0; i < LineColumnSectors(shape, layout, header); ++i) ecc::GetECCVal(page + kSectorBytes * i, spare + layout.codeAt[i]);
}

void SetSpareAreaValues(u8* page, const PageShape& shape, bool header, u32 value) {
  SetSpareAreaCodes(page, shape, header);
  u8* spare = page + shape.mainBytes;
  if (header)
    hw::StoreLE32(spare + (shape.large ? kLarge : kSmall)[1].valueAt, value);
  else
    SpareChecksum(spare, shape.spareBytes);
}

void SetSpareAreaValues_Ver2(u8* page, const PageShape& shape, bool header) {
  u8* spare = page + shape.mainBytes;
  for (u32 i = 0; i < Ver2Sectors(shape, header); ++i) {
    u8* group = spare + kVer2GroupBytes * i;
    const u8* sector = page + kSectorBytes * i;
    ecc::make_ecc_256_ECC2(group + kVer2CodeAt, sector);
    ecc::make_ecc_256_ECC2(group + kVer2CodeAt + kChunkCodeBytes, sector + kChunkBytes);
    if (header) ecc::make_ecc_8_ECC2(group + kVer2SpareCodeAt, group);
  }
}

void SpareChecksum(u8* spare, u32 spareBytes) {
  const u32 last = spareBytes / 2 - 1;
  u32 sum = 0;
  for (u32 k = 0; k < last; ++k) sum += hw::LoadLE16(spare + 2 * k);
  hw::StoreLE16(spare + 2 * last, static_cast<u16>(sum));
}

u32 MinSpareBytes(bool large, bool version2) {
  if (version2) return kVer2GroupBytes * (large ? kLargeSectors : 1);
  const LineColumnLayout& code = (large ? kLarge : kSmall)[0];
  const LineColumnLayout& header = (large ? kLarge : kSmall)[1];
  // The checksum goes behind the last code.
  const u32 codeEnd = code.codeAt[code.sectors - 1] + kEccBytes + 2;
  const u32 headerEnd = header.valueAt + kEccBytes;
  return codeEnd > headerEnd ? codeEnd : headerEnd;
}

}  // namespace mtk
