/*
 * Runs the BBMgr_MTK_WCT scheme on four simulated sockets with different bad blocks and checks
 * block mapping, program enables and generated pages against values derived from the bad-block
 * lists. The fixture supplies geometry and a pattern image, Use turns a partition table into image
 * settings, and Build, PowerUp and Program follow in that order before pages are read back.
 * Settings must be in place before the scheme starts, since that is where it takes or refuses
 * them. The feature set number picks the format, and derived fixtures add the ex-header or the FS
 * area. The closing tests break single settings and expect Start to throw.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "MtkLayout.h"
#include "MtkWctLayout.h"
#include "bbm/BbmTestUtil.h"
#include "ecc/HammingWords.h"
#include "schemes/fs/BBMgr_MTK_WCT.h"

namespace {
using bbmtest::HasLine;
using rig::BlockSet;
using rig::DutBlocks;
using rig::KthGoodBlock;

using mtkwct::Partition;

// Stands for a job without an FS area, which is what Use assumes by default.
constexpr u32 kNoFs = 0xFFFFFFFFu;
// One set for each DUT, indexed by socket. DUT 0 has no bad block and shows the plain layout; the
// others shift the mapping at different points.
const DutBlocks kBad = {BlockSet{}, {1}, {3, 20}, {5, 6, 100}};

// The line/column code of sector 0 and the spare checksum of a small page's code layout.
void ExpectCodeSpare(const std::vector<u8>& page, u32 main) {
  // GetECCVal fills four bytes, which a code page carries from byte 8 of its spare area.
  u8 code[4];
  ecc::GetECCVal(page.data(), code);
  EXPECT_TRUE(std::equal(code, code + 4, &page[main + 8]));
  u16 sum = 0;
  // The last word holds the checksum and stays out of the sum: with 512 main and 16 spare bytes
  // the loop adds the seven words at 512 to 524, and the result must equal the word at 526. The
  // cast drops the carry, so the sum wraps at 16 bits.
  for (u32 at = main; at + 2 < page.size(); at += 2) sum = static_cast<u16>(sum + hw::LoadLE16(&page[at]));
  EXPECT_EQ(hw::LoadLE16(&page[page.size() - 2]), sum);
}

// The position counts bytes, not words.
u32 Word(const std::vector<u8>& page, u32 at) { return hw::LoadLE32(&page[at]); }
// Takes exactly four bytes, because a tag in a page has no terminator.
std::string Tag(const std::vector<u8>& page, u32 at) { return std::string(reinterpret_cast<const char*>(&page[at]), 4); }

// Base job of 64 device blocks with four 512-byte pages each and a 40-block image. It sets no
// partition table, so a test has to call Use before Build.
class MtkWctTest : public mtktest::MtkRig {
 protected:
  void SetUp() override {
    geometry.devBlocks = 64;
    geometry.imgBlocks = 40;
    geometry.pagesPerBlock = 4;
    geometry.mainWords = 512;
    geometry.spareWords = 16;
    // Comes last because PatternImage works from the finished geometry.
    host.SetImage(rig::PatternImage(geometry, geometry.imgBlocks));
  }
  void Use(u32 featureSet, const std::vector<Partition>& parts, u32 fsStart = kNoFs) {
    mtkwct::SetImageSettings(host, featureSet, parts, fsStart);
  }
  // DevicePage wants a physical block, so the logical number goes through the scheme's own mapping
  // first. A wrong mapping therefore shows up here as the wrong page.
  std::vector<u8> Generated(int dut, u32 logBlk, u32 page) { return DevicePage(dut, Translate(logBlk, dut), page); }
};

// Format 3 without an FS area: two header blocks, partition 1 holding the FOTA block list, a block-map
// partition.
const std::vector<Partition> kFormat3 = {{2, 2}, {4, 3}, {7, 4, 0x01}};

// The walk begins at physical 0 with logical 2: on DUT 1, whose block 1 is bad, logical 2 is block
// 0 and logical 3 is block 2. The loop stops blkBadMax short of the device end, so that a socket
// with that many bad blocks would still have a good one for each number.
TEST_F(MtkWctTest, FormatThreeSkipMapsTheWholeDeviceFromTheBootHeaderBlockAndNeverProgramsTheBlocksAhead) {
  Use(3, kFormat3);
  Build(BBMgr_MTK_WCT::kId);
  ASSERT_FALSE(PowerUp(kBad));
  for (int dut = 0; dut < 4; ++dut)
    for (u32 L = 2; L < geometry.devBlocks - geometry.blkBadMax; ++L)
      ASSERT_EQ(Translate(L, dut), KthGoodBlock(kBad[dut], L - 2)) << dut << " " << L;
  // The enable is asked for by logical block, without a socket; logical 2 is the first with a
  // physical block of its own.
  EXPECT_FALSE(host.BlockEnableGet(BLOCK_OP_PROGRAM, 0));
  EXPECT_FALSE(host.BlockEnableGet(BLOCK_OP_PROGRAM, 1));
  EXPECT_TRUE(host.BlockEnableGet(BLOCK_OP_PROGRAM, 2));
  // Logical blocks 0 and 1 have no block: the last device block.
  EXPECT_EQ(Translate(0, 3), geometry.devBlocks - 1);
}

TEST_F(MtkWctTest, FormatThreePagesNameEachSocketsBlocks) {
  Use(3, kFormat3);
  Build(BBMgr_MTK_WCT::kId);
  ASSERT_FALSE(PowerUp(kBad));
  Program();
  for (int dut = 0; dut < 4; ++dut) {
    SCOPED_TRACE(dut);
    auto phys = [&](u32 L) { return KthGoodBlock(kBad[dut], L - 2); };
    // Boot header: partition 1 starts two blocks after partition 0, so only entry 1 names a block.
    const std::vector<u8> boot = Generated(dut, 2, 0);
    const std::vector<u8> bootImage = ImagePage(2, 0);
    // Eight groups of 64 bytes fill the 512 main bytes and repeat the same fields. Entry j is the
    // 16-bit word at 48 + 2 * j of a group, so entry 1 sits at 50 and reads 2 on DUT 1 and 1 on
    // DUT 2. Bytes 0 to 49, entry 0 among them, stay the image's.
    for (u32 g = 0; g < 8; ++g) {
      EXPECT_EQ(hw::LoadLE16(&boot[64 * g + 50]), phys(3));
      for (u32 j = 2; j <= 6; ++j) EXPECT_EQ(hw::LoadLE16(&boot[64 * g + 48 + 2 * j]), 0u) << g << " " << j;
      EXPECT_TRUE(std::equal(&boot[64 * g], &boot[64 * g + 50], &bootImage[64 * g]));
    }
    ExpectCodeSpare(boot, Main());
    // FOTA block list on partition 1's last page: records for partitions 1 to 10.
    const std::vector<u8> list = Generated(dut, 4, 3);
    const std::vector<u8> listImage = ImagePage(4, 3);
    // A record is 16 bytes long, with its block number at byte 8 and its tag at byte 12. Record 0
    // belongs to partition 1, which has no attribute and so keeps the image's tag.
    EXPECT_EQ(Word(list, 8), phys(4));
    EXPECT_EQ(Tag(list, 12), Tag(listImage, 12));
    EXPECT_EQ(Word(list, 16 + 8), phys(7));
    EXPECT_EQ(Tag(list, 16 + 12), "ENFB");
    for (u32 j = 2; j < 10; ++j) EXPECT_EQ(Word(list, 16 * j + 8), 0u) << j;
    for (u32 j = 0; j < 10; ++j) EXPECT_TRUE(std::equal(&list[16 * j], &list[16 * j + 8], &listImage[16 * j])) << j;
    // Counts the records in use, here those of partitions 1 and 2.
    EXPECT_EQ(Word(list, 160), 2u);
    ExpectCodeSpare(list, Main());
    // The block map lists the four blocks behind the partition's first one.
    const std::vector<u8> map = Generated(dut, 7, 0);
    // The partition covers logical 7 to 10, so the fourth entry, logical 11, is already the block
    // behind it. Format 3 maps that one too, so the entry holds a real block number.
    for (u32 k = 0; k < 4; ++k) EXPECT_EQ(Word(map, 4 * k), phys(8 + k)) << k;
    const std::vector<u8> mapImage = ImagePage(7, 0);
    EXPECT_TRUE(std::equal(&map[16], &map[Main()], &mapImage[16]));
    ExpectCodeSpare(map, Main());
    // Pages without generated fields have to come through unchanged, spare bytes included, even in
    // a block whose other pages are rewritten.
    EXPECT_EQ(Generated(dut, 7, 1), ImagePage(7, 1));
    EXPECT_EQ(Generated(dut, 4, 0), ImagePage(4, 0));
  }
}

// Format 2: partitions 0 to 2 skip-walked, partition 3 placed behind partition 2's last block, partition 4
// six blocks behind partition 3's start.
const std::vector<Partition> kFormat2 = {{0, 1}, {1, 1}, {2, 2}, {4, 2, 0x09, 6}, {12, 2, 0x02}};

// Expected placement worked out from a bad-block set alone, without asking the scheme. DUT 3, with
// 5 and 6 bad, gets code blocks 0, 1, 2, 3; p3 counts from 4 and gets 4 and 7; p4 counts from 4 +
// 6 = 10 and gets 10 and 11. DUT 2, with 3 bad, gets 0, 1, 2, 4, then 5 and 6, then 11 and 12.
struct Format2Model {
  explicit Format2Model(const BlockSet& bad) {
    // This has to run first: p3 counts from the last code block, and p4 from the first block of
    // p3.
    for (u32 L = 0; L < 4; ++L) code.push_back(KthGoodBlock(bad, L));
    p3 = {KthGoodBlock(bad, 0, code[3] + 1), KthGoodBlock(bad, 1, code[3] + 1)};
    p4 = {KthGoodBlock(bad, 0, p3[0] + 6), KthGoodBlock(bad, 1, p3[0] + 6)};
  }
  std::vector<u32> code, p3, p4;
};

TEST_F(MtkWctTest, FormatTwoPlacesEachPartitionFromTheFirstWithAReserveBehindItsPredecessor) {
  Use(2, kFormat2);
  Build(BBMgr_MTK_WCT::kId);
  ASSERT_FALSE(PowerUp(kBad));
  for (int dut = 0; dut < 4; ++dut) {
    const Format2Model m(kBad[dut]);
    for (u32 L = 0; L < 4; ++L) EXPECT_EQ(Translate(L, dut), m.code[L]) << dut;
    EXPECT_EQ(Translate(4, dut), m.p3[0]) << dut;
    EXPECT_EQ(Translate(5, dut), m.p3[1]) << dut;
    EXPECT_EQ(Translate(12, dut), m.p4[0]) << dut;
    EXPECT_EQ(Translate(13, dut), m.p4[1]) << dut;
  }
  // The bad blocks 5 and 6 of DUT 3 lie in partition 3's reserve and move partition 4 not at all.
  EXPECT_EQ(Translate(12, 3), Translate(4, 3) + 6);
  // Logical 6 and 11 lie in the gap between partitions 3 and 4, and 14 and 40 behind the last
  // partition. None of them carries image data to the device.
  for (u32 blk : {6u, 11u, 14u, 40u}) EXPECT_FALSE(host.BlockEnableGet(BLOCK_OP_PROGRAM, blk)) << blk;
  for (u32 blk : {0u, 5u, 12u, 13u}) EXPECT_TRUE(host.BlockEnableGet(BLOCK_OP_PROGRAM, blk)) << blk;
}

TEST_F(MtkWctTest, FormatTwoFotaBlockHoldsTheHeaderTheSpaceAndTheListPages) {
  Use(2, kFormat2);
  Build(BBMgr_MTK_WCT::kId);
  ASSERT_FALSE(PowerUp(kBad));
  Program();
  for (int dut = 0; dut < 4; ++dut) {
    SCOPED_TRACE(dut);
    const Format2Model m(kBad[dut]);
    std::vector<u8> header = ImagePage(1, 0);
    // The 31 characters go in without the terminating zero, so byte 31 is still the image's. The
    // comparison spans the whole page and thus requires the image's spare bytes as well, unlike
    // the space page below.
    std::memcpy(header.data(), "MTK_FOTA_SUPER_BLOCK_HEADER_V01", 31);
    EXPECT_EQ(Generated(dut, 1, 0), header);

    const std::vector<u8> space = Generated(dut, 1, 1);
    EXPECT_TRUE(std::equal(&space[0], &space[4], &ImagePage(1, 1)[0]));
    EXPECT_EQ(Word(space, 4), 3u);
    // Each record gives the first block, the last block and the end of the reserve. Partition 3
    // reserves six blocks, hence the + 5. DUT 3 gets 2, 3, 3, then 4, 7, 9, then 10, 11, 11;
    // without a reserve the last two fields are equal.
    const u32 records[3][3] = {
        {m.code[2], m.code[3], m.code[3]}, {m.p3[0], m.p3[1], m.p3[0] + 5}, {m.p4[0], m.p4[1], m.p4[1]}};
    for (u32 r = 0; r < 3; ++r)
      for (u32 f = 0; f < 3; ++f) EXPECT_EQ(Word(space, 8 + 12 * r + 4 * f), records[r][f]) << r << f;
    // Records of 12 bytes from byte 8 leave room for ten ahead of byte 128. Three are used and the
    // rest must be zero, while the 16-byte slot at 128 stays 0xFF because no partition here is a
    // U-Image.
    for (u32 at = 8 + 36; at < 128; ++at) ASSERT_EQ(space[at], 0) << at;
    for (u32 at = 128; at < 144; ++at) ASSERT_EQ(space[at], 0xFF) << at;
    for (u32 at = 144; at < 268; ++at) ASSERT_EQ(space[at], 0) << at;
    // Covers the 67 words ahead of the sum itself, the 0xFF slot included, and wraps at 32 bits.
    u32 sum = 0;
    for (u32 at = 0; at < 268; at += 4) sum += Word(space, at);
    EXPECT_EQ(Word(space, 268), sum);
    ExpectCodeSpare(space, Main());

    // The list: partition 3 (0x09) tagged "ENFB" with its block repeated in record 0, partition 4 "RESB".
    const std::vector<u8> list = Generated(dut, 1, 2);
    EXPECT_EQ(Word(list, 8), m.p3[0]);
    EXPECT_EQ(Word(list, 16 + 8), m.p3[0]);
    EXPECT_EQ(Tag(list, 16 + 12), "ENFB");
    EXPECT_EQ(Word(list, 32 + 8), m.p4[0]);
    EXPECT_EQ(Tag(list, 32 + 12), "RESB");
    EXPECT_EQ(Tag(list, 12), Tag(ImagePage(1, 2), 12));
    EXPECT_EQ(Word(list, 160), 3u);
    // Partition 3's block map: the block behind it has none.
    const std::vector<u8> map = Generated(dut, 4, 0);
    EXPECT_EQ(Word(map, 0), m.p3[1]);
    EXPECT_EQ(Word(map, 4), 0xFFFFFFFFu);
    EXPECT_EQ(Generated(dut, 1, 3), ImagePage(1, 3));
  }
}

// The partition table is the one format 3 accepts, so it is the feature set alone that sends these
// lookups to the last device block.
TEST_F(MtkWctTest, FormatZeroMapsNoCodeBlock) {
  Use(0, kFormat3);
  Build(BBMgr_MTK_WCT::kId);
  ASSERT_FALSE(PowerUp(kBad));
  for (u32 L : {2u, 3u, 7u, 30u}) EXPECT_EQ(Translate(L, 2), geometry.devBlocks - 1) << L;
}

// Format 1: boot code, partition 1 holding the two ex-header copies, the FOTA block, partition 3 five good
// blocks further, a block-map partition and the U-Image last.
const std::vector<Partition> kFormat1 = {{0, 1}, {1, 2}, {3, 1}, {4, 2}, {8, 2, 0x01}, {12, 1, 0x10}};

class MtkWctFormat1Test : public MtkWctTest {
 protected:
  void SetUp() override {
    MtkWctTest::SetUp();
    Use(1, kFormat1);
    // One setting carries both copies: the low half names the first copy's block, the high half
    // the second's.
    host.SetFeature("Ex-Header Block", 1 | 2u << 16);
    host.SetFeature("Ex-Header Addr", 448);  // 64 bytes on page 0, 64 on page 1
  }
  // Up to the FOTA block at logical 3 the plain skip walk applies; from logical 4 on, five more
  // good blocks are passed over. Logical 4 is thus the tenth good block: 9 on DUT 0, but 11 on DUT
  // 3, where bad blocks 5 and 6 add two.
  static u32 Phys(const BlockSet& bad, u32 L) { return KthGoodBlock(bad, L < 4 ? L : L + 5); }
  // The socket's record: the image's 128 bytes with the blocks of partition 1 at 32 and 72.
  std::vector<u8> Record(const BlockSet& bad) const {
    // The record straddles two pages: its bytes 0 to 63 end page 0 and its bytes 64 to 127 open
    // page 1.
    const std::vector<u8> page0 = ImagePage(1, 0);
    const std::vector<u8> page1 = ImagePage(1, 1);
    std::vector<u8> record(page0.begin() + 448, page0.begin() + 512);
    record.insert(record.end(), page1.begin(), page1.begin() + 64);
    // Partition 1 is logical 1 and 2. Its first block goes to 32, its second to 36, and the second
    // again to 72 as the last one.
    hw::StoreLE32(&record[32], Phys(bad, 1));
    hw::StoreLE32(&record[36], Phys(bad, 2));
    hw::StoreLE32(&record[72], Phys(bad, 2));
    return record;
  }
};

TEST_F(MtkWctFormat1Test, LeavesFiveGoodBlocksFreeAheadOfPartitionThreeAndProgramsOnlyThePartitions) {
  Build(BBMgr_MTK_WCT::kId);
  ASSERT_FALSE(PowerUp(kBad));
  for (int dut = 0; dut < 4; ++dut)
    for (u32 L : {0u, 1u, 2u, 3u, 4u, 5u, 8u, 9u, 12u}) EXPECT_EQ(Translate(L, dut), Phys(kBad[dut], L)) << dut << " " << L;
  // Logical 6, 7, 10 and 11 are gaps between partitions; 13 and 40 lie behind the U-Image.
  for (u32 blk : {6u, 7u, 10u, 11u, 13u, 40u}) EXPECT_FALSE(host.BlockEnableGet(BLOCK_OP_PROGRAM, blk)) << blk;
}

TEST_F(MtkWctFormat1Test, TheExHeaderCopiesTheBootHeaderAndTheFotaPagesNameEachSocketsBlocks) {
  Build(BBMgr_MTK_WCT::kId);
  ASSERT_FALSE(PowerUp(kBad));
  Program();
  for (int dut = 0; dut < 4; ++dut) {
    SCOPED_TRACE(dut);
    const BlockSet& bad = kBad[dut];
    const std::vector<u8> record = Record(bad);
    // XOR over the record's 32 words, taken after the block numbers are stored, so that it follows
    // each socket's own placement.
    u32 x = 0;
    for (u32 at = 0; at < 128; at += 4) x ^= hw::LoadLE32(&record[at]);
    const std::vector<u8> boot = Generated(dut, 0, 0);
    const std::vector<u8> bootImage = ImagePage(0, 0);
    for (u32 g = 0; g < 8; ++g) {
      // The value is folded into what the image already holds at byte 24 of a group; it does not
      // replace it.
      EXPECT_EQ(Word(boot, 64 * g + 24), Word(bootImage, 64 * g + 24) ^ x) << g;
      for (u32 j = 1; j <= 6; ++j) EXPECT_EQ(hw::LoadLE16(&boot[64 * g + 48 + 2 * j]), 0u);
    }
    ExpectCodeSpare(boot, Main());
    // Both copies carry the record taken from block 1's image, while the bytes around it stay
    // those of each copy's own block. Both pages need a fresh code and checksum: record bytes 32
    // to 39 change page 0, and bytes 72 to 75 change page 1.
    for (u32 blk : {1u, 2u}) {
      std::vector<u8> first = Generated(dut, blk, 0);
      std::vector<u8> second = Generated(dut, blk, 1);
      EXPECT_TRUE(std::equal(record.begin(), record.begin() + 64, &first[448])) << blk;
      EXPECT_TRUE(std::equal(record.begin() + 64, record.end(), &second[0])) << blk;
      EXPECT_TRUE(std::equal(&first[0], &first[448], &ImagePage(blk, 0)[0])) << blk;
      EXPECT_TRUE(std::equal(&second[64], &second[Main()], &ImagePage(blk, 1)[64])) << blk;
      ExpectCodeSpare(first, Main());
      ExpectCodeSpare(second, Main());
      EXPECT_EQ(Generated(dut, blk, 2), ImagePage(blk, 2));
    }
    // The space page lists partitions 3 and 4 and names the U-Image in the slot only.
    const std::vector<u8> space = Generated(dut, 3, 1);
    // Of the six partitions the first three and the U-Image are not counted.
    EXPECT_EQ(Word(space, 4), 2u);
    const u32 records[2][3] = {{Phys(bad, 4), Phys(bad, 5), Phys(bad, 5)}, {Phys(bad, 8), Phys(bad, 9), Phys(bad, 9)}};
    for (u32 r = 0; r < 2; ++r)
      for (u32 f = 0; f < 3; ++f) EXPECT_EQ(Word(space, 8 + 12 * r + 4 * f), records[r][f]) << r << f;
    for (u32 at = 32; at < 128; ++at) ASSERT_EQ(space[at], 0) << at;
    // The U-Image is one block long, and both words of its half of the slot name that block.
    EXPECT_EQ(Word(space, 128), Phys(bad, 12));
    EXPECT_EQ(Word(space, 132), Phys(bad, 12));
    for (u32 at = 136; at < 144; ++at) ASSERT_EQ(space[at], 0xFF) << at;
    // The list keeps record 0 empty and stops ahead of the U-Image.
    const std::vector<u8> list = Generated(dut, 3, 2);
    EXPECT_EQ(Word(list, 8), 0u);
    EXPECT_EQ(Word(list, 16 + 8), Phys(bad, 4));
    EXPECT_EQ(Word(list, 32 + 8), Phys(bad, 8));
    EXPECT_EQ(Tag(list, 32 + 12), "ENFB");
    EXPECT_EQ(Word(list, 48 + 8), 0u);
    // The empty record 0 is part of the count, together with records 1 and 2.
    EXPECT_EQ(Word(list, 160), 3u);
    const std::vector<u8> map = Generated(dut, 8, 0);
    EXPECT_EQ(Word(map, 0), Phys(bad, 9));
    // Logical 10 is one past the two-block partition, yet the map names it: block 17 on DUT 3.
    EXPECT_EQ(Word(map, 4), Phys(bad, 10));
  }
}

TEST_F(MtkWctFormat1Test, AttributeBit0x20KeepsPageZeroAndStartsTheBlockMapOnPageOne) {
  std::vector<Partition> parts = kFormat1;
  // 0x21 is block-map bit 0x01 plus 0x20. The added bit moves the map one page on and leaves its
  // entries as they are.
  parts[4].attr = 0x21;
  Use(1, parts);
  Build(BBMgr_MTK_WCT::kId);
  ASSERT_FALSE(PowerUp(kBad));
  Program();
  EXPECT_EQ(Generated(3, 8, 0), ImagePage(8, 0));
  const std::vector<u8> map = Generated(3, 8, 1);
  EXPECT_EQ(Word(map, 0), Phys(kBad[3], 9));
  EXPECT_EQ(Word(map, 4), Phys(kBad[3], 10));
}

// An FS area of one region on physical blocks 16 to 271: code blocks 0 to 4, six FS blocks from logical 5,
// the region header at logical 11 and the map table at block 12, behind the header's template page.
constexpr u32 kFsStartL = 5;
// The logical start is a position in the image and the physical start a place on the device. The
// FS blocks therefore do not simply follow the code blocks.
constexpr u32 kFsStartP = 16;
constexpr u32 kFsBlocks = 6;
constexpr u32 kHeaderBlock = kFsStartL + kFsBlocks;
constexpr u32 kTableBlock = kHeaderBlock + 1;
const std::vector<Partition> kFsParts = {{0, 2}, {2, 1}, {3, 2, 0x01}};

class MtkWctFsTest : public MtkWctTest {
 protected:
  void SetUp() override {
    MtkWctTest::SetUp();
    geometry.devBlocks = 280;
    geometry.imgBlocks = kTableBlock + 1;
    // The image is built anew because the base SetUp sized its own for the smaller geometry.
    std::vector<u8> image = rig::PatternImage(geometry, geometry.imgBlocks);
    const std::size_t table = std::size_t{kTableBlock} * geometry.BlockBytes();
    // The table opens with its entry count, followed by one word for each FS block. The entries
    // run 0 to 5 in order, so FS block l is expected l places behind the region's first usable
    // block.
    hw::StoreLE32(&image[table], kFsBlocks);
    for (u32 l = 0; l < kFsBlocks; ++l) hw::StoreLE32(&image[table + 4 + 4 * l], l);
    host.SetImage(image);
    UseFs(3);
  }
  // Writes the partition and FS settings together, so that a test can call it again with another
  // format or region start before Build.
  void UseFs(u32 featureSet, u32 physStart = kFsStartP) {
    Use(featureSet, kFsParts, kFsStartL);
    host.SetFeature("FielSystem Start Physical Block", physStart);
    host.SetFeature("FileSystem Physical number of Blocks", 256);
    host.SetFeature("Map Table Offset", kTableBlock * geometry.BlockBytes());
  }
};

TEST_F(MtkWctFsTest, TheRegionFromItsPhysicalStartHoldsTheHeaderOnItsFirstGoodBlockAndTheFsBlocksBehind) {
  // Block 16 is the region's first and moves DUT 1's header to 17. Block 271 is the region's last
  // and still counts as inside it.
  const DutBlocks bad = {BlockSet{}, {1, 16}, {3, 18, 20}, {17, 100, 271}};
  Build(BBMgr_MTK_WCT::kId);
  ASSERT_FALSE(PowerUp(bad));
  for (int dut = 0; dut < 4; ++dut) {
    for (u32 L = 0; L < kFsStartL; ++L) EXPECT_EQ(Translate(L, dut), KthGoodBlock(bad[dut], L)) << dut;
    // DUT 2 shows the walk: with the header on 16 and blocks 18 and 20 bad, the FS blocks take 17,
    // 19, 21, 22, 23 and 24.
    for (u32 l = 0; l < kFsBlocks; ++l)
      EXPECT_EQ(Translate(kFsStartL + l, dut), KthGoodBlock(bad[dut], l + 1, kFsStartP)) << dut << " " << l;
    EXPECT_EQ(Translate(kHeaderBlock, dut), KthGoodBlock(bad[dut], 0, kFsStartP)) << dut;
  }
  EXPECT_TRUE(host.BlockEnableGet(BLOCK_OP_PROGRAM, kHeaderBlock));
  EXPECT_FALSE(host.BlockEnableGet(BLOCK_OP_PROGRAM, kTableBlock));
  Program();
  // The template is the last page of logical 11, right ahead of the table, but the header is
  // written to page 0.
  const std::vector<u8> pattern = ImagePage(kHeaderBlock, 3);
  for (int dut = 0; dut < 4; ++dut) {
    SCOPED_TRACE(dut);
    u32 inRegion = 0;
    for (u32 b : bad[dut]) inRegion += b >= kFsStartP && b < kFsStartP + 256 ? 1 : 0;
    const std::vector<u8> header = Generated(dut, kHeaderBlock, 0);
    std::vector<u8> expected = pattern;
    // Both words, and the spare word further down, hold the region's bad-block count plus 12: 12,
    // 13, 14 and 15 for DUT 0 to 3. The code is computed after these two stores because it covers
    // the changed data. It goes to the start of the spare area, not to byte 8 as on code pages.
    hw::StoreLE32(&expected[64], inRegion + 12);
    hw::StoreLE32(&expected[320], inRegion + 12);
    ecc::GetECCVal(expected.data(), &expected[Main()]);
    hw::StoreLE32(&expected[Main() + 12], inRegion + 12);
    EXPECT_EQ(header, expected);
    EXPECT_EQ(Generated(dut, kHeaderBlock, 1), ImagePage(kHeaderBlock, 1));
    EXPECT_EQ(Generated(dut, kFsStartL, 0), ImagePage(kFsStartL, 0));
  }
}

TEST_F(MtkWctFsTest, MoreBadBlocksInTheRegionsThanTheyCanSpareRejectsTheSocketWhateverItsTotal) {
  // Raised above 239 so that the total limit stays out of the way and only the region's own limit
  // can reject a socket.
  geometry.blkBadMax = 250;
  host.SetFailPolicy(sim::FailPolicy::TakeOutAndGoOn);
  Build(BBMgr_MTK_WCT::kId);
  BlockSet many;
  // Blocks 20 to 258 are 239 in number and lie inside the region, one over the 238 it allows. DUT
  // 1's three bad blocks lie behind the region and do not count against it.
  for (u32 b = 20; b < 20 + 239; ++b) many.insert(b);
  BlockSet outside = {272, 273, 274};
  EXPECT_FALSE(PowerUp({BlockSet{}, outside, many, {}}));
  EXPECT_TRUE(HasLine(host.EventLog(), "Found too many bad blocks in FS area: 239, on DUT2, max allowed is 238 \n"));
  ASSERT_EQ(host.FailReports().size(), 1u);
  EXPECT_EQ(host.FailReports()[0].dutMask, 0x4);
  EXPECT_EQ(Translate(kFsStartL, 1), kFsStartP + 1);
  // PowerUp returns true when the host ends the job, so the same bad blocks that took out one
  // socket now stop the run.
  host.SetFailPolicy(sim::FailPolicy::AlwaysEnd);
  EXPECT_TRUE(PowerUp({BlockSet{}, outside, many, {}}));
}

TEST_F(MtkWctFsTest, AnFsAreaBelowTheLastCodeBlockRejectsTheSocket) {
  // With the region at physical 4, DUT 2's bad block 2 pushes its five code blocks to 0, 1, 3, 4
  // and 5, past the region's start.
  UseFs(3, 4);
  host.SetFailPolicy(sim::FailPolicy::TakeOutAndGoOn);
  Build(BBMgr_MTK_WCT::kId);
  EXPECT_FALSE(PowerUp({BlockSet{}, {}, {2}, {}}));
  EXPECT_TRUE(HasLine(host.EventLog(), "FS Image start after 4, on DUT2, currently 5 \n"));
  ASSERT_EQ(host.FailReports().size(), 1u);
  EXPECT_EQ(host.FailReports()[0].dutMask, 0x4);
}

TEST_F(MtkWctFsTest, FormatOneWithAnFsPartitionRejectsEverySocket) {
  // Attribute 0x04 makes the third partition an FS partition. Its 256 blocks from 3 on end at 258,
  // inside the 280-block device, so no size check gets in ahead.
  Use(1, {{0, 2}, {2, 1}, {3, 256, 0x04}});
  host.SetFailPolicy(sim::FailPolicy::TakeOutAndGoOn);
  Build(BBMgr_MTK_WCT::kId);
  // With the last socket taken out the host ends the job.
  EXPECT_TRUE(PowerUp(kBad));
  EXPECT_EQ(std::count(host.EventLog().begin(), host.EventLog().end(), "Format 3 does not use FMD4x \n"), 4);
  ASSERT_EQ(host.FailReports().size(), 4u);
  for (int dut = 0; dut < 4; ++dut) EXPECT_EQ(host.FailReports()[dut].dutMask, 1u << dut);
}

TEST_F(MtkWctFsTest, TheSettingErrorsOfThePartitionCountAndStartNameTheirSourceLines) {
  // The number is the expected source position and also selects the wrong value below: a count of
  // 0 in the first case, a start of 281 on a 280-block device in the second.
  const std::pair<const char*, u32> cases[] = {{"Max Partitions", 457}, {"MTK Partition 1 Start", 481}};
  for (const auto& c : cases) {
    // Brings back good settings; otherwise the count of 0 left by the first case would be refused
    // before the start is looked at.
    UseFs(3);
    host.SetFeature(c.first, c.second == 457 ? 0 : 281);
    Construct(BBMgr_MTK_WCT::kId);
    try {
      Start();
      ADD_FAILURE() << c.first;
    } catch (const sim::HostException& e) {
      EXPECT_EQ(e.line, c.second);
      EXPECT_EQ(e.file, "..\\BBMgr_MTK_WCT.cpp");
    }
    // Start threw after the scheme was constructed, so the object is released here before the next
    // round constructs another.
    scheme->DeleteObj();
    scheme = nullptr;
  }
}

// Settings the scheme refuses in Initialize, each with error 553.
struct Refusal {
  // Becomes the test's name suffix, so it has to be unique and made of letters and digits.
  const char* name;
  // A plain function pointer, which works because the lambdas in the table capture nothing.
  void (*edit)(sim::SimHost&);
  const char* message;
};
class MtkWctRefusal : public MtkWctFsTest, public ::testing::WithParamInterface<Refusal> {};

TEST_P(MtkWctRefusal, InitializeRefusesTheSetting) {
  // SetUp has prepared a job that is accepted, so the edit is the only cause for a refusal.
  GetParam().edit(host);
  Construct(BBMgr_MTK_WCT::kId);
  EXPECT_HOST_ERROR(Start(), ALG_ERR_SETTING, GetParam().message);
}

// The values sit just past a limit of the 280-block job where there is one. Partition 2 starts at
// 3, so a size of 278 ends at 281. A region takes 256 blocks, so 255 give none at all, and a
// region from 30 would end at 286. A map table at byte 100 leaves no full page ahead of it for the
// header template.
INSTANTIATE_TEST_SUITE_P(
    Settings, MtkWctRefusal,
    ::testing::Values(
        Refusal{"NoPartitions", [](sim::SimHost& h) { h.SetFeature("Max Partitions", 0); },
                "Image Error: Number of Partitions set to 0."},
        Refusal{"SeventeenPartitions", [](sim::SimHost& h) { h.SetFeature("Max Partitions", 17); },
                "Image Error: Number of Partitions exceeds 16."},
        Refusal{"StartPastTheDevice", [](sim::SimHost& h) { h.SetFeature("MTK Partition 2 Start", 281); },
                "Partition Address exceeds device size."},
        Refusal{"SizePastTheDevice", [](sim::SimHost& h) { h.SetFeature("MTK Partition 2 Size", 278); },
                "MTK Partition 2 Size 278 reaches past the device end."},
        Refusal{"UnusedCodePartition",
                [](sim::SimHost& h) { h.SetFeature("MTK Partition 1 Start", 0xFFFFFFFFu); },
                "MTK Partition 1 is counted as a code partition but its Start is 0xFFFFFFFF."},
        Refusal{"MapTableInThePageAhead", [](sim::SimHost& h) { h.SetFeature("Map Table Offset", 100); },
                "Map Table Offset 100 lies below the region header page ahead of it."},
        Refusal{"TableLargerThanItsRegions",
                [](sim::SimHost& h) { h.SetFeature("FileSystem Physical number of Blocks", 255); },
                "The FS map table holds 6 blocks, its 0 regions at most 0."},
        Refusal{"RegionsPastTheDevice",
                [](sim::SimHost& h) { h.SetFeature("FielSystem Start Physical Block", 30); },
                "The FS regions reach past the device end."},
        Refusal{"UImageNotLast",
                [](sim::SimHost& h) {
                  // The fixture runs format 3, so the case changes the format as well. Partition 1
                  // then is a U-Image with partition 2 still behind it.
                  h.SetFeature("Feature set", 1);
                  h.SetFeature("MTK Partition 1 Attribute", 0x10);
                },
                "U-Image is not the last code image"},
        Refusal{"ExHeaderPastTheDevice",
                [](sim::SimHost& h) {
                  h.SetFeature("Feature set", 1);
                  // Block 280 in the high half is the second copy's, one past the last block, 279.
                  h.SetFeature("Ex-Header Block", 1 | 280u << 16);
                },
                "Ex-Header Block 1/280 lies past the device end."},
        Refusal{"ExHeaderPastItsBlock",
                [](sim::SimHost& h) {
                  h.SetFeature("Feature set", 1);
                  // The ex-header is 128 bytes long and a block holds 2048 main bytes. From 1921
                  // its last byte would fall on 2048, one too far, while 1920 would still fit.
                  h.SetFeature("Ex-Header Addr", 4 * 512 - 127);
                },
                "Ex-Header Addr 1921 puts the ex-header past its block's last page."}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
