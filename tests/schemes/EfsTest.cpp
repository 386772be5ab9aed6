// The EFS layouts: the boot partition from block 0 over the good blocks, the image's file-system part moved
// to the device FS start, the padding between them, and the checks each socket must pass at power-up.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "PartitionLayout.h"
#include "RegistryRowTest.h"
#include "schemes/partition/BBMgr_Qualcomm6280EFS.h"
#include "schemes/partition/BBMgr_QualcommEFS.h"
#include "schemes/partition/BBMgr_QualcommSkipEFS.h"

namespace {
using regtest::Row;
using rig::BlockSet;
using rig::DutBlocks;

class EfsRegistryTest : public regtest::RegistryRowTest {};

TEST_P(EfsRegistryTest, TheRowAnswersEveryQueryAndTheObjectEndsWithItsTrace) { ExpectRow(); }

// The expected trace runs from the most derived destructor down to BadBlockMgr, so it also pins
// the hierarchy: the 6280 variant derives from BBMgr_QualcommEFS, the skip variant directly from
// BBMgr_Qualcomm. The listed name is padded to 30 characters.
INSTANTIATE_TEST_SUITE_P(
    Rows, EfsRegistryTest,
    ::testing::Values(
        Row{BBMgr_QualcommEFS::kId, "Qualcomm MSM6100 EFS style", "BBMgr_QualcommEFS.cpp",
            "    Qualcomm MSM6100 EFS style    \tID=0x 9  FileName=BBMgr_QualcommEFS.cpp\n",
            "BBMgr_QualcommEFS: dtor\nBBMgr_Qualcomm: dtor\nBBMgr_Skip: dtor\nBadBlockMgr: dtor\n"},
        Row{BBMgr_Qualcomm6280EFS::kId, "Qualcomm MSM6280 EFS style", "BBMgr_Qualcomm6280EFS.cpp",
            "    Qualcomm MSM6280 EFS style    \tID=0x38  FileName=BBMgr_Qualcomm6280EFS.cpp\n",
            "BBMgr_Qualcomm6280EFS: dtor\nBBMgr_QualcommEFS: dtor\nBBMgr_Qualcomm: dtor\nBBMgr_Skip: dtor\n"
            "BadBlockMgr: dtor\n"},
        Row{BBMgr_QualcommSkipEFS::kId, "Qualcomm MSM EFS Skip", "BBMgr_QualcommSkipEFS.cpp",
            "    Qualcomm MSM EFS Skip         \tID=0x2B  FileName=BBMgr_QualcommSkipEFS.cpp\n",
            "BBMgr_QualcommSkipEFS: dtor\nBBMgr_Qualcomm: dtor\nBBMgr_Skip: dtor\nBadBlockMgr: dtor\n"}),
    [](const auto& info) { return "Id" + std::to_string(info.param.id); });

// What translation returns for a logical block without a physical one: unmapped padding, or a
// block asked for before a map exists.
constexpr u32 kNone = 0xFFFFFFFFu;

class EfsTest : public parttest::PartitionRig {
 protected:
  void SetUp() override {
    PartitionRig::SetUp();
    geometry.devBlocks = 1024;
    geometry.imgBlocks = 800;
    geometry.blkBadMax = 24;
  }
  void SetAreas(u32 imageStart, u32 devStart, u32 bootSize) {
    host.SetFeature("EFS: Image Start block", imageStart);
    host.SetFeature("EFS: Device Start block", devStart);
    host.SetFeature("EFS: Boot/Code Partition Size", bootSize);
  }
  // Both ends are included, here and in Run, unlike Range below, which takes a count.
  std::vector<u32> Translated(u32 first, u32 last, int dut) {
    std::vector<u32> phys;
    for (u32 blk = first; blk <= last; ++blk) phys.push_back(Translate(blk, dut));
    return phys;
  }
  static std::vector<u32> Run(u32 first, u32 last) {
    std::vector<u32> blocks;
    for (u32 blk = first; blk <= last; ++blk) blocks.push_back(blk);
    return blocks;
  }
};

// The boot partition ends at 899 and the file system is kept at 1023, which leaves 1023 - 900 =
// 123 padding blocks. They are compared in descending order, and the scheme must not commit the
// change itself.
TEST_F(EfsTest, WithoutSettingsTheBootPartitionIs900BlocksAndTheFileSystemStaysAt1023) {
  geometry.devBlocks = 2048;
  geometry.imgBlocks = 1100;
  Build(BBMgr_QualcommEFS::kId);
  std::vector<std::pair<u32, u32>> takenOut;
  for (u32 blk = 1022; blk >= 900; --blk) takenOut.push_back({blk, 0});
  EXPECT_EQ(host.BlockEnableChanges(BLOCK_OP_PROGRAM), takenOut) << "the 123 blocks of padding";
  EXPECT_EQ(host.BlockEnableCommits(), 0u);
  ASSERT_FALSE(PowerUp({}));
  EXPECT_EQ(Translated(0, 899, 0), Run(0, 899));
  EXPECT_EQ(Translate(900, 0), kNone);
  EXPECT_EQ(Translated(1023, 1099, 0), Run(1023, 1099));
}

// Image FS start 600, device FS start 700, boot partition 500, bad blocks 3 and 701.
TEST_F(EfsTest, TheFileSystemPartIsMovedToTheDeviceFsStartAndThePaddingIsUnmapped) {
  // Two separate walks build the map. Bad block 3 moves the rest of the boot partition by one, but
  // not the file system, which starts afresh at 700: 600 goes to 700, and 601, finding 701 bad,
  // goes to 702.
  SetAreas(600, 700, 500);
  Build(BBMgr_QualcommEFS::kId);
  ASSERT_FALSE(PowerUp({BlockSet{}, {3, 701}, {}, {}}));
  EXPECT_EQ(Translated(0, 2, 1), Run(0, 2));
  EXPECT_EQ(Translated(3, 499, 1), Run(4, 500));
  EXPECT_EQ(Translated(500, 599, 1), std::vector<u32>(100, kNone));
  EXPECT_EQ(Translate(600, 1), 700u);
  EXPECT_EQ(Translate(601, 1), 702u);
  EXPECT_EQ(Translate(601, 0), 701u);
}

// Here the padding stays mapped: the boot walk carries on past block 499, so 500 to 599 lie one
// block up after bad block 3. A bad block 700 is passed over without a fail report, where
// BBMgr_QualcommEFS fails the socket.
TEST_F(EfsTest, TheSkipVariantWalksThePaddingOnAndTakesABadFsStartBlock) {
  SetAreas(600, 700, 500);
  Build(BBMgr_QualcommSkipEFS::kId);
  ASSERT_FALSE(PowerUp({BlockSet{}, {3, 700}, {}, {}}));
  EXPECT_EQ(Translated(500, 599, 1), Run(501, 600));
  EXPECT_EQ(Translate(600, 1), 701u);
  EXPECT_TRUE(host.FailReports().empty());
}

// The padding walk of the skip variant reaches the device FS start: that logical block has no block and
// is not erased.
TEST_F(EfsTest, APaddingBlockThatReachesTheFsStartIsNeitherMappedNorErased) {
  // On socket 1 bad block 2 moves logical 8 to 9, so logical 9 would need block 10, which belongs
  // to the file system. Sockets 1 and 3 both lose it, yet the erase enable changes once, in an
  // entry that carries no socket number.
  SetAreas(10, 10, 8);
  Build(BBMgr_QualcommSkipEFS::kId);
  ASSERT_FALSE(PowerUp({BlockSet{}, {2}, {}, {1}}));
  EXPECT_EQ(Translated(8, 10, 1), (std::vector<u32>{9, kNone, 10}));
  EXPECT_EQ(Translated(8, 9, 0), (std::vector<u32>{8, 9}));
  EXPECT_EQ(host.BlockEnableChanges(BLOCK_OP_ERASE), (std::vector<std::pair<u32, u32>>{{9, 0}}));
}

struct CheckCase {
  const char* name;
  u32 id;
  u32 imageStart, devStart, bootSize;
  BlockSet bad;
  std::string line;  // socket 2 shown as 2
};

class EfsCheckTest : public EfsTest, public ::testing::WithParamInterface<CheckCase> {};

BlockSet Range(u32 first, u32 count) {
  BlockSet blocks;
  for (u32 k = 0; k < count; ++k) blocks.insert(first + k);
  return blocks;
}

// The log entries are joined before the search because a long message can be split over several of
// them. The last check asks a good socket for block 0: when the operation ends here, even that
// socket has no map.
TEST_P(EfsCheckTest, TheFailingSocketIsLoggedAndReportedAndNoMapIsBuilt) {
  const CheckCase& c = GetParam();
  SetAreas(c.imageStart, c.devStart, c.bootSize);
  host.SetFailPolicy(sim::FailPolicy::AlwaysEnd);
  Build(c.id);
  EXPECT_TRUE(PowerUp({BlockSet{}, {}, c.bad, {}}));
  std::string log;
  for (const std::string& line : host.EventLog()) log += line;
  EXPECT_NE(log.find(c.line), std::string::npos) << log;
  ASSERT_EQ(host.FailReports().size(), 1u);
  EXPECT_EQ(host.FailReports()[0].op, AlgorithmTypes::DEV_OP_DEVICE);
  EXPECT_EQ(host.FailReports()[0].dutMask, 1u << 2);
  EXPECT_EQ(Translate(0, 0), kNone);
}

// Range(679, 21) makes 679 to 699 bad, which leaves 679 good blocks below 700 for a boot partition
// of 680. In the last case the 11 bad blocks lie behind the file-system start and stay below the
// limit of 24, but exceed the 700 - 690 = 10 padding blocks this variant holds them against.
INSTANTIATE_TEST_SUITE_P(
    Checks, EfsCheckTest,
    ::testing::Values(
        CheckCase{"DevStartBad", BBMgr_QualcommEFS::kId, 600, 700, 500, {3, 700},
                  "Device FS Start block is bad on DUT 2."},
        CheckCase{"PaddingOf20", BBMgr_QualcommEFS::kId, 600, 700, 680, Range(679, 21),
                  "There are too many bad blocks before the FS start on the device need:20 blocks of padding on "
                  "DUT2 \n"},
        CheckCase{"SkipPaddingOf20", BBMgr_QualcommSkipEFS::kId, 600, 700, 680, Range(679, 21),
                  "There are too many bad blocks before the FS start on the device need:20 blocks of padding on "
                  "DUT2 \n"},
        CheckCase{"ReservedArrayOverPadding", BBMgr_Qualcomm6280EFS::kId, 600, 700, 690, Range(800, 11),
                  "Reserved block array too small, need:11 blocks on DUT2 \n"}),
    [](const auto& info) { return std::string(info.param.name); });

// The same bad block 700 that fails BBMgr_QualcommEFS is passed over here, and the file system
// begins at 701.
TEST_F(EfsTest, TheSixThousandTwoHundredEightyVariantDoesNotCheckTheFsStartBlock) {
  SetAreas(600, 700, 500);
  Build(BBMgr_Qualcomm6280EFS::kId);
  ASSERT_FALSE(PowerUp({BlockSet{}, {700}, {}, {}}));
  EXPECT_EQ(Translate(600, 1), 701u);
}

struct RefusalCase {
  const char* name;
  u32 imageStart, devStart, bootSize;
  const char* message;
};

class EfsRefusalTest : public EfsTest, public ::testing::WithParamInterface<RefusalCase> {};

// All three schemes must refuse the same settings with the same text. DeleteObj ends the object,
// so the pointer is cleared before the next Construct or the end of the test can meet it.
TEST_P(EfsRefusalTest, InitializeRefusesTheSetting) {
  const RefusalCase& c = GetParam();
  SetAreas(c.imageStart, c.devStart, c.bootSize);
  for (u32 id : {BBMgr_QualcommEFS::kId, BBMgr_Qualcomm6280EFS::kId, BBMgr_QualcommSkipEFS::kId}) {
    Construct(id);
    scheme->GetBadBlockMarkOffset();
    EXPECT_HOST_ERROR(scheme->Initialize(), ALG_ERR_SETTING, c.message);
    scheme->DeleteObj();
    scheme = nullptr;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Settings, EfsRefusalTest,
    ::testing::Values(RefusalCase{"ImageStartAboveDeviceStart", 701, 700, 500,
                                  "Device FS start is less than the Image FS start."},
                      RefusalCase{"BootPartitionPastDeviceStart", 600, 700, 701,
                                  "Boot/Code Partition Size 701 is above the Device FS start 700."}),
    [](const auto& info) { return std::string(info.param.name); });

// 1000 image blocks moved 100 blocks up on a 1024-block device: the walk stops at the device's end.
TEST_F(EfsTest, FileSystemDataPastTheDeviceEndIsRefused) {
  // The file-system part is 1000 - 600 = 400 blocks and would end at block 1099 even without bad
  // blocks. This comes as a host error and not as a fail report for one socket.
  geometry.imgBlocks = 1000;
  SetAreas(600, 700, 500);
  Build(BBMgr_QualcommEFS::kId);
  EXPECT_HOST_ERROR(PowerUp({}), ALG_ERR_SETTING,
                    "The file-system data from device block 700 does not fit on DUT4.");
}

TEST_F(EfsTest, AFileSystemAtImageBlockZeroHasNoBlockBeforeItToStandIn) {
  // Logical 3 still belongs to the boot partition and logical 4 is the first to take the device
  // start 10; 5 passes bad block 11 and takes 12.
  SetAreas(0, 10, 4);
  Build(BBMgr_QualcommSkipEFS::kId);
  EXPECT_EQ(Translate(5, 0), kNone) << "before the first scan";
  ASSERT_FALSE(PowerUp({BlockSet{}, {11}, {}, {}}));
  EXPECT_EQ(Translated(3, 5, 1), (std::vector<u32>{3, 10, 12}));
}

// A small device with a socket of each kind: every socket holds the boot partition and the moved file
// system on its good blocks, nothing else.
class EfsLayoutTest : public EfsTest, public ::testing::WithParamInterface<u32> {};

// The expected contents are built from the good-block order alone, without asking the scheme.
// Comparing the whole device also catches stray pages: padding blocks 10 to 15 must not be
// programmed, although the skip variant maps its padding.
TEST_P(EfsLayoutTest, EverySocketHoldsBothAreasOnItsGoodBlocks) {
  geometry.devBlocks = geometry.imgBlocks = 64;
  geometry.blkBadMax = 8;
  // The last 8 blocks are kept back, so the file system is image blocks 16 to 55. On socket 2 bad
  // blocks 30 and 31 push its last block from 59 to 61, still inside the 64.
  const u32 boot = 10, imageStart = 16, devStart = 20, programmed = 64 - 8;
  SetAreas(imageStart, devStart, boot);
  const std::vector<u8> image = rig::PatternImage(geometry, 64);
  host.SetImage(image);
  const DutBlocks bad = {BlockSet{}, {3, 25}, {9, 12, 30, 31}, {5, 6, 7, 44}};
  Build(GetParam());
  ASSERT_FALSE(PowerUp(bad));
  Program();
  for (int dut = 0; dut < 4; ++dut) {
    rig::DeviceContents expected;
    const auto place = [&](u32 logBlk, u32 phys) {
      for (u32 page = 0; page < geometry.pagesPerBlock; ++page) {
        const std::size_t at = (std::size_t{logBlk} * geometry.pagesPerBlock + page) * geometry.PageBytes();
        expected[{phys, page}] = std::vector<u8>(image.begin() + at, image.begin() + at + geometry.PageBytes());
      }
    };
    for (u32 logBlk = 0; logBlk < boot; ++logBlk) place(logBlk, rig::KthGoodBlock(bad[dut], logBlk));
    // KthGoodBlock counts from zero and, given a third argument, from that block. On socket 1
    // logical 21 asks for good block 5 from 20 on, which is 26 because 25 is bad.
    for (u32 logBlk = imageStart; logBlk < programmed; ++logBlk)
      place(logBlk, rig::KthGoodBlock(bad[dut], logBlk - imageStart, devStart));
    EXPECT_EQ(Device(dut), expected) << "DUT " << dut;
  }
}

INSTANTIATE_TEST_SUITE_P(Schemes, EfsLayoutTest,
                         ::testing::Values(BBMgr_QualcommEFS::kId, BBMgr_Qualcomm6280EFS::kId,
                                           BBMgr_QualcommSkipEFS::kId));

}  // namespace
