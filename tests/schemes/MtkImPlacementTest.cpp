/*
 * Places the boot and code images of a small image file over a device with chosen bad blocks, and
 * checks the physical map, the slot map and the page records. PlaceOn builds the image, reads it
 * and calls the placer; ExpectRecords and ExpectMap compare what came out. A slot is a position in
 * the block list and spans four pages, so slot 4 starts at page 16.
 */
#include <gtest/gtest.h>

#include <map>
#include <numeric>
#include <vector>

#include "MtkImModel.h"
#include "schemes/fs/MtkImPlacement.h"

namespace {

using mtk::ImFile;
using mtk::ImPlacement;
using mtk::PlaceResult;
using mtk::RemapRecord;
using namespace imtest;

std::vector<u32> Identity(u32 n) {
  std::vector<u32> list(n);
  std::iota(list.begin(), list.end(), 0u);
  return list;
}

struct Placed {
  PlaceResult result;
  ImPlacement map;
};

Placed PlaceOn(const std::vector<ImEntry>& boot, const std::vector<ImEntry>& images, const std::vector<u32>& list,
               const std::vector<u32>& bad) {
  const ImImage im = ImageOf(boot, images, list);
  ImFile file(Shape(), SourceOf(im.bytes));
  const mtk::ImFault fault = file.Read();
  EXPECT_FALSE(fault) << fault.text;
  std::vector<BadBlockMgr::BadBlkTable> table;
  for (u32 b : bad) table.push_back({b, 0});
  Placed out;
  out.result = mtk::PlaceImCode(file, kDevBlocks, kPagesPerBlock, {table.data(), static_cast<u32>(table.size())},
                                out.map);
  return out;
}

void ExpectRecords(const std::vector<RemapRecord>& got, const std::vector<RemapRecord>& want) {
  // Returns on a size mismatch, so the loop does not index past got.
  ASSERT_EQ(got.size(), want.size());
  for (std::size_t i = 0; i < want.size(); ++i) {
    EXPECT_EQ(got[i].first, want[i].first) << i;
    EXPECT_EQ(got[i].reserveEnd, want[i].reserveEnd) << i;
    EXPECT_EQ(got[i].last, want[i].last) << i;
  }
}

// Logical block -> {physical block, slot}.
void ExpectMap(const ImPlacement& p, const std::map<u32, std::pair<u32, u32>>& want) {
  for (u32 k = 0; k < kDevBlocks; ++k) {
    const auto at = want.find(k);
    if (at == want.end()) {
      // Logical block 0 is the dummy, which goes to the highest good block and is left out of the
      // expected maps.
      if (k != 0) {
        EXPECT_EQ(p.phyMap[k], BadBlockMgr::kNoBlock) << k;
      }
      continue;
    }
    EXPECT_EQ(p.phyMap[k], at->second.first) << k;
    EXPECT_EQ(p.slotMap[k], at->second.second) << k;
  }
}

const std::vector<ImEntry> kBoot = {{1, 1, 0, 0}, {2, 2, 0, 3}};
// A second code image whose first block goes on its last slot, then the FS image.
const std::vector<ImEntry> kImages = {{5, 2, 0, 0}, {8, 3, 0x40, 0}, {12, 6, 0x04, 0}};

TEST(MtkImPlacement, LaysTheDummyBootAndCodeBlocksOverTheGoodBlocks) {
  const Placed p = PlaceOn(kBoot, kImages, Identity(32), {3, 9, 31});
  ASSERT_EQ(p.result, PlaceResult::Placed);
  EXPECT_EQ(p.map.phyMap[0], 30u);  // the highest good block
  EXPECT_EQ(p.map.used[30], 1u);
  ExpectMap(p.map, {{1, {0, 0}}, {2, {1, 1}}, {3, {2, 2}}, {5, {4, 4}}, {6, {5, 5}},
                    {8, {8, 8}}, {9, {6, 6}}, {10, {7, 7}}});
  // Boot entry 1 starts at slot 1 and reserves 3 slots: first page 4, end 16, last page 11. A boot
  // reserve end is one past the reserve, while the code records below hold the reserve's last
  // page, such as 23.
  ExpectRecords(p.map.boot, {{4, 4, 3}, {4, 16, 11}});
  EXPECT_EQ(p.map.bootStartPage, 4u);
  EXPECT_EQ(p.map.bootEndPage, 16u);
  EXPECT_EQ(p.map.bootLastBlk, 3u);
  EXPECT_EQ(p.map.codeStartBlk, 4u);
  ExpectRecords(p.map.code, {{16, 23, 23}, {24, 35, 35}});
  EXPECT_EQ(p.map.codeReserveEnd, 5u);
}

TEST(MtkImPlacement, ABadSlotOfCodeImageZeroTakesTheFirstSpareSlotAndImageOneFollowsIt) {
  const Placed p = PlaceOn(kBoot, kImages, Identity(32), {5});
  ASSERT_EQ(p.result, PlaceResult::Placed);
  EXPECT_EQ(p.map.phyMap[0], 31u);
  // Image 1 on slots 7, 8, 9: its first block on the last of them.
  ExpectMap(p.map, {{1, {0, 0}}, {2, {1, 1}}, {3, {2, 2}}, {5, {4, 4}}, {6, {6, 6}},
                    {8, {9, 9}}, {9, {7, 7}}, {10, {8, 8}}});
  // Image 0 takes slots 4 and 6, so it ends at page 27 and image 1 starts at 28.
  ExpectRecords(p.map.code, {{16, 27, 27}, {28, 39, 39}});
  EXPECT_EQ(p.map.codeReserveEnd, 6u);
}

TEST(MtkImPlacement, LaterEntriesTakeTheListsBlocksAndReservesMoveTheNextStart) {
  const std::vector<u32> list = {10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21};
  const Placed p = PlaceOn({{1, 2, 0, 0}, {3, 1, 0, 2}}, {{4, 2, 0, 3}, {6, 1, 0, 0}}, list, {});
  ASSERT_EQ(p.result, PlaceResult::Placed);
  // Boot entry 0 goes on blocks 0 and 1 without the list; a later slot s takes list[s], so slot 2
  // is block 12. Reserving 2 slots from slot 2 starts the code at slot 4, and reserving 3 there
  // starts image 1 at slot 7, block 17.
  ExpectMap(p.map, {{1, {0, 0}}, {2, {1, 1}}, {3, {12, 2}}, {4, {14, 4}}, {5, {15, 5}}, {6, {17, 7}}});
  ExpectRecords(p.map.boot, {{4, 8, 7}, {8, 16, 11}});
  EXPECT_EQ(p.map.bootStartPage, 8u);
  ExpectRecords(p.map.code, {{16, 27, 23}, {28, 31, 31}});
  EXPECT_EQ(p.map.codeReserveEnd, 6u);
}

TEST(MtkImPlacement, WithOneBootEntryTheBootAreaStartsWhereItEnds) {
  const Placed p = PlaceOn({{1, 1, 0, 0}}, {{3, 1, 0, 0}}, Identity(32), {});
  ASSERT_EQ(p.result, PlaceResult::Placed);
  EXPECT_EQ(p.map.bootStartPage, p.map.bootEndPage);
  // Entry 0 fills slot 0, pages 0 to 3, and the end is one past it.
  EXPECT_EQ(p.map.bootEndPage, 4u);
}

TEST(MtkImPlacement, ReportsASocketThatRunsShort) {
  struct Case {
    const char* name;
    std::vector<ImEntry> boot;
    std::vector<u32> list;
    std::vector<u32> bad;
    PlaceResult result;
  };
  std::vector<u32> all = Identity(32);
  // Identity(7) stops at slot 6 while code image 1 needs slots 6 to 8. In the last case 29 of 32
  // blocks are good, but the dummy takes one and leaves 28 for an entry of 29.
  const Case cases[] = {
      {"no good block", kBoot, Identity(32), all, PlaceResult::NoGoodBlock},
      {"more bad blocks than the reserve", {{1, 1, 0, 0}, {2, 2, 0, 1}}, Identity(32), {2, 3},
       PlaceResult::NotEnoughBlocks},
      {"list ends inside the code images", kBoot, Identity(7), {}, PlaceResult::NotEnoughBlocks},
      {"list ends inside the boot entries", kBoot, Identity(2), {}, PlaceResult::NotEnoughBlocks},
      {"boot entry 0 runs off the device", {{1, 29, 0, 0}}, Identity(32), {0, 1, 2},
       PlaceResult::NotEnoughBlocks},
  };
  for (const Case& c : cases) EXPECT_EQ(PlaceOn(c.boot, kImages, c.list, c.bad).result, c.result) << c.name;
}

}  // namespace
