#include "schemes/xsr/XsrPages.h"

#include <algorithm>
#include <cstring>

#include "ecc/Hamming.h"
#include "hw/ByteOrder.h"

namespace xsr {

const char kUpcbSignature[] = "ULOCKPCH";
const char kLpcbSignature[] = "LOCKPCHD";

namespace {
constexpr u32 kSignatureBytes = 8;
constexpr u32 kPcbVersion = 1;
constexpr u8 kMapHeader[] = {0xFE, 0xFC, 0x01, 0x00};
constexpr u32 kMapEntryBytes = 4;
// The run the small-page layout writes after the page address: a mark, the ECC, two zero bytes.
constexpr u32 kSmallRunBytes = 13;
constexpr u32 kSmallRunEccAt = 3;
constexpr u32 kSmallRunZerosAt = 6;
constexpr u32 kAddressBytes = 3;
constexpr u32 kGoodMarkAt = 5;
constexpr u8 kGoodMark = 0xFE;

bool InMap(u32 blk, PageKind kind, MapAreas areas) {
  return kind == kLockedMap ? blk >= areas.lockedStart && blk < areas.unlockedStart
                            : blk >= areas.unlockedStart && blk < areas.rbaStart;
}

void MapWrite(u8* page, u32 sectors, BadList list, PageKind kind, MapAreas areas) {
  for (u32 s = 0; s < sectors; ++s) std::memcpy(page + s * kSectorBytes, kMapHeader, sizeof kMapHeader);
  u32 placed = 0;
  for (u32 i = 0; i < list.count && placed < sectors * kMapEntriesPerSector; ++i) {
    const BadBlockMgr::BadBlkTable& e = list.entries[i];
    if (!InMap(e.dwBlkNum, kind, areas)) continue;
    u8* entry = page + placed / kMapEntriesPerSector * kSectorBytes + sizeof kMapHeader +
                placed % kMapEntriesPerSector * kMapEntryBytes;
    hw::StoreLE16(entry, static_cast<u16>(e.dwBlkNum));
    hw::StoreLE16(entry + 2, static_cast<u16>(e.dwReplBlk - areas.rbaStart));
    ++placed;
  }
}

void StoreLE24(u8* p, u32 v) {
  hw::StoreLE16(p, static_cast<u16>(v));
  p[2] = static_cast<u8>(v >> 16);
}

void SmallRunWrite(const u8* page, u8* run) {
  run[0] = kGoodMark;
  run[1] = 0xFF;
  run[2] = 0xFF;
  ecc::EccGen3(page, false, run + kSmallRunEccAt);
  run[kSmallRunZerosAt] = 0x00;
  run[kSmallRunZerosAt + 1] = 0x00;
  std::fill(run + kSmallRunZerosAt + 2, run + kSmallRunBytes, 0xFF);
}

void TextFieldWrite(u8* field, const char* text) {
  if (text != nullptr) std::memcpy(field, text, strnlen(text, kEpiaTextBytes));
}
}  // namespace

bool ByteOrderStepApplies(u32 wordSize, FlashProgAPI* host) {
  return wordSize == 2 && !host->OptionGet(OPTION_WORD_BYTE_ORDER);
}

void PcbHeaderWrite(u8* page, const char* signature, u32 partner) {
  std::memcpy(page, signature, kSignatureBytes);
  hw::StoreLE16(page + 8, kPcbVersion);
  hw::StoreLE16(page + 10, static_cast<u16>(partner));
  std::fill(page + 12, page + 20, 0x00);
}

void PartitionPageWrite(u8* page, const PartitionEntry* entries, u32 count, u32 version) {
  count = std::min(count, kMaxPartitions);
  std::memcpy(page, "XSRPARTI", kSignatureBytes);
  hw::StoreLE32(page + 8, version);
  hw::StoreLE32(page + 12, count);
  for (u32 i = 0; i < count; ++i) {
    u8* entry = page + 16 + 16 * i;
    hw::StoreLE32(entry, entries[i].dwID);
    hw::StoreLE32(entry + 4, entries[i].dwAttribute);
    hw::StoreLE32(entry + 8, entries[i].dwStart);
    hw::StoreLE32(entry + 12, entries[i].dwLength);
  }
}

void SingleSectorMapWrite(u8* page, BadList list, PageKind kind, MapAreas areas) {
  list.count = std::min(list.count, kMapEntriesPerSector);
  MapWrite(page, 1, list, kind, areas);
}

void FourSectorMapWrite(u8* page, u32 mainBytes, BadList list, PageKind kind, MapAreas areas) {
  MapWrite(page, std::min(kMapSectors, mainBytes / kSectorBytes), list, kind, areas);
}

void EpiaPageWrite(u8* page, u32 id, u32 size, const char* inf1, const char* inf2) {
  hw::StoreLE32(page, id);
  hw::StoreLE32(page + 4, size);
  TextFieldWrite(page + 8, inf1);
  TextFieldWrite(page + 8 + kEpiaTextBytes, inf2);
}

void SmallPageSpareWrite(const u8* page, u8* spare, PageKind kind, const SpareAddresses& at) {
  const u32 rbaPage = at.rbaStart * at.pagesPerBlock;
  switch (kind) {
    case kPartitionPage:
      return;
    case kUpcbHeader:
      StoreLE24(spare, rbaPage);
      break;
    case kLpcbHeader:
      StoreLE24(spare, at.lastBlock * at.pagesPerBlock);
      break;
    case kUnlockedMap:
      StoreLE24(spare, rbaPage + 2);
      break;
    default:
      SmallRunWrite(page, spare);
      return;
  }
  SmallRunWrite(page, spare + kAddressBytes);
}

void LargePageSpareWrite(u8* spare) {
  std::fill(spare, spare + 8, 0xFF);
  spare[kGoodMarkAt] = kGoodMark;
}

void WordBusSpareWrite(u8* spare) {
  spare[kGoodMarkAt] = kGoodMark;
  spare[kGoodMarkAt + kSparePieceBytes] = kGoodMark;
}

void ComposeHeaderPage(u8* out, const u8* header) {
  for (u32 s = 0; s < 2; ++s) {
    std::memcpy(out + s * kSectorBytes, header, kSectorBytes);
    std::memcpy(out + kComposedMainBytes + s * kSparePieceBytes, header + kComposedMainBytes, kSparePieceBytes);
  }
}

void ComposeMapPage(u8* out, const u8* map) {
  for (u32 s = 0; s < 2; ++s) std::memcpy(out + s * kSectorBytes, map, kSectorBytes);
  for (u32 s = 2; s < kMapSectors; ++s) {
    std::fill_n(out + s * kSectorBytes, kSectorBytes, 0xFF);
    std::memcpy(out + s * kSectorBytes, map, sizeof kMapHeader);
  }
  for (u32 s = 0; s < kMapSectors; ++s)
    std::memcpy(out + kComposedMainBytes + s * kSparePieceBytes, map + kComposedMainBytes, kSparePieceBytes);
}

}  // namespace xsr
