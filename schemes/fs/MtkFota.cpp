#include "schemes/fs/MtkFota.h"

#include <cstring>

#include "hw/ByteOrder.h"

namespace mtk {
namespace {
constexpr u32 kCountAt = 4;
constexpr u32 kFirstAt = 8;
constexpr u32 kRecordBytes = 12;
constexpr u32 kRecordsBeforeSlot = 10;
constexpr u32 kSlotAt = kFirstAt + kRecordBytes * kRecordsBeforeSlot;
constexpr u32 kZerosAt = 192;
constexpr u32 kChecksumAt = 268;
}  // namespace

FotaRecord MakeFotaRecord(u32 first, u32 last, u32 reserve) {
  return {first, last, reserve != 0 ? first + reserve - 1 : last};
}

void WriteFotaMagic(u8* page) { std::memcpy(page, kFotaMagic, sizeof kFotaMagic - 1); }

void WriteFotaSpacePage(u8* page, u32 count, const FotaRecord (&records)[kFotaRecords],
                        const u8 (&slot)[kFotaSlotBytes]) {
  hw::StoreLE32(page + kCountAt, count);
  for (u32 k = 0; k < kFotaRecords; ++k) {
    const u32 at = k < kRecordsBeforeSlot ? kFirstAt + kRecordBytes * k
                                          : kSlotAt + kFotaSlotBytes + kRecordBytes * (k - kRecordsBeforeSlot);
    hw::StoreLE32(page + at, records[k].first);
    hw::StoreLE32(page + at + 4, records[k].last);
    hw::StoreLE32(page + at + 8, records[k].reserveEnd);
  }
  std::memcpy(page + kSlotAt, slot, kFotaSlotBytes);
  std::memset(page + kZerosAt, 0, kChecksumAt - kZerosAt);
  u32 sum = 0;
  for (u32 at = 0; at < kChecksumAt; at += 4) sum += hw::LoadLE32(page + at);
  hw::StoreLE32(page + kChecksumAt, sum);
}

}  // namespace mtk
