#pragma once
// The pages the MTK V310 image builder rewrites per socket: the fields that name the socket's pages and blocks,
// written little-endian into an image page in device byte order (main area, then spare area), and the device
// format of a page: a row of 528-byte sectors, each 512 main bytes, 16 spare bytes and a 4-bit BCH code.
#include "schemes/fs/MtkImPlacement.h"

namespace mtk {

struct ImPageShape {
  u32 mainBytes;
  u32 pageBytes;
  u32 pagesPerBlock;
};

// Page 1 of boot entry 0's first block.
void WriteBrlytPage(u8* page, const ImPlacement& p);
// Page 0 of the first image's first block.
void WriteCbrPage(u8* page, const ImPlacement& p);
// Page 2 of the first image's first block.
void WriteListPage(u8* page, const ImFile& im, const ImPlacement& p);
// Page 3 of the first image's first block.
void WriteSpacePage(u8* page, const ImFile& im, const ImPlacement& p, u32 pagesPerBlock);
// Page `page` of code image i's first block when the image carries mapping-table pages; false when that page
// is the image's own.
bool WriteMappingTablePage(u8* out, const ImFile& im, u32 i, u32 page, const ImPlacement& p, u32 mainBytes);

// The image page (main area, then spare area) in device format, each sector with a fresh code.
void ConvertFormat(const u8* imagePage, u8* devicePage, const ImPageShape& shape, bool fresh);
// The re-mark page in device format: erased, the text from byte 0 (at most 512 bytes), the indicator at 512.
void WriteRemarkPage(u8* devicePage, u32 pageBytes, const char* text, u32 textBytes, u16 indicator);

// The space page's checksum: the sum of its words at 0 and 4, at every record position, 128 to 140 and 264.
u32 SpaceChecksum(const u8* page);

}  // namespace mtk
