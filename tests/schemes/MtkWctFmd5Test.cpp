// The FMD5 file system of the MTK WCT schemes: code partitions placed through the FS map table, regions from
// the image's headers with their data blocks replaced group by group, and the mapping-table pages that record
// each socket's replacements.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "MtkFmd5Model.h"
#include "MtkLayout.h"
#include "MtkWctLayout.h"
#include "bbm/BbmTestUtil.h"
#include "ecc/HammingWords.h"
#include "schemes/fs/BBMgr_MTK_WCT.h"
#include "schemes/fs/BBMgr_MTK_WCT_V306.h"
#include "schemes/fs/MtkFmd5Regions.h"

namespace {
using bbmtest::HasLine;
using rig::BlockSet;
using rig::DutBlocks;
using mtkwct::Partition;

constexpr u32 kNoFs = 0xFFFFFFFFu;
constexpr u32 kFmd5 = 0x0500;
// The map table in the header block 0, its entries crossing from page 0 into page 1.
constexpr u32 kTableOffset = 480;
constexpr u32 kFsStart = 10;
constexpr u32 kFsPhysStart = 30;
constexpr u32 kImageBlocks = 22;
const fmd5::Shape kShape{512, 16, 4};

// Format 3: header block 0, partition 1 with the FOTA list, a block-map partition; the FS disk of twelve
// blocks from 10: region 0 (one lead block, two groups) and region 1 (two lead blocks, one group whose
// mapping table spans two pages).
const std::vector<Partition> kParts = {{1, 2}, {3, 2}, {5, 2, 0x01}};
const std::vector<fmd5::Code> kCode = {{1, 2}, {3, 2}, {5, 2}};
const std::vector<u32> kTable = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11};
const std::vector<fmd5::Region> kRegions = {
    {10, 1, 2, 4, 24, 4, {{30, 0}, {31, 1}, {32, 0}, {33, 1}, {34, 0}, {35, 1}, {36, 0}, {37, 1}, {38, 0}, {39, 0}}},
    {16, 2, 1, 3, 600, 3, {{40, 0}, {41, 0}, {42, 0}, {43, 0}, {44, 0}, {45, 0}, {46, 0}, {47, 0}}}};
// DUT 1: region 0's first data block; DUT 2: partition 0 and two of region 0's group 1; DUT 3: a code table
// entry, region 0's mapping-table candidate and two of region 1's data blocks.
const DutBlocks kBad = {BlockSet{}, {30}, {1, 31, 33}, {4, 39, 40, 41}};

u32 Word(const std::vector<u8>& page, u32 at) { return hw::LoadLE32(&page[at]); }

class MtkWctFmd5Test : public mtktest::MtkRig {
 public:
  // The case tables edit the image and the settings.
  using mtktest::MtkRig::geometry;
  using mtktest::MtkRig::host;
  void Settings(u32 featureSet, const std::vector<Partition>& parts, u32 fsStart) {
    mtkwct::SetImageSettings(host, featureSet, parts, fsStart);
    host.SetFeature("FMD Version", kFmd5);
    host.SetFeature("Map Table Offset", kTableOffset);
    host.SetFeature("FielSystem Start Physical Block", kFsPhysStart);
  }
  // The image of `table` and `regions`; edit changes it before the host takes it.
  void MakeImage(const std::function<void(std::vector<u8>&)>& edit = nullptr) {
    std::vector<u8> image = rig::PatternImage(geometry, geometry.imgBlocks);
    fmd5::WriteTable(image, kShape, kTableOffset, table);
    for (const fmd5::Region& r : regions) fmd5::WriteRegion(image, kShape, r);
    if (edit) edit(image);
    host.SetImage(image);
  }

  std::vector<fmd5::Region> regions;
  std::vector<u32> table;

