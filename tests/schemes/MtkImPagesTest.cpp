/*
 * Runs the page writers on small buffers and checks which words each one writes and which it
 * leaves alone. Several tests start from a pattern and keep a copy, so a stray write shows as a
 * difference. Placement numbers come ready-made from Records, while flags and block ranges come
 * from an ImFile read from an image built here, and the two are matched by code image index.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "MtkImModel.h"
#include "hw/ByteOrder.h"
#include "schemes/fs/MtkImPages.h"

namespace {

using mtk::ImFile;
using mtk::ImPlacement;
using namespace imtest;

using Bytes = std::vector<u8>;

u32 Word(const Bytes& page, u32 at) { return hw::LoadLE32(page.data() + at); }

// A page whose bytes all differ from what the writers put, so an untouched field shows.
Bytes Pattern(u32 n) {
  Bytes page(n);
  for (u32 i = 0; i < n; ++i) page[i] = static_cast<u8>(0xA5 ^ i);
  return page;
}

// The bounds in boot and code are page numbers. slotMap holds 100 + k for logical block k, so a
// table entry tells its block: 105 is block 5.
ImPlacement Records() {
  ImPlacement p;
  p.boot = {{4, 4, 3}, {40, 56, 51}, {60, 72, 67}};
  p.code = {{16, 23, 23}, {24, 39, 35}, {40, 47, 47}, {48, 55, 55}};
  p.bootStartPage = 40;
  p.bootEndPage = 72;
  p.bootLastBlk = 17;
  p.codeStartBlk = 18;
  p.codeReserveEnd = 5;
  p.slotMap.assign(kDevBlocks, 0xEEEEEEEEu);
  for (u32 k = 0; k < kDevBlocks; ++k) p.slotMap[k] = 100 + k;
  return p;
}

TEST(MtkImPages, BrlytPageNamesTheBootAreaAndEachLaterEntry) {
  Bytes page = Pattern(kPage);
  const Bytes before = page;
  mtk::WriteBrlytPage(page.data(), Records());
  EXPECT_EQ(Word(page, 12), 40u);
  EXPECT_EQ(Word(page, 16), 72u);
  // Entry n has its pair at byte 8 + 20 * n, so entry 1 is at 28 and entry 2 at 48. Entry 0 gets
  // no pair, and word 8 stays as it was.
  EXPECT_EQ(Word(page, 28), 40u);
  EXPECT_EQ(Word(page, 32), 56u);
  EXPECT_EQ(Word(page, 48), 60u);
  EXPECT_EQ(Word(page, 52), 72u);
  for (u32 at : {0u, 4u, 8u, 20u, 24u, 36u, 44u, 56u}) EXPECT_EQ(Word(page, at), Word(before, at)) << at;
}

// Code images: two plain ones, a U-Image, and a last B-Image; then the FS image.
ImImage CodeImages() {
  return ImageOf({{1, 1, 0, 0}, {2, 1, 0, 0}},
                 {{4, 2, 0, 0}, {6, 2, 0x01, 3}, {8, 2, 0x10, 0}, {10, 2, 0x80, 0}, {12, 4, 0x04, 0}},
                 {0, 1, 2, 3});
}

TEST(MtkImPages, CbrAndListPagesNameTheCodeArea) {
  const ImImage im = CodeImages();
  ImFile file(Shape(), SourceOf(im.bytes));
  ASSERT_FALSE(file.Read());
  Bytes page = Pattern(kPage);
  const Bytes before = page;
  mtk::WriteCbrPage(page.data(), Records());
  EXPECT_EQ(Word(page, 64), 18u);
  mtk::WriteListPage(page.data(), file, Records());
  EXPECT_EQ(Word(page, 20), 17u);
  EXPECT_EQ(Word(page, 24), 18u);
  EXPECT_EQ(Word(page, 28), 5u);
  // Code image n has its pair at 36 + 16 * n: 52 for image 1, 68 and 84 for the next two. The
  // second word is the end of the reserve, 39, not the last page, 35.
  EXPECT_EQ(Word(page, 52), 24u);  // code image 1
  EXPECT_EQ(Word(page, 56), 39u);
  // The U-Image (68, 72) and the last B-Image (84, 88) keep the image's bytes.
  for (u32 at : {68u, 72u, 84u, 88u, 60u}) EXPECT_EQ(Word(page, at), Word(before, at)) << at;
}

TEST(MtkImPages, SpacePageNamesTheUAndBImagesAndTheOtherCodeImagesWithItsChecksum) {
  const ImImage im = CodeImages();
  ImFile file(Shape(), SourceOf(im.bytes));
  ASSERT_FALSE(file.Read());
  Bytes page(kPage, 0);
  hw::StoreLE32(page.data() + 0, 0x11111111u);
  hw::StoreLE32(page.data() + 4, 0x22222222u);
  hw::StoreLE32(page.data() + 100, 7);   // inside record 7, counted though not written
  hw::StoreLE32(page.data() + 204, 5);   // record 15
  hw::StoreLE32(page.data() + 264, 0x01000000u);
  hw::StoreLE32(page.data() + 276, 9);   // past the checksum, not counted
  mtk::WriteSpacePage(page.data(), file, Records(), kPagesPerBlock);
  EXPECT_EQ(Word(page, 128), 10u);  // U-Image: pages 40-47
  EXPECT_EQ(Word(page, 132), 11u);
  EXPECT_EQ(Word(page, 136), 12u);  // B-Image: pages 48-55
  EXPECT_EQ(Word(page, 140), 13u);
  // Record {24, 39, 35} gives 24 / 4 = 6 and 35 / 4 = 8. The third word follows the image entry's
  // reserve, 6 + 3 - 1 = 8, since the record's 39 would give 9.
  EXPECT_EQ(Word(page, 8), 6u);     // image 1: blocks 6 to 8, reserve 3 blocks from 6
  EXPECT_EQ(Word(page, 12), 8u);
  EXPECT_EQ(Word(page, 16), 8u);
  EXPECT_EQ(Word(page, 20), 0u);    // records of the U- and B-Image stay as they are
  EXPECT_EQ(Word(page, 32), 0u);
  // The sum takes in words the writer did not set, such as the 7 at byte 100, and leaves out the 9
  // at 276.
  const u32 sum = 0x11111111u + 0x22222222u + 7 + 5 + 0x01000000u + 10 + 11 + 12 + 13 + 6 + 8 + 8;
  EXPECT_EQ(Word(page, 268), sum);
}

TEST(MtkImPages, SpacePageWithoutUOrBImageKeepsItsFlagWordsErased) {
  const ImImage im = ImageOf({{1, 1, 0, 0}}, {{4, 2, 0, 0}, {6, 2, 0, 0}}, {0, 1, 2, 3});
  ImFile file(Shape(), SourceOf(im.bytes));
  ASSERT_FALSE(file.Read());
  Bytes page(kPage, 0);
  mtk::WriteSpacePage(page.data(), file, Records(), kPagesPerBlock);
  for (u32 at : {128u, 132u, 136u, 140u}) EXPECT_EQ(Word(page, at), 0xFFFFFFFFu);
  EXPECT_EQ(Word(page, 8), 6u);
  EXPECT_EQ(Word(page, 12), 8u);
  EXPECT_EQ(Word(page, 16), 8u);  // no reserve: the last block
  // The sum wraps at 32 bits: four words of 0xFFFFFFFF count as -4, so the result is 22 - 4 = 18.
  EXPECT_EQ(Word(page, 268), 4u * 0xFFFFFFFFu + 6 + 8 + 8);
}

struct MapCase {
  u32 flags;
  u32 blocks;
  u32 page;
  bool written;
  u32 entries;  // written entries, from the page's first
  u32 firstEntry;
};

TEST(MtkImPages, MappingTablePagesNameTheSlotsOfTheImagesLaterBlocks) {
  // Flag 0x01 or 0x40 asks for a table, and adding 0x20 to 0x01 moves it from page 0 to page 1. A
  // one-block image's page counts as written though it has no entries, because entry 0 names the
  // image's second block.
  const MapCase cases[] = {
      {0x01, 3, 0, true, 2, 0},    {0x01, 3, 1, false, 0, 0},   {0x40, 3, 0, true, 2, 0},
      {0x21, 3, 0, false, 0, 0},   {0x21, 3, 1, true, 2, 0},    {0x00, 3, 0, false, 0, 0},
      {0x01, 20, 0, true, 19, 0},  {0x01, 1, 0, true, 0, 0},
  };
  for (const MapCase& c : cases) {
    const ImImage im = ImageOf({{1, 1, 0, 0}}, {{2, 1, 0, 0}, {4, c.blocks, c.flags, 0}}, {0, 1, 2, 3});
    ImFile file(Shape(), SourceOf(im.bytes));
    ASSERT_FALSE(file.Read());
    Bytes page = Pattern(kPage);
    const Bytes before = page;
    EXPECT_EQ(mtk::WriteMappingTablePage(page.data(), file, 1, c.page, Records(), kMain), c.written) << c.flags;
    for (u32 n = 0; n < kMain / 4; ++n) {
      // With the image at logical block 4, entry 0 names block 5 and must hold 105. Words after
      // the last entry must keep the pattern.
      const u32 want = n < c.entries ? 100 + 4 + c.firstEntry + n + 1 : Word(before, 4 * n);
      EXPECT_EQ(Word(page, 4 * n), want) << c.flags << " entry " << n;
    }
  }
}

TEST(MtkImPages, MappingTableEntriesRunOnOverLaterPages) {
  // 200 blocks, 128 entries a page: page 0 names blocks 1-128, page 1 blocks 129-199, page 2 is the image's.
  ImPlacement p = Records();
  p.slotMap.assign(256, 0);
  for (u32 k = 0; k < 256; ++k) p.slotMap[k] = 1000 + k;
  const ImImage im = ImageOf({{1, 1, 0, 0}}, {{2, 1, 0, 0}, {3, 200, 0x01, 0}}, {0, 1, 2, 3});
  ImShape shape = Shape();
  shape.devBlocks = shape.progBlocks = 256;
  ImFile file(shape, SourceOf(im.bytes));
  ASSERT_FALSE(file.Read());
  Bytes page = Pattern(kPage);
  ASSERT_TRUE(mtk::WriteMappingTablePage(page.data(), file, 1, 1, p, kMain));
  EXPECT_EQ(Word(page, 0), 1000u + 3 + 129);
  EXPECT_EQ(Word(page, 4 * 70), 1000u + 3 + 199);
  // Entry 71 would name block 200 of an image whose last is 199, so it is left alone.
  EXPECT_EQ(Word(page, 4 * 71), Word(Pattern(kPage), 4 * 71));
  EXPECT_FALSE(mtk::WriteMappingTablePage(page.data(), file, 1, 2, p, kMain));
}

TEST(MtkImPages, ConvertFormatLaysSectorsWithTheirCodes) {
  const mtk::ImPageShape shape{1024, 1056, 4};
  Bytes image(1056, 0);
  // Sector 0: 520 bytes of 0xFF, the code's worked example.
  std::fill_n(image.begin(), 512, u8{0xFF});
  std::fill_n(image.begin() + 1024, 8, u8{0xFF});
  image[512] = 0x77;                   // sector 1 main
  for (u32 i = 0; i < 16; ++i) image[1024 + 16 + i] = static_cast<u8>(0x40 + i);  // sector 1 spare
  image[1024 + 14] = 0xA0;
  image[1024 + 15] = 0x5C;
  Bytes device(1056, 0xEE);
  // The image holds both main sectors and then both spares, while the device page puts 16 spare
  // bytes after each 512 main bytes. Sector 1 therefore starts at 528, and image byte 1024 + 14
  // moves to 526.
  mtk::ConvertFormat(image.data(), device.data(), shape, false);
  EXPECT_EQ(device[528], 0x77);
  EXPECT_EQ(device[528 + 512], 0x40);
  EXPECT_EQ(device[528 + 527], 0x4F);
  EXPECT_EQ(device[526], 0xA0);
  mtk::ConvertFormat(image.data(), device.data(), shape, true);
  // The code fills the end of the spare but not all of it: 0xA0 at byte 526 becomes 0xAC with its
  // high half kept, and 0x5C at 527 stands.
  EXPECT_EQ(Bytes(device.begin() + 520, device.begin() + 528), (Bytes{0x26, 0x20, 0x98, 0x1B, 0x87, 0x6E, 0xAC, 0x5C}));
  EXPECT_EQ(Bytes(device.begin(), device.begin() + 520), Bytes(520, 0xFF));
  EXPECT_EQ(device[528], 0x77);
  EXPECT_EQ(device[528 + 519], 0x47);
}

TEST(MtkImPages, RemarkPageCarriesTheTextAndTheReMarkIndicator) {
  Bytes page(kPage, 0);
  const std::string text = "REMARKED BLOCK";
  mtk::WriteRemarkPage(page.data(), kPage, text.c_str(), static_cast<u32>(text.size()), 0x1234);
  EXPECT_EQ(std::string(page.begin(), page.begin() + 14), text);
  // The text gets no terminator, so the fill begins at byte 14. Bytes 512 and 513 open the spare
  // area and take 0x1234 low byte first.
  for (u32 i = 14; i < kPage; ++i) {
    if (i == 512 || i == 513) continue;
    EXPECT_EQ(page[i], 0xFF) << i;
  }
  EXPECT_EQ(page[512], 0x34);
  EXPECT_EQ(page[513], 0x12);
}

}  // namespace
