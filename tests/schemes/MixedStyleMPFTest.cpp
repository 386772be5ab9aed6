// Partitions of mixed bad-block styles, the exchange of block 0 with the map block, and the BBMAP pages with
// their read-back.
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "PartitionLayout.h"
#include "bbm/BbmTestUtil.h"
#include "ecc/ReedSolomon.h"
#include "schemes/table/BBMgr_MixedStyleMPF.h"

namespace {
using rig::BlockSet;
using rig::DutBlocks;
using Changes = std::vector<std::pair<u32, u32>>;
using Scheme = BBMgr_MixedStyleMPF;

// The tests use this value both as a feature setting and as a partition end. As a limit it is
// logged as #-1.
constexpr u32 kAllOnes = 0xFFFFFFFFu;
// A sector is 512 data bytes followed by 16 spare bytes, so a page of 2048 + 64 bytes holds four
// sectors.
constexpr u32 kSector = 528;

// "QMP Partition <N> Attribute": style in bits 0-6, no padding in bit 7, the limit in bits 16-31.
constexpr u32 Attribute(u32 style, u32 maxBB = 0xFFFF, bool noPadding = false) {
  // Attribute(3, 5, true) gives 0x00050083: limit 5 in the upper half, bit 7 set, style 3. With
  // the default limit the upper half is 0xFFFF, which the tests treat as no limit given.
  return maxBB << 16 | (noPadding ? 0x80u : 0u) | style;
}

// Start and end are both inclusive, while length counts the blocks that hold data. An empty
// attribute leaves that feature unset, which is not the same as an attribute of 0, as 0 selects
// style none.
struct Part {
  u32 start, end, length;
  std::optional<u32> attribute;
};

class MixedStyleTest : public parttest::PartitionRig {
 protected:
  // Partitions 1 to parts.size(); the others have no settings at all.
  void SetPartitions(const std::vector<Part>& parts) {
    // Feature names count partitions from 1, while the scheme's log and error texts count from #0.
    // Values are only set here and not cleared, so a second call in one test overwrites the
    // partitions it names and leaves the rest as they were.
    for (u32 n = 1; n <= parts.size(); ++n) {
      const Part& p = parts[n - 1];
      host.SetFeature(Name(n, "Start"), p.start);
      host.SetFeature(Name(n, "End"), p.end);
      host.SetFeature(Name(n, "Length"), p.length);
      if (p.attribute) host.SetFeature(Name(n, "Attribute"), *p.attribute);
    }
  }
  static std::string Name(u32 n, const char* what) { return "QMP Partition " + std::to_string(n) + " " + what; }
  // Pages of 512 + 16 bytes: one sector each.
  void SectorPages() {
    geometry.mainWords = 512;
    geometry.spareWords = 16;
  }
  // The log breaks long lines into pieces, so the pieces are joined again before a test searches
  // for a text that may cross a break.
  std::string Log() const {
    std::string all;
    for (const std::string& line : host.EventLog()) all += line;
    return all;
  }
  // The page data of a logical block as the scheme hands it out, image window included.
  struct Handed {
    // In DATA_MODE_GANG the entry at index 0 stands for all sockets. In DATA_MODE_SET each socket
    // has its own pointer, and a null pointer means that the socket skips the page.
    BadBlockMgr::DATA_MODE_E mode;
    std::vector<const u8*> data;
  };
  // The returned pointers may point into `buffer`, so the caller must keep it alive and unresized
  // while it reads them. The buffer must hold a whole block, as the window covers all pages of
  // `blk`.
  Handed Hand(u32 blk, u32 page, std::vector<u8>& buffer) {
    ImagePageInfo window = Window(buffer, geometry, blk, 1);
    Handed h{BadBlockMgr::DATA_MODE_GANG, {}};
    u8* data[MAX_SOCKET_NUM] = {};
    scheme->PageDataGet(blk, page, h.mode, data, window);
    h.data.assign(data, data + MAX_SOCKET_NUM);
    return h;
  }
  // This copy comes straight from the host's image and serves as the reference for pages that the
  // scheme fetches from outside the window.
  std::vector<u8> ImagePage(u32 blk, u32 page) const {
    const auto at = host.Image().begin() +
                    static_cast<std::ptrdiff_t>((blk * geometry.pagesPerBlock + page) * geometry.PageBytes());
    return std::vector<u8>(at, at + geometry.PageBytes());
  }
  void WithPatternImage() { host.SetImage(rig::PatternImage(geometry, geometry.imgBlocks)); }
};

// The BBMAP page the test expects: the image page with, per sector, the two-bit entries of the bad blocks from
// the sector's first block, the signature in sector 0 and the version byte in sector 1, each sector's parity.
std::vector<u8> ModelMapPage(std::vector<u8> page, const BlockSet& bad, u32 firstBlock, bool lastBlock) {
  // The last block of the map partition has a signature of its own. It goes to bytes 514 to 517,
  // just in front of the parity at 518.
  const std::string signature = lastBlock ? "Bbt0" : "1tbB";
  std::copy(signature.begin(), signature.end(), page.begin() + 514);
  // Byte 1040 is 528 + 512, the first spare byte of sector 1. Pages of a single sector have no
  // such byte and so carry no version.
  if (page.size() >= 2 * kSector) page[1040] = 0x01;
  for (std::size_t k = 0; (k + 1) * kSector <= page.size(); ++k) {
    u8* sector = page.data() + k * kSector;
    // Just the 512 data bytes are blanked. Spare bytes that are not written below keep what the
    // incoming page had, so the caller must pass the page that the scheme starts from.
    std::fill_n(sector, 512, 0xFF);
    const u64 from = firstBlock + 2048 * k;
    // Four blocks share a byte, with the lowest block in the lowest bits, and a sector covers 2048
    // blocks. Block 5 clears bits 2 and 3 of byte 1, which leaves 0xF3. The bad set covers the
    // whole device, so blocks outside this sector's range are passed over.
    for (u32 blk : bad)
      if (blk >= from && blk < from + 2048)
        sector[(blk - from) / 4] &= static_cast<u8>(~(3u << (2 * ((blk - from) % 4))));
    // The parity comes last, once the sector's entries and signature are in place.
    ecc::BbmapSectorParity(sector, sector + 518);
  }
  return page;
}

// --- settings ---

struct SettingCase {
  // The style and maxBB fields feed separate features of those names, next to the packed
  // attribute. The expected line may be just a part of the logged text.
  const char* name;
  std::optional<u32> attribute, style, maxBB;
  u32 start, end, length;
  const char* line;
};

class MixedStyleSettingTest : public MixedStyleTest, public ::testing::WithParamInterface<SettingCase> {};

// Most cases use blocks 16 to 31 with 10 data blocks. Styles 1 and 2 then default to the 6 spare
// blocks as their limit, style 0 to 31 - 16 = 15, and style 3 to one less, 14. On a single block
// style 3 gives 0 and not -1.
TEST_P(MixedStyleSettingTest, TheSettingsGiveThePartitionItsStylePackingAndLimit) {
  const SettingCase& c = GetParam();
  // Style 3 is refused on pages shorter than 528 bytes, so all cases run on pages of one full
  // sector.
  SectorPages();
  SetPartitions({{c.start, c.end, c.length, c.attribute}});
  if (c.style) host.SetFeature(Name(1, "Style"), *c.style);
  if (c.maxBB) host.SetFeature(Name(1, "maxBB"), *c.maxBB);
  Build(Scheme::kId);
  EXPECT_NE(Log().find(c.line), std::string::npos) << Log();
}

INSTANTIATE_TEST_SUITE_P(
    Cases, MixedStyleSettingTest,
    ::testing::Values(
        SettingCase{"StyleThreeUnpaddedAtMostFive", 0x00050083, {}, {}, 0, 9, 4,
                    "Partition#0: start = 0x0, end = 0x9, length = 0x4, (datafile start = #0) NO PADDING style = "
                    "0x3, maxBB = #5 [IN BLOCK]\n"},
        SettingCase{"NoSettingsForwardSkipLimitedByTheSpares", {}, {}, {}, 16, 31, 10,
                    "(datafile start = #16) style = 0x1, maxBB = #6 [IN BLOCK]\n"},
        SettingCase{"AStyleOtherThanAllOnesIsNotTaken", {}, 2u, {}, 16, 31, 10, "style = 0x1, maxBB = #6 "},
        SettingCase{"AStyleOfAllOnesIsKept", Attribute(3), kAllOnes, {}, 16, 31, 10,
                    "style = 0xFFFFFFFF, maxBB = #6 "},
        SettingCase{"AnAttributeWithLowByteFFMeansForwardSkip", 0x000200FF, {}, {}, 16, 31, 10,
                    "style = 0x1, maxBB = #2 "},
        SettingCase{"StyleNoneWithoutALimitTakesTheSpan", Attribute(0), {}, {}, 16, 31, 10,
                    "style = 0x0, maxBB = #15 "},
        SettingCase{"StyleThreeWithoutALimitTakesOneLessThanTheSpan", Attribute(3), {}, {}, 16, 31, 10,
                    "style = 0x3, maxBB = #14 "},
        SettingCase{"StyleThreeOnOneBlock", Attribute(3), {}, {}, 16, 16, 1, "style = 0x3, maxBB = #0 "},
        SettingCase{"ALimitOfAllOnesIsNoLimit", Attribute(1, 3), {}, kAllOnes, 16, 31, 10,
                    "style = 0x1, maxBB = #-1 "},
        SettingCase{"AnotherLimitSettingIsNotTaken", Attribute(2), {}, 3u, 16, 31, 10, "style = 0x2, maxBB = #6 "}),
    [](const auto& info) { return std::string(info.param.name); });

// The partition has 64 blocks and 0x30 = 48 of data, which gives the limit of 16 in the expected
// text. The pieces are checked for their length first, and the joined text then shows that nothing
// was lost at the breaks.
TEST_F(MixedStyleTest, LongLinesReachTheLogInPiecesThatFitIt) {
  SectorPages();
  SetPartitions({{0, 0x3F, 0x30, Attribute(2, 0xFFFF, true)}});
  Build(Scheme::kId);
  for (const std::string& line : host.EventLog()) EXPECT_LE(line.size(), 85u) << line;
  EXPECT_TRUE(bbmtest::HasLine(host.EventLog(), "Partition#0: start = 0x0, end = 0x3F, length = 0x30,"));
  EXPECT_NE(Log().find("Partition#0: start = 0x0, end = 0x3F, length = 0x30, (datafile start = #0) NO PADDING "
                       "style = 0x2, maxBB = #16 [IN BLOCK]\n"
                       "style: 0x00, None; 0x01, skip bb; 0x02, BB map skip; 0x03, BB map none; other, not "
                       "supportted!\n"),
            std::string::npos);
  EXPECT_TRUE(bbmtest::HasLine(host.EventLog(), "BB Mark Location = #1, m_bbmarkmask = 0xFF00\n"));
}

// --- translation ---

TEST_F(MixedStyleTest, APartitionPackedWithoutPaddingBringsTheDataOfThoseAboveItForward) {
  geometry.devBlocks = 256;
  geometry.imgBlocks = 256;
  SetPartitions({{0, 99, 90, Attribute(1, 0xFFFF, true)}, {100, 199, 90, {}}});
  Build(Scheme::kId);
  // Of the first partition 90 blocks stay selected, and the second one's data ends at image block
  // 90 + 90 = 180. Blocks 90 to 99 and those from 180 upward are therefore switched off, with one
  // commit for each change.
  Changes expected;
  for (u32 blk = 90; blk < 100; ++blk) expected.push_back({blk, 0});
  for (u32 blk = 180; blk < 256; ++blk) expected.push_back({blk, 0});
  EXPECT_EQ(host.BlockEnableChanges(BLOCK_OP_PROGRAM), expected);
  EXPECT_EQ(host.BlockEnableCommits(), expected.size());
  ASSERT_FALSE(PowerUp({BlockSet{}, {3, 105}, {}, {}}));
  // The second partition's data starts at image block 90, so block 100 is its offset 10 and lands
  // on 110. On DUT 1 the bad block 105 lies before that place and moves it on to 111. Bad block 3
  // has no effect here, as each partition skips its own bad blocks.
  EXPECT_EQ(Translate(100, 0), 110u);
  EXPECT_EQ(Translate(100, 1), 111u);
  EXPECT_EQ(Translate(89, 1), 90u);
  EXPECT_EQ(Translate(179, 0), 189u);
  EXPECT_HOST_ERROR(Translate(95, 0), ALG_ERR_ADDRESS, "");
}

// The 50 data blocks are aligned to the end of the partition, so they are blocks 250 to 299, and
// block 249 is refused.
TEST_F(MixedStyleTest, AReverseSkipPartitionFillsItsBlocksFromItsEndDownward) {
  geometry.devBlocks = 300;
  geometry.imgBlocks = 300;
  SectorPages();
  SetPartitions({{200, 299, 50, Attribute(2)}});
  Build(Scheme::kId);
  const DutBlocks bad = {BlockSet{297, 299}, {}, {250, 260}, {}};
  ASSERT_FALSE(PowerUp(bad));
  // On DUT 0 the good blocks from the top are 298, 296, 295 and so on. Block 250 is 49 places
  // below the end and loses two more to the bad blocks 299 and 297, which gives 248.
  for (const auto& e : std::vector<std::pair<u32, u32>>{{299, 298}, {298, 296}, {297, 295}, {250, 248}})
    EXPECT_EQ(Translate(e.first, 0), e.second) << e.first;
  for (u32 logBlk = 250; logBlk < 300; ++logBlk) {
    EXPECT_EQ(Translate(logBlk, 1), logBlk);
    // Block 260 is the first to move, to 259. Block 251 would go to 250, which is bad too, so from
    // there downward the shift is two.
    EXPECT_EQ(Translate(logBlk, 2), logBlk > 260 ? logBlk : logBlk > 251 ? logBlk - 1 : logBlk - 2) << logBlk;
  }
  EXPECT_HOST_ERROR(Translate(249, 0), ALG_ERR_ADDRESS, "");
}

// The partition has no spare blocks, and the attribute's limit of 8 keeps the two bad blocks from
// rejecting the socket. The good blocks from the top are 7, 4, 3, 2, 1 and 0, which serve blocks 7
// down to 2, so nothing is left for block 1.
TEST_F(MixedStyleTest, AWalkBelowBlockZeroOrAnUnknownStyleIsError40) {
  geometry.devBlocks = 16;
  geometry.imgBlocks = 16;
  geometry.blkBadMax = 4;
  SectorPages();
  SetPartitions({{0, 7, 8, Attribute(2, 8)}, {8, 15, 8, Attribute(5)}});
  Build(Scheme::kId);
  ASSERT_FALSE(PowerUp({BlockSet{}, {}, {5, 6}, {}}));
  EXPECT_HOST_ERROR(Translate(1, 2), ALG_ERR_ADDRESS, "");
  // Socket numbers do not equal DUT indexes: leaving out number 2 takes out index 2, but leaving
  // out number 1 takes out index 3. With the failing socket out of use, the same request returns
  // kNoBlock for it instead of raising the error.
  host.SetSocketsInUse({1, 3, 4});
  EXPECT_EQ(Translate(1, 2), BadBlockMgr::kNoBlock);
  EXPECT_HOST_ERROR(Translate(9, 0), ALG_ERR_ADDRESS, "");
}

// Style none does not replace a bad block: translation still gives 10 for DUT 2, and its null
// pointers keep the pages from being written there. The other sockets share one pointer into the
// window. Block 11 is good everywhere, so it goes out in gang mode.
TEST_F(MixedStyleTest, InAStyleNonePartitionOnlyTheSocketWithTheBadBlockSkipsItsPages) {
  SetPartitions({{0, 63, 64, Attribute(0)}});
  Build(Scheme::kId);
  ASSERT_FALSE(PowerUp({BlockSet{}, {}, {10}, {}}));
  std::vector<u8> buffer(geometry.BlockBytes(), kWindowByte);
  for (u32 page = 0; page < geometry.pagesPerBlock; ++page) {
    const Handed h = Hand(10, page, buffer);
    EXPECT_EQ(h.mode, BadBlockMgr::DATA_MODE_SET);
    EXPECT_EQ(h.data[2], nullptr);
    for (int dut : {0, 1, 3}) EXPECT_EQ(h.data[dut], buffer.data() + page * geometry.PageBytes());
  }
  EXPECT_EQ(Hand(11, 0, buffer).mode, BadBlockMgr::DATA_MODE_GANG);
  EXPECT_EQ(Translate(10, 2), 10u);
}

// The map partition is full, so its last block, 63, is the one exchanged with block 0. During
// program and verify block 0's turn writes the map page at 63, and the turn of 63 brings block 0's
// image data.
TEST_F(MixedStyleTest, ProgramAndVerifyTakeTheMapBlockInBlockZerosTurn) {
  SectorPages();
  SetPartitions({{0, 47, 40, {}}, {48, 63, 16, Attribute(3)}});
  WithPatternImage();
  Build(Scheme::kId);
  const DutBlocks bad = {BlockSet{3}, {}, {}, {}};
  ASSERT_FALSE(PowerUp(bad));
  std::vector<u8> buffer(geometry.BlockBytes(), kWindowByte);
  // Both operations must exchange the blocks in the same way, or verify would compare a block with
  // the other one's data.
  for (u32 op : {HOST_OP_PROGRAM, HOST_OP_VERIFY}) {
    host.SetOperation(op);
    EXPECT_EQ(Translate(0, 0), 63u);
    EXPECT_EQ(Translate(63, 0), 0u);
    const Handed first = Hand(0, 0, buffer);
    ASSERT_EQ(first.mode, BadBlockMgr::DATA_MODE_SET);
    const std::vector<u8> page(first.data[1], first.data[1] + geometry.PageBytes());
    // The map page is built on the image page of block 63, not on the window of block 0. DUT 1 has
    // no bad blocks, so its entries stay all ones, although DUT 0 has block 3 listed.
    EXPECT_EQ(page, ModelMapPage(ImagePage(63, 0), bad[1], 0, true));
    const Handed last = Hand(63, 1, buffer);
    EXPECT_EQ(std::vector<u8>(last.data[0], last.data[0] + geometry.PageBytes()), ImagePage(0, 1));
  }
  // Outside program and verify there is no exchange, and the page comes from the window again.
  host.SetOperation(0);
  EXPECT_EQ(Translate(0, 0), 0u);
  EXPECT_EQ(Hand(0, 0, buffer).data[0], buffer.data());
}

// The image has 60 blocks. The window for block 0 is there, but the exchange needs page 0 of block
// 63 from the host's image, and that lies past its end.
TEST_F(MixedStyleTest, TheExchangedPageMustLieInTheImage) {
  SectorPages();
  SetPartitions({{0, 47, 40, {}}, {48, 63, 16, Attribute(3)}});
  host.SetImage(rig::PatternImage(geometry, 60));
  Build(Scheme::kId);
  ASSERT_FALSE(PowerUp({}));
  host.SetOperation(HOST_OP_PROGRAM);
  std::vector<u8> buffer(geometry.BlockBytes(), kWindowByte);
  EXPECT_HOST_ERROR(Hand(0, 0, buffer), ALG_ERR_ADDRESS, "The image ends before page 0 of block #63.");
}

// Skip and style none keep their data at the start of the partition, so 3, 10 and 11 go out. The
// reverse partition keeps its two map blocks at the end, so 4 and 5 go out and 6 and 7 are
// explicitly switched on.
TEST_F(MixedStyleTest, BlocksInNoPartitionAreTakenOutAndTheMapBlocksIn) {
  geometry.devBlocks = 12;
  geometry.imgBlocks = 12;
  geometry.blkBadMax = 2;
  SectorPages();
  SetPartitions({{0, 3, 3, {}}, {4, 7, 2, Attribute(2)}, {8, 11, 2, Attribute(0)}});
  Build(Scheme::kId);
  EXPECT_EQ(host.BlockEnableChanges(BLOCK_OP_PROGRAM),
            (Changes{{3, 0}, {4, 0}, {5, 0}, {6, 1}, {7, 1}, {10, 0}, {11, 0}}));
  EXPECT_EQ(host.BlockEnableCommits(), 7u);
  EXPECT_NE(Debug().find("Found BBMAP block, setting program flag for block #7\n"), std::string::npos);
}

// --- the BBMAP pages ---

class MixedStyleMapPageTest : public MixedStyleTest {
 protected:
  // With two bits a block, 4096 blocks fill 1024 bytes, which is two sectors. A page has four
  // sectors, so page 0 takes the whole map and page 1 stays as the window has it.
  void SetUp() override {
    MixedStyleTest::SetUp();
    geometry.devBlocks = 4096;
    geometry.imgBlocks = 4096;
    geometry.pagesPerBlock = 2;
    geometry.mainWords = 2048;
    geometry.spareWords = 64;
  }
  // The result is a copy, as the buffer ends with this call. The block must be good on `dut`,
  // because a null pointer would be read otherwise.
  std::vector<u8> HandedPage(u32 blk, u32 page, int dut) {
    std::vector<u8> buffer(geometry.BlockBytes(), kWindowByte);
    const Handed h = Hand(blk, page, buffer);
    const u8* data = h.mode == BadBlockMgr::DATA_MODE_SET ? h.data[dut] : h.data[0];
    return std::vector<u8>(data, data + geometry.PageBytes());
  }
};

TEST_F(MixedStyleMapPageTest, EachSocketsMapPageListsItsBadBlocksSectorBySector) {
  SetPartitions({{4092, 4095, 4, Attribute(3)}});
  Build(Scheme::kId);
  const DutBlocks bad = {BlockSet{5, 2049}, {4094}, {}, {2047, 2048, 4095}};
  ASSERT_FALSE(PowerUp(bad));
  const std::vector<u8> window(geometry.PageBytes(), kWindowByte);
  for (int dut = 0; dut < 4; ++dut) {
    SCOPED_TRACE("DUT " + std::to_string(dut));
    for (u32 blk = 4092; blk < 4096; ++blk) {
      // A socket's own bad map block is passed over: 4094 on DUT 1 and 4095 on DUT 3. DUT 3 is
      // thus not checked for the page with the last block's signature.
      if (bad[dut].count(blk) != 0) continue;
      EXPECT_EQ(HandedPage(blk, 0, dut), ModelMapPage(window, bad[dut], 0, blk == 4095)) << blk;
      EXPECT_EQ(HandedPage(blk, 1, dut), window);
    }
  }
  const std::vector<u8> page = HandedPage(4095, 0, 0);
  // Block 2049 is entry 1 of sector 1, so byte 528 becomes 0xF3. Block 5 gives the same value in
  // byte 1 of sector 0.
  EXPECT_EQ(page[528], 0xF3);
  EXPECT_EQ(page[1], 0xF3);
  EXPECT_EQ(std::string(page.begin() + 514, page.begin() + 518), "Bbt0");
  EXPECT_EQ(page[1040], 0x01);
  // Sector 2 would start at block 4096, one past the device, so it has no entries to clear.
  const auto sector2 = page.begin() + 2 * kSector;
  EXPECT_TRUE(std::all_of(sector2, sector2 + 512, [](u8 b) { return b == 0xFF; }));
}

TEST_F(MixedStyleMapPageTest, TheReadBackAsksForThePagesOfTheMapPartitionsBlocks) {
  struct Case {
    Part part;
    u32 firstBlock;
  };
  // Style 3 puts the map blocks at the partition's start, at 4092 and 100. Style 2 puts them at
  // its end, so with four blocks the first is 4095 - 4 + 1 = 4092.
  for (const Case& c : {Case{{4092, 4095, 4, Attribute(3)}, 4092}, Case{{4000, 4095, 4, Attribute(2)}, 4092},
                        Case{{100, 199, 4, Attribute(3)}, 100}}) {
    SetPartitions({c.part});
    Build(Scheme::kId);
    EXPECT_EQ(scheme->BB_QueryStyle(), BBMARK_TABLE);
    ASSERT_EQ(scheme->BB_TableGetNumPages(), 4);
    for (int i = 0; i < 4; ++i) {
      // The outputs start at -1, so a query that returned 1 without filling them would fail the
      // checks below.
      int blk = -1;
      int page = -1;
      EXPECT_EQ(scheme->BB_TableQueryPage(i, blk, page), 1);
      EXPECT_EQ(blk, static_cast<int>(c.firstBlock) + i);
      EXPECT_EQ(page, 0);
    }
    int blk = 0;
    int page = 0;
    // The query answers 0 for the first index past the last page.
    EXPECT_EQ(scheme->BB_TableQueryPage(4, blk, page), 0);
    scheme->DeleteObj();
    scheme = nullptr;
  }
}

// The map lists blocks from 2048 upward in sector 1, which has no signature. The read-back
// therefore returns 5 but not 2049 on DUT 0, and 9 but not 4000 on DUT 2.
TEST_F(MixedStyleMapPageTest, OnlySectorZeroCarriesASignatureSoTheReadBackTakesItsBlocksAlone) {
  detection = true;
  SetPartitions({{4092, 4095, 4, Attribute(3)}});
  Build(Scheme::kId);
  ASSERT_EQ(markStyle, BBMARK_TABLE);
  const DutBlocks bad = {BlockSet{5, 2049}, {7}, {9, 4000}, {11}};
  ASSERT_FALSE(PowerUp(bad));
  // The pages are stored by hand on each device. This works because none of the four map blocks is
  // bad on a socket, so each has a page to hand out.
  for (int dut = 0; dut < 4; ++dut)
    for (u32 blk = 4092; blk < 4096; ++blk) Preload(dut, blk, 0, HandedPage(blk, 0, dut));
  // This power-up gets devices without bad blocks, so the sets found can come from the stored
  // pages alone.
  ASSERT_FALSE(PowerUp({}));
  EXPECT_TRUE(schemeScanAccepted);
  EXPECT_EQ(badBlocks, (DutBlocks{BlockSet{5}, {7}, {9}, {11}}));
}

// --- the read-back of a programmed device ---

class MixedStyleReadBackTest : public MixedStyleTest {
 protected:
  // The geometry must be complete before the image is made from it, and the settings before Build
  // reads them. The reverse partition keeps its 20 map blocks at its end, at 44 to 63.
  void SetUp() override {
    MixedStyleTest::SetUp();
    geometry.pagesPerBlock = 2;
    SectorPages();
    detection = true;
    SetPartitions({{0, 39, 36, {}}, {40, 63, 20, Attribute(2)}});
    WithPatternImage();
    Build(Scheme::kId);
  }
  // Programs the image over devices with these bad blocks and powers up again.
  void ProgramAndPowerUp(const DutBlocks& bad) {
    // The scheme needs the bad blocks before it can build the map pages. The devices hold no map
    // pages yet, so the scan is not accepted. The second power-up is left to the caller.
    ASSERT_FALSE(PowerUp(bad));
    EXPECT_FALSE(schemeScanAccepted);
    // The operation has to be set while programming, as block 0 and the map block change places
    // just then.
    host.SetOperation(HOST_OP_PROGRAM);
    Program();
    host.SetOperation(0);
  }
  // The map page on a device, changed by `edit`; with `resign` its parity is made to fit again.
  template <class Edit>
  void EditMapPage(int dut, u32 blk, Edit edit, bool resign) {
    // The page must have been programmed, since at() throws for a missing one. Callers that loop
    // over the map blocks check this first.
    std::vector<u8> page = Device(dut).at({blk, 0});
    edit(page);
    // Without new parity an edit fails the ECC check before its own effect can show.
    if (resign) ecc::BbmapSectorParity(page.data(), page.data() + 518);
    Preload(dut, blk, 0, page);
  }
  // The sets reach into both partitions and include the first and the last map block, 44 and 63,
  // so some sockets lack a map page there.
  const DutBlocks bad = {BlockSet{}, {3, 50}, {5, 6, 63}, {44, 62}};
};

TEST_F(MixedStyleReadBackTest, ThePowerUpTakesTheBadBlocksFromTheMapPages) {
  ProgramAndPowerUp(bad);
  ASSERT_FALSE(PowerUp({}));
  EXPECT_TRUE(schemeScanAccepted);
  EXPECT_EQ(badBlocks, bad);
  EXPECT_NE(Debug().find("BBMgr_MixedStyleMPF::BB_TableQueryPage check blk#44, page#0(0 based)\n"), std::string::npos);
}

TEST_F(MixedStyleReadBackTest, APairReadAsZeroOneOrOneZeroIsABadBlock) {
  ProgramAndPowerUp(bad);
  // The two edits go to the pages of different map blocks, and both bad blocks come out. The
  // result is thus gathered from more than one page of the socket.
  EditMapPage(0, 45, [](std::vector<u8>& page) { page[2] = 0xDF; }, true);  // block 10: 01
  EditMapPage(0, 46, [](std::vector<u8>& page) { page[3] = 0xFB; }, true);  // block 13: 10
  ASSERT_FALSE(PowerUp({}));
  EXPECT_TRUE(schemeScanAccepted);
  EXPECT_EQ(badBlocks[0], (BlockSet{10, 13}));
}

TEST_F(MixedStyleReadBackTest, MapPagesWithABrokenParityLeaveTheSocketToTheMarkScan) {
  ProgramAndPowerUp(bad);
  // Byte 520 lies in the parity. All programmed pages among 44 to 63 are damaged, so no intact
  // copy is left to the read-back. On DUT 3 blocks 44 and 62 are bad and have no page.
  for (u32 blk = 44; blk < 64; ++blk)
    if (Device(3).count({blk, 0}) != 0) EditMapPage(3, blk, [](std::vector<u8>& page) { page[520] ^= 0x01; }, false);
  ose::DebugOutputClear();
  // The real bad blocks are passed again, because the mark scan has to find them once the map
  // pages are refused.
  ASSERT_FALSE(PowerUp(bad));
  EXPECT_FALSE(schemeScanAccepted);
  EXPECT_NE(Debug().find("BBMgr_MixedStyleMPF::BB_TableAnalyzeResult ECC check error\n"), std::string::npos);
  // Leaving out number 1 takes DUT 3 out, the socket with the damaged pages. The remaining three
  // have good map pages, so the scan is accepted.
  host.SetSocketsInUse({2, 3, 4});
  ASSERT_FALSE(PowerUp(bad));
  EXPECT_TRUE(schemeScanAccepted);
}

TEST_F(MixedStyleReadBackTest, MapPagesWithoutASignatureLeaveTheSocketToTheMarkScan) {
  ProgramAndPowerUp(bad);
  // The parity is made to fit again, so that the signature check is what fails and not the ECC
  // check.
  for (u32 blk = 44; blk < 64; ++blk)
    if (Device(2).count({blk, 0}) != 0) EditMapPage(2, blk, [](std::vector<u8>& page) { page[515] = 'X'; }, true);
  ose::DebugOutputClear();
  ASSERT_FALSE(PowerUp(bad));
  EXPECT_FALSE(schemeScanAccepted);
  EXPECT_NE(Debug().find("BBMgr_MixedStyleMPF::BB_TableAnalyzeResult signature check error\n"), std::string::npos);
}

// --- limits and answers ---

TEST_F(MixedStyleTest, TooManyBadBlocksInAPartitionRejectTheSocketAndOverlapsCountOnce) {
  SetPartitions({{0, 31, 28, Attribute(1, 1)}, {16, 47, 20, Attribute(1, 0)}});
  Build(Scheme::kId);
  ASSERT_FALSE(PowerUp({BlockSet{}, {}, {}, {20}}));
  EXPECT_TRUE(host.FailReports().empty());
  // Block 40 lies in partition#1 alone and exceeds its limit of 0. Blocks 20 and 21 make two in
  // partition#0, one more than allowed.
  ASSERT_FALSE(PowerUp({BlockSet{}, {40}, {20, 21}, {}}));
  EXPECT_TRUE(bbmtest::HasLine(host.EventLog(),
                               "There are too many bad blocks(2) in partition#0 on DUT2, only #1 BB allowed\n"));
  EXPECT_TRUE(bbmtest::HasLine(host.EventLog(),
                               "There are too many bad blocks(1) in partition#1 on DUT1, only #0 BB allowed\n"));
  ASSERT_EQ(host.FailReports().size(), 2u);
  EXPECT_EQ(host.FailReports()[0].op, AlgorithmTypes::DEV_OP_BAD_BLOCK);
  // The mask has one bit for each DUT index: 0x2 is DUT 1 and 0x4 is DUT 2.
  EXPECT_EQ(host.FailReports()[0].dutMask, 0x2);
  EXPECT_EQ(host.FailReports()[1].dutMask, 0x4);
  // With this policy the same kind of failure makes the power-up itself report an end. All four
  // sockets are named again first, so that DUT 2 takes part.
  host.SetFailPolicy(sim::FailPolicy::AlwaysEnd);
  host.SetSocketsInUse({1, 2, 3, 4});
  EXPECT_TRUE(PowerUp({BlockSet{}, {}, {20, 21}, {}}));
}

// The host and the partition slot are reused for four objects in turn, so an answer kept from an
// earlier object would show. Styles 0 and 3 disturb the blank check, and styles 2 and 3 ask for
// the table read-back.
TEST_F(MixedStyleTest, EachObjectAnswersTheStyleQuestionsForItsOwnPartitions) {
  struct Case {
    u32 attribute;
    bool disturbsBlankCheck;
    int style;
  };
  SectorPages();
  for (const Case& c : {Case{Attribute(0), true, BBMARK_DEFAULT}, Case{Attribute(1), false, BBMARK_DEFAULT},
                        Case{Attribute(3), true, BBMARK_TABLE}, Case{Attribute(2), false, BBMARK_TABLE}}) {
    SetPartitions({{0, 63, 60, c.attribute}});
    Build(Scheme::kId);
    EXPECT_EQ(scheme->BBMDisturbBlankCheck(), c.disturbsBlankCheck) << c.attribute;
    EXPECT_EQ(scheme->BB_QueryStyle(), c.style) << c.attribute;
    scheme->DeleteObj();
    scheme = nullptr;
  }
}

// --- refusals ---

struct Refusal {
  const char* name;
  u8 busWidth;
  u32 mainWords, spareWords, devBlocks;
  Part part;
  u32 code;
  const char* message;
};

class MixedStyleRefusalTest : public MixedStyleTest, public ::testing::WithParamInterface<Refusal> {};

// Construct is used instead of Build, so that the error of Initialize can be caught here. No block
// may have been selected by then, or a refused setup would leave changes behind.
TEST_P(MixedStyleRefusalTest, IsRefusedBeforeAnyBlockIsSelected) {
  const Refusal& r = GetParam();
  geometry.busWidth = r.busWidth;
  geometry.mainWords = r.mainWords;
  geometry.spareWords = r.spareWords;
  geometry.devBlocks = r.devBlocks;
  geometry.imgBlocks = r.devBlocks;
  geometry.pagesPerBlock = 2;
  SetPartitions({r.part});
  Construct(Scheme::kId);
  EXPECT_HOST_ERROR(scheme->Initialize(), r.code, r.message);
  EXPECT_TRUE(host.BlockEnableChanges(BLOCK_OP_PROGRAM).empty());
}

// The 16-bit case has the same 528 bytes a page as the 8-bit ones, so the bus width alone decides.
// The reverse maps run from end - length + 1, which gives 64 - 3 = 61 and 2 - 3 = -1. The forward
// map runs to 62 + 3 = 65. For 4097 blocks, pages of 2048 entries make three, one more than a
// block has.
INSTANTIATE_TEST_SUITE_P(
    Cases, MixedStyleRefusalTest,
    ::testing::Values(
        Refusal{"EndPastTheDevice", 8, 512, 16, 64, {0, 65, 10, {}}, ALG_ERR_SETTING,
                "Partition End Address exceeds device size."},
        Refusal{"SixteenBitBus", 16, 256, 8, 64, {0, 63, 10, {}}, ALG_ERR_CONFIG,
                "Mixed style for 16bit device has not been implemented yet."},
        Refusal{"MapPagesOnPagesShorterThanASector", 8, 256, 8, 64, {0, 63, 10, Attribute(3)}, ALG_ERR_CONFIG,
                "BBMAP pages need pages of at least 528 bytes, the device has 264."},
        Refusal{"MoreMapPagesThanABlockHolds", 8, 512, 16, 4097, {0, 63, 10, Attribute(3)}, ALG_ERR_CONFIG,
                "The BBMAP pages of 4097 blocks need 3 pages a block, the device has 2."},
        Refusal{"ReverseMapEndingOnTheDeviceSize", 8, 512, 16, 64, {40, 64, 4, Attribute(2)}, ALG_ERR_SETTING,
                "Partition#0: its BBMAP blocks 61 to 64 exceed device size."},
        Refusal{"ReverseMapLongerThanTheBlocksBelowItsEnd", 8, 512, 16, 64, {0, 2, 4, Attribute(2)},
                ALG_ERR_SETTING, "Partition#0: its BBMAP blocks -1 to 2 exceed device size."},
        Refusal{"MapBlocksPastTheDeviceEnd", 8, 512, 16, 64, {62, kAllOnes, 4, Attribute(3)}, ALG_ERR_SETTING,
                "Partition#0: its BBMAP blocks 62 to 65 exceed device size."}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