 protected:
  void SetUp() override {
    geometry.devBlocks = 64;
    geometry.imgBlocks = kImageBlocks;
    geometry.pagesPerBlock = kShape.pagesPerBlock;
    geometry.mainWords = kShape.mainBytes;
    geometry.spareWords = kShape.spareBytes;
    regions = kRegions;
    table = kTable;
    Settings(3, kParts, kFsStart);
  }
  void BuildFmd5(u32 id) {
    MakeImage();
    Build(id);
  }
  // Built, powered up with kBad and programmed.
  void ProgramFmd5() {
    BuildFmd5(BBMgr_MTK_WCT::kId);
    ASSERT_FALSE(PowerUp(kBad));
    Program();
  }
  fmd5::Socket Model(int dut, const std::vector<fmd5::Code>& code = kCode) const {
    return fmd5::Place(code, table, regions, {badBlocks[dut].begin(), badBlocks[dut].end()});
  }
  std::vector<u8> Generated(int dut, u32 logBlk, u32 page) { return DevicePage(dut, Translate(logBlk, dut), page); }
  // The image page with the header layout's code and no value.
  std::vector<u8> WithHeaderSpare(std::vector<u8> page) const {
    ecc::GetECCVal(page.data(), &page[Main()]);
    return page;
  }
};

TEST_F(MtkWctFmd5Test, EachSocketsCodeAndFsBlocksFollowTheTableAndTheRegionsGroups) {
  BuildFmd5(BBMgr_MTK_WCT::kId);
  ASSERT_FALSE(PowerUp(kBad));
  for (int dut = 0; dut < 4; ++dut) {
    const fmd5::Socket m = Model(dut);
    for (const auto& [logical, phys] : m.phys) EXPECT_EQ(Translate(logical, dut), phys) << dut << " " << logical;
  }
  // Spot checks of the model: the bad data block takes its group's first reserve entry, two bad blocks of a
  // group take consecutive group entries, a bad table entry shifts the partition, a bad mapping-table
  // candidate gives the next lower group-0 entry.
  EXPECT_EQ(Translate(12, 1), 34u);
  EXPECT_EQ(Translate(13, 2), 35u);
  EXPECT_EQ(Translate(15, 2), 37u);
  EXPECT_EQ(Translate(3, 2), 3u);
  EXPECT_EQ(Translate(5, 0), 4u);
  EXPECT_EQ(Translate(5, 3), 5u);
  EXPECT_EQ(Translate(6, 3), 6u);
  EXPECT_EQ(Translate(11, 3), 38u);
  EXPECT_EQ(Translate(11, 0), 39u);
  EXPECT_EQ(Translate(19, 3), 43u);
  EXPECT_EQ(Translate(20, 3), 44u);
  // Lead blocks and the blocks between the code and the FS area are never programmed.
  for (u32 blk : {0u, 7u, 9u, 10u, 16u, 17u}) EXPECT_FALSE(host.BlockEnableGet(BLOCK_OP_PROGRAM, blk)) << blk;
  for (u32 blk : {1u, 6u, 11u, 12u, 18u, 21u}) EXPECT_TRUE(host.BlockEnableGet(BLOCK_OP_PROGRAM, blk)) << blk;
}

TEST_F(MtkWctFmd5Test, MappingTablePagesRecordEachSocketsReplacements) {
  ProgramFmd5();
  for (int dut = 0; dut < 4; ++dut) {
    SCOPED_TRACE(dut);
    const fmd5::Socket m = Model(dut);
    for (u32 r = 0; r < regions.size(); ++r) {
      const u32 blk = regions[r].TableBlock();
      for (u32 page = 0; page * Main() < regions[r].tableBytes; ++page) {
        const std::vector<u8> expected = fmd5::MappingTablePage(ImagePage(blk, page), kShape, m, r, regions[r], page);
        EXPECT_EQ(Generated(dut, blk, page), WithHeaderSpare(expected)) << r << " " << page;
      }
      // Pages past the table are the image's.
      EXPECT_EQ(Generated(dut, blk, 3), ImagePage(blk, 3));
    }
    EXPECT_EQ(Generated(dut, 12, 0), ImagePage(12, 0));
  }
  // DUT 2's two group-1 replacements: rows 2 and 3 at data blocks 1 and 3, the group's next row 4.
  const std::vector<u8> page = Generated(2, 11, 0);
  EXPECT_EQ(hw::LoadLE16(&page[2]), 2u);
  EXPECT_EQ(hw::LoadLE16(&page[6]), 3u);
  EXPECT_EQ(hw::LoadLE16(&page[24 - 16 + 2]), 4u);
  // DUT 3's region 1 group word lies on the table's second page.
  EXPECT_EQ(hw::LoadLE16(&Generated(3, 18, 1)[600 - 16 - 512]), 5u);
}

