#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "PartitionLayout.h"
#include "bbm/BbmTestUtil.h"
#include "schemes/partition/BBMgr_SkipMPF.h"

namespace {
using bbmtest::HasLine;
using parttest::Partition;
using rig::BlockSet;
using rig::DutBlocks;


class SkipMPFTest : public rig::SchemeRig {
 protected:
  void SetUp() override {
    geometry.devBlocks = 64;
    geometry.imgBlocks = 64;
    geometry.blkBadMax = 8;
  }
  void SetPartitionPages(u32 number, u32 start, u32 end, u32 length) {
    parttest::SetSmpPartitionPages(host, number, start, end, length);
  }
  void SetPartitions(const std::vector<Partition>& parts) {
    parttest::SetSmpPartitions(host, geometry.pagesPerBlock, parts);
  }
  u32 Translate(u32 logBlk, int dut) {
    u32 phys[4] = {};
    scheme->BlockNumTranslate(logBlk, phys);
    return phys[dut];
  }
  const std::vector<Partition> parts = {{2, 13, 9}, {16, 39, 20}, {40, 55, 12}};
};

TEST_F(SkipMPFTest, TailsGoOutFromTheLastPartitionDownThenTheBlocksOutsideInAscendingOrder) {
  SetPartitions(parts);
  Build(BBMgr_SkipMPF::kId);
  std::vector<u32> expected = {55, 54, 53, 52, 39, 38, 37, 36, 13, 12, 11, 0, 1, 14, 15};
  for (u32 blk = 56; blk < 64; ++blk) expected.push_back(blk);
  EXPECT_EQ(parttest::ProgramTakeOuts(host), expected);
  EXPECT_EQ(host.BlockEnableCommits(), 1u);
}

TEST_F(SkipMPFTest, PagesBecomeBlocksWithTheLengthRoundedUp) {
  geometry.pagesPerBlock = 64;
  geometry.devBlocks = 67;
  geometry.imgBlocks = 67;
  host.SetFeature("SMP Partition Number", 2);
  SetPartitionPages(1, 0, 4095, 4032);
  SetPartitionPages(2, 4096, 4096 + 191, 65);
  Build(BBMgr_SkipMPF::kId);
  EXPECT_EQ(parttest::ProgramTakeOuts(host), (std::vector<u32>{66, 63}));
}

TEST_F(SkipMPFTest, NoPartitionTakesEveryBlockOutAndMapsNothing) {
  host.SetFeature("SMP Partition Number", 0);
  Build(BBMgr_SkipMPF::kId);
  EXPECT_EQ(parttest::ProgramTakeOuts(host).size(), 64u);
  PowerUp({});
  EXPECT_EQ(Translate(0, 0), 0xFFFFFFFFu);
  EXPECT_EQ(Translate(63, 3), 0xFFFFFFFFu);
}

TEST_F(SkipMPFTest, DataMovesUpPastARunOfBadBlocksIntoTheTailAndBeyond) {
  SetPartitions({{8, 15, 6}, {18, 30, 3}});
  Build(BBMgr_SkipMPF::kId);
  EXPECT_FALSE(PowerUp({BlockSet{10, 11}, {}, {}, {}}));
  const u32 expected[] = {8, 9, 12, 13, 14, 15, 16, 17};
  for (u32 i = 0; i < 8; ++i) EXPECT_EQ(Translate(8 + i, 0), expected[i]) << 8 + i;
  EXPECT_EQ(Translate(10, 1), 10u);
  EXPECT_TRUE(host.FailReports().empty());
}

TEST_F(SkipMPFTest, MoreBadBlocksThanSparesReportsTheSocketButTheHostsAnswerIsNotTheResult) {
  SetPartitions({{8, 15, 6}, {18, 30, 3}});
  host.SetFailPolicy(sim::FailPolicy::AlwaysEnd);
  geometry.blkBadMax = 12;
  Build(BBMgr_SkipMPF::kId);
  // Partition 1 has 2 spare blocks and DUT 0 three bad ones; partition 2's 10 spares take DUT 2's ten.
  EXPECT_FALSE(PowerUp({BlockSet{10, 11, 13}, {}, {20, 21, 22, 23, 24, 25, 26, 27, 28, 29}, {}}));
  EXPECT_TRUE(HasLine(host.EventLog(), "Not enough blocks in partition 0 on DUT4 \n"));
  ASSERT_EQ(host.FailReports().size(), 1u);
  EXPECT_EQ(host.FailReports()[0].dutMask, 0x1);
  EXPECT_EQ(host.FailReports()[0].op, AlgorithmTypes::DEV_OP_DEVICE);
  EXPECT_EQ(Translate(8, 0), 8u);
}

TEST_F(SkipMPFTest, TheDefaultChecksDecideTheResult) {
  SetPartitions(parts);
  host.SetFailPolicy(sim::FailPolicy::AlwaysEnd);
  Build(BBMgr_SkipMPF::kId);
  EXPECT_TRUE(PowerUp({BlockSet{}, {0}, {}, {}}));
  EXPECT_TRUE(HasLine(host.EventLog(), "Block 0 is bad on Skt3"));
  EXPECT_EQ(Translate(2, 0), 0xFFFFFFFFu);
  host.SetFailPolicy(sim::FailPolicy::TakeOutAndGoOn);
  EXPECT_FALSE(PowerUp({BlockSet{}, {0}, {}, {}}));
  EXPECT_EQ(Translate(2, 0), 2u);
}

// --- settings ---

TEST_F(SkipMPFTest, TheSettingsOfTheGivenPartitionsAreMandatory) {
  for (const char* missing : {"SMP Partition Number", "SMP Partition 1 Start", "SMP Partition 3 Length"}) {
    SetPartitions(parts);
    host.SetFeature("SMP Partition 4 Start", 0);  // not asked for with three partitions
    host.ClearFeature(missing);
    Construct(BBMgr_SkipMPF::kId);
    EXPECT_HOST_ERROR(scheme->Initialize(), ALG_ERR_SETTING, std::string("Missing parameter: ") + missing);
    scheme->DeleteObj();
    scheme = nullptr;
  }
}

TEST_F(SkipMPFTest, AnEndInTheLastBlockIsAcceptedAndOneBlockFurtherIsRefused) {
  host.SetFeature("SMP Partition Number", 1);
  SetPartitionPages(1, 0, 64 * 4 - 1, 4);
  Build(BBMgr_SkipMPF::kId);
  scheme->DeleteObj();
  scheme = nullptr;
  SetPartitionPages(1, 0, 64 * 4, 4);
  Construct(BBMgr_SkipMPF::kId);
  EXPECT_HOST_ERROR(scheme->Initialize(), ALG_ERR_SETTING, "Partition End Address exceeds device size.");
}

TEST_F(SkipMPFTest, MorePartitionsThanTheTableHoldsAreRefused) {
  host.SetFeature("SMP Partition Number", 29);
  Construct(BBMgr_SkipMPF::kId);
  EXPECT_HOST_ERROR(scheme->Initialize(), ALG_ERR_SETTING,
                    "\"SMP Partition Number\" is 29, at most 28 partitions are supported.");
}

struct BadTable {
  std::vector<Partition> parts;
  const char* message;
};

class SkipMPFSettingsTest : public SkipMPFTest, public ::testing::WithParamInterface<BadTable> {};

TEST_P(SkipMPFSettingsTest, APartitionTableThatCannotBeWalkedIsRefused) {
  SetPartitions(GetParam().parts);
  Construct(BBMgr_SkipMPF::kId);
  EXPECT_HOST_ERROR(scheme->Initialize(), ALG_ERR_SETTING, GetParam().message);
  EXPECT_TRUE(host.BlockEnableChanges(BLOCK_OP_PROGRAM).empty());
}

INSTANTIATE_TEST_SUITE_P(Tables, SkipMPFSettingsTest,
                         ::testing::Values(BadTable{{{2, 13, 13}}, "Partition 1 holds more data than its blocks."},
                                           BadTable{{{20, 13, 0}}, "Partition 1 starts behind its end."},
                                           BadTable{{{2, 13, 9}, {13, 20, 2}},
                                                    "Partition 2 does not start behind the end of partition 1."},
                                           BadTable{{{16, 30, 9}, {2, 13, 2}},
                                                    "Partition 2 does not start behind the end of partition 1."}));

TEST_F(SkipMPFTest, TheMarkTableHasSixtyFourEntries) {
  geometry.busWidth = 16;
  geometry.mainWords = 1024;
  geometry.spareWords = 32;
  SetPartitions(parts);
  host.SetFeature("Special BB Mark Valid", 1);
  host.SetFeature("Bad Block Marker Offset", 3);
  host.SetFeature("Bad Block Mark Masks", 2);
  Build(BBMgr_SkipMPF::kId);
  ASSERT_TRUE(scheme->HasSpecialBBmark());
  const u16* table = scheme->GetSpecialBBmark();
  std::vector<u16> expected(64, SPMARK_NO_CHECK);
  expected[0] = expected[3] = SPMARK_BYTE0_FF_GOOD;
  expected[63] = SPMARK_END;
  EXPECT_EQ(std::vector<u16>(table, table + 64), expected);
}

TEST_F(SkipMPFTest, AMarkPositionOutsideTheTableIsRefused) {
  SetPartitions(parts);
  host.SetFeature("Special BB Mark Valid", 1);
  host.SetFeature("Bad Block Marker Offset", 63);
  Construct(BBMgr_SkipMPF::kId);
  EXPECT_HOST_ERROR(scheme->Initialize(), ALG_ERR_SETTING,
                    "Bad block mark position 63 is outside the mark table (64 entries)");
}

TEST_F(SkipMPFTest, TheDestructorReturnsTheMapsAndTheTable) {
  SetPartitions(parts);
  Build(BBMgr_SkipMPF::kId);
  EXPECT_EQ(host.MemOutstanding(), 5u);
  scheme->DeleteObj();
  scheme = nullptr;
  EXPECT_EQ(host.MemOutstanding(), 0u);
  EXPECT_NE(Debug().find("BBMgr_SkipMPF: dtor\nBBMgr_Skip: dtor\n"), std::string::npos);
}

}  // namespace
