// The generic multiple-partition schemes: the QMP partitions with every block taken out of programming and
// the data blocks taken back in (and the Marvell copy, which takes out the gaps), the Start and Length checks,
// their fixed mark-code tables and the fill of initial bad blocks with zeros.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "PartitionLayout.h"
#include "schemes/partition/BBMgr_GenericMPF.h"
#include "schemes/partition/BBMgr_Marvell.h"
#include "schemes/partition/BBMgr_NFC_ECC_Multiple_Parition.h"
#include "schemes/partition/BBMgr_XLoader_Skip.h"

namespace {
using parttest::Partition;
using rig::BlockSet;

constexpr u32 kUnused = parttest::kQmpUnused;

// --- the block selection ---

class GenericMpfTest : public parttest::PartitionRig {
 protected:
  void SetPartitions(const std::vector<Partition>& list) { parttest::SetQmpPartitions(host, list); }
  // Every block left out lowest first, then each partition's data blocks taken in lowest first.
  static std::vector<std::pair<u32, u32>> AllOutThenDataIn(u32 blocks, const std::vector<Partition>& list) {
    std::vector<std::pair<u32, u32>> changes;
    for (u32 blk = 0; blk < blocks; ++blk) changes.push_back({blk, 0});
    for (const Partition& p : list)
      for (u32 i = 0; i < p.length; ++i) changes.push_back({p.start + i, 1});
    return changes;
  }
};

class GenericSelectionTest : public GenericMpfTest, public ::testing::WithParamInterface<u32> {};

TEST_P(GenericSelectionTest, EveryBlockGoesOutThenEachPartitionsDataComesBackInWithoutACommit) {
  const std::vector<Partition> two = {{2, 13, 9}, {16, 39, 20}};
  SetPartitions(two);
  Build(GetParam());
  EXPECT_EQ(host.BlockEnableChanges(BLOCK_OP_PROGRAM), AllOutThenDataIn(64, two));
  EXPECT_TRUE(host.BlockEnableChanges(BLOCK_OP_ERASE).empty());
  EXPECT_EQ(host.BlockEnableCommits(), 0u);
}

INSTANTIATE_TEST_SUITE_P(Ids, GenericSelectionTest,
                         ::testing::Values(BBMgr_GenericMPF::kId, BBMgr_XLoader_Skip::kId,
                                           BBMgr_NFC_ECC_Multiple_Parition::kId),
                         [](const auto& info) { return "Id" + std::to_string(info.param); });

TEST_F(GenericMpfTest, DataUpToTheLastDeviceBlockAreTakenIn) {
  const std::vector<Partition> toTheEnd = {{10, 63, 54}};
  SetPartitions(toTheEnd);
  Build(BBMgr_GenericMPF::kId);
  EXPECT_EQ(host.BlockEnableChanges(BLOCK_OP_PROGRAM), AllOutThenDataIn(64, toTheEnd));
}

// --- refused tables ---

struct Refusal {
  const char* name;
  std::vector<Partition> parts;
  const char* message;
};

class GenericRefusalTest : public GenericMpfTest, public ::testing::WithParamInterface<Refusal> {};

TEST_P(GenericRefusalTest, IsRefusedBeforeAnyBlockIsSelected) {
  SetPartitions(GetParam().parts);
  Construct(BBMgr_GenericMPF::kId);
  EXPECT_HOST_ERROR(scheme->Initialize(), ALG_ERR_SETTING, GetParam().message);
  EXPECT_TRUE(host.BlockEnableChanges(BLOCK_OP_PROGRAM).empty());
}

INSTANTIATE_TEST_SUITE_P(
    Tables, GenericRefusalTest,
    ::testing::Values(
        Refusal{"StartOnTheBlockCount", {{64, 63, 0}}, "Partition Start Address is invalid value."},
        Refusal{"StartNegative", {{2, 13, 9}, {0x80000000u, 63, 1}}, "Partition Start Address is invalid value."},
        Refusal{"DataOneBlockPastTheDevice", {{10, 63, 55}}, "Partition Length is invalid value."},
        // 10 + 0xFFFFFFF8 wraps to 2 in 32 bits.
        Refusal{"DataWrappingIn32Bits", {{10, 63, 0xFFFFFFF8u}}, "Partition Length is invalid value."},
        Refusal{"EndOnTheBlockCount", {{10, 64, 9}}, "Partition End Address exceeds device size."},
        Refusal{"MoreDataThanBlocks", {{2, 13, 13}}, "Partition 1 holds more data than its blocks."},
        Refusal{"Overlapping", {{2, 13, 9}, {13, 20, 2}}, "Partition 2 does not start behind the end of partition 1."},
        Refusal{"OutOfOrder", {{16, 30, 9}, {2, 13, 2}}, "Partition 2 does not start behind the end of partition 1."},
        Refusal{"UsedAfterUnused",
                {{2, 13, 9}, {kUnused, 0, 0}, {16, 20, 2}},
                "Partition 3 is used after an unused partition."}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(GenericMpfTest, AnUnusedEntrysEndAndLengthTakeNoPartInTheChecks) {
  SetPartitions(parts);
  host.SetFeature("QMP Partition 9 End", 5000);
  host.SetFeature("QMP Partition 9 Length", 0xFFFFFFFF);
  Build(BBMgr_GenericMPF::kId);
  EXPECT_EQ(host.BlockEnableChanges(BLOCK_OP_PROGRAM), AllOutThenDataIn(64, parts));
}

// --- the mark-code tables ---

TEST_F(GenericMpfTest, TheGenericTableIsCheckedOnSmallPagesOnly) {
  const struct {
    u8 busWidth;
    u32 mainWords;
    bool special;
  } cases[] = {{8, 512, true}, {16, 256, true}, {16, 512, true}, {16, 1024, false}, {8, 2048, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.mainWords) + " words");
    geometry.busWidth = c.busWidth;
    geometry.mainWords = c.mainWords;
    geometry.spareWords = c.mainWords / 32;
    SetPartitions(parts);
    Build(BBMgr_GenericMPF::kId);
    EXPECT_EQ(scheme->HasSpecialBBmark(), c.special);
    scheme->DeleteObj();
    scheme = nullptr;
  }
}

TEST_F(GenericMpfTest, TheControllerTableIsBuiltAtConstructionAndTheGenericOneInHostMemoryAsWell) {
  geometry.mainWords = 2048;
  geometry.spareWords = 64;
  SetPartitions(parts);
  Construct(BBMgr_NFC_ECC_Multiple_Parition::kId);
  EXPECT_TRUE(scheme->HasSpecialBBmark());
  EXPECT_EQ(scheme->GetSpecialBBmark()[53], SPMARK_BYTE1_FF_GOOD);
  EXPECT_EQ(host.MemOutstanding(), 0u);
  Start();
  EXPECT_EQ(host.MemOutstanding(), 5u);
  EXPECT_EQ(scheme->GetSpecialBBmark()[53], SPMARK_BYTE1_FF_GOOD);
  EXPECT_EQ(scheme->FillBadBlocksWithZeros(), 1);
  scheme->DeleteObj();
  scheme = nullptr;
  EXPECT_EQ(host.MemOutstanding(), 0u);
}

TEST_F(GenericMpfTest, AnotherBusWidthIsRefused) {
  geometry.busWidth = 32;
  SetPartitions(parts);
  EXPECT_HOST_ERROR(Construct(BBMgr_NFC_ECC_Multiple_Parition::kId), ALG_ERR_SETTING,
                    "device data width specified niether 16 nor 8!?");
  EXPECT_EQ(LM_Phapi::AlignedBufCount(), 0u);
  for (u32 id : {BBMgr_GenericMPF::kId, BBMgr_Marvell::kId}) {
    SCOPED_TRACE(id);
    Construct(id);
    EXPECT_HOST_ERROR(scheme->Initialize(), ALG_ERR_SETTING, "device data width specified niether 16 nor 8!?");
    scheme->DeleteObj();
    scheme = nullptr;
  }
}

// --- the Marvell copy ---

// Blocks without partition data, highest first.
std::vector<u32> OutsideTheData(const std::vector<Partition>& list) {
  std::vector<u32> blocks;
  const BlockSet data = parttest::DataBlocks(list);
  for (u32 blk = 64; blk-- > 0;)
    if (data.count(blk) == 0) blocks.push_back(blk);
  return blocks;
}

TEST_F(GenericMpfTest, MarvellTakesOutTheBlocksWithoutDataHighestFirstWithoutCommitting) {
  SetPartitions(parts);
  Build(BBMgr_Marvell::kId);
  EXPECT_EQ(parttest::ProgramTakeOuts(host), OutsideTheData(parts));
  EXPECT_EQ(host.BlockEnableCommits(), 0u);
}

// Partition 16's spare blocks and the blocks behind them are left out like every other partition's.
TEST_F(GenericMpfTest, MarvellWithSixteenPartitionsLeavesOutTheSparesOfTheLast) {
  std::vector<Partition> sixteen;
  for (u32 k = 0; k < 16; ++k) sixteen.push_back({1 + 3 * k, 3 + 3 * k, 2});
  SetPartitions(sixteen);
  Build(BBMgr_Marvell::kId);
  EXPECT_EQ(parttest::ProgramTakeOuts(host), OutsideTheData(sixteen));
}

}  // namespace
