#pragma once
// The structure pages of the XSR/GBBM bad-block managers: the control-block (PCB) headers, the partition page,
// the block maps and the EPIA page, their spare layouts and the 2,048-byte pages composed from sectors.
// Every writer expects a page buffer already filled with 0xFF and writes its fields little-endian in device
// byte order; the byte-order step for 16-bit buses is the scheme's.
#include "bbm/BadBlockMgr.h"

namespace xsr {

// Selects a page's spare layout.
enum PageKind : u8 {
  kUpcbHeader = 0,
  kPartitionPage = 1,
  kLpcbHeader = 2,
  kUnlockedMap = 3,
  kLockedMap = 4,
  kSecondUpcbHeader = 5,
  kEmptyMap = 5,  // a block map sector without entries, where no second UPCB header is written
  kEpiaPage = 6,
};

constexpr u32 kSectorBytes = 512;
constexpr u32 kSparePieceBytes = 16;
constexpr u32 kSmallSpareBytes = 16;
constexpr u32 kComposedMainBytes = 2048;
constexpr u32 kComposedSpareBytes = 64;
constexpr u32 kMapEntriesPerSector = 127;
constexpr u32 kMapSectors = 4;
constexpr u32 kMaxPartitions = 31;
constexpr u32 kEpiaTextBytes = 252;
constexpr u32 kPartitionVersion = 0x00011000;

extern const char kUpcbSignature[];  // "ULOCKPCH"
extern const char kLpcbSignature[];  // "LOCKPCHD"

struct PartitionEntry {
  u32 dwID;
  u32 dwAttribute;
  u32 dwStart;
  u32 dwLength;
};

// One socket's bad-block list, ascending, with the replacements assigned.
struct BadList {
  const BadBlockMgr::BadBlkTable* entries;
  u32 count;
};

// The block numbers a map sorts its bad blocks by; blocks below lockedStart are in no map.
struct MapAreas {
  u32 unlockedStart;
  u32 rbaStart;
  u32 lockedStart = 0;
};

// The page addresses the small-page spare layout records.
struct SpareAddresses {
  u32 rbaStart;
  u32 lastBlock;
  u32 pagesPerBlock;
};

// Generated pages on a 16-bit bus go out with every byte pair exchanged unless the host's option says the
// image's words are in device byte order.
bool ByteOrderStepApplies(u32 wordSize, FlashProgAPI* host);

void PcbHeaderWrite(u8* page, const char* signature, u32 partner);
// At most kMaxPartitions entries are written; the scheme refuses longer lists.
void PartitionPageWrite(u8* page, const PartitionEntry* entries, u32 count, u32 version = kPartitionVersion);
// The GBBM2 map: one sector from at most the list's first 127 entries.
void SingleSectorMapWrite(u8* page, BadList list, PageKind kind, MapAreas areas);
// The GBBM 2.2 map: four sectors, those wholly inside mainBytes written.
void FourSectorMapWrite(u8* page, u32 mainBytes, BadList list, PageKind kind, MapAreas areas);
// A null text leaves its field 0xFF; a shorter one leaves the field's rest 0xFF.
void EpiaPageWrite(u8* page, u32 id, u32 size, const char* inf1, const char* inf2);

// 16 spare bytes at spare, the ECC over the 512 bytes at page.
void SmallPageSpareWrite(const u8* page, u8* spare, PageKind kind, const SpareAddresses& at);
// The first 8 spare bytes of a 2,048-byte page.
void LargePageSpareWrite(u8* spare);
// The GBBM 2.2 spare of a 512-word page on a 16-bit bus.
void WordBusSpareWrite(u8* spare);

// Over out, which holds the base page: sectors 0 and 1 from header's sector 0 and spare pieces 0 and 1 from its
// spare piece 0.
void ComposeHeaderPage(u8* out, const u8* header);
// 2,048 + 64 bytes into out: the map's sector 0 twice, two sectors holding only its 4-byte header, its spare piece 0 in every piece.
void ComposeMapPage(u8* out, const u8* map);

}  // namespace xsr
