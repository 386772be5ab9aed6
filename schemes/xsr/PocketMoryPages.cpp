#include "schemes/xsr/PocketMoryPages.h"

#include <algorithm>
#include <cstring>

#include "ecc/Bch4.h"
#include "hw/ByteOrder.h"

namespace pocketmory {
namespace {
// Context fields.
constexpr u32 kBankAt = 0;
constexpr u32 kReserveStartsAt = 4;
constexpr u32 kReserveStarts = 10;
constexpr u32 kErasedAt = 24;
constexpr u32 kErasedBytes = 110;
constexpr u32 kUnusedMarkAt = 136;
constexpr u32 kCurrentBlockAt = 140;
constexpr u32 kBuiltCurrentBlock = 3;
constexpr u32 kBadCountAt = 144;
constexpr u32 kPlaneBadCountAt = 150;
constexpr u32 kListAt = 152;
constexpr u32 kBitmapAt = 1752;
constexpr u32 kBitmapBytes = 256;
constexpr u32 kFlagsAt = 2008;
constexpr u16 kReserveBad = 0xFFFF;
constexpr u8 kFlagBad = 1;
constexpr u8 kFlagGood = 0;

// Spare layout.
constexpr u8 kSpareMark[] = {0xFF, 0x00, 0xFF, 0xFF};
constexpr u32 kMetaAt = 4;
constexpr u32 kMetaBytes = 12;
constexpr u32 kKindAt = 8;
constexpr u32 kSectorBytes = 512;
constexpr u32 kParityBytes = 7;
constexpr u32 kParitySlot = 8;

enum AreaIndex : u32 { kToc = 1, kVfs = 3, kContext = 4, kReserve = 5, kLast = 6 };

bool Listed(const xsr::BadList& list, u64 blk) {
  const BadBlockMgr::BadBlkTable* end = list.entries + list.count;
  const BadBlockMgr::BadBlkTable* at = std::lower_bound(
      list.entries, end, blk, [](const BadBlockMgr::BadBlkTable& e, u64 b) { return e.dwBlkNum < b; });
  return at != end && at->dwBlkNum == blk;
}

// The area's recorded range [from, to) as the bank's listed blocks, in ascending order: each with m, its block
// within the bank.
template <class Step>
void ForEachListedIn(const ContextSource& src, u64 from, u64 to, Step step) {
  for (u32 i = 0; i < src.list.count; ++i) {
    const u64 blk = src.list.entries[i].dwBlkNum;
    if (blk >= src.physStart + from && blk < src.physStart + to) step(static_cast<u32>(blk - src.physStart));
  }
}

// What steps 3 and 5 record, in their order: the bad blocks from area 4 up to area 5, then from area 7 on.
template <class Step>
void ForEachRecorded(const ContextSource& src, Step step) {
  ForEachListedIn(src, src.starts[kVfs], src.starts[kContext], step);
  ForEachListedIn(src, src.starts[kLast], src.devBlocks, step);
}

bool Fits(u32 index, u32 m) { return index < kListEntries && m < kBitmapBlocks; }

void HeaderWrite(u8* ctx, const ContextSource& src) {
  std::memset(ctx, 0x00, kBitmapAt);
  hw::StoreLE32(ctx + kBankAt, src.bank);
  for (u32 i = 0; i < kReserveStarts; ++i)
    hw::StoreLE16(ctx + kReserveStartsAt + 2 * i, static_cast<u16>(src.starts[kLast] / src.planes + i));
  std::memset(ctx + kErasedAt, 0xFF, kErasedBytes);
  hw::StoreLE32(ctx + kUnusedMarkAt, 0xFFFFFFFFu);
  hw::StoreLE32(ctx + kCurrentBlockAt, kBuiltCurrentBlock);
  std::memset(ctx + kBitmapAt, 0xFF, kBitmapBytes);
}

u32 ReserveStatusWrite(u8* ctx, const ContextSource& src) {
  u32 bad = 0;
  const u32 first = src.starts[kReserve];
  const u32 end = std::min<u64>(src.starts[kLast], u64{first} + kListEntries);
  for (u32 l = first; l < end; ++l) {
    const bool listed = Listed(src.list, u64{src.physStart} + l);
    hw::StoreLE16(ctx + kListAt + 2 * (l - first), listed ? kReserveBad : 0);
    bad += listed ? 1 : 0;
  }
  return bad;
}

u32 ContextFlagsWrite(u8* ctx, const ContextSource& src) {
  u32 bad = 0;
  const u32 first = src.starts[kContext];
  for (u64 m = first; m < src.starts[kReserve]; m += src.planes) {
    const u64 flag = (m - first) / 2;
    const bool listed = Listed(src.list, src.physStart + m);
    if (flag < kContextFlags) ctx[kFlagsAt + flag] = listed ? kFlagBad : kFlagGood;
    bad += listed ? 1 : 0;
  }
  return bad;
}

void Record(u8* ctx, u32 index, u32 m) {
  if (!Fits(index, m)) return;
  hw::StoreLE16(ctx + kListAt + 2 * index, static_cast<u16>(m));
  ctx[kBitmapAt + (m >> 6)] &= static_cast<u8>(~(1u << (7 - ((m >> 3) & 7))));
}

void ParityWrite(const u8* data, u8* slot) {
  ecc::enc_reg(static_cast<int>(kSectorBytes), data, slot);
  slot[kParityBytes] = 0x00;
}

// Where the layout of mainBytes puts the sector parities; 0 for a layout with only the mark.
u32 SectorParityAt(u32 mainBytes) {
  if (mainBytes == 2048) return 16;
  if (mainBytes == 4096) return 24;
  return 0;
}
}  // namespace

u32 UnrecordedBlock(const ContextSource& src) {
  u32 index = 0;
  u32 unrecorded = kNoEntry;
  ForEachRecorded(src, [&](u32 m) {
    if (unrecorded == kNoEntry && !Fits(index, m)) unrecorded = src.physStart + m;
    ++index;
  });
  return unrecorded;
}

void ContextBuild(u8* ctx, const ContextSource& src) {
  HeaderWrite(ctx, src);
  u32 bad = ReserveStatusWrite(ctx, src);
  u32 index = 0;
  const auto record = [&](u32 m) {
    Record(ctx, index++, m);
    ++bad;
  };
  ForEachListedIn(src, src.starts[kVfs], src.starts[kContext], record);
  bad += ContextFlagsWrite(ctx, src);
  ForEachListedIn(src, src.starts[kLast], src.devBlocks, record);
  hw::StoreLE16(ctx + kBadCountAt, static_cast<u16>(bad));
  hw::StoreLE16(ctx + kPlaneBadCountAt, static_cast<u16>(src.planes == 1 ? bad : (bad + 1) / 2));
}

u32 ReplacementIndex(const u8* ctx, u32 value) {
  for (u32 j = 0; j < kListEntries; ++j)
    if (hw::LoadLE16(ctx + kListAt + 2 * j) == value) return j;
  return kNoEntry;
}

u32 FirstGoodContextBlock(const u8* ctx) {
  for (u32 j = 0; j < kContextFlags; ++j)
    if (ctx[kFlagsAt + j] == kFlagGood) return j;
  return kNoEntry;
}

void CurrentContextBlockSet(u8* ctx, u32 position) { hw::StoreLE32(ctx + kCurrentBlockAt, position); }

void FlagsPageWrite(u8* page, u32 mainBytes, u32 spareBytes, const u8* ctx) {
  std::memset(page, 0xFF, mainBytes + spareBytes);
  std::memcpy(page, ctx + kFlagsAt, kContextFlags);
  MakeSpareData(page, mainBytes, page + mainBytes, SpareKind::Flags);
}

void ContextPageWrite(u8* page, u32 mainBytes, u32 spareBytes, const u8* ctx) {
  std::memset(page, 0x00, mainBytes);
  std::memset(page + mainBytes, 0xFF, spareBytes);
  std::memcpy(page, ctx, kContextBytes);
  MakeSpareData(page, mainBytes, page + mainBytes, SpareKind::Context);
}

u32 SpareBytesNeeded(u32 mainBytes) {
  if (mainBytes < kContextBytes) return 0;
  const u32 sectorsAt = SectorParityAt(mainBytes);
  if (sectorsAt == 0) return sizeof kSpareMark;
  return sectorsAt + kParitySlot * (mainBytes / kSectorBytes) + 2 * kParitySlot;
}

void MakeSpareData(const u8* page, u32 mainBytes, u8* spare, SpareKind kind) {
  std::memcpy(spare, kSpareMark, sizeof kSpareMark);
  const u32 sectorsAt = SectorParityAt(mainBytes);
  if (sectorsAt == 0) return;
  std::memset(spare + kMetaAt, 0xFF, kMetaBytes);
  spare[kKindAt] = kind == SpareKind::Flags ? 0xFF : 0x00;
  const u32 sectors = mainBytes / kSectorBytes;
  for (u32 i = 0; i < sectors; ++i) ParityWrite(page + kSectorBytes * i, spare + sectorsAt + kParitySlot * i);
  // The metadata and the sector parities, as one more 512-byte block, get their own parity, twice.
  const u32 metaEnd = sectorsAt + kParitySlot * sectors;
  u8 block[kSectorBytes];
  std::memset(block, 0xFF, sizeof block);
  std::memcpy(block, spare + kMetaAt, metaEnd - kMetaAt);
  ParityWrite(block, spare + metaEnd);
  std::memcpy(spare + metaEnd + kParitySlot, spare + metaEnd, kParitySlot);
}

}  // namespace pocketmory
