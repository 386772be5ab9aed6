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

class SkipMPFTest : public parttest::PartitionRig {
 protected:
  void SetPartitionPages(u32 number, u32 start, u32 end, u32 length) {
    parttest::SetSmpPartitionPages(host, number, start, end, length);
  }
  void SetPartitions(const std::vector<Partition>& parts) {
    parttest::SetSmpPartitions(host, geometry.pagesPerBlock, parts);
  }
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

}  // namespace
