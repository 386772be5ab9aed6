/*
 * Checks how the scheme turns partition settings into two results: the blocks it drops from the
 * program selection, and a logical-to-physical map for each socket. The settings must be on the
 * host before Build, which makes the selection; PowerUp then brings in the bad blocks and fills
 * the maps. A logical block within the device but outside the partitions translates to 0xFFFFFFFF,
 * while one past the maps is an error. A partition short of spares is reported without changing
 * PowerUp's result, whereas the general bad-block limit does decide it.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "PartitionLayout.h"
#include "bbm/BbmTestUtil.h"
#include "schemes/partition/BBMgr_QualcommMPF.h"

namespace {
using bbmtest::HasLine;
using parttest::Partition;
using rig::BlockSet;
using rig::DutBlocks;

class QualcommMPFTest : public parttest::PartitionRig {
 protected:
  void SetPartitions(const std::vector<Partition>& parts) { parttest::SetQmpPartitions(host, parts); }
};

TEST_F(QualcommMPFTest, EveryBlockWithoutPartitionDataIsTakenOutHighestFirstWithACommitPerPartition) {
  SetPartitions(parts);
  Build(BBMgr_QualcommMPF::kId);
  std::vector<u32> expected;
  const BlockSet data = parttest::DataBlocks(parts);
  // The decrement inside the condition visits 63 down to 0 and stops before the unsigned counter
  // could wrap.
  for (u32 blk = 64; blk-- > 0;)
    if (data.count(blk) == 0) expected.push_back(blk);
  EXPECT_EQ(parttest::ProgramTakeOuts(host), expected);
  EXPECT_EQ(host.BlockEnableCommits(), 16u);
}

TEST_F(QualcommMPFTest, SixteenPartitionsUpToTheDeviceEndLeaveNothingOutBehindTheLast) {
  std::vector<Partition> sixteen;
  // Partition k covers 1 + 4k to 4 + 4k. The last one, 61 to 64, is full and ends on the last
  // block of the device, so the highest block dropped is 60, a spare of the fifteenth. In total 65
  // - 30 - 4 = 31 blocks go.
  for (u32 k = 0; k < 16; ++k) sixteen.push_back({1 + 4 * k, 4 + 4 * k, k == 15 ? 4u : 2u});
  SetPartitions(sixteen);
  geometry.devBlocks = 65;
  geometry.imgBlocks = 65;
  Build(BBMgr_QualcommMPF::kId);
  const std::vector<u32> out = parttest::ProgramTakeOuts(host);
  EXPECT_EQ(out.front(), 60u);
  EXPECT_EQ(out.back(), 0u);
  EXPECT_EQ(out.size(), 65u - 2 * 15 - 4);
}

TEST_F(QualcommMPFTest, ASocketWithoutBadBlocksMapsEachPartitionOntoItselfAndNothingElse) {
  SetPartitions(parts);
  Build(BBMgr_QualcommMPF::kId);
  PowerUp({BlockSet{}, {}, {}, {2, 3}});
  for (u32 blk = 0; blk < 64; ++blk) {
    const bool inPartition = (blk >= 2 && blk <= 13) || (blk >= 16 && blk <= 55);
    EXPECT_EQ(Translate(blk, 0), inPartition ? blk : 0xFFFFFFFFu) << blk;
  }
  // Blocks 2 and 3 are bad on DUT 3 alone, so its partition begins at 4 while DUT 2 stays at 2.
  EXPECT_EQ(Translate(2, 3), 4u);
  EXPECT_EQ(Translate(2, 2), 2u);
}

TEST_F(QualcommMPFTest, NoUsedPartitionTakesTheWholeDeviceOut) {
  SetPartitions({});
  Build(BBMgr_QualcommMPF::kId);
  EXPECT_EQ(parttest::ProgramTakeOuts(host).size(), 64u);
  PowerUp({});
  EXPECT_EQ(Translate(10, 1), 0xFFFFFFFFu);
}

// --- too many bad blocks in a partition ---

TEST_F(QualcommMPFTest, MoreBadBlocksThanSparesReportsTheSocketButTheHostsAnswerIsNotTheResult) {
  SetPartitions(parts);
  host.SetFailPolicy(sim::FailPolicy::AlwaysEnd);
  Build(BBMgr_QualcommMPF::kId);
  // Partition 1 has 3 spare blocks: 3 bad blocks pass, 4 do not.
  EXPECT_FALSE(PowerUp({BlockSet{3, 4, 5, 6}, {3, 4, 5}, {}, {20, 21, 22, 23, 24}}));
  EXPECT_TRUE(HasLine(host.EventLog(), "Not enough blocks in partition 0 on SKT 4 \n"));
  EXPECT_TRUE(HasLine(host.EventLog(), "Not enough blocks in partition 1 on SKT 1 \n"));
  ASSERT_EQ(host.FailReports().size(), 2u);
  EXPECT_EQ(host.FailReports()[0].dutMask, 0x1);
  EXPECT_EQ(host.FailReports()[0].op, AlgorithmTypes::DEV_OP_DEVICE);
  EXPECT_EQ(host.FailReports()[0].address, 0u);
  EXPECT_EQ(host.FailReports()[0].data, 1u);
  EXPECT_EQ(host.FailReports()[1].dutMask, 0x8);
  // The map is built all the same.
  EXPECT_EQ(Translate(3, 0), 7u);
}

// No fail policy is set here, so the host's default answer applies and disables the socket.
// SocketState takes the printed number, 4 for DUT 0.
TEST_F(QualcommMPFTest, TheHostTakesAShortSocketOutAndTheOthersAreProgrammed) {
  SetPartitions(parts);
  host.SetImage(rig::PatternImage(geometry, geometry.imgBlocks));
  Build(BBMgr_QualcommMPF::kId);
  EXPECT_FALSE(PowerUp({BlockSet{3, 4, 5, 6}, {}, {}, {}}));
  EXPECT_EQ(host.SocketState(4), SKT_STATE_DISABLED);
  Program();
  EXPECT_TRUE(Device(0).empty());
  EXPECT_FALSE(Device(1).empty());
}

TEST_F(QualcommMPFTest, TheDefaultChecksDecideTheResultAndKeepTheOldMaps) {
  SetPartitions(parts);
  host.SetFailPolicy(sim::FailPolicy::AlwaysEnd);
  // Three bad blocks would fit the partition's three spares, but they pass this limit for the
  // device.
  geometry.blkBadMax = 2;
  Build(BBMgr_QualcommMPF::kId);
  EXPECT_TRUE(PowerUp({BlockSet{}, {}, {3, 4, 5}, {}}));
  EXPECT_TRUE(HasLine(host.EventLog(), "To many bad blocks on Skt2, need:4 blocks"));
  // Read on DUT 1, which has no bad block: a refusal leaves the maps of the other sockets unfilled
  // too.
  EXPECT_EQ(Translate(3, 1), 0xFFFFFFFFu);
}

// --- settings ---

TEST_F(QualcommMPFTest, AnEndAtTheDeviceSizeIsRefusedBeforeAnyBlockIsSelected) {
  // An end is the last block included, so 63 is the highest one that fits 64 blocks.
  SetPartitions({{2, 64, 9}});
  Construct(BBMgr_QualcommMPF::kId);
  EXPECT_HOST_ERROR(scheme->Initialize(), ALG_ERR_SETTING, "Partition End Address exceeds device size.");
  EXPECT_TRUE(host.BlockEnableChanges(BLOCK_OP_PROGRAM).empty());
}

TEST_F(QualcommMPFTest, ALogicalBlockPastTheMapsIsAnAddressError) {
  SetPartitions(parts);
  Build(BBMgr_QualcommMPF::kId);
  PowerUp({});
  u32 phys[4] = {};
  EXPECT_HOST_ERROR(scheme->BlockNumTranslate(64, phys), ALG_ERR_ADDRESS, "");
}

TEST_F(QualcommMPFTest, AHostWithoutMemoryForTheMapsIsAnError) {
  SetPartitions(parts);
  // 255 bytes, one less than a map of 64 four-byte entries needs.
  host.SetMemAllocLimit(64 * 4 - 1);
  Construct(BBMgr_QualcommMPF::kId);
  EXPECT_HOST_ERROR(scheme->Initialize(), ALG_ERR_SETTING, "No Enough Memory!");
}

}  // namespace
