#pragma once
// The block-map page of the FlashFX targets: a header with odd-parity fields, then one u32 entry per physical
// block counted down from the top of the device, in the page's main area; the spare area stays 0xFF. Fields are
// little-endian in the target's byte order; on a 16-bit bus every 16-bit unit of the main area is stored
// exchanged, as the bus sends the first byte of a pair as the high one.
#include "ProgAPI.h"
#include "Types.h"

namespace flashfx {

// Map entry values.
constexpr u32 kMapFree = 0xFFFFFFFFu;
constexpr u32 kMapReservedBad = 0x7FFFFFFEu;
constexpr u32 kMapBmpBlock = 0x7FFFFFFFu;
constexpr u32 kMapReplaces = 0x80000000u;  // | the image block the entry's block stands in for

constexpr u32 kMapHeaderBytes = 32;
constexpr u32 kParityOdd = 1;

// `value` with bit `position` of its `width`-bit field set so that the field holds an odd (kind 1) or even number
// of one bits; error 553 for a position outside the field.
u32 InsertParityBit(u32 value, int position, int width, u32 kind);
// The code of a block of `blockMainBytes` main-area bytes, without its parity bit.
u32 BlockSizeCode(u32 blockMainBytes);
// Entries a map of a `mainBytes` main area holds; 0 when the header alone does not fit.
u32 MapEntries(u32 mainBytes);

struct BmpShape {
  u32 mainBytes;
  u32 pageBytes;  // main and spare area
  u32 wordBytes;  // 1 or 2
};
// The header's values before their parity bits.
struct BmpHeader {
  u32 areaStart;  // the u32 at 8 and 16
  u32 blockCode;  // the u16 at 12 and 20, its parity over all 32 bits
  u32 areaSize;   // the u16 at 26 and 28
};
// The page of map copy `copy` (0 or 1) with MapEntries(mainBytes) entries of `map`.
void BmpPageWrite(u8* page, const BmpShape& shape, const BmpHeader& header, const u32* map, u32 copy);

// The setting "ECC store from" when it is below `limit`, else `preset`, a value refused with a warning on the
// event log.
u16 EccStoreFromRead(FlashProgAPI& host, u16 preset, s64 limit);

}  // namespace flashfx
