// The PocketMory VFL context of one socket and bank, the room its list and bitmap have, and the generated
// pages with their spare area.
#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "PocketMoryModel.h"
#include "schemes/xsr/PocketMoryPages.h"

namespace {
using Bytes = std::vector<u8>;
using Entry = BadBlockMgr::BadBlkTable;

// Areas 1 to 7 start at 1, 2, 4, 8, 10, 12 and 14.
constexpr u32 kStarts[pocketmory::kAreas] = {1, 2, 4, 8, 10, 12, 14};

std::vector<Entry> List(const std::vector<u32>& blocks) {
  std::vector<Entry> list;
  for (u32 blk : blocks) list.push_back({blk, 0});
  return list;
}

Bytes Built(const u32* starts, u32 bank, u32 physStart, u32 devBlocks, u32 planes, const std::vector<Entry>& list) {
  Bytes ctx(pocketmory::kContextBytes, 0xFF);
  pocketmory::ContextBuild(ctx.data(), {starts, bank, physStart, devBlocks, planes,
                                        {list.data(), static_cast<u32>(list.size())}});
  return ctx;
}

TEST(PocketMoryContext, ABankWithoutBadBlocksListsNoneAndFlagsEveryContextPositionGood) {
  const u32 starts[pocketmory::kAreas] = {1, 2, 4, 8, 10, 18, 20};
  pmmodel::Context c;
  c.reserveValue = 20;
  c.flags = {0, 0, 0, 0};
  EXPECT_EQ(Built(starts, 0, 0, 64, 1, {}), pmmodel::ContextBytes(c));
}

TEST(PocketMoryContext, BadBlocksOfAreas4And7AreListedInOrderAndCountedPerPlanePair) {
  const std::vector<Entry> list = List({40, 41, 47});
  pmmodel::Context c;
  c.bank = 1;
  c.reserveValue = 7;  // area 7's start over two planes
  c.bad = 3;
  c.planeBad = 2;
  c.list = {{0, 8}, {1, 9}, {2, 15}};
  c.badGroups = {8, 15};
  c.flags = {0, 0xFF, 0xFF, 0xFF};
  const Bytes ctx = Built(kStarts, 1, 32, 64, 2, list);
  EXPECT_EQ(ctx, pmmodel::ContextBytes(c));
  EXPECT_EQ(Bytes(ctx.begin(), ctx.begin() + 4), (Bytes{0x01, 0x00, 0x00, 0x00}));
}

TEST(PocketMoryContext, ABadBlock100ClearsBit3OfBitmapByte1) {
  const Bytes ctx = Built(kStarts, 0, 0, 128, 1, List({100}));
  EXPECT_EQ(ctx[1752 + 1], 0xF7);
  EXPECT_EQ(ctx[152], 100);
}

TEST(PocketMoryContext, ABadReserveBlockMarksItsEntryAndCounts) {
  pmmodel::Context c;
  c.reserveValue = 14;
  c.bad = 2;
  c.planeBad = 2;
  c.list = {{1, 0xFFFF}};
  c.flags = {1, 0xFF, 0xFF, 0xFF};
  EXPECT_EQ(Built(kStarts, 0, 0, 32, 1, List({11, 13})), pmmodel::ContextBytes(c));
}

TEST(PocketMoryContext, AContextFlagTheAreaNoLongerReachesKeepsItsValue) {
  const std::vector<Entry> none;
  Bytes ctx(pocketmory::kContextBytes, 0xFF);
  const u32 wide[pocketmory::kAreas] = {1, 2, 4, 8, 10, 18, 20};
  pocketmory::ContextBuild(ctx.data(), {wide, 0, 0, 64, 1, {none.data(), 0}});
  pocketmory::ContextBuild(ctx.data(), {kStarts, 0, 0, 64, 1, {none.data(), 0}});
  EXPECT_EQ(Bytes(ctx.begin() + 2008, ctx.end()), (Bytes{0, 0, 0, 0}));
  EXPECT_EQ(pocketmory::FirstGoodContextBlock(ctx.data()), 0u);
}

TEST(PocketMoryContext, TheReplacementLookupFindsTheFirstEqualEntry) {
  const Bytes ctx = Built(kStarts, 0, 0, 64, 1, List({8, 9, 20}));
  EXPECT_EQ(pocketmory::ReplacementIndex(ctx.data(), 20), 2u);
  EXPECT_EQ(pocketmory::ReplacementIndex(ctx.data(), 0), 3u);
  EXPECT_EQ(pocketmory::ReplacementIndex(ctx.data(), 21), pocketmory::kNoEntry);
  EXPECT_EQ(pocketmory::ReplacementIndex(ctx.data(), 0x10000), pocketmory::kNoEntry);
}

TEST(PocketMoryContext, WithEveryContextBlockBadNoPositionIsGood) {
  Bytes ctx = Built(kStarts, 0, 0, 64, 1, List({11}));
  EXPECT_EQ(pocketmory::FirstGoodContextBlock(ctx.data()), pocketmory::kNoEntry);
  pocketmory::CurrentContextBlockSet(ctx.data(), 2);
  EXPECT_EQ(Bytes(ctx.begin() + 140, ctx.begin() + 144), (Bytes{2, 0, 0, 0}));
}

// The list holds 800 entries and the bitmap reaches block 16,383; nothing past them is written.
TEST(PocketMoryContext, ABadBlockPastTheListOrTheBitmapIsReportedAndNotWritten) {
  std::vector<u32> many;
  for (u32 blk = 14; blk <= 814; ++blk) many.push_back(blk);
  const std::vector<Entry> full = List(many);
  const pocketmory::ContextSource src{kStarts, 0, 0, 1024, 1, {full.data(), static_cast<u32>(full.size())}};
  EXPECT_EQ(pocketmory::UnrecordedBlock(src), 814u);
  Bytes ctx(pocketmory::kContextBytes + 4, 0xAB);
  pocketmory::ContextBuild(ctx.data(), src);
  EXPECT_EQ(hw::LoadLE16(&ctx[152 + 2 * 799]), 813);
  EXPECT_EQ(Bytes(ctx.begin() + 2008, ctx.end()), (Bytes{0, 0xAB, 0xAB, 0xAB, 0xAB, 0xAB, 0xAB, 0xAB}));

  const std::vector<Entry> far = List({100, 16384});
  const pocketmory::ContextSource wide{kStarts, 0, 0, 20000, 1, {far.data(), 2}};
  EXPECT_EQ(pocketmory::UnrecordedBlock(wide), 16384u);
  pocketmory::ContextBuild(ctx.data(), wide);
  EXPECT_EQ(hw::LoadLE16(&ctx[154]), 0);
  EXPECT_EQ(Bytes(ctx.begin() + 2008, ctx.end()), (Bytes{0, 0xAB, 0xAB, 0xAB, 0xAB, 0xAB, 0xAB, 0xAB}));
  const std::vector<Entry> fits = List({100, 16383});
  EXPECT_EQ(pocketmory::UnrecordedBlock({kStarts, 0, 0, 20000, 1, {fits.data(), 2}}), pocketmory::kNoEntry);
}

Bytes Page(u32 mainBytes, u32 spareBytes, bool context) {
  const Bytes ctx = Built(kStarts, 1, 32, 64, 1, {});
  Bytes page(mainBytes + spareBytes, 0xAB);
  if (context)
    pocketmory::ContextPageWrite(page.data(), mainBytes, spareBytes, ctx.data());
  else
    pocketmory::FlagsPageWrite(page.data(), mainBytes, spareBytes, ctx.data());
  return page;
}

TEST(PocketMoryPages, TheFlagsPageSpareMarksItsKindAndAnErasedSectorHasTheKnownParity) {
  const Bytes page = Page(2048, 64, false);
  EXPECT_EQ(Bytes(page.begin(), page.begin() + 5), (Bytes{0, 0xFF, 0xFF, 0xFF, 0xFF}));
  EXPECT_EQ(Bytes(page.begin() + 2048, page.begin() + 2048 + 16),
            (Bytes{0xFF, 0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}));
  EXPECT_EQ(Bytes(page.begin() + 2048 + 24, page.begin() + 2048 + 32),
            (Bytes{0xD7, 0xEC, 0x33, 0xC6, 0x69, 0x53, 0x80, 0x00}));
  EXPECT_EQ(page, pmmodel::FlagsPage({0, 0xFF, 0xFF, 0xFF}, 2048, 64));
}

TEST(PocketMoryPages, TheContextPageCarriesTheContextThenZerosAndKZero) {
  pmmodel::Context c;
  c.bank = 1;
  c.reserveValue = 14;
  c.flags = {0, 0xFF, 0xFF, 0xFF};
  for (u32 main : {2048u, 4096u}) {
    const u32 spare = main == 2048 ? 64 : 128;
    const Bytes page = Page(main, spare, true);
    EXPECT_EQ(page, pmmodel::ContextPage(c, main, spare)) << main;
    EXPECT_EQ(page[main + 8], 0x00);
  }
  const Bytes four = Page(4096, 128, true);
  EXPECT_EQ(Bytes(four.begin() + 4096 + 16, four.begin() + 4096 + 24), Bytes(8, 0xFF));
  EXPECT_EQ(Bytes(four.begin() + 4096 + 88, four.begin() + 4096 + 96),
            Bytes(four.begin() + 4096 + 96, four.begin() + 4096 + 104));
  EXPECT_EQ(Bytes(four.begin() + 4096 + 104, four.end()), Bytes(24, 0xFF));
}

TEST(PocketMoryPages, OtherMainAreasGetOnlyTheMark) {
  const Bytes page = Page(8192, 64, true);
  Bytes spare(64, 0xFF);
  spare[1] = 0x00;
  EXPECT_EQ(Bytes(page.begin() + 8192, page.end()), spare);
}

TEST(PocketMoryPages, TheSpareEachLayoutWritesAndTheMainAreaTheContextNeeds) {
  EXPECT_EQ(pocketmory::SpareBytesNeeded(512), 0u);
  EXPECT_EQ(pocketmory::SpareBytesNeeded(2048), 64u);
  EXPECT_EQ(pocketmory::SpareBytesNeeded(4096), 104u);
  EXPECT_EQ(pocketmory::SpareBytesNeeded(8192), 4u);
}

}  // namespace