TEST_F(MtkWctFmd5Test, FotaRecordsAndBlockMapsGiveTableIndexesAndTheBootHeaderBlocks) {
  ProgramFmd5();
  for (int dut = 0; dut < 4; ++dut) {
    SCOPED_TRACE(dut);
    const fmd5::Socket m = Model(dut);
    const std::vector<u8> boot = Generated(dut, 1, 0);
    for (u32 g = 0; g < 8; ++g) EXPECT_EQ(hw::LoadLE16(&boot[64 * g + 50]), m.phys.at(2));
    const std::vector<u8> list = Generated(dut, 3, 3);
    EXPECT_EQ(Word(list, 8), m.index.at(3));
    EXPECT_EQ(Word(list, 16 + 8), m.index.at(5));
    EXPECT_EQ(Word(list, 160), 2u);
    const std::vector<u8> map = Generated(dut, 5, 0);
    EXPECT_EQ(Word(map, 0), m.index.at(6));
    EXPECT_EQ(Word(map, 4), 0xFFFFFFFFu);  // block 7 is no partition's
  }
}

class MtkWctFmd5Schemes : public MtkWctFmd5Test, public ::testing::WithParamInterface<u32> {};

TEST_P(MtkWctFmd5Schemes, EachPowerUpStartsFromEmptyRemapLists) {
  ose::DebugOutputClear();
  BuildFmd5(GetParam());
  ASSERT_FALSE(PowerUp({BlockSet{}, {30}, {}, {}}));
  // Only scheme 178 traces its steps.
  EXPECT_EQ(Debug().find("BBMgr_MTK_WCT: FMD5MapBlocks\n") != std::string::npos, GetParam() == BBMgr_MTK_WCT::kId);
  // One bad block again, outside the FS: the first scan's entry must not come back.
  ASSERT_FALSE(PowerUp({BlockSet{}, {5}, {}, {}}));
  Program();
  EXPECT_EQ(Generated(1, 11, 0), WithHeaderSpare(ImagePage(11, 0)));
}

TEST_P(MtkWctFmd5Schemes, OnlyV306MovesARotatedPartitionsFirstBlockBehindItsLast) {
  // Partition 1's four table entries name blocks 20 to 23.
  table = {0, 20, 21, 22, 23};
  regions.clear();
  Settings(3, {{1, 1}, {2, 4, 0x40}}, kNoFs);
  BuildFmd5(GetParam());
  ASSERT_FALSE(PowerUp({}));
  const bool v306 = GetParam() == BBMgr_MTK_WCT_V306::kId;
  const std::vector<u32> blocks = v306 ? std::vector<u32>{21, 22, 23, 20} : std::vector<u32>{20, 21, 22, 23};
  for (u32 k = 0; k < 4; ++k) EXPECT_EQ(Translate(2 + k, 2), blocks[k]) << k;
  Program();
  // The FOTA list names the partition by its first block's table index.
  EXPECT_EQ(Word(Generated(2, 2, 3), 8), v306 ? 2u : 1u);
}

INSTANTIATE_TEST_SUITE_P(Ids, MtkWctFmd5Schemes, ::testing::Values(BBMgr_MTK_WCT::kId, BBMgr_MTK_WCT_V306::kId));

TEST_F(MtkWctFmd5Test, AReserveAndTheGapAheadOfPartitionThreeMoveTheTablePosition) {
  table.clear();
  for (u32 j = 0; j < 20; ++j) table.push_back(j);
  regions.clear();
  Settings(3, {{1, 1}, {2, 1}, {3, 1, 0, 3}, {4, 1}}, kNoFs);
  BuildFmd5(BBMgr_MTK_WCT::kId);
  ASSERT_FALSE(PowerUp({BlockSet{}, {2}, {}, {}}));
  // Partition 3: three entries from partition 2's, then five more.
  EXPECT_EQ(Translate(3, 0), 2u);
  EXPECT_EQ(Translate(4, 0), 10u);
  EXPECT_EQ(Translate(3, 1), 3u);
  EXPECT_EQ(Translate(4, 1), 11u);
}

