/*
 * Checks how BBMgr_MTK_WCT_V306 places blocks and fills pages when the partition table ends in a
 * U-Image and a B-Image. The fixture prepares a complete format 1 job with two ex-header copies,
 * so most tests only have to build, power up, program and read pages back per socket. Expected
 * block numbers come from Phys and the bad-block sets, not from the scheme. The last tests swap in
 * partition tables that break an order or range rule and check the error that Start throws.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "MtkLayout.h"
#include "MtkWctLayout.h"
#include "bbm/BbmTestUtil.h"
#include "ecc/HammingWords.h"
#include "schemes/fs/BBMgr_MTK_WCT_V306.h"

namespace {
using rig::BlockSet;
using rig::DutBlocks;
using rig::KthGoodBlock;

using mtkwct::Partition;

const DutBlocks kBad = {BlockSet{}, {1}, {3, 20}, {5, 6, 30}};
// Format 1: boot code, partition 1 with the two ex-header copies, the FOTA block, partition 3 five good
// blocks further, a partition with block maps by bit 0x40, the U-Image and the B-Image last.
const std::vector<Partition> kParts = {{0, 1}, {1, 2}, {3, 1}, {4, 2}, {8, 2, 0x40}, {12, 1, 0x10}, {14, 1, 0x80}};

u32 Word(const std::vector<u8>& page, u32 at) { return hw::LoadLE32(&page[at]); }

class MtkWctV306Test : public mtktest::MtkRig {
 protected:
  void SetUp() override {
    geometry.devBlocks = 64;
    geometry.imgBlocks = 40;
    geometry.mainWords = 512;
    geometry.spareWords = 16;
    host.SetImage(rig::PatternImage(geometry, geometry.imgBlocks));
    host.SetFeature("Ex-Header Block", 1 | 2u << 16);
    host.SetFeature("Ex-Header Addr", 448);
    // Gives each test a valid format 1 table; a test that needs another one calls Use again before
    // the scheme is built.
    Use(1, kParts);
  }
  void Use(u32 featureSet, const std::vector<Partition>& parts) {
    mtkwct::SetImageSettings(host, featureSet, parts, 0xFFFFFFFFu);
  }
  // From logical 4 on, five extra good blocks are passed over. The B-Image at logical 14 is thus
  // good block number 19 counted from 0, which is 19 on DUT 0 and 21 on DUT 2, where 3 and 20 are
  // bad.
  static u32 Phys(const BlockSet& bad, u32 L) { return KthGoodBlock(bad, L < 4 ? L : L + 5); }
  std::vector<u8> Generated(int dut, u32 logBlk, u32 page) { return DevicePage(dut, Translate(logBlk, dut), page); }
};

TEST_F(MtkWctV306Test, TheSpacePageNamesTheUImageAndTheBImageInItsSlotAndTheListsLeaveTheUImageOut) {
  // Cleared first, so that the search after Program sees only what this run wrote.
  ose::DebugOutputClear();
  Build(BBMgr_MTK_WCT_V306::kId);
  ASSERT_FALSE(PowerUp(kBad));
  Program();
  // The text searched for is also the beginning of this scheme's own class name, so a debug line
  // with either name fails the test.
  EXPECT_EQ(Debug().find("BBMgr_MTK_WCT"), std::string::npos);
  for (int dut = 0; dut < 4; ++dut) {
    SCOPED_TRACE(dut);
    const BlockSet& bad = kBad[dut];
    const std::vector<u8> space = Generated(dut, 3, 1);
    EXPECT_EQ(Word(space, 4), 2u);  // four without the two images
    // Partitions 3 and 4 take the records at 8 and 20. The places behind them, from 32 on, stay
    // zero because format 1 names the two images in the slot alone: the U-Image in its first eight
    // bytes, the B-Image in its last eight.
    EXPECT_EQ(Word(space, 8), Phys(bad, 4));
    EXPECT_EQ(Word(space, 20), Phys(bad, 8));
    for (u32 at = 32; at < 128; ++at) ASSERT_EQ(space[at], 0) << at;  // the U-Image's record too
    EXPECT_EQ(Word(space, 128), Phys(bad, 12));
    EXPECT_EQ(Word(space, 132), Phys(bad, 12));
    EXPECT_EQ(Word(space, 136), Phys(bad, 14));
    EXPECT_EQ(Word(space, 140), Phys(bad, 14));
    u32 sum = 0;
    // The slot lies inside the summed range, so the sum also depends on where the two images
    // landed.
    for (u32 at = 0; at < 268; at += 4) sum += Word(space, at);
    EXPECT_EQ(Word(space, 268), sum);

    const std::vector<u8> list = Generated(dut, 3, 2);
    const std::vector<u8> listImage = ImagePage(3, 2);
    // Record n stands for partition n + 2 here, and record 0 has no block. The U-Image is record 3
    // at byte 48, left untouched, and the B-Image is record 4 at byte 64, with its block word set
    // to zero.
    EXPECT_EQ(Word(list, 8), 0u);
    EXPECT_EQ(Word(list, 16 + 8), Phys(bad, 4));
    EXPECT_EQ(Word(list, 32 + 8), Phys(bad, 8));
    // Bit 0x40 gives no tag; the U-Image's record keeps the image's bytes.
    EXPECT_TRUE(std::equal(&list[32 + 12], &list[48], &listImage[32 + 12]));
    EXPECT_TRUE(std::equal(&list[48], &list[64], &listImage[48]));
    EXPECT_EQ(Word(list, 64 + 8), 0u);
    EXPECT_EQ(Word(list, 160), 3u);  // five without the two images
    // Bit 0x40 gives the partition block-map pages.
    const std::vector<u8> map = Generated(dut, 8, 0);
    EXPECT_EQ(Word(map, 0), Phys(bad, 9));
    EXPECT_EQ(Word(map, 4), Phys(bad, 10));
  }
}

TEST_F(MtkWctV306Test, ExHeaderPagesKeepTheirBlocksBytesButTheBlockNumbers) {
  Build(BBMgr_MTK_WCT_V306::kId);
  ASSERT_FALSE(PowerUp(kBad));
  Program();
  for (int dut = 0; dut < 4; ++dut) {
    SCOPED_TRACE(dut);
    const BlockSet& bad = kBad[dut];
    for (u32 blk : {1u, 2u}) {
      // The record's bytes 32-39 (partition 1's two blocks) and 72-75 (its last) on page 0 from byte 448.
      std::vector<u8> expected = ImagePage(blk, 0);
      // Unlike in the MtkWctTest.cpp scheme, each copy keeps its own block's record bytes, so the
      // expectation starts from that block's page and changes the block numbers only.
      hw::StoreLE32(&expected[448 + 32], Phys(bad, 1));
      hw::StoreLE32(&expected[448 + 36], Phys(bad, 2));
      std::vector<u8> second = ImagePage(blk, 1);
      // The record's first 64 bytes are on page 0, so its byte 72 is byte 8 of page 1.
      hw::StoreLE32(&second[72 - 64], Phys(bad, 2));
      const std::vector<u8> first = Generated(dut, blk, 0);
      const std::vector<u8> next = Generated(dut, blk, 1);
      EXPECT_TRUE(std::equal(&first[0], &first[Main()], &expected[0])) << blk;
      EXPECT_TRUE(std::equal(&next[0], &next[Main()], &second[0])) << blk;
      u8 code[4];
      // The code is worked out from the generated page itself; the comparison above has already
      // settled its main bytes.
      ecc::GetECCVal(next.data(), code);
      EXPECT_TRUE(std::equal(code, code + 4, &next[Main() + 8])) << blk;
    }
    // The boot header folds in the record of block 1's image.
    const std::vector<u8> page0 = ImagePage(1, 0);
    const std::vector<u8> page1 = ImagePage(1, 1);
    std::vector<u8> record(page0.begin() + 448, page0.begin() + 512);
    record.insert(record.end(), page1.begin(), page1.begin() + 64);
    // Stops the test if the two slices do not make up 128 bytes, because the stores and the loop
    // below index the vector without a bounds check.
    ASSERT_EQ(record.size(), 128u);
    hw::StoreLE32(&record[32], Phys(bad, 1));
    hw::StoreLE32(&record[36], Phys(bad, 2));
    hw::StoreLE32(&record[72], Phys(bad, 2));
    // The XOR must include the three block numbers just stored, or it would match the image's
    // record instead of the socket's.
    u32 x = 0;
    for (u32 at = 0; at < 128; at += 4) x ^= Word(record, at);
    EXPECT_EQ(Word(Generated(dut, 0, 0), 24), Word(ImagePage(0, 0), 24) ^ x);
  }
}

TEST_F(MtkWctV306Test, FormatTwoNamesABImageLastInTheSlotAndKeepsItsRecord) {
  // Bit 0x80 makes partition 3 the B-Image; there is no U-Image, so the first half of the slot has
  // to stay 0xFF.
  Use(2, {{0, 1}, {1, 1}, {2, 2}, {4, 1, 0x80}});
  Build(BBMgr_MTK_WCT_V306::kId);
  ASSERT_FALSE(PowerUp(kBad));
  Program();
  const BlockSet& bad = kBad[3];
  const std::vector<u8> space = Generated(3, 1, 1);
  // Partitions 2 and 3 are counted. Here the B-Image has a record of its own at byte 20 in
  // addition to its slot entry, unlike in format 1.
  EXPECT_EQ(Word(space, 4), 2u);
  EXPECT_EQ(Word(space, 20), KthGoodBlock(bad, 4));
  for (u32 at = 128; at < 136; ++at) ASSERT_EQ(space[at], 0xFF) << at;
  EXPECT_EQ(Word(space, 136), KthGoodBlock(bad, 4));
  EXPECT_EQ(Word(space, 140), KthGoodBlock(bad, 4));
}

// MtkWctTest.cpp has a struct of the same name with other members; the unnamed namespace keeps the
// two types apart when both files are linked into one program.
struct Refusal {
  const char* name;
  std::vector<Partition> parts;
  // The position the exception reports, which tells apart checks that share an error code.
  u16 line;
  const char* message;
};
class MtkWctV306Refusal : public MtkWctV306Test, public ::testing::WithParamInterface<Refusal> {};

TEST_P(MtkWctV306Refusal, InitializeRefusesTheImageOrder) {
  // Replaces the table from SetUp but leaves the ex-header settings, so only the partitions differ
  // from the accepted job.
  Use(1, GetParam().parts);
  Construct(BBMgr_MTK_WCT_V306::kId);
  try {
    Start();
    ADD_FAILURE() << "no error";
  } catch (const sim::HostException& e) {
    EXPECT_EQ(e.code, static_cast<u32>(ALG_ERR_SETTING));
    EXPECT_EQ(e.line, GetParam().line);
    EXPECT_EQ(e.file, "..\\BBMgr_MTK_WCT_V306.cpp");
    EXPECT_EQ(e.message, GetParam().message);
  }
}

// Attribute 0x90 sets both image bits on a partition that is not the last, so it breaks both
// rules, and the message shows which check comes first. An empty table gives a partition count of
// 0. Start 65 lies beyond the 64-block device.
INSTANTIATE_TEST_SUITE_P(
    Orders, MtkWctV306Refusal,
    ::testing::Values(
        Refusal{"UImageBeforeAnotherPartition", {{0, 1}, {1, 2}, {3, 1}, {4, 1, 0x10}, {5, 1}}, 658,
                "U-Image is not the last code image"},
        // Checked ahead of the U-Image rule of the same partition.
        Refusal{"BImageNotLast", {{0, 1}, {1, 2}, {3, 1}, {4, 1, 0x90}, {5, 1, 0x80}}, 652,
                "B-Image is not the last code image"},
        Refusal{"NoPartitions", {}, 466, "Image Error: Number of Partitions set to 0."},
        Refusal{"StartPastTheDevice", {{0, 1}, {65, 1}}, 491, "Partition Address exceeds device size."}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
