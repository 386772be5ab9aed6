#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "MtkImModel.h"

namespace mtk {
bool operator==(const ImEntry& a, const ImEntry& b) {
  return a.start == b.start && a.blocks == b.blocks && a.flags == b.flags && a.reserve == b.reserve;
}
}  // namespace mtk

namespace {

using mtk::ImEntry;
using mtk::ImFault;
using mtk::ImFile;
using mtk::ImShape;
using namespace imtest;

const std::vector<ImEntry> kBoot = {{1, 1, 0, 0}, {2, 2, 0, 3}};
const std::vector<ImEntry> kImages = {{5, 2, 0, 0}, {8, 3, 0x41, 1}, {12, 6, 0x04, 0}};
const std::vector<u32> kList = {5, 6, 7, 8, 9, 10, 11, 12, 13};

ImImage ValidImage() { return ImageOf(kBoot, kImages, kList); }

ImFault ReadOf(const std::vector<u8>& bytes, const ImShape& shape = Shape()) {
  ImFile file(shape, SourceOf(bytes));
  return file.Read();
}

void ExpectTablesOf(const ImFile& file) {
  EXPECT_EQ(file.Header().fdmVersion, 0x0500u);
  EXPECT_EQ(file.Header().eccVersion, 3u);
  EXPECT_EQ(file.Header().imexVersion, 1u);
  EXPECT_EQ(file.Boot(), kBoot);
  EXPECT_EQ(file.Images(), kImages);
  EXPECT_EQ(file.BlockList(), kList);
  EXPECT_EQ(file.CodeImageCount(), 2u);
  EXPECT_EQ(file.FsImageCount(), 1u);
  EXPECT_EQ(file.UImageIndex(), -1);
}

TEST(MtkImFile, ReadsTheHeaderAndTablesFromTheMainAreasOnly) {
  const ImImage im = ValidImage();
  ImFile file(Shape(), SourceOf(im.bytes));
  const ImFault fault = file.Read();
  ASSERT_FALSE(fault) << fault.text;
  ExpectTablesOf(file);
}

TEST(MtkImFile, ExchangesThePairsOfASixteenBitBus) {
  ImImage im = ValidImage();
  im.Put8(8, 16);
  const std::vector<u8> bus = im.Swapped16();
  ImFile file(Shape(2), SourceOf(bus));
  const ImFault fault = file.Read();
  ASSERT_FALSE(fault) << fault.text;
  ExpectTablesOf(file);
}

struct HeaderCase {
  u32 at;
  u32 width;
  u32 value;
  const char* text;
};

TEST(MtkImFile, RefusesAnyHeaderFieldOffByOne) {
  const HeaderCase cases[] = {
      {9, 1, 1, "IM File is not supported"},          {12, 2, 0x0501, "IM File is not supported"},
      {12, 2, 0x04FF, "IM File is not supported"},    {14, 2, 2, "IM File is not supported"},
      {14, 2, 4, "IM File is not supported"},         {16, 4, 0, "IM File is not supported"},
      {16, 4, 2, "IM File is not supported"},         {0, 2, kMain + 1, "IM File is unmatch with device"},
      {2, 2, 3, "IM File is unmatch with device"},    {2, 2, 1, "IM File is unmatch with device"},
      {8, 1, 16, "IM File is unmatch with device"},   {8, 1, 7, "IM File is unmatch with device"},
  };
  for (const HeaderCase& c : cases) {
    ImImage im = ValidImage();
    for (u32 b = 0; b < c.width; ++b) im.Put8(c.at + b, static_cast<u8>(c.value >> (8 * b)));
    const ImFault fault = ReadOf(im.bytes);
    EXPECT_EQ(fault.code, 553u) << c.at;
    EXPECT_EQ(fault.text, c.text) << c.at << " = " << c.value;
  }
}

TEST(MtkImFile, NamesTheVersionsBeforeTheGeometry) {
  ImImage im = ValidImage();
  im.Put16(0, 2048);
  im.Put16(14, 4);
  EXPECT_EQ(ReadOf(im.bytes).text, "IM File is not supported");
}

struct TableCase {
  const char* name;
  void (*edit)(ImImage&);
  const char* text;
};

TEST(MtkImFile, RefusesTablesThatReachPastTheImageTheDeviceOrThePages) {
  const TableCase cases[] = {
      {"no boot entry", [](ImImage& im) { im.Put16(44, 0); }, "Invalid parameter for GetImageData.\n"},
      {"no image", [](ImImage& im) { im.Put16(46, 0); }, "Invalid parameter for GetImageData.\n"},
      {"empty block list", [](ImImage& im) { im.Put32(kListAt, 0); }, "Invalid parameter for GetImageData.\n"},
      {"boot table past the device", [](ImImage& im) { im.Put32(32, kDevBlocks * kPagesPerBlock * kPage); },
       "Invalid parameter for GetImageData.\n"},
      {"image table running off the device",
       [](ImImage& im) { im.Put32(36, kDevBlocks * kPagesPerBlock * kPage - 8); },
       "Invalid parameter for GetImageData.\n"},
      {"block list longer than the device", [](ImImage& im) { im.Put32(kListAt, kDevBlocks + 1); },
       "IM File Error: the physical block list holds 33 blocks, the device 32.\n"},
      {"huge block list", [](ImImage& im) { im.Put32(kListAt, 0xFFFFFFFFu); },
       "IM File Error: the physical block list holds 4294967295 blocks, the device 32.\n"},
      {"listed block past the device", [](ImImage& im) { im.Put32(kListAt + 4 + 8, kDevBlocks); },
       "IM File Error: physical block list entry 2 names block 32 of a device of 32.\n"},
      {"image past the programmed blocks", [](ImImage& im) { im.Put32(kImagesAt + 32 + 4, 19); },
       "IM File Error: image 2 (blocks 12 to 30) lies past the 30 blocks programmed.\n"},
      {"boot entry wrapping round", [](ImImage& im) { im.Put32(kBootAt + 16 + 4, 0xFFFFFFFFu); },
       "IM File Error: boot entry 1 (blocks 2 to 4294967296) lies past the 30 blocks programmed.\n"},
      {"reserve beyond the device", [](ImImage& im) { im.Put32(kImagesAt + 16 + 12, kDevBlocks + 1); },
       "IM File Error: image 1 reserves 33 blocks on a device of 32.\n"},
      {"B-Image not last", [](ImImage& im) { im.Put32(kImagesAt + 8, 0x80); }, "B-Image is not the last code image"},
      {"U-Image without a B-Image", [](ImImage& im) { im.Put32(kImagesAt + 8, 0x10); },
       "U-Image is not the last code image"},
  };
  for (const TableCase& c : cases) {
    ImImage im = ValidImage();
    c.edit(im);
    const ImFault fault = ReadOf(im.bytes);
    EXPECT_EQ(fault.code, 553u) << c.name;
    EXPECT_EQ(fault.text, c.text) << c.name;
  }
}

TEST(MtkImFile, RefusesMoreBootEntriesThanTheBrlytPageHolds) {
  // 25 entries end their fields at byte 496 + 16; a 26th would write past the 512-byte main area.
  for (const u32 count : {25u, 26u}) {
    ImImage im = ValidImage();
    const u32 at = 4 * kMain;
    im.Put32(32, ImImage::RawOf(at));
    im.Put16(44, static_cast<u16>(count));
    for (u32 i = 0; i < count; ++i) im.PutEntry(at + 16 * i, {1, 1, 0, 0});
    const ImFault fault = ReadOf(im.bytes);
    if (count == 25) {
      EXPECT_FALSE(fault) << fault.text;
    } else {
      EXPECT_EQ(fault.text, "IM File Error: 26 boot entries do not fit the BRLYT page.\n");
    }
  }
}

TEST(MtkImFile, TakesAUImageWhenTheLastCodeImageIsABImage) {
  ImImage im = ValidImage();
  im.Put32(kImagesAt + 8, 0x10);
  im.Put32(kImagesAt + 16 + 8, 0x80);
  ImFile file(Shape(), SourceOf(im.bytes));
  ASSERT_FALSE(file.Read());
  EXPECT_EQ(file.UImageIndex(), 0);
  EXPECT_TRUE(file.LastCodeIsBImage());
}

TEST(MtkImFile, AnImageShorterThanATableIsASizeMismatch) {
  const ImImage im = ValidImage();
  const std::vector<u8> cut(im.bytes.begin(), im.bytes.begin() + kPage + 4);
  EXPECT_EQ(ReadOf(cut).text, "Size unmatch.\n");
}

TEST(MtkImFile, RefusesAPageThatIsNoRowOfSectors) {
  const ImImage im = ValidImage();
  ImShape shape = Shape();
  shape.pageBytes = kMain + 64;
  const ImFault fault = ReadOf(im.bytes, shape);
  EXPECT_EQ(fault.code, 552u);
  EXPECT_EQ(fault.text, "A page of 512 main and 64 spare bytes is not a row of 528-byte sectors.\n");
}

TEST(MtkImFile, GetImageDataRefusesNullAndEmptyReads) {
  const ImImage im = ValidImage();
  ImFile file(Shape(), SourceOf(im.bytes));
  u8 one = 0;
  EXPECT_EQ(file.GetImageData(0, nullptr, 4, true, true).text, "Invalid parameter for GetImageData.\n");
  EXPECT_EQ(file.GetImageData(0, &one, 0, true, true).text, "Invalid parameter for GetImageData.\n");
  EXPECT_FALSE(file.GetImageData(kMain, &one, 1, false, false));  // the first spare byte, raw
  EXPECT_EQ(one, 0xFF);
}

// Random headers and tables over a valid image: every reading ends in the tables or a fault, and no read
// leaves the image (the sanitizers watch the buffers).
TEST(MtkImFile, SurvivesRandomTables) {
  std::mt19937 random(232);
  const ImImage base = ValidImage();
  const u32 fieldStarts[] = {32, 36, 40, 44, 46, kListAt, kBootAt + 4, kImagesAt + 4, kImagesAt + 12};
  int accepted = 0;
  for (int round = 0; round < 3000; ++round) {
    ImImage im = base;
    const int edits = 1 + static_cast<int>(random() % 3);
    for (int e = 0; e < edits; ++e) {
      const u32 at = fieldStarts[random() % (sizeof fieldStarts / sizeof fieldStarts[0])];
      const u32 value = random() % 2 == 0 ? random() : random() % 64;
      at == 44 || at == 46 ? im.Put16(at, static_cast<u16>(value)) : im.Put32(at, value);
    }
    const std::size_t keep = random() % 4 == 0 ? random() % im.bytes.size() : im.bytes.size();
    const std::vector<u8> bytes(im.bytes.begin(), im.bytes.begin() + static_cast<std::ptrdiff_t>(keep));
    const ImFault fault = ReadOf(bytes);
    EXPECT_TRUE(!fault || fault.code == 553u) << fault.text;
    accepted += fault ? 0 : 1;
  }
  EXPECT_GT(accepted, 0);
}

}  // namespace
