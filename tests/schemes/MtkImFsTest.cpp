/*
 * Builds small images whose FS area holds two regions, reads them back, places them on a device
 * with chosen bad blocks, and checks the block maps, faults and map pages that result. FsImage
 * writes the region headers, ReadFs turns the bytes into images and program ranges, and PlaceWith
 * lays those images on a socket. FsMapPage needs both the images from ReadFs and the socket state
 * from PlaceWith, so the steps run in that order.
 */
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <utility>
#include <vector>

#include "MtkImModel.h"
#include "schemes/fs/MtkImFs.h"

namespace {

using mtk::ImFault;
using mtk::ImFile;
using mtk::ImFsImage;
using mtk::ImFsSocket;
using mtk::ImPlacement;
using namespace imtest;

using Bytes = std::vector<u8>;

constexpr u32 kFsStart = 12;
constexpr u32 kFsBlocks = 7;

// The header words of one region, named by word index. The sums and fault texts here take h0 as
// header blocks, h1 as group tags, h2 as listed map entries, h3 as data blocks and h7 as bytes of
// map data. h2 is written as given, not derived from entries, so a case can make the two disagree.
struct Region {
  u32 h0, h1, h2, h3, h5, h7;
  std::vector<u32> entries;  // {block, tag} packed
};

// The tag takes the low 8 bits and the block the rest, so block 20 with tag 2 packs to 0x1402.
u32 Entry(u32 block, u32 tag) { return block << 8 | tag; }

// Region 0: header block 12, map block 13 (600 bytes over two pages), data blocks 14 and 15 with home blocks
// 20 (tag 2) and 21 (tag 1). Region 1: header block 16, map block 17, data block 18.
std::vector<Region> TwoRegions() {
  // Region 0 takes 1 header block, 1 map block and 2 data blocks, so region 1 starts at 12 + 4 =
  // 16. Region 1 takes 1 + 1 + 1 and ends at 19, exactly kFsStart + kFsBlocks.
  return {{1, 4, 8, 2, 4, 600,
           {Entry(20, 2), Entry(21, 1), Entry(22, 0), Entry(23, 0), Entry(24, 2), Entry(25, 2), Entry(26, 0),
            Entry(27, 0)}},
          {1, 1, 3, 1, 1, 16, {Entry(28, 0), Entry(29, 0), Entry(19, 0)}}};
}

u64 RegionStart(const std::vector<Region>& regions, std::size_t r) {
  u64 at = kFsStart;
  // A block has 4 * 512 = 2048 main-area bytes, and map data rounds up to whole blocks. The sum is
  // 64-bit because random headers can be huge: in 32 bits an h7 of 0xFFFFFFFF plus 2047 would wrap
  // to 2046 and count as no block.
  for (std::size_t i = 0; i < r; ++i) at += u64{regions[i].h0} + (u64{regions[i].h7} + 2047) / 2048 + regions[i].h3;
  return at;
}

u32 MainOf(u32 blk, u32 page = 0) { return (blk * kPagesPerBlock + page) * kMain; }

ImImage FsImage(const std::vector<Region>& regions) {
  ImImage im = ImageOf({{1, 1, 0, 0}}, {{4, 2, 0, 0}, {kFsStart, kFsBlocks, 0x04, 0}}, {0, 1, 2, 3, 4, 5});
  for (std::size_t r = 0; r < regions.size(); ++r) {
    const Region& g = regions[r];
    const u64 start = RegionStart(regions, r);
    if (start >= kDevBlocks) continue;  // a region after one that reaches past the device
    const u32 at = MainOf(static_cast<u32>(start));
    const u32 words[8] = {g.h0, g.h1, g.h2, g.h3, 0xAAAA, g.h5, 0xBBBB, g.h7};
    for (u32 w = 0; w < 8; ++w) im.Put32(at + 4 * w, words[w]);
    for (std::size_t k = 0; k < g.entries.size(); ++k) im.Put32(at + 48 + 4 * static_cast<u32>(k), g.entries[k]);
  }
  // Map data of region 0: its two pages' main areas hold a count-up pattern.
  for (u32 x = 0; x < 1024; ++x) im.Put8(MainOf(13) + x, static_cast<u8>(x * 7));
  return im;
}

struct Fs {
  ImFault fault;
  std::vector<ImFsImage> images;
  std::vector<std::pair<u32, u32>> program;
};

Fs ReadFs(const Bytes& bytes, const ImShape& shape = Shape()) {
  // The source refers to the caller's bytes without copying them, so the vector must outlive this
  // file.
  ImFile file(shape, SourceOf(bytes));
  Fs out;
  out.fault = file.Read();
  if (!out.fault) out.fault = mtk::ReadFsImages(file, out.images, out.program);
  return out;
}

struct Socket {
  bool placed;
  ImPlacement p;
  ImFsSocket fs;
};

Socket PlaceWith(const Fs& fs, const std::vector<u32>& bad, const ImShape& shape = Shape()) {
  Socket s;
  s.p.phyMap.assign(kDevBlocks, BadBlockMgr::kNoBlock);
  s.p.used.assign(kDevBlocks, 0);
  // PlaceFs learns of a bad block only as one that is already used.
  for (u32 b : bad) s.p.used[b] = 1;
  s.placed = mtk::PlaceFs(fs.images, shape, s.p, s.fs);
  return s;
}

TEST(MtkImFs, WalksTheRegionsAndSelectsAllButTheirHeaderParts) {
  const ImImage im = FsImage(TwoRegions());
  const Fs fs = ReadFs(im.bytes);
  ASSERT_FALSE(fs.fault) << fs.fault.text;
  ASSERT_EQ(fs.images.size(), 1u);
  ASSERT_EQ(fs.images[0].regions.size(), 2u);
  EXPECT_EQ(fs.images[0].regions[1].start, 16u);
  // The ranges are half-open: blocks 13 to 15 and 17 to 18, without header blocks 12 and 16.
  EXPECT_EQ(fs.program, (std::vector<std::pair<u32, u32>>{{13, 16}, {17, 19}}));
}

TEST(MtkImFs, HomeBlocksStandWhereTheyAreGood) {
  const ImImage im = FsImage(TwoRegions());
  const Fs fs = ReadFs(im.bytes);
  const Socket s = PlaceWith(fs, {});
  ASSERT_TRUE(s.placed);
  EXPECT_EQ(s.p.phyMap[14], 20u);
  EXPECT_EQ(s.p.phyMap[15], 21u);
  EXPECT_EQ(s.p.phyMap[13], 27u);  // the last tag-0 entry
  EXPECT_EQ(s.p.phyMap[18], 28u);
  EXPECT_EQ(s.p.phyMap[17], 19u);
  EXPECT_EQ(s.p.phyMap[12], BadBlockMgr::kNoBlock);  // header parts are not programmed
  // No data block left its home, so there is no changed map data to hand out.
  for (u32 b = 0; b < kDevBlocks; ++b) EXPECT_EQ(mtk::FsMapPage(fs.images, s.fs, Shape(), b, 0), nullptr) << b;
}

TEST(MtkImFs, ABadHomeBlockTakesItsTagsNextEntryAndTheMapDataRecordsIt) {
  const ImImage im = FsImage(TwoRegions());
  const Fs fs = ReadFs(im.bytes);
  const Socket s = PlaceWith(fs, {20, 27});
  ASSERT_TRUE(s.placed);
  EXPECT_EQ(s.p.phyMap[14], 24u);  // entry 4, the first tag-2 entry from the cursor at 4
  EXPECT_EQ(s.p.phyMap[13], 26u);  // block 27 is bad
  EXPECT_EQ(s.fs.mapBytes[13], 600u);
  const u8* page0 = mtk::FsMapPage(fs.images, s.fs, Shape(), 13, 0);
  const u8* page1 = mtk::FsMapPage(fs.images, s.fs, Shape(), 13, 1);
  ASSERT_NE(page0, nullptr);
  ASSERT_NE(page1, nullptr);
  // 600 bytes of map data span two 512-byte pages, so there is no page 2.
  EXPECT_EQ(mtk::FsMapPage(fs.images, s.fs, Shape(), 13, 2), nullptr);
  EXPECT_EQ(mtk::FsMapPage(fs.images, s.fs, Shape(), 12, 0), nullptr);
  // Data block 0 takes entry 4: 4 / 4 tags = 1 at byte 0, and 2 in tag 2's word at 600 - 16 + 4.
  EXPECT_EQ(page0[0], 1);
  EXPECT_EQ(page0[1], 0);
  EXPECT_EQ(page0[2], static_cast<u8>(2 * 7));
  EXPECT_EQ(page1[588 - 512], 2);
  EXPECT_EQ(page1[589 - 512], 0);
  EXPECT_EQ(page1[587 - 512], static_cast<u8>(587 * 7));
  EXPECT_EQ(page1[512], im.bytes[ImImage::RawOf(MainOf(13, 1)) + 512]);  // the spare area is the image's
}

TEST(MtkImFs, SixteenBitMapWordsReadLittleEndianOnTheDevice) {
  ImImage im = FsImage(TwoRegions());
  // Header byte 8 goes from 8 to 16 to agree with Shape(2), whose last field is 8 * 2. Swapped16
  // returns a copy, so this edit must come first.
  im.Put8(8, 16);
  const Bytes bus = im.Swapped16();
  const Fs fs = ReadFs(bus, Shape(2));
  ASSERT_FALSE(fs.fault) << fs.fault.text;
  const Socket s = PlaceWith(fs, {20}, Shape(2));
  ASSERT_TRUE(s.placed);
  const u8* page0 = mtk::FsMapPage(fs.images, s.fs, Shape(2), 13, 0);
  ASSERT_NE(page0, nullptr);
  EXPECT_EQ(page0[0], 0);  // the buffer holds bus order: device byte 0 at buffer byte 1
  EXPECT_EQ(page0[1], 1);
}

TEST(MtkImFs, ReportsASocketShortOfATagsBlocks) {
  const ImImage im = FsImage(TwoRegions());
  const Fs fs = ReadFs(im.bytes);
  // Blocks 20, 24 and 25 are all the entries region 0 gives tag 2, so data block 14 fails although
  // blocks of other tags are good.
  EXPECT_FALSE(PlaceWith(fs, {20, 24, 25}).placed);      // no tag-2 entry left
  EXPECT_FALSE(PlaceWith(fs, {22, 23, 26, 27}).placed);  // tag-0 entries only below the cursor
}

struct RefusalCase {
  const char* name;
  void (*edit)(std::vector<Region>&);
  const char* text;
};

TEST(MtkImFs, RefusesRegionsThatDoNotFitOrDoNotAdvance) {
  // An empty region would leave the walk at block 16 for good. With h3 = 2 region 1 needs 4 blocks
  // and would end at 20, one past the FS area. Tag 8 is refused although h1 = 9 would admit it.
  // 121 entries from byte 48 would end at byte 532, beyond the 528-byte page.
  const RefusalCase cases[] = {
      {"empty region", [](std::vector<Region>& r) { r[1] = {0, 1, 0, 0, 0, 0, {}}; },
       "IM File Error: the region at block 16 holds no blocks.\n"},
      {"no tags", [](std::vector<Region>& r) { r[0].h1 = 0; }, "IM File Error: the region at block 12 has 0 group tags.\n"},
      {"past the image", [](std::vector<Region>& r) { r[1].h3 = 2; }, "IM File Error.\n"},
      {"tag past the cursors", [](std::vector<Region>& r) { r[0].entries[1] = Entry(21, 4); },
       "IM File Error: the region at block 12 gives map entry 1 the tag 4 of 4.\n"},
      {"tag past the tag words", [](std::vector<Region>& r) { r[0].h1 = 9; r[0].entries[1] = Entry(21, 8); },
       "IM File Error: the region at block 12 gives map entry 1 the tag 8 of 9.\n"},
      {"block past the device", [](std::vector<Region>& r) { r[0].entries[6] = Entry(32, 0); },
       "IM File Error: the region at block 12 names block 32 past the device in map entry 6.\n"},
      {"entries past the page", [](std::vector<Region>& r) { r[1].h2 = 121; },
       "IM File Error: the region at block 16 lists 121 map entries, more than its first page holds.\n"},
      {"fewer entries than data blocks", [](std::vector<Region>& r) { r[0].h2 = 1; },
       "IM File Error: the region at block 12 lists 1 map entries for 2 data blocks.\n"},
      {"map data without tag words", [](std::vector<Region>& r) { r[1].h7 = 15; },
       "IM File Error: the region at block 16 has 15 bytes of map data for 1 data blocks.\n"},
  };
  for (const RefusalCase& c : cases) {
    std::vector<Region> regions = TwoRegions();
    c.edit(regions);
    const ImImage im = FsImage(regions);
    const Fs fs = ReadFs(im.bytes);
    EXPECT_EQ(fs.fault.code, 553u) << c.name;
    EXPECT_EQ(fs.fault.text, c.text) << c.name;
  }
}

// Random region headers and entries: every reading ends in regions or a fault, and a socket placed over the
// regions read stays inside its maps and the map data (the sanitizers watch the buffers).
TEST(MtkImFs, SurvivesRandomRegions) {
  std::mt19937 random(123);
  int accepted = 0;
  for (int round = 0; round < 2000; ++round) {
    std::vector<Region> regions = TwoRegions();
    Region& g = regions[random() % 2];
    u32* fields[] = {&g.h0, &g.h1, &g.h2, &g.h3, &g.h5, &g.h7};
    const int edits = 1 + static_cast<int>(random() % 3);
    // About a third of the edited words take a full 32-bit value and the rest stay below 24, which
    // mixes overflowing headers with nearly valid ones.
    for (int e = 0; e < edits; ++e) *fields[random() % 6] = random() % 3 == 0 ? random() : random() % 24;
    for (u32& entry : g.entries) {
      if (random() % 4 == 0) entry = Entry(random() % 40, random() % 10);
    }
    const ImImage im = FsImage(regions);
    const Fs fs = ReadFs(im.bytes);
    EXPECT_TRUE(!fs.fault || fs.fault.code == 553u) << fs.fault.text;
    if (fs.fault) continue;
    ++accepted;
    std::vector<u32> bad;
    for (u32 b = 0; b < kDevBlocks; ++b) {
      if (random() % 5 == 0) bad.push_back(b);
    }
    const Socket s = PlaceWith(fs, bad);
    for (u32 b = 0; b < kDevBlocks; ++b) {
      for (u32 page = 0; page < kPagesPerBlock; ++page) {
        const u8* p = mtk::FsMapPage(fs.images, s.fs, Shape(), b, page);
        if (p == nullptr) continue;
        // Copying reads all 528 bytes, so a sanitizer notices a page that runs past its buffer.
        const Bytes whole(p, p + kPage);  // the page handed out lies inside the map data
        EXPECT_EQ(whole.size(), kPage);
      }
    }
  }
  // Without this the test would also pass if each round ended in a fault.
  EXPECT_GT(accepted, 0);
}

TEST(MtkImFs, AnImageWithoutFsImagesNeedsNoFs) {
  const ImImage im = ImageOf({{1, 1, 0, 0}}, {{4, 2, 0, 0}}, {0, 1, 2, 3});
  EXPECT_EQ(ReadFs(im.bytes).fault.text, "There is no need to make FS.\n");
}

}  // namespace
