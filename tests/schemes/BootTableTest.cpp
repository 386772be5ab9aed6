// Block pairs with boot-table pages patched per socket: the pairs, the fields, the codes and the refusals.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "PartitionLayout.h"
#include "bbm/BbmTestUtil.h"
#include "ecc/Bch13.h"
#include "schemes/partition/BBMgr_Skip_Partition_Table.h"

namespace {
using bbmtest::HasLine;
using rig::BlockSet;

// Reads two bytes, low byte first. Table entries lie four bytes apart, so a check through this
// helper says nothing about an entry's upper two bytes.
u32 Field(const std::vector<u8>& page, u32 offset) { return page[offset] | page[offset + 1] << 8; }

// 4,096 blocks of 128 pages of 4,096 + 128 bytes with the table settings at their defaults.
class BootTableTest : public parttest::PartitionRig {
 protected:
  // The go-on policy keeps a reported socket from ending the operation, so a test can read the
  // fail report and still inspect the pages of all sockets.
  void SetUp() override {
    PartitionRig::SetUp();
    geometry.devBlocks = 4096;
    geometry.imgBlocks = 4096;
    geometry.pagesPerBlock = 128;
    geometry.mainWords = 4096;
    geometry.spareWords = 128;
    geometry.blkBadMax = 80;
    host.SetFailPolicy(sim::FailPolicy::AlwaysGoOn);
  }
  // The 13-byte code sector s of `page` must hold.
  static std::vector<u8> SectorCode(const std::vector<u8>& page, u32 s) {
    // The code covers 515 bytes, the sector's 512 main bytes and the first 3 of its 16 spare
    // bytes, so a change to those 3 bytes changes the code too.
    std::vector<u8> message(page.begin() + 512 * s, page.begin() + 512 * (s + 1));
    message.insert(message.end(), page.begin() + 4096 + 16 * s, page.begin() + 4096 + 16 * s + 3);
    std::vector<u8> code(13);
    ecc::Ecc_13B_BCH(message.data(), code.data());
    return code;
  }
  static std::vector<u8> StoredCode(const std::vector<u8>& page, u32 s) {
    return std::vector<u8>(page.begin() + 4096 + 16 * s + 3, page.begin() + 4096 + 16 * s + 16);
  }
};

// A table index counts two pages as one: a block pair holds 128 / 2 = 64 indexes, so 235 is 3 x 64
// + 43, which is page 86 of the fourth pair. The take-outs are compared in order, from block 63
// down to 0.
TEST_F(BootTableTest, TheDefaultsPairTheTablePartitionAndLeaveBlocks0To63Unprogrammed) {
  Build(BBMgr_Skip_Partition_Table::kId);
  std::vector<u32> outside;
  for (u32 blk = 64; blk-- > 0;) outside.push_back(blk);
  EXPECT_EQ(parttest::ProgramTakeOuts(host), outside);
  EXPECT_EQ(scheme->NumBlocksProgGet(), 3888u);
  ASSERT_FALSE(PowerUp({}));
  for (u32 blk : {64u, 65u, 3887u, 3888u, 4095u}) EXPECT_EQ(Translate(blk, 0), blk);
  EXPECT_TRUE(HasLine(host.EventLog(), "Partition 1 nStart Block = 0x40, Length = 0xec0, Free Block Num = 0xD0,"));
  // Index 235 is page 86 of blocks 70 and 71: the free area's 104 pairs.
  const std::vector<u8> page = PageFor(70, 86, 0);
  EXPECT_EQ(Field(page, 2256), 104u);
  EXPECT_EQ(Field(page, 2260), 3888u);
  EXPECT_EQ(Field(page, 2260 + 4 * 103), 4094u);
  for (u32 s = 0; s < 8; ++s) EXPECT_EQ(StoredCode(page, s), SectorCode(page, s)) << "sector " << s;
}

// The walk maps two blocks at once, so 71 moves along with bad block 70. The shift lasts to the
// end of the data: block 3887 lands on 3889, inside the free area. Socket 0 shows that the shift
// is kept per socket.
TEST_F(BootTableTest, ABadBlockMovesItsPairAndEveryLaterOneByTwo) {
  Build(BBMgr_Skip_Partition_Table::kId);
  ASSERT_FALSE(PowerUp({BlockSet{}, {70}, {}, {}}));
  EXPECT_EQ(Translate(70, 1), 72u);
  EXPECT_EQ(Translate(71, 1), 73u);
  EXPECT_EQ(Translate(3887, 1), 3889u);
  EXPECT_EQ(Translate(70, 0), 70u);
  const std::vector<u8> page = PageFor(64, 0, 1);
  EXPECT_EQ(Field(page, 12 + 4 * 3), 72u);
  EXPECT_EQ(Field(page, 12 + 4 * 2), 68u);
  EXPECT_EQ(Field(page, 3288), 2u);
  EXPECT_EQ(Field(page, 3284), 4030u);
  EXPECT_EQ(Field(PageFor(64, 0, 0), 12 + 4 * 3), 70u);
  // Data pairs of index 0: logical 112, 114, ..., 126.
  EXPECT_EQ(Field(page, 1208), 114u);
  EXPECT_EQ(Field(page, 1804), 64u);
  // These are the sectors with fields, at bytes 12, 1208, 1804 and 3284. Sector 1, bytes 512 to
  // 1023, gets none, so its code bytes keep what the image put there.
  for (u32 s : {0u, 2u, 3u, 6u}) EXPECT_EQ(StoredCode(page, s), SectorCode(page, s)) << "sector " << s;
  EXPECT_EQ(StoredCode(page, 1), std::vector<u8>(13, kWindowByte));
}

// Byte 3288 counts blocks, two for a skipped pair. Socket 0 loses the one pair 70/71 and shows 2;
// on socket 1 blocks 71 and 200 lie in different pairs and give 4.
TEST_F(BootTableTest, BothBlocksOfAPairCountOnce) {
  Build(BBMgr_Skip_Partition_Table::kId);
  ASSERT_FALSE(PowerUp({BlockSet{70, 71}, {71, 200}, {}, {}}));
  EXPECT_EQ(Field(PageFor(66, 2, 0), 3288), 2u);
  EXPECT_EQ(Field(PageFor(66, 2, 1), 3288), 4u);
  // The page index of page 2 of block 66 is 65: data pairs from 112 + 16 x 65.
  EXPECT_EQ(Field(PageFor(66, 2, 0), 1208), 112u + 16 * 65 + 2);
  EXPECT_EQ(Field(PageFor(66, 2, 0), 1804), 66u);
}

// The eight entries fill bytes 16 to 47: logical 112 to 126 in steps of 2, moved up by 2 because
// block 112 is bad. Bytes 12 and 48 lie just outside the list and must stay as the image has them.
TEST_F(BootTableTest, AnOddPageGetsOnlyTheEightDataPairsAndTheSector0Code) {
  Build(BBMgr_Skip_Partition_Table::kId);
  ASSERT_FALSE(PowerUp({BlockSet{112}, {}, {}, {}}));
  const std::vector<u8> page = PageFor(64, 1, 0);
  EXPECT_EQ(Field(page, 16), 114u);
  EXPECT_EQ(Field(page, 16 + 4 * 7), 128u);
  EXPECT_EQ(page[48], kWindowByte);
  EXPECT_EQ(page[12], kWindowByte);
  EXPECT_EQ(Field(page, 3284), kWindowByte | kWindowByte << 8);
  EXPECT_EQ(StoredCode(page, 0), SectorCode(page, 0));
  EXPECT_EQ(StoredCode(page, 2), std::vector<u8>(13, kWindowByte));
}

// Index 235 is the last one, so the table ends with page 87 of blocks 70 and 71. The two
// inequalities hold the near side of that edge.
TEST_F(BootTableTest, TheLastTablePagesAndOtherBlocksGoOutAsTheImageHoldsThem) {
  Build(BBMgr_Skip_Partition_Table::kId);
  ASSERT_FALSE(PowerUp({}));
  const std::vector<u8> plain(geometry.PageBytes(), kWindowByte);
  EXPECT_EQ(PageFor(70, 88, 0), plain);
  EXPECT_EQ(PageFor(71, 127, 2), plain);
  EXPECT_EQ(PageFor(72, 0, 0), plain);
  EXPECT_NE(PageFor(71, 87, 0), plain);
  EXPECT_NE(PageFor(69, 127, 0), plain);
}

// The data run from 64 to 64 + 4030 - 1 = 4093. One bad pair moves the last data pair to 4094 and
// 4095, which still fits; two would move it to 4096. The log counts sockets downward, so index 1
// is named DUT3 while the report's mask has bit 1.
TEST_F(BootTableTest, ASocketWhosePairsPassTheDeviceEndIsReported) {
  // The data may run on into the free area, but not past the device.
  host.SetFeature("SPWT:Table Partition Block Number", 4030);
  host.SetFeature("SPWT:Free Block Numer", 2);
  Build(BBMgr_Skip_Partition_Table::kId);
  EXPECT_FALSE(PowerUp({BlockSet{100}, {100, 200}, {}, {}}));
  ASSERT_EQ(host.FailReports().size(), 1u);
  EXPECT_EQ(host.FailReports()[0].dutMask, 1u << 1);
  EXPECT_TRUE(HasLine(host.EventLog(), "Not enough blocks in partition 1 on DUT3 \n"));
  EXPECT_NE(Debug().find("endBlock = 4093, m_dev_blocks = 4096, map = -1\n"), std::string::npos);
  // Its free area got no pair, nor did DUT 0's, whose data reach into it; the others' got one.
  EXPECT_EQ(Field(PageFor(70, 86, 1), 2256), 0u);
  EXPECT_EQ(Field(PageFor(70, 86, 0), 2256), 0u);
  EXPECT_EQ(Field(PageFor(70, 86, 2), 2256), 1u);
  EXPECT_EQ(Field(PageFor(70, 86, 2), 2260), 4094u);
}

// Logical blocks from 3888 on are the free area: the last data block there still has its pair.
TEST_F(BootTableTest, DataReachingIntoTheFreeAreaAreMappedThereAndChecked) {
  // The data end at 64 + 3900 - 1 = 3963. The free list loses one pair to the shift, 103 instead
  // of 104, and the data inside the area take nothing more off that count.
  host.SetFeature("SPWT:Table Partition Block Number", 3900);
  Build(BBMgr_Skip_Partition_Table::kId);
  EXPECT_FALSE(PowerUp({BlockSet{}, {100}, {}, {}}));
  EXPECT_TRUE(host.FailReports().empty());
  EXPECT_EQ(Translate(3963, 1), 3965u);
  EXPECT_EQ(Field(PageFor(70, 86, 1), 2256), 103u);
}

// With a free area of 4 blocks the image reaches block 4091, well behind the data's end at 3839.
TEST_F(BootTableTest, AnImageBlockBehindTheDataWithoutAPairFailsItsSocketAndGetsNoData) {
  // Socket 0 shifts by 4, so image block 4091 just fits on 4095. Socket 1 shifts by 6: 4089 takes
  // 4095 and 4090 has nothing left. The page is still handed out in set mode, with a null pointer
  // for that socket, so the other three go on.
  host.SetFeature("SPWT:Free Block Numer", 4);
  Build(BBMgr_Skip_Partition_Table::kId);
  EXPECT_FALSE(PowerUp({BlockSet{100, 200}, {100, 200, 300}, {}, {}}));
  ASSERT_EQ(host.FailReports().size(), 1u);
  EXPECT_EQ(host.FailReports()[0].dutMask, 1u << 1);
  EXPECT_TRUE(HasLine(host.EventLog(), "Not enough blocks in partition 1 for image block 4090 on DUT3 \n"));
  EXPECT_EQ(Translate(4089, 1), 4095u);
  EXPECT_EQ(Translate(4090, 1), BadBlockMgr::kNoBlock);
  EXPECT_EQ(Translate(4091, 0), 4095u);
  const PageHandOut out = HandOut(4090, 0);
  EXPECT_EQ(out.mode, BadBlockMgr::DATA_MODE_SET);
  EXPECT_EQ(out.data[1], nullptr);
  for (int dut : {0, 2, 3}) EXPECT_NE(out.data[dut], nullptr) << "DUT " << dut;
}

TEST_F(BootTableTest, TableFieldsOfLogicalBlocksPastTheDeviceHoldNoBlock) {
  host.SetFeature("SPWT:Data Partition Start Block", 1000);
  Build(BBMgr_Skip_Partition_Table::kId);
  ASSERT_FALSE(PowerUp({}));
  // Index 235 names logical blocks 1000 + 16 x 235 + k, past block 4095 from k = 0.
  const std::vector<u8> page = PageFor(70, 86, 0);
  EXPECT_EQ(Field(page, 1208), 0xFFFFu);
  EXPECT_EQ(Field(PageFor(64, 0, 0), 1208), 1000u);
}

struct RefusalCase {
  const char* name;
  u32 mainBytes, spareBytes, pages;
  const char* feature;
  u32 value;
  u32 code;
  const char* message;
};

class BootTableRefusalTest : public BootTableTest, public ::testing::WithParamInterface<RefusalCase> {};

// The last check demands that a refusal comes before blocks are taken out of programming, so a
// refused run leaves the program enables untouched.
TEST_P(BootTableRefusalTest, InitializeRefusesWhatTheTableCannotServe) {
  const RefusalCase& c = GetParam();
  geometry.mainWords = c.mainBytes;
  geometry.spareWords = c.spareBytes;
  geometry.pagesPerBlock = c.pages;
  if (c.feature != nullptr) host.SetFeature(c.feature, c.value);
  Construct(BBMgr_Skip_Partition_Table::kId);
  EXPECT_HOST_ERROR(scheme->Initialize(), c.code, c.message);
  EXPECT_TRUE(host.BlockEnableChanges(BLOCK_OP_PROGRAM).empty());
}

// Page 235 must fall in the fourth pair: 3 x (pages / 2) <= 235 < 4 x (pages / 2) gives 59 to 78,
// so 118 to 157 pages. The free list has room for 256 pairs between bytes 2260 and 3284, hence 512
// blocks. Eight table blocks from 3882 would reach 3889, past the free area's start at 3888.
INSTANTIATE_TEST_SUITE_P(
    Cases, BootTableRefusalTest,
    ::testing::Values(
        RefusalCase{"MainAreaOf2048Bytes", 2048, 64, 128, nullptr, 0, ALG_ERR_CONFIG,
                    "Skip in Partitions with Table needs a main area of at least 3584 bytes for its table fields and "
                    "sector codes, the device has 2048."},
        RefusalCase{"EightSpareBytesASector", 4096, 64, 128, nullptr, 0, ALG_ERR_CONFIG,
                    "Skip in Partitions with Table needs 16 spare bytes per 512-byte sector, the device has 64 for 8 "
                    "sectors."},
        RefusalCase{"NoPage235", 4096, 128, 64, nullptr, 0, ALG_ERR_CONFIG,
                    "Skip in Partitions with Table needs blocks of 118 to 157 pages to hold table page 235, the "
                    "device has 64."},
        RefusalCase{"Page235OutsideTheLastPair", 4096, 128, 256, nullptr, 0, ALG_ERR_CONFIG,
                    "Skip in Partitions with Table needs blocks of 118 to 157 pages to hold table page 235, the "
                    "device has 256."},
        RefusalCase{"OddTableStart", 4096, 128, 128, "SPWT:Table Partition Start Block", 65, ALG_ERR_SETTING,
                    "SPWT:Table Partition Start Block 65 is odd: the partition is placed in block pairs."},
        RefusalCase{"FreeListPastTheFields", 4096, 128, 128, "SPWT:Free Block Numer", 514, ALG_ERR_SETTING,
                    "SPWT:Free Block Numer 514 is more than the 512 blocks the table page lists."},
        RefusalCase{"TableInTheFreeArea", 4096, 128, 128, "SPWT:Table Partition Start Block", 3882, ALG_ERR_SETTING,
                    "The table blocks from block 3882 do not lie below the free area of 208 blocks."},
        RefusalCase{"OddFreeArea", 4096, 128, 128, "SPWT:Free Block Numer", 207, ALG_ERR_SETTING,
                    "SPWT:Free Block Numer 207 starts the free area at odd block 3889: the free area is listed in "
                    "block pairs."},
        RefusalCase{"DataPastTheDevice", 4096, 128, 128, "SPWT:Table Partition Block Number", 4033, ALG_ERR_SETTING,
                    "The table partition's 4033 data blocks from block 64 run past the device."}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