TEST_F(MtkWctFmd5Test, FormatOneTakesEachFsPartitionAsADiskAndCountsRegionsAcrossThem) {
  Settings(1, {{1, 1}, {2, 1}, {3, 1}, {5, 1}, {10, 6, 0x04}, {16, 6}}, kNoFs);
  host.SetFeature("Ex-Header Block", 2 | 2u << 16);
  host.SetFeature("Ex-Header Addr", 0);
  // Format 1 reads no FS physical start, so no region is checked against one.
  host.SetFeature("FielSystem Start Physical Block", 100);
  const std::vector<fmd5::Code> code = {{1, 1}, {2, 1}, {3, 1}, {5, 1}};
  BuildFmd5(BBMgr_MTK_WCT::kId);
  ASSERT_FALSE(PowerUp(kBad));
  EXPECT_TRUE(host.FailReports().empty());
  Program();
  for (int dut = 0; dut < 4; ++dut) {
    SCOPED_TRACE(dut);
    const fmd5::Socket m = Model(dut, code);
    for (const auto& [logical, phys] : m.phys) EXPECT_EQ(Translate(logical, dut), phys) << logical;
    // Region 1 of the second disk carries its own entries.
    EXPECT_EQ(Generated(dut, 18, 0), WithHeaderSpare(fmd5::MappingTablePage(ImagePage(18, 0), kShape, m, 1, regions[1], 0)));
  }
  EXPECT_NE(Generated(3, 18, 0), WithHeaderSpare(ImagePage(18, 0)));
}

TEST_F(MtkWctFmd5Test, AnImageEndingAtARegionsHeaderEndsTheDisk) {
  MakeImage([](std::vector<u8>& image) { image.resize(16 * kShape.BlockBytes()); });
  geometry.imgBlocks = 16;
  Build(BBMgr_MTK_WCT::kId);
  ASSERT_FALSE(PowerUp(kBad));
  EXPECT_EQ(Translate(12, 1), 34u);
  EXPECT_EQ(Translate(18, 0), geometry.devBlocks - 1);
}

TEST_F(MtkWctFmd5Test, ARegionsMappingTableCandidatesSkipBadBlocksAndOtherGroups) {
  // Region 0's entries 8 and 9 are of group 1: the mapping-table block comes from entry 6.
  regions[0].entries[8].group = 1;
  regions[0].entries[9].group = 1;
  BuildFmd5(BBMgr_MTK_WCT::kId);
  ASSERT_FALSE(PowerUp({BlockSet{}, {39}, {35, 36, 39}, {}}));
  EXPECT_EQ(Translate(11, 0), 36u);
  EXPECT_EQ(Translate(11, 1), 36u);
  // Past the bad entries 6 and 5 the walk takes entry 4, the first group 0 has not used.
  EXPECT_EQ(Translate(11, 2), 34u);
}

// Socket failures of the FMD5 maps: each reported with its event-log line; the other sockets are mapped.
struct SocketFault {
  const char* name;
  std::function<void(MtkWctFmd5Test&)> edit;
  DutBlocks bad;
  u8 mask;
  const char* line;
};
class MtkWctFmd5SocketFault : public MtkWctFmd5Test, public ::testing::WithParamInterface<SocketFault> {};

TEST_P(MtkWctFmd5SocketFault, TheSocketIsReported) {
  GetParam().edit(*this);
  BuildFmd5(BBMgr_MTK_WCT::kId);
  EXPECT_FALSE(PowerUp(GetParam().bad));
  EXPECT_TRUE(HasLine(host.EventLog(), GetParam().line)) << ::testing::PrintToString(host.EventLog());
  u8 mask = 0;
  for (const sim::FailReport& f : host.FailReports()) mask = static_cast<u8>(mask | f.dutMask);
  EXPECT_EQ(mask, GetParam().mask);
}

