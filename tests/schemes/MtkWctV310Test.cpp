#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "MtkImModel.h"
#include "MtkLayout.h"
#include "bbm/BbmTestUtil.h"
#include "ecc/Bch4.h"
#include "hw/ByteOrder.h"
#include "schemes/fs/BBMgr_MTK_WCT_V310.h"

namespace {

using rig::BlockSet;
using rig::DutBlocks;
using namespace imtest;

using Bytes = std::vector<u8>;

// Boot entries 0 and 1, code image 0, code image 1 with its first block on its last slot and mapping-table
// pages, then one FS image of two regions (header block 12, map block 13, data 14-15; header 16, map 17, data
// 18). The physical block list names every block in order.
ImImage JobImage() {
  ImImage im = ImageOf({{1, 1, 0, 0}, {2, 2, 0, 3}}, {{5, 2, 0, 0}, {8, 3, 0x41, 0}, {12, 7, 0x04, 0}},
                       [] {
                         std::vector<u32> list(32);
                         for (u32 k = 0; k < 32; ++k) list[k] = k;
                         return list;
                       }());
  const auto region = [&im](u32 blk, std::vector<u32> words, std::vector<u32> entries) {
    const u32 at = blk * kPagesPerBlock * kMain;
    for (u32 w = 0; w < words.size(); ++w) im.Put32(at + 4 * w, words[w]);
    for (u32 k = 0; k < entries.size(); ++k) im.Put32(at + 48 + 4 * k, entries[k]);
  };
  const auto entry = [](u32 block, u32 tag) { return block << 8 | tag; };
  region(12, {1, 4, 8, 2, 0, 4, 0, 600},
         {entry(20, 2), entry(21, 1), entry(22, 0), entry(23, 0), entry(24, 2), entry(25, 2), entry(26, 0),
          entry(27, 0)});
  region(16, {1, 1, 3, 1, 0, 1, 0, 16}, {entry(28, 0), entry(29, 0), entry(19, 0)});
  // Every page of blocks 1 to 18 but the region headers gets content of its own.
  for (u32 blk = 1; blk < 19; ++blk) {
    if (blk == 12 || blk == 16) continue;
    for (u32 x = 0; x < kPagesPerBlock * kMain; ++x) im.Put8(blk * kPagesPerBlock * kMain + x, static_cast<u8>(blk * 31 + x));
  }
  return im;
}

// DUT 1 loses blocks inside the boot area, DUT 2 a slot of code image 0, DUT 3 an FS home block and the last
// tag-0 map entry.
const DutBlocks kBad = {BlockSet{}, {3, 9, 31}, {5}, {20, 27}};

// What each socket holds, worked out from the layout by hand.
struct Expected {
  u32 dummy;
  std::vector<std::pair<u32, u32>> map;  // logical -> physical
  u32 codeReserveEnd;
  u32 image1First, image1ReserveEnd;    // pages
  u32 image1FirstBlk, image1LastBlk;
  u32 slotOf9, slotOf10;
};

const Expected kExpected[4] = {
    {31, {{1, 0}, {2, 1}, {3, 2}, {5, 4}, {6, 5}, {8, 8}, {9, 6}, {10, 7}, {13, 27}, {14, 20}, {15, 21}, {17, 19}, {18, 28}},
     5, 24, 35, 6, 8, 6, 7},
    {30, {{1, 0}, {2, 1}, {3, 2}, {5, 4}, {6, 5}, {8, 8}, {9, 6}, {10, 7}, {13, 27}, {14, 20}, {15, 21}, {17, 19}, {18, 28}},
     5, 24, 35, 6, 8, 6, 7},
    {31, {{1, 0}, {2, 1}, {3, 2}, {5, 4}, {6, 6}, {8, 9}, {9, 7}, {10, 8}, {13, 27}, {14, 20}, {15, 21}, {17, 19}, {18, 28}},
     6, 28, 39, 7, 9, 7, 8},
    {31, {{1, 0}, {2, 1}, {3, 2}, {5, 4}, {6, 5}, {8, 8}, {9, 6}, {10, 7}, {13, 26}, {14, 24}, {15, 21}, {17, 19}, {18, 28}},
     5, 24, 35, 6, 8, 6, 7},
};

class MtkWctV310Test : public mtktest::MtkRig {
 protected:
  void SetUp() override {
    geometry.devBlocks = kDevBlocks;
    geometry.imgBlocks = kDevBlocks;
    geometry.pagesPerBlock = kPagesPerBlock;
    geometry.blkBadMax = 4;
    geometry.mainWords = kMain;
    geometry.spareWords = kPage - kMain;
    host.SetImage(JobImage().bytes);
  }
  // The image page with the sector's code over its first 520 bytes, as a generated page carries it.
  static Bytes WithCode(Bytes page) {
    ecc::make_ecc_512_4bit_v31(page.data());
    return page;
  }
  void ExpectGenerated(int dut, u32 phys, u32 page, Bytes fields) {
    EXPECT_EQ(DevicePage(dut, phys, page), WithCode(std::move(fields))) << "DUT " << dut << " block " << phys;
  }
};

TEST_F(MtkWctV310Test, EachSocketGetsItsPlacementAndItsOwnPages) {
  Build(BBMgr_MTK_WCT_V310::kId);
  ASSERT_FALSE(PowerUp(kBad));
  Program();
  for (int dut = 0; dut < 4; ++dut) {
    SCOPED_TRACE(dut);
    const Expected& e = kExpected[dut];
    EXPECT_EQ(Translate(0, dut), e.dummy);
    for (const auto& [logical, physical] : e.map) EXPECT_EQ(Translate(logical, dut), physical) << logical;

    // The re-mark page on the last good block.
    Bytes remark(kPage, 0xFF);
    std::memcpy(remark.data(), "REMARKED BLOCK", 14);
    remark[512] = 0x34;
    remark[513] = 0x12;
    EXPECT_EQ(DevicePage(dut, e.dummy, 0), remark);
    EXPECT_EQ(DevicePage(dut, e.dummy, 1), Bytes(kPage, 0xFF));

    Bytes brlyt = ImagePage(1, 1);
    hw::StoreLE32(&brlyt[12], 4);
    hw::StoreLE32(&brlyt[16], 16);
    hw::StoreLE32(&brlyt[28], 4);
    hw::StoreLE32(&brlyt[32], 16);
    ExpectGenerated(dut, 0, 1, brlyt);
    EXPECT_EQ(DevicePage(dut, 0, 0), ImagePage(1, 0));  // not generated: the image's bytes and code

    Bytes cbr = ImagePage(5, 0);
    hw::StoreLE32(&cbr[64], 4);
    ExpectGenerated(dut, 4, 0, cbr);
    Bytes list = ImagePage(5, 2);
    hw::StoreLE32(&list[20], 3);
    hw::StoreLE32(&list[24], 4);
    hw::StoreLE32(&list[28], e.codeReserveEnd);
    hw::StoreLE32(&list[52], e.image1First);
    hw::StoreLE32(&list[56], e.image1ReserveEnd);
    ExpectGenerated(dut, 4, 2, list);
    Bytes space = ImagePage(5, 3);
    for (u32 at = 128; at < 144; ++at) space[at] = 0xFF;
    hw::StoreLE32(&space[8], e.image1FirstBlk);
    hw::StoreLE32(&space[12], e.image1LastBlk);
    hw::StoreLE32(&space[16], e.image1LastBlk);
    u32 sum = hw::LoadLE32(&space[0]) + hw::LoadLE32(&space[4]) + hw::LoadLE32(&space[264]);
    for (u32 at = 8; at < 128; at += 4) sum += hw::LoadLE32(&space[at]);
    for (u32 at = 128; at < 144; at += 4) sum += hw::LoadLE32(&space[at]);
    for (u32 at = 144; at < 264; at += 4) sum += hw::LoadLE32(&space[at]);
    hw::StoreLE32(&space[268], sum);
    ExpectGenerated(dut, 4, 3, space);
    EXPECT_EQ(DevicePage(dut, 4, 1), ImagePage(5, 1));

    // Code image 1's mapping table names the slots of its blocks 9 and 10; its third place is the image's.
    Bytes table = ImagePage(8, 0);
    hw::StoreLE32(&table[0], e.slotOf9);
    hw::StoreLE32(&table[4], e.slotOf10);
    ExpectGenerated(dut, Translate(8, dut), 0, table);
    EXPECT_EQ(DevicePage(dut, Translate(8, dut), 1), ImagePage(8, 1));
  }
}

TEST_F(MtkWctV310Test, OnlyTheSocketThatReplacedAHomeBlockGetsRewrittenMapData) {
  Build(BBMgr_MTK_WCT_V310::kId);
  ASSERT_FALSE(PowerUp(kBad));
  Program();
  for (int dut = 0; dut < 3; ++dut) {
    EXPECT_EQ(DevicePage(dut, 27, 0), ImagePage(13, 0)) << dut;
    EXPECT_EQ(DevicePage(dut, 27, 1), ImagePage(13, 1)) << dut;
  }
  // DUT 3's data block 14 took entry 4: 4 / 4 tags = 1 at byte 0, 2 in tag 2's word at 600 - 16 + 4.
  Bytes page0 = ImagePage(13, 0);
  hw::StoreLE16(&page0[0], 1);
  ExpectGenerated(3, 26, 0, page0);
  Bytes page1 = ImagePage(13, 1);
  hw::StoreLE16(&page1[588 - 512], 2);
  ExpectGenerated(3, 26, 1, page1);
  EXPECT_EQ(DevicePage(3, 26, 2), ImagePage(13, 2));
  // Header parts are not programmed.
  EXPECT_FALSE(host.BlockEnableGet(BLOCK_OP_PROGRAM, 12));
  EXPECT_FALSE(host.BlockEnableGet(BLOCK_OP_PROGRAM, 16));
  EXPECT_TRUE(host.BlockEnableGet(BLOCK_OP_PROGRAM, 13));
  EXPECT_TRUE(host.BlockEnableGet(BLOCK_OP_PROGRAM, 0));
  EXPECT_FALSE(host.BlockEnableGet(BLOCK_OP_PROGRAM, 4));
}

TEST_F(MtkWctV310Test, TheNextScanFindsTheReMarkedBlockAndPassesOverTheBadOnesAboveIt) {
  Build(BBMgr_MTK_WCT_V310::kId);
  ASSERT_FALSE(PowerUp(kBad));
  Program();
  // DUT 1's block 31 is bad (marked 0x0000 on the device); the others' top block is their dummy block.
  Preload(1, 31, 0, Bytes(kPage, 0x00));
  detection = true;
  Start();
  ASSERT_FALSE(PowerUp(kBad));
  EXPECT_TRUE(schemeScanAccepted);
  EXPECT_EQ(badBlocks[1], (BlockSet{31}));
  EXPECT_EQ(badBlocks[0], BlockSet{});
}

TEST_F(MtkWctV310Test, AFreshDeviceIsLeftToTheDefaultScan) {
  detection = true;
  Build(BBMgr_MTK_WCT_V310::kId);
  ASSERT_FALSE(PowerUp(kBad));
  EXPECT_FALSE(schemeScanAccepted);
}

TEST_F(MtkWctV310Test, AnotherIndicatorChangesTheReMarkPageAndTheCheck) {
  host.SetFeature("MTK: Rmark pattern BI", 0x15AB);
  host.SetFeatureString("MTK: Rmark pattern", "AGAIN");
  Build(BBMgr_MTK_WCT_V310::kId);
  ASSERT_FALSE(PowerUp(kBad));
  Program();
  const Bytes& page = DevicePage(0, 31, 0);
  EXPECT_EQ(std::string(page.begin(), page.begin() + 6), "AGAIN\xFF");
  EXPECT_EQ(page[512], 0xAB);
  EXPECT_EQ(page[513], 0x15);
  Preload(1, 31, 0, Bytes(kPage, 0x00));
  detection = true;
  Start();
  ASSERT_FALSE(PowerUp(kBad));
  EXPECT_TRUE(schemeScanAccepted);
}

TEST_F(MtkWctV310Test, RefusesAReMarkTextThatWouldOverwriteTheIndicator) {
  host.SetFeatureString("MTK: Rmark pattern", std::string(512, 'R'));
  Build(BBMgr_MTK_WCT_V310::kId);
  scheme->DeleteObj();
  scheme = nullptr;
  host.SetFeatureString("MTK: Rmark pattern", std::string(513, 'R'));
  EXPECT_HOST_ERROR(Build(BBMgr_MTK_WCT_V310::kId), ALG_ERR_SETTING,
                    "\"MTK: Rmark pattern\" is longer than 512 characters.");
}

TEST_F(MtkWctV310Test, RefusesAnImageThatProgramsTheDummyBlock) {
  ImImage im = JobImage();
  im.Put32(kBootAt, 0);  // boot entry 0 from block 0
  host.SetImage(im.bytes);
  EXPECT_HOST_ERROR(Build(BBMgr_MTK_WCT_V310::kId), ALG_ERR_SETTING, "DummyBlk shouldn't be programmed!");
}

TEST_F(MtkWctV310Test, ASocketShortOfBlocksIsReported) {
  Build(BBMgr_MTK_WCT_V310::kId);
  const DutBlocks bad = {BlockSet{}, {20, 24, 25}, {}, {}};
  std::vector<std::string> lines = bbmtest::LinesPostedBy(host, [&] { PowerUp(bad); });
  EXPECT_TRUE(bbmtest::HasLine(lines, "Not enough blocks on SKT 3 \n")) << ::testing::PrintToString(lines);
}

}  // namespace
