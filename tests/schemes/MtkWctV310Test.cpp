/*
 * Checks BBMgr_MTK_WCT_V310 against the prepared job image and the per-socket expectations from
 * MtkV310Layout.h. One group of tests programs four sockets and compares generated pages, whose
 * sector code is recomputed after the fields are set, with the image's own pages. A second group
 * starts the scheme again on the programmed devices, so that its bad-block scan meets the re-mark
 * page left by the first run. The rest feed it settings, an image or bad blocks that it has to
 * refuse or report.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "MtkLayout.h"
#include "MtkV310Layout.h"
#include "bbm/BbmTestUtil.h"
#include "ecc/Bch4.h"
#include "hw/ByteOrder.h"
#include "schemes/fs/BBMgr_MTK_WCT_V310.h"

namespace {

using rig::BlockSet;
using rig::DutBlocks;
using namespace imtest;

using Bytes = std::vector<u8>;

// Built by a lambda called on the spot, so that the table can be const although its sets are
// filled in a loop.
const DutBlocks kBad = [] {
  DutBlocks bad;
  for (int dut = 0; dut < 4; ++dut) bad[dut] = BlockSet(kV310Bad[dut].begin(), kV310Bad[dut].end());
  return bad;
}();
using Expected = V310Expected;
// A reference to the whole array, which copies nothing and keeps the length of four in the type.
const V310Expected (&kExpected)[4] = kV310Expected;

class MtkWctV310Test : public mtktest::MtkRig {
 protected:
  void SetUp() override {
    geometry.devBlocks = kDevBlocks;
    geometry.imgBlocks = kDevBlocks;
    geometry.pagesPerBlock = kPagesPerBlock;
    geometry.blkBadMax = 4;
    geometry.mainWords = kMain;
    geometry.spareWords = kPage - kMain;
    host.SetImage(V310JobImage().bytes);
  }
  // The image page with the sector's code over its first 520 bytes, as a generated page carries it.
  static Bytes WithCode(Bytes page) {
    // The code is written into the page itself, so the function works on its by-value copy, and a
    // caller has to set its fields beforehand.
    ecc::make_ecc_512_4bit_v31(page.data());
    return page;
  }
  // Takes a physical block, so callers translate a logical number first.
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
    // Logical 0 stands for the dummy block, the last good one, which receives the re-mark page.
    EXPECT_EQ(Translate(0, dut), e.dummy);
    for (const auto& [logical, physical] : e.map) EXPECT_EQ(Translate(logical, dut), physical) << logical;

    // The re-mark page on the last good block.
    Bytes remark(kPage, 0xFF);
    // Copies the 14 characters without a terminator; the text is followed by 0xFF. The indicator
    // 0x1234 goes behind the 512 main bytes, low byte first.
    std::memcpy(remark.data(), "REMARKED BLOCK", 14);
    remark[512] = 0x34;
    remark[513] = 0x12;
    EXPECT_EQ(DevicePage(dut, e.dummy, 0), remark);
    EXPECT_EQ(DevicePage(dut, e.dummy, 1), Bytes(kPage, 0xFF));

    Bytes brlyt = ImagePage(1, 1);
    // Logical 1 is on physical 0 and logical 5 on physical 4 for each socket, which is why the
    // block arguments here are plain numbers and not values from e.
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
    // The slot has to be filled before the sum is formed, as its words are part of it.
    for (u32 at = 128; at < 144; ++at) space[at] = 0xFF;
    hw::StoreLE32(&space[8], e.image1FirstBlk);
    hw::StoreLE32(&space[12], e.image1LastBlk);
    hw::StoreLE32(&space[16], e.image1LastBlk);
    // These three words and the loops below cover bytes 0 to 267 once each. The sum at 268 is
    // stored last, and ExpectGenerated then adds the code over the finished page.
    u32 sum = hw::LoadLE32(&space[0]) + hw::LoadLE32(&space[4]) + hw::LoadLE32(&space[264]);
    for (u32 at = 8; at < 128; at += 4) sum += hw::LoadLE32(&space[at]);
    for (u32 at = 128; at < 144; at += 4) sum += hw::LoadLE32(&space[at]);
    for (u32 at = 144; at < 264; at += 4) sum += hw::LoadLE32(&space[at]);
    hw::StoreLE32(&space[268], sum);
    ExpectGenerated(dut, 4, 3, space);
    EXPECT_EQ(DevicePage(dut, 4, 1), ImagePage(5, 1));

    // Code image 1's mapping table names the slots of its blocks 9 and 10; its third place is the image's.
    Bytes table = ImagePage(8, 0);
    // The values are slot numbers, not physical block numbers, and they differ with each socket's
    // bad blocks.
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
    // Where no home block was replaced, the page must match the image byte for byte, including its
    // original code.
    EXPECT_EQ(DevicePage(dut, 27, 0), ImagePage(13, 0)) << dut;
    EXPECT_EQ(DevicePage(dut, 27, 1), ImagePage(13, 1)) << dut;
  }
  // DUT 3's data block 14 took entry 4: 4 / 4 tags = 1 at byte 0, 2 in tag 2's word at 600 - 16 + 4.
  Bytes page0 = ImagePage(13, 0);
  hw::StoreLE16(&page0[0], 1);
  ExpectGenerated(3, 26, 0, page0);
  Bytes page1 = ImagePage(13, 1);
  // 600 - 16 + 4 is 588, which lies past the first 512-byte page and so becomes byte 76 of page 1.
  hw::StoreLE16(&page1[588 - 512], 2);
  ExpectGenerated(3, 26, 1, page1);
  EXPECT_EQ(DevicePage(3, 26, 2), ImagePage(13, 2));
  // Header parts are not programmed.
  EXPECT_FALSE(host.BlockEnableGet(BLOCK_OP_PROGRAM, 12));
  EXPECT_FALSE(host.BlockEnableGet(BLOCK_OP_PROGRAM, 16));
  EXPECT_TRUE(host.BlockEnableGet(BLOCK_OP_PROGRAM, 13));
  // Logical 0 is enabled although it carries no image data, because the re-mark page is written
  // through it.
  EXPECT_TRUE(host.BlockEnableGet(BLOCK_OP_PROGRAM, 0));
  EXPECT_FALSE(host.BlockEnableGet(BLOCK_OP_PROGRAM, 4));
}

TEST_F(MtkWctV310Test, TheNextScanFindsTheReMarkedBlockAndPassesOverTheBadOnesAboveIt) {
  Build(BBMgr_MTK_WCT_V310::kId);
  ASSERT_FALSE(PowerUp(kBad));
  Program();
  // DUT 1's block 31 is bad (marked 0x0000 on the device); the others' top block is their dummy block.
  Preload(1, 31, 0, Bytes(kPage, 0x00));
  // Set only after the first run has left its re-mark pages. The second Start and PowerUp then
  // scan devices that are already programmed.
  detection = true;
  Start();
  ASSERT_FALSE(PowerUp(kBad));
  EXPECT_TRUE(schemeScanAccepted);
  // The bad top block is reported. On DUT 0 the top block carries the re-mark page and must not be
  // taken for a bad one.
  EXPECT_EQ(badBlocks[1], (BlockSet{31}));
  EXPECT_EQ(badBlocks[0], BlockSet{});
}

TEST_F(MtkWctV310Test, AFreshDeviceIsLeftToTheDefaultScan) {
  // Nothing has been programmed yet, so there is no re-mark page to find and the scheme has to
  // turn the scan down.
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
  // The sixth byte shows that the five characters are not followed by a zero.
  EXPECT_EQ(std::string(page.begin(), page.begin() + 6), "AGAIN\xFF");
  EXPECT_EQ(page[512], 0xAB);
  EXPECT_EQ(page[513], 0x15);
  // The scan has to recognise the page by the changed settings and again pass over DUT 1's bad top
  // block.
  Preload(1, 31, 0, Bytes(kPage, 0x00));
  detection = true;
  Start();
  ASSERT_FALSE(PowerUp(kBad));
  EXPECT_TRUE(schemeScanAccepted);
}

TEST_F(MtkWctV310Test, RefusesAReMarkTextThatWouldOverwriteTheIndicator) {
  // 512 characters fill bytes 0 to 511 and end right ahead of the indicator at 512, so this is the
  // longest text accepted.
  host.SetFeatureString("MTK: Rmark pattern", std::string(512, 'R'));
  Build(BBMgr_MTK_WCT_V310::kId);
  // The first scheme was built without error and has to be released before the second Build.
  scheme->DeleteObj();
  scheme = nullptr;
  host.SetFeatureString("MTK: Rmark pattern", std::string(513, 'R'));
  EXPECT_HOST_ERROR(Build(BBMgr_MTK_WCT_V310::kId), ALG_ERR_SETTING,
                    "\"MTK: Rmark pattern\" is longer than 512 characters.");
}

TEST_F(MtkWctV310Test, RefusesAnImageThatProgramsTheDummyBlock) {
  // Changes a local image object, so the prepared job of the other tests keeps its boot entry.
  ImImage im = V310JobImage();
  im.Put32(kBootAt, 0);  // boot entry 0 from block 0
  host.SetImage(im.bytes);
  EXPECT_HOST_ERROR(Build(BBMgr_MTK_WCT_V310::kId), ALG_ERR_SETTING, "DummyBlk shouldn't be programmed!");
}

TEST_F(MtkWctV310Test, ASocketShortOfBlocksIsReported) {
  Build(BBMgr_MTK_WCT_V310::kId);
  // Three bad blocks stay under the fixture's limit of four, so it is the placement that runs out
  // of blocks, not the total count that rejects the socket.
  const DutBlocks bad = {BlockSet{}, {20, 24, 25}, {}, {}};
  std::vector<std::string> lines = bbmtest::LinesPostedBy(host, [&] { PowerUp(bad); });
  EXPECT_TRUE(bbmtest::HasLine(lines, "Not enough blocks on SKT 3 \n")) << ::testing::PrintToString(lines);
}

}  // namespace
