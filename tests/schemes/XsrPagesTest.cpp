/*
 * Runs the page writers of the xsr namespace directly on byte buffers, with no scheme, host or
 * device involved. A test fills a buffer with a known value, calls a writer and compares the bytes
 * it should set, mostly along with the rest of the buffer, so that a stray write shows as well as
 * a missing one. Expected values are mostly literal bytes, low byte first. The small-page spare
 * takes its parity from the model, which is itself checked against a value worked out by hand.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "XsrModel.h"
#include "schemes/xsr/XsrPages.h"

namespace {
using Bytes = std::vector<u8>;
using Entry = BadBlockMgr::BadBlkTable;

constexpr u32 kLargePage = 2048 + 64;

Bytes Blank(u32 bytes = kLargePage) { return Bytes(bytes, 0xFF); }
// The caller keeps at + n within the buffer; nothing is checked here.
Bytes Range(const Bytes& b, u32 at, u32 n) { return Bytes(b.begin() + at, b.begin() + at + n); }
// Leaves out the terminating zero, because the signatures on the page have none.
Bytes Text(const char* s) { return Bytes(s, s + std::string(s).size()); }

TEST(XsrPages, PcbHeadersCarryTheirSignatureVersionPartnerAndZeros) {
  for (const char* sig : {xsr::kUpcbSignature, xsr::kLpcbSignature}) {
    Bytes page = Blank();
    // The partner needs 17 bits but its field holds 16, so 0x12FA1 is expected as 0x2FA1, stored
    // A1 2F.
    xsr::PcbHeaderWrite(page.data(), sig, 0x12FA1);
    Bytes expected = Text(sig);
    expected.insert(expected.end(), {0x01, 0x00, 0xA1, 0x2F, 0, 0, 0, 0, 0, 0, 0, 0});
    EXPECT_EQ(Range(page, 0, 20), expected);
    EXPECT_EQ(Range(page, 20, kLargePage - 20), Bytes(kLargePage - 20, 0xFF));
  }
  EXPECT_EQ(std::string(xsr::kUpcbSignature), "ULOCKPCH");
  EXPECT_EQ(std::string(xsr::kLpcbSignature), "LOCKPCHD");
}

TEST(XsrPages, APartitionPageWithoutEntriesHoldsOnlyItsHeader) {
  Bytes page = Blank();
  // With a count of 0 the entry pointer may be null. The version 0x00011000 then reads 00 10 01
  // 00, followed by a zero count.
  xsr::PartitionPageWrite(page.data(), nullptr, 0);
  Bytes expected = Text("XSRPARTI");
  expected.insert(expected.end(), {0x00, 0x10, 0x01, 0x00, 0, 0, 0, 0});
  EXPECT_EQ(Range(page, 0, 16), expected);
  EXPECT_EQ(Range(page, 16, 512), Bytes(512, 0xFF));
}

TEST(XsrPages, ThirtyOnePartitionsFillExactlyOneSector) {
  std::vector<xsr::PartitionEntry> parts;
  // The header takes 16 bytes and an entry 16, so 16 + 31 * 16 = 512 fills the sector. The 32nd
  // entry exists to be left out below.
  for (u32 i = 0; i < 32; ++i) parts.push_back({0x100 + i, 0x11223344, i * 10, 0xA0B0C0D0});
  Bytes page = Blank();
  xsr::PartitionPageWrite(page.data(), parts.data(), 31);
  EXPECT_EQ(Range(page, 12, 4), (Bytes{31, 0, 0, 0}));
  // Entry 30 has the ID 0x100 + 30 = 0x11E and the start 300 = 0x12C.
  EXPECT_EQ(Range(page, 16 + 16 * 30, 16),
            (Bytes{0x1E, 0x01, 0, 0, 0x44, 0x33, 0x22, 0x11, 0x2C, 0x01, 0, 0, 0xD0, 0xC0, 0xB0, 0xA0}));
  EXPECT_EQ(Range(page, 512, kLargePage - 512), Bytes(kLargePage - 512, 0xFF));
  Bytes longer = Blank();
  // Asking for 32 entries must give the same page as 31, including the count in byte 12.
  xsr::PartitionPageWrite(longer.data(), parts.data(), 32);
  EXPECT_EQ(longer, page);
}

TEST(XsrPages, MapEntriesHoldTheBadBlockAndItsReplacementFromTheRbaStartInSixteenBits) {
  const Entry list[] = {{0x10005, 0x12345}};
  Bytes page = Blank();
  // The two numbers are the starts of the unlocked area and of the RBA. The replacement is stored
  // as an offset, 0x12345 - 0x12000 = 0x345, and the bad block as its low 16 bits, 0x0005.
  xsr::SingleSectorMapWrite(page.data(), {list, 1}, xsr::kUnlockedMap, {0x10000, 0x12000});
  EXPECT_EQ(Range(page, 0, 8), (Bytes{0xFE, 0xFC, 0x01, 0x00, 0x05, 0x00, 0x45, 0x03}));
  EXPECT_EQ(Range(page, 8, kLargePage - 8), Bytes(kLargePage - 8, 0xFF));
}

TEST(XsrPages, EachMapTakesTheBadBlocksOfItsAreaAndNoneOfTheRba) {
  // Locked below 100, unlocked from 100 to the RBA at 200.
  const Entry list[] = {{5, 230}, {99, 229}, {100, 202}, {199, 203}, {200, 200}, {250, 250}};
  Bytes locked = Blank(), unlocked = Blank(), none = Blank();
  // Offsets count from 200, so 5 -> 230 is stored as 5, 30 and 199 -> 203 as 199, 3. The bad
  // blocks 200 and 250 lie in the RBA and show up in neither map.
  xsr::SingleSectorMapWrite(locked.data(), {list, 6}, xsr::kLockedMap, {100, 200});
  xsr::SingleSectorMapWrite(unlocked.data(), {list, 6}, xsr::kUnlockedMap, {100, 200});
  xsr::SingleSectorMapWrite(none.data(), {list, 0}, xsr::kLockedMap, {100, 200});
  EXPECT_EQ(Range(locked, 0, 16), (Bytes{0xFE, 0xFC, 1, 0, 5, 0, 30, 0, 99, 0, 29, 0, 0xFF, 0xFF, 0xFF, 0xFF}));
  EXPECT_EQ(Range(unlocked, 0, 16), (Bytes{0xFE, 0xFC, 1, 0, 100, 0, 2, 0, 199, 0, 3, 0, 0xFF, 0xFF, 0xFF, 0xFF}));
  EXPECT_EQ(Range(none, 0, 5), (Bytes{0xFE, 0xFC, 1, 0, 0xFF}));
  EXPECT_EQ(Range(none, 4, kLargePage - 4), Bytes(kLargePage - 4, 0xFF));
}

TEST(XsrPages, TheSingleSectorMapExaminesOnlyTheListsFirst127Entries) {
  std::vector<Entry> list;
  for (u32 b = 0; b < 128; ++b) list.push_back({10 + b, 1000 + b});
  Bytes page = Blank();
  xsr::SingleSectorMapWrite(page.data(), {list.data(), 128}, xsr::kLockedMap, {500, 1000});
  // Entry 126 is the last that fits, since 4 + 127 * 4 = 512. It pairs block 10 + 126 = 136 with
  // offset 126; entry 127 must not spill into the next sector.
  EXPECT_EQ(Range(page, 4 + 126 * 4, 4), (Bytes{136, 0, 126, 0}));
  EXPECT_EQ(Range(page, 512, kLargePage - 512), Bytes(kLargePage - 512, 0xFF));
}

TEST(XsrPages, TheFourSectorMapFillsWholeSectorsInsideTheMainArea) {
  std::vector<Entry> list;
  for (u32 b = 0; b < 300; ++b) list.push_back({b + 1, 4000 + b});
  const struct {
    u32 mainBytes;
    u32 sectors;
  } cases[] = {{2048, 4}, {1024, 2}, {512, 1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.mainBytes);
    Bytes page = Blank();
    // The buffer keeps its full size while mainBytes shrinks, so sectors written past the main
    // area would show up here.
    xsr::FourSectorMapWrite(page.data(), c.mainBytes, {list.data(), 300}, xsr::kLockedMap, {1000, 4000});
    for (u32 s = 0; s < 4; ++s) {
      const Bytes header = Range(page, 512 * s, 4);
      EXPECT_EQ(header, s < c.sectors ? (Bytes{0xFE, 0xFC, 1, 0}) : Bytes(4, 0xFF)) << "sector " << s;
    }
    // Entry 127 opens sector 1, entry 254 sector 2; sector 3 has only its header.
    if (c.sectors > 1) {
      EXPECT_EQ(Range(page, 512 + 4, 4), (Bytes{128, 0, 127, 0}));
    }
    if (c.sectors > 2) {
      // Sector 2 starts with entry 254, so its slot 45 holds entry 299, the last one: block 300 =
      // 0x12C and offset 299 = 0x12B.
      EXPECT_EQ(Range(page, 1024 + 4 + 45 * 4, 4), (Bytes{44, 1, 43, 1}));
      EXPECT_EQ(Range(page, 1024 + 4 + 46 * 4, 4), Bytes(4, 0xFF));
      EXPECT_EQ(Range(page, 1536 + 4, 508), Bytes(508, 0xFF));
    }
    EXPECT_EQ(Range(page, 2048, 64), Bytes(64, 0xFF));
  }
}

TEST(XsrPages, TheEpiaPageHoldsTwoValuesAndTheFirst252BytesOfEachText) {
  const std::string longText(300, 'x');
  Bytes page = Blank();
  xsr::EpiaPageWrite(page.data(), 0x01020304, 0x0A0B0C0D, "abc", longText.c_str());
  EXPECT_EQ(Range(page, 0, 8), (Bytes{4, 3, 2, 1, 0x0D, 0x0C, 0x0B, 0x0A}));
  Bytes inf1 = Text("abc");
  // The short text is followed by 0xFF, not by a terminating zero.
  inf1.resize(252, 0xFF);
  EXPECT_EQ(Range(page, 8, 252), inf1);
  // The two texts end exactly at the sector, 8 + 252 + 252 = 512, and the 300-character one is cut
  // without a terminator.
  EXPECT_EQ(Range(page, 260, 252), Bytes(252, 'x'));
  EXPECT_EQ(Range(page, 512, kLargePage - 512), Bytes(kLargePage - 512, 0xFF));
  Bytes absent = Blank();
  xsr::EpiaPageWrite(absent.data(), 1, 2, nullptr, nullptr);
  EXPECT_EQ(Range(absent, 8, kLargePage - 8), Bytes(kLargePage - 8, 0xFF));
}

TEST(XsrPages, TheSmallPageSpareStartsWithItsPageAddressOrItsRunByKind) {
  Bytes page = Blank(528);
  for (u32 i = 0; i < 512; ++i) page[i] = static_cast<u8>(i * 7 + 3);
  const Bytes ecc = xsrmodel::EccOf(page.data());
  const xsr::SpareAddresses at{0x1F40, 0x1FFF, 64};  // RBA page 0x7D000, last block page 0x7FFC0
  const Bytes run = {0xFE, 0xFF, 0xFF, ecc[0], ecc[1], ecc[2], 0x00, 0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
  // Three address bytes, low byte first, push the run back by three: 3 + 13 = 16 bytes. Without an
  // address the run starts at byte 0 and the last three bytes stay 0xFF.
  const auto withAddress = [&run](Bytes address) {
    address.insert(address.end(), run.begin(), run.end());
    return address;
  };
  Bytes noAddress = run;
  noAddress.insert(noAddress.end(), 3, 0xFF);
  const struct {
    xsr::PageKind kind;
    Bytes spare;
  } cases[] = {
      {xsr::kUpcbHeader, withAddress({0x00, 0xD0, 0x07})},
      {xsr::kPartitionPage, Bytes(16, 0xFF)},
      {xsr::kLpcbHeader, withAddress({0xC0, 0xFF, 0x07})},
      {xsr::kUnlockedMap, withAddress({0x02, 0xD0, 0x07})},
      {xsr::kLockedMap, noAddress},
      {xsr::kSecondUpcbHeader, noAddress},
      {xsr::kEpiaPage, noAddress},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.kind));
    Bytes spare(16, 0xFF);
    xsr::SmallPageSpareWrite(page.data(), spare.data(), c.kind, at);
    EXPECT_EQ(spare, c.spare);
  }
}

TEST(XsrPages, TheSmallPageEccIsTheLineAndColumnParityNotComplemented) {
  Bytes page(528, 0x00);
  // One set bit at byte 0, bit 0 counts in the _0 half of each parity pair and in no _1 half. The
  // pairs all read 01, which gives 0x55; complemented they would give 0xAA.
  page[0] = 0x01;
  Bytes spare(16, 0xFF);
  xsr::SmallPageSpareWrite(page.data(), spare.data(), xsr::kLockedMap, {0, 0, 0});
  EXPECT_EQ(Range(spare, 3, 3), (Bytes{0x55, 0x55, 0x55}));
  EXPECT_EQ(xsrmodel::EccOf(page.data()), (Bytes{0x55, 0x55, 0x55}));
}

TEST(XsrPages, TheLargePageSpareMarksByteFiveOfItsFirstEight) {
  // Filled with zeros so that the 0xFF bytes the writer sets can be told from bytes it leaves
  // alone.
  Bytes spare(64, 0x00);
  xsr::LargePageSpareWrite(spare.data());
  EXPECT_EQ(Range(spare, 0, 8), (Bytes{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFE, 0xFF, 0xFF}));
  EXPECT_EQ(Range(spare, 8, 56), Bytes(56, 0x00));
  Bytes word(32, 0xFF);
  xsr::WordBusSpareWrite(word.data());
  Bytes expected(32, 0xFF);
  // The mark sits at byte 5 of both 16-byte spare pieces, 5 and 16 + 5 = 21.
  expected[5] = expected[21] = 0xFE;
  EXPECT_EQ(word, expected);
}

TEST(XsrPages, ComposedPagesTakeSectorsAndSparePiecesFromTheirSources) {
  Bytes header = Blank(), base(kLargePage), map = Blank(), out(kLargePage, 0x00);
  for (u32 i = 0; i < kLargePage; ++i) {
    // Three different slopes, so that a range taken from the wrong source does not match.
    header[i] = static_cast<u8>(i);
    base[i] = static_cast<u8>(i * 3 + 1);
    map[i] = static_cast<u8>(i * 5 + 2);
  }
  out = base;
  xsr::ComposeHeaderPage(out.data(), header.data());
  EXPECT_EQ(Range(out, 0, 512), Range(header, 0, 512));
  EXPECT_EQ(Range(out, 512, 512), Range(header, 0, 512));
  EXPECT_EQ(Range(out, 1024, 1024), Range(base, 1024, 1024));
  EXPECT_EQ(Range(out, 2048, 16), Range(header, 2048, 16));
  EXPECT_EQ(Range(out, 2064, 16), Range(header, 2048, 16));
  EXPECT_EQ(Range(out, 2080, 32), Range(base, 2080, 32));

  // Composed over the header page from above: a sector or spare piece the map leaves out would
  // still show the old bytes.
  xsr::ComposeMapPage(out.data(), map.data());
  EXPECT_EQ(Range(out, 0, 512), Range(map, 0, 512));
  EXPECT_EQ(Range(out, 512, 512), Range(map, 0, 512));
  for (u32 s = 2; s < 4; ++s) {
    Bytes hdr = Range(map, 0, 4);
    hdr.resize(512, 0xFF);
    EXPECT_EQ(Range(out, 512 * s, 512), hdr);
  }
  for (u32 s = 0; s < 4; ++s) EXPECT_EQ(Range(out, 2048 + 16 * s, 16), Range(map, 2048, 16));
}

}  // namespace
