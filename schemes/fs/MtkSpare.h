#pragma once
// The spare areas of the MTK image formats. A page is its main area followed by its spare area, in device byte
// order; every routine writes only the spare bytes its layout names. A large page has a main area of 2,048 bus
// words; every other size is coded as one 512-byte sector.
#include "Types.h"

namespace mtk {

struct PageShape {
  u32 mainBytes;
  u32 spareBytes;
  bool large;
  bool headerOnEverySector = false;  // a large header page codes all four sectors, not the first two
};

// The line/column layout: the codes of the main area's sectors, on a header page the header value, on a code
// page the checksum last.
void SetSpareAreaValues(u8* page, const PageShape& shape, bool header, u32 value);
// The codes of the line/column layout alone: a header page without a value.
void SetSpareAreaCodes(u8* page, const PageShape& shape, bool header);
// The layout of "ECC Version" 2: two codes per sector and, on a header page, a code of each group's first
// eight spare bytes; no value, no checksum.
void SetSpareAreaValues_Ver2(u8* page, const PageShape& shape, bool header);
// The sum of the spare area's little-endian 16-bit units but the last, into the last.
void SpareChecksum(u8* spare, u32 spareBytes);

// The smallest main and spare areas the layouts write into.
constexpr u32 kMinMainBytes = 512;
u32 MinSpareBytes(bool large, bool version2);

}  // namespace mtk
