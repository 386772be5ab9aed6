#pragma once
// The PocketMory VFL context of one socket and bank (2,012 bytes, kept as the device holds it: little-endian),
// the pages that carry it and its flags, and the spare area of those pages with its BCH parity.
#include "Types.h"
#include "schemes/xsr/XsrPages.h"

namespace pocketmory {

constexpr u32 kAreas = 7;
constexpr u32 kContextBytes = 2012;
constexpr u32 kListEntries = 800;
constexpr u32 kBitmapBlocks = 16384;  // the bad-group bitmap's reach
constexpr u32 kContextFlags = 4;
constexpr u32 kNoEntry = 0xFFFFFFFFu;

// What one socket's context of one bank is built from.
struct ContextSource {
  const u32* starts;   // the kAreas area starts, block numbers within a bank
  u32 bank;
  u32 physStart;       // the bank's first physical block
  u32 devBlocks;
  u32 planes;          // 1 or 2
  xsr::BadList list;   // the socket's listed bad blocks, ascending
};

// The first bad block the context's list or bitmap has no room for, or kNoEntry.
u32 UnrecordedBlock(const ContextSource& src);
// Builds the context over what an earlier build left (the flags a shorter area 5 does not reach stay).
void ContextBuild(u8* ctx, const ContextSource& src);
// The index of the first list entry equal to value, or kNoEntry.
u32 ReplacementIndex(const u8* ctx, u32 value);
// The first context-block position flagged good, or kNoEntry.
u32 FirstGoodContextBlock(const u8* ctx);
void CurrentContextBlockSet(u8* ctx, u32 position);

enum class SpareKind : u8 { Flags = 0, Context = 1 };
// The main area and spare of each page, over a buffer of mainBytes + spareBytes.
void FlagsPageWrite(u8* page, u32 mainBytes, u32 spareBytes, const u8* ctx);
void ContextPageWrite(u8* page, u32 mainBytes, u32 spareBytes, const u8* ctx);
// The spare bytes the layout of mainBytes writes; 0 when the context page does not fit the main area.
u32 SpareBytesNeeded(u32 mainBytes);
// MakeSpareData: the spare area after the page's main area; bytes it does not name stay as they are.
void MakeSpareData(const u8* page, u32 mainBytes, u8* spare, SpareKind kind);

}  // namespace pocketmory