INSTANTIATE_TEST_SUITE_P(
    Maps, MtkWctFmd5SocketFault,
    ::testing::Values(
        // Group 1 has the reserve entries 5 and 7 only.
        SocketFault{"GroupRunsOutOfItsArray", [](MtkWctFmd5Test&) {}, {BlockSet{}, {31, 33, 35}, {}, {}}, 0x2,
                    "Found too many bad blocks on DUT3, Can not allocate FS remap block \n"},
        SocketFault{"NoGroupZeroEntryForTheMappingTable", [](MtkWctFmd5Test&) {}, {BlockSet{}, {}, {}, {36, 38, 39}}, 0x8,
                    "Found too many bad blocks on DUT1, Can not allocate FS remap block \n"},
        SocketFault{"NoTableEntryForPartitionZerosLastBlock",
                    [](MtkWctFmd5Test& t) { t.table = {1, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13}; },
                    {BlockSet{}, {}, {0}, {}}, 0x4,
                    "FS map table holds no entry for block 2, the last block of MTK Partition 0, on DUT2 \n"},
        SocketFault{"TableRunsOut",
                    [](MtkWctFmd5Test& t) {
                      t.table = {0, 1, 2, 3, 4, 5, 6};
                      t.regions.clear();
                      t.Settings(3, kParts, kNoFs);
                    },
                    {BlockSet{}, {3, 5}, {}, {}}, 0x2,
                    "FS map table has no good block left for MTK Partition 2 on DUT3 \n"},
        // Entry 3 of region 1 names its first data block again.
        SocketFault{"RemapListFull",
                    [](MtkWctFmd5Test& t) {
                      t.regions[1].entries[3].block = 40;
                      t.geometry.blkBadMax = 1;
                    },
                    {BlockSet{}, {40}, {}, {}}, 0x2,
                    "Found too many bad blocks on DUT3, the FS remap list is full at 1 entries \n"},
        SocketFault{"TableEntryPastTheDevice", [](MtkWctFmd5Test& t) { t.table[7] = 64; },
                    {BlockSet{}, {5, 6}, {}, {}}, 0x2,
                    "FS map table entry 7 names block 64 past the device end on DUT3 \n"},
        SocketFault{"FsBelowItsPhysicalStart",
                    [](MtkWctFmd5Test& t) { t.host.SetFeature("FielSystem Start Physical Block", 31); },
                    {BlockSet{}, {30}, {}, {}}, 0xD, "FS Image start after 31, on DUT4, currently 30 \n"}),
    [](const auto& info) { return std::string(info.param.name); });

// Region headers and FS partitions Initialize refuses with error 553.
struct Refusal {
  const char* name;
  std::function<void(MtkWctFmd5Test&)> edit;
  const char* message;
};
class MtkWctFmd5Refusal : public MtkWctFmd5Test, public ::testing::WithParamInterface<Refusal> {};

TEST_P(MtkWctFmd5Refusal, InitializeRefusesTheRegions) {
  GetParam().edit(*this);
  if (host.Image().empty()) MakeImage();
  Construct(BBMgr_MTK_WCT::kId);
  EXPECT_HOST_ERROR(Start(), ALG_ERR_SETTING, GetParam().message);
}

void WithWords(MtkWctFmd5Test& t, u32 physicalBlkNum, u32 dataBlknum) {
  t.MakeImage([&](std::vector<u8>& image) { fmd5::WriteRegion(image, kShape, kRegions[0], physicalBlkNum, dataBlknum); });
}

