// The boot-loader range scheme: in-place groups in the boot-loader partitions, skipping elsewhere, and each
// socket's versioned two-bit table in two good blocks of the reserved area, read back at the next power-up.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "PartitionLayout.h"
#include "RegistryRowTest.h"
#include "ecc/Bch4.h"
#include "schemes/partition/BBMgr_MBBS_MPF_BCH4.h"

namespace {
using regtest::Row;
using rig::BlockSet;
using rig::DutBlocks;

class MbbsBch4RegistryTest : public regtest::RegistryRowTest {};

TEST_P(MbbsBch4RegistryTest, TheRowAnswersEveryQueryAndTheObjectEndsWithItsTrace) { ExpectRow(); }

INSTANTIATE_TEST_SUITE_P(
    Rows, MbbsBch4RegistryTest,
    ::testing::Values(Row{BBMgr_MBBS_MPF_BCH4::kId, "Multi bad block scheme multi partition style",
                          "BBMgr_MBBS_MPF_BCH4.cpp",
                          "    Multi bad block scheme multi partition style\tID=0xF9  FileName=BBMgr_MBBS_MPF_BCH4.cpp\n",
                          "BBMgr_MBBS_MPF_BCH4: dtor\nBBMgr_Qualcomm: dtor\nBBMgr_Skip: dtor\nBadBlockMgr: dtor\n"}));

// What Translate gives for a socket that has no physical block for the logical one.
constexpr u32 kNone = 0xFFFFFFFFu;
constexpr u32 kMain = 2048;
constexpr u32 kPage = 2048 + 64;
// One sector on the device: 512 data bytes followed directly by their 8 code bytes.
constexpr u32 kChunk = 520;

// The device page back in its logical order: main area, then the spare area (codes first).
std::vector<u8> Logical(const std::vector<u8>& page) {
  // The page must be exactly kPage bytes, since the last copy runs to its end. Sector 1, for
  // example, has its data at device bytes 520 to 1031 and its code at 1032 to 1039, which go to
  // 512 and to kMain + 8. The four sectors end at 4 * 520 = 2080 = kMain + 32, so the rest of the
  // spare area keeps its offset.
  std::vector<u8> logical(kPage);
  for (u32 k = 0; k < 4; ++k) {
    std::copy_n(page.begin() + k * kChunk, 512, logical.begin() + 512 * k);
    std::copy_n(page.begin() + k * kChunk + 512, 8, logical.begin() + kMain + 8 * k);
  }
  std::copy(page.begin() + 4 * kChunk, page.end(), logical.begin() + kMain + 32);
  return logical;
}

class MbbsBch4Test : public parttest::PartitionRig {
 protected:
  void SetUp() override {
    PartitionRig::SetUp();
    geometry.mainWords = kMain;
    geometry.spareWords = 64;
    geometry.pagesPerBlock = 2;
    geometry.blkBadMax = 8;
  }
  // Size is the room the partition has in blocks, length the blocks of data in it; the order of
  // the parameters differs from that of the settings below.
  void SetPartition(u32 n, u32 start, u32 size, u32 length) {
    const std::string name = "ALG_MBBS: Partition " + std::to_string(n) + " ";
    host.SetFeature(name + "Start", start);
    host.SetFeature(name + "Length", length);
    host.SetFeature(name + "Size", size);
  }
  std::vector<u8> Table(u32 logBlk, int dut) { return Logical(PageFor(logBlk, 0, dut)); }
  // The lines are joined without separators, so a message that the log holds in several pieces is
  // still found as one text.
  std::string Log() const {
    std::string log;
    for (const std::string& line : host.EventLog()) log += line;
    return log;
  }
  // Worked out at each call because some tests change the number of blocks after SetUp.
  u32 Last() const { return geometry.devBlocks - 1; }
};

TEST_F(MbbsBch4Test, ByDefaultTheTablesGoToTheLastTwoBlocksAndOnlyTheirFirstPagesAreWritten) {
  geometry.devBlocks = geometry.imgBlocks = 4096;
  Build(BBMgr_MBBS_MPF_BCH4::kId);
  // Socket 1 loses the last block, so both of its tables move down by one good block, to 4094 and
  // 4093, while the other sockets keep 4095 and 4094.
  ASSERT_FALSE(PowerUp({BlockSet{}, {4095}, {}, {}}));
  EXPECT_EQ(Translate(4095, 0), 4095u);
  EXPECT_EQ(Translate(4094, 0), 4094u);
  EXPECT_EQ(Translate(4095, 1), 4094u);
  EXPECT_EQ(Translate(4094, 1), 4093u);
  for (const auto& table : {std::make_pair(4095u, "Bbt0"), std::make_pair(4094u, "1tbB")}) {
    const std::vector<u8> page = Table(table.first, 0);
    EXPECT_EQ(std::string(page.begin() + kMain + 56, page.begin() + kMain + 60), table.second);
    EXPECT_EQ(page[kMain + 60], 0u) << "a fresh table's version";
    EXPECT_EQ(std::vector<u8>(page.begin(), page.begin() + kMain), std::vector<u8>(kMain, 0xFF));
    std::vector<u8> buffer(geometry.BlockBytes(), kWindowByte);
    ImagePageInfo window = Window(buffer, geometry, table.first, 1);
    // The mode and the pointers start out as the opposite of what is expected, so the check proves
    // that PageDataGet sets the mode and clears each pointer. No socket gets data for page 1 of a
    // table block.
    BadBlockMgr::DATA_MODE_E mode = BadBlockMgr::DATA_MODE_SET;
    u8* data[MAX_SOCKET_NUM] = {buffer.data(), buffer.data(), buffer.data(), buffer.data()};
    scheme->PageDataGet(table.first, 1, mode, data, window);
    EXPECT_EQ(mode, BadBlockMgr::DATA_MODE_GANG);
    for (int dut = 0; dut < 4; ++dut) EXPECT_EQ(data[dut], nullptr);
  }
  // Each block takes two bits, lowest first, and 00 means bad. Block 4095 is in byte 1023 at bits
  // 6 and 7, which turns 0xFF into 0x3F.
  EXPECT_EQ(Table(4095, 1)[4095 / 4], 0x3F) << "socket 1 lists block 4095";
}

TEST_F(MbbsBch4Test, EachSectorCarriesItsFourBitBchCode) {
  Build(BBMgr_MBBS_MPF_BCH4::kId);
  ASSERT_FALSE(PowerUp({BlockSet{}, {5, 6}, {}, {}}));
  // The raw device page is used, because there each code directly follows the 512 bytes it is
  // computed over.
  const std::vector<u8> page = PageFor(Last(), 0, 1);
  for (u32 k = 0; k < 4; ++k) {
    u8 code[8];
    ecc::BCH_4bits_m13(page.data() + k * kChunk, code, 512, 8);
    EXPECT_TRUE(std::equal(code, code + 8, page.begin() + k * kChunk + 512)) << "sector " << k;
  }
  // Byte 1 holds blocks 4 to 7, so 5 and 6 clear bits 2 to 5: 0xFF becomes 0xC3. The 64 blocks
  // fill bytes 0 to 15, and byte 16 must stay erased.
  EXPECT_EQ(Logical(page)[1], 0xC3) << "blocks 5 and 6";
  EXPECT_EQ(Logical(page)[0], 0xFF);
  EXPECT_EQ(Logical(page)[16], 0xFF) << "past the last block";
}

// The first power-up finds no table, so the scheme's scan is not accepted and the marks count.
// Program then puts the tables on the devices, and the second power-up has nothing but them to go
// by. DUT 2 also has its last block bad, so its table must be found in another block of the
// reserved area.
TEST_F(MbbsBch4Test, TheNextPowerUpTakesTheStoredTableAndRaisesItsVersion) {
  detection = true;
  const std::vector<u8> image = rig::PatternImage(geometry, 64);
  host.SetImage(image);
  Build(BBMgr_MBBS_MPF_BCH4::kId);
  const DutBlocks bad = {BlockSet{}, {5, 6}, {63}, {20}};
  ASSERT_FALSE(PowerUp(bad));
  EXPECT_FALSE(schemeScanAccepted);
  Program();
  // The marks are gone; only the tables tell.
  ASSERT_FALSE(PowerUp({}));
  EXPECT_TRUE(schemeScanAccepted);
  EXPECT_EQ(badBlocks, bad);
  EXPECT_EQ(Table(Last(), 1)[1], 0xC3);
  for (int dut = 0; dut < 4; ++dut) EXPECT_EQ(Table(Last(), dut)[kMain + 60], 1u) << "DUT " << dut;
}

// On a 16-bit bus the page goes out with the bytes of every pair exchanged, and comes back in the same way.
TEST_F(MbbsBch4Test, OnASixteenBitBusTheTablePairsAreExchangedAndReadBack) {
  geometry.busWidth = 16;
  // Halving the word counts keeps the page at 2048 + 64 bytes, which Logical depends on.
  geometry.mainWords = kMain / 2;
  geometry.spareWords = 32;
  detection = true;
  host.SetImage(rig::PatternImage(geometry, 64));
  Build(BBMgr_MBBS_MPF_BCH4::kId);
  const DutBlocks bad = {BlockSet{}, {5, 6}, {}, {30}};
  ASSERT_FALSE(PowerUp(bad));
  std::vector<u8> page = PageFor(Last(), 0, 1);
  // The pairs have to be put right over the whole page before Logical runs, since the sector
  // borders are those of the unswapped page.
  for (u32 i = 0; i < page.size(); i += 2) std::swap(page[i], page[i + 1]);
  const std::vector<u8> logical = Logical(page);
  EXPECT_EQ(std::string(logical.begin() + kMain + 56, logical.begin() + kMain + 60), "Bbt0");
  EXPECT_EQ(logical[1], 0xC3);
  Program();
  ASSERT_FALSE(PowerUp({}));
  EXPECT_TRUE(schemeScanAccepted);
  EXPECT_EQ(badBlocks, bad);
}

TEST_F(MbbsBch4Test, AnInitVersionIsWrittenAsTheVersion) {
  host.SetFeature("MBBS BCH4: BB-Table Init Version", 7);
  Build(BBMgr_MBBS_MPF_BCH4::kId);
  ASSERT_FALSE(PowerUp({}));
  EXPECT_EQ(Table(Last(), 2)[kMain + 60], 7u);
}

TEST_F(MbbsBch4Test, AGroupWithoutAGoodBlockFailsTheSocket) {
  SetPartition(0, 3, 6, 6);
  SetPartition(1, 9, 20, 10);
  Build(BBMgr_MBBS_MPF_BCH4::kId);
  // Blocks 3, 4 and 5 leave socket 0 a group without a good block, while socket 1 with 4, 5 and 7
  // bad still has one in each group. Within the groups a good block stays where it is and a bad
  // one has no replacement, hence 3 to 3, 4 to none and 6 to 6.
  EXPECT_FALSE(PowerUp({BlockSet{3, 4, 5}, {4, 5, 7}, {}, {}}));
  EXPECT_NE(Log().find("Not enough blocks in partition 0 on SKT 4 \n"), std::string::npos) << Log();
  ASSERT_EQ(host.FailReports().size(), 1u);
  EXPECT_EQ(Translate(3, 1), 3u);
  EXPECT_EQ(Translate(4, 1), kNone);
  EXPECT_EQ(Translate(6, 1), 6u);
  EXPECT_EQ(Translate(9, 1), 9u) << "partition 1 skips";
}

TEST_F(MbbsBch4Test, NoGoodBlockInTheTableAreaFailsTheSocket) {
  Build(BBMgr_MBBS_MPF_BCH4::kId);
  // The four blocks at the end are all bad on DUT 3, so neither copy of its table has a place. The
  // other sockets keep theirs, and the log calls DUT 3 SKT 1.
  EXPECT_FALSE(PowerUp({BlockSet{}, {}, {}, {60, 61, 62, 63}}));
  EXPECT_NE(Log().find("Not enough blocks to store BBTable on SKT 1 \n"), std::string::npos) << Log();
  EXPECT_EQ(Translate(Last(), 3), kNone);
  EXPECT_EQ(Translate(Last(), 2), Last());
}

struct RefusalCase {
  const char* name;
  u32 mainWords, devBlocks;
  std::vector<std::pair<std::string, u32>> features;
  const char* message;
};

// The cases run on the fixture's geometry, with the main area and the number of blocks replaced by
// each case. With two bits a block, the 2048 bytes of a large page hold 8192 blocks, so 8193 is
// the first number refused. One reserved block is too few for the two copies of the table.
class MbbsBch4RefusalTest : public MbbsBch4Test, public ::testing::WithParamInterface<RefusalCase> {};

TEST_P(MbbsBch4RefusalTest, InitializeRefusesTheSetting) {
  const RefusalCase& c = GetParam();
  geometry.mainWords = c.mainWords;
  geometry.devBlocks = geometry.imgBlocks = c.devBlocks;
  for (const auto& feature : c.features) host.SetFeature(feature.first, feature.second);
  Construct(BBMgr_MBBS_MPF_BCH4::kId);
  scheme->GetBadBlockMarkOffset();
  EXPECT_HOST_ERROR(scheme->Initialize(), ALG_ERR_SETTING, c.message);
}

INSTANTIATE_TEST_SUITE_P(
    Settings, MbbsBch4RefusalTest,
    ::testing::Values(
        RefusalCase{"SmallPages", 512, 64, {}, "This BBM only support large page device."},
        RefusalCase{"TooManyBlocks", kMain, 8193, {}, "BBTable format is wrong."},
        RefusalCase{"OneReservedBlock", kMain, 64, {{"BB-Table reserved block number", 1}},
                    "BB-Table location or reserved block number error."},
        RefusalCase{"AreaBelowBlockZero", kMain, 64, {{"BB-Table location", 2}},
                    "BB-Table location or reserved block number error."},
        RefusalCase{"LocationPastTheDevice", kMain, 64, {{"BB-Table location", 64}},
                    "BB-Table location or reserved block number error."},
        RefusalCase{"GroupOfNoBlocks", kMain, 64, {{"MBBS BCH4: Blocks Group for U-Boot", 0}},
                    "Blocks Group for U-Boot must be at least 1."},
        RefusalCase{"RangePastTheTable", kMain, 64, {{"ALG_MBBS: BBS 0 partition", 16}}, "BBS Partition index error."},
        RefusalCase{"BootLoaderNotInGroups",
                    kMain,
                    64,
                    {{"ALG_MBBS: Partition 0 Start", 0}, {"ALG_MBBS: Partition 0 Length", 5},
                     {"ALG_MBBS: Partition 0 Size", 6}},
                    "U-Boot Size must be multiple of Blocks Group."}),
    [](const auto& info) { return std::string(info.param.name); });

// Only blocks 0 to 5 hold partition data, so the selection first takes out all the others, the
// table blocks included. The last two changes must switch blocks 63 and 62 back on; in the other
// order the selection would drop them again and the tables would not be programmed.
TEST_F(MbbsBch4Test, TheTwoLastBlocksAreSelectedAgainWithAWarningWhenTheHostHadThem) {
  SetPartition(0, 0, 6, 6);
  Build(BBMgr_MBBS_MPF_BCH4::kId);
  const auto& changes = host.BlockEnableChanges(BLOCK_OP_PROGRAM);
  ASSERT_GE(changes.size(), 2u);
  EXPECT_EQ(changes[changes.size() - 2], std::make_pair(Last(), 1u));
  EXPECT_EQ(changes.back(), std::make_pair(Last() - 1, 1u));
  EXPECT_EQ(Log().find("Warning: BBT reserved block"), std::string::npos) << "the selection had taken them out";
}

TEST_F(MbbsBch4Test, APartitionOverTheTableBlocksGetsAWarningForEach) {
  // The data covers blocks 0 to 62 of a 64-block partition. The warning counts from 1: its block
  // 63 is block 62, which holds data and a table, and its block 64 is block 63, already deselected
  // behind the data.
  SetPartition(0, 0, 64, 63);
  Build(BBMgr_MBBS_MPF_BCH4::kId);
  EXPECT_EQ(Log().find("Warning: BBT reserved block 64 may"), std::string::npos) << "taken out as a tail";
  EXPECT_NE(Log().find("Warning: BBT reserved block 63 may be replaced with BBT information!\n"), std::string::npos)
      << Log();
}

}  // namespace
