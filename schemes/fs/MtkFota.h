#pragma once
// The FOTA pages of the MTK image formats: the header page's magic and the space page, which lists fourteen
// code partitions by their first, last and last reserved physical block.
#include "Types.h"

namespace mtk {

constexpr char kFotaMagic[] = "MTK_FOTA_SUPER_BLOCK_HEADER_V01";  // written without its terminator
constexpr u32 kFotaRecords = 14;
constexpr u32 kFotaSlotBytes = 16;

struct FotaRecord {
  u32 first = 0;
  u32 last = 0;
  u32 reserveEnd = 0;
};

// A partition's record: its last reserved block is the last of `reserve` blocks from its first, or without a
// reserve its last block.
FotaRecord MakeFotaRecord(u32 first, u32 last, u32 reserve);
void WriteFotaMagic(u8* page);
// The count at 4, the records from 8 with the slot ahead of the eleventh, zeros up to the sum of the words
// before it at 268. Bytes 0 to 3 keep what the page held.
void WriteFotaSpacePage(u8* page, u32 count, const FotaRecord (&records)[kFotaRecords],
                        const u8 (&slot)[kFotaSlotBytes]);

}  // namespace mtk