INSTANTIATE_TEST_SUITE_P(
    Headers, MtkWctFmd5Refusal,
    ::testing::Values(
        Refusal{"NoGroups", [](MtkWctFmd5Test& t) { t.regions[0].groups = 0; }, "FS region 0 at block 10 has GroupNum 0."},
        Refusal{"PastItsDisk", [](MtkWctFmd5Test& t) { t.regions[1].dataBlocks = 4; },
                "FS region 1 at block 16 reaches past its disk's last block 21."},
        Refusal{"MoreDataBlocksThanEntries", [](MtkWctFmd5Test& t) { WithWords(t, 3, 4); },
                "FS region 0 at block 10 has DataBlknum 4 above its PhysicalBlkNum 3."},
        Refusal{"ArrayPastItsFirstBlock", [](MtkWctFmd5Test& t) { WithWords(t, 517, 4); },
                "FS region 0 at block 10 has PhysicalBlkNum 517, more entries than its first block holds."},
        Refusal{"ReserveLeavesNoMappingTableEntry", [](MtkWctFmd5Test& t) { t.regions[0].reserve = 9; },
                "FS region 0 at block 10 has RvdBlkStartAddr 9, which leaves none of its 10 entries to its "
                "mapping-table block."},
        Refusal{"GroupPastTheGroupCount", [](MtkWctFmd5Test& t) { t.regions[0].entries[1].group = 2; },
                "FS region 0 at block 10 gives data block 1 the group 2 of GroupNum 2."},
        Refusal{"ArrayPastTheImageEnd",
                [](MtkWctFmd5Test& t) {
                  t.MakeImage([](std::vector<u8>& image) { image.resize(16 * kShape.BlockBytes() + 60); });
                },
                "FS region 1 at block 16 has a block array that runs past the image end."},
        Refusal{"EntryPastTheDevice", [](MtkWctFmd5Test& t) { t.regions[0].entries[9].block = 64; },
                "FS region 0 at block 10 names block 64 past the device end in entry 9."},
        // One-block regions: a region index is a byte of the remap entries.
        Refusal{"MoreThan255Regions",
                [](MtkWctFmd5Test& t) {
                  t.geometry.devBlocks = 300;
                  t.geometry.imgBlocks = kFsStart + 256;
                  t.table.assign(256, 0);
                  t.regions.clear();
                  for (u32 r = 0; r < 256; ++r) t.regions.push_back({kFsStart + r, 0, 1, 0, 16, 0, {{100, 0}, {101, 0}}});
                },
                "The FS area holds more than 255 regions."},
        Refusal{"SeventeenPartitions", [](MtkWctFmd5Test& t) { t.host.SetFeature("Max Partitions", 17); },
                "Image Error: Number of Partitions exceeds 16."},
        Refusal{"UnusedCodePartition",
                [](MtkWctFmd5Test& t) { t.host.SetFeature("MTK Partition 1 Start", 0xFFFFFFFFu); },
                "MTK Partition 1 is counted as a code partition but its Start is 0xFFFFFFFF."},
        Refusal{"EmptyTable", [](MtkWctFmd5Test& t) { t.host.SetFeature("Map Table Offset", 64 * 2112); },
                "The FS map table at Map Table Offset 135168 holds no entry."},
        Refusal{"DiskPastTheDevice", [](MtkWctFmd5Test& t) { t.host.SetFeature("FielSystem Start Block", 60); },
                "The FS area of 12 blocks from block 60 reaches past the device end."},
        Refusal{"UnusedFsPartition",
                [](MtkWctFmd5Test& t) {
                  t.Settings(1, {{1, 1}, {2, 1}, {3, 1}, {5, 1}, {10, 12, 0x04}, {0xFFFFFFFFu, 0}}, kNoFs);
                },
                "MTK Partition 5 is counted as an FS partition but its Start is 0xFFFFFFFF."}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(MtkFmd5Entries, ARemapEntryHoldsRegionBlockGroupAndRowsLittleEndian) {
  u8 entry[mtk::kRemapEntryBytes];
  mtk::StoreRemapEntry(entry, 3, 0x0102, 5, 0x0304);
  const std::vector<u8> expected = {0x03, 0xFF, 0x02, 0x01, 0x05, 0xFF, 0x05, 0x03, 0x04, 0x03};
  EXPECT_EQ(std::vector<u8>(entry, entry + sizeof entry), expected);
}

TEST(MtkFmd5Entries, AMappingTablePageTakesItsRegionsEntriesAndTheLastRowOfEachGroup) {
  std::vector<u8> list(4 * mtk::kRemapEntryBytes, 0xFF);
  mtk::StoreRemapEntry(&list[0], 1, 2, 0, 7);
  mtk::StoreRemapEntry(&list[10], 0, 3, 0, 8);  // another region's
  mtk::StoreRemapEntry(&list[20], 1, 5, 0, 9);
  std::vector<u8> page(528, 0xAA);
  mtk::WriteMappingTablePage(page.data(), 512, 0, 1, 40, list.data(), 4);
  std::vector<u8> expected(528, 0xAA);
  hw::StoreLE16(&expected[4], 7);
  hw::StoreLE16(&expected[10], 9);
  hw::StoreLE16(&expected[24], 10);  // group 0: the later entry's row + 1
  EXPECT_EQ(page, expected);
  // Page 1 of a table of 1,000 bytes holds the group words from 984.
  std::vector<u8> second(528, 0xAA);
  mtk::WriteMappingTablePage(second.data(), 512, 1, 1, 1000, list.data(), 3);
  EXPECT_EQ(hw::LoadLE16(&second[984 - 512]), 10u);
  EXPECT_EQ(std::count(second.begin(), second.end(), 0xAA), 526);
}

}  // namespace
