// Skip with partitions and the special range placed on pairs of good blocks.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "PartitionLayout.h"
#include "schemes/partition/BBMgr_SkipMPF_V21.h"

namespace {
using parttest::Partition;
using rig::BlockSet;

class SkipMPFV21Test : public parttest::PartitionRig {
 protected:
  void SetUp() override {
    PartitionRig::SetUp();
    geometry.devBlocks = 128;
    geometry.imgBlocks = 128;
  }
  void SetRange(u32 first, u32 last) {
    host.SetFeature("SWP: Special Range Start Block", first);
    host.SetFeature("SWP: Special Range End Block", last);
  }
  void SetPartitions(const std::vector<Partition>& partitions) {
    parttest::SetSmpPartitions(host, geometry.pagesPerBlock, partitions);
  }
  std::vector<u32> Map(u32 first, u32 count, int dut) {
    std::vector<u32> phys;
    for (u32 blk = first; blk < first + count; ++blk) phys.push_back(Translate(blk, dut));
    return phys;
  }
};

struct PairCase {
  const char* name;
  BlockSet bad;
  std::vector<u32> physOf100To107;
};

class SkipMPFV21PairTest : public SkipMPFV21Test, public ::testing::WithParamInterface<PairCase> {};

TEST_P(SkipMPFV21PairTest, ABadBlockAnywhereInAPairSkipsTheWholePair) {
  SetRange(100, 103);
  SetPartitions({{100, 111, 8}});
  Build(BBMgr_SkipMPF_V21::kId);
  ASSERT_FALSE(PowerUp({GetParam().bad, {}, {}, {}}));
  EXPECT_EQ(Map(100, 8, 0), GetParam().physOf100To107);
  EXPECT_EQ(Map(100, 8, 1), (std::vector<u32>{100, 101, 102, 103, 104, 105, 106, 107}));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SkipMPFV21PairTest,
    ::testing::Values(PairCase{"SecondOfAPair", {101}, {102, 103, 104, 105, 106, 107, 108, 109}},
                      PairCase{"AWholePairThenASingleBlockAfterTheRange",
                               {102, 103, 108},
                               {100, 101, 104, 105, 106, 107, 109, 110}},
                      PairCase{"FirstOfAPair", {100}, {102, 103, 104, 105, 106, 107, 108, 109}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(SkipMPFV21Test, WithoutTheRangeSettingsTheRangeIsBlocks509To3708) {
  geometry.devBlocks = 4096;
  geometry.imgBlocks = 4096;
  SetPartitions({{0, 4095, 4000}});
  Build(BBMgr_SkipMPF_V21::kId);
  ASSERT_FALSE(PowerUp({BlockSet{510, 3710}, {}, {}, {}}));
  EXPECT_EQ(Map(507, 4, 0), (std::vector<u32>{507, 508, 511, 512}));
  // Pairs from 511 on are not aligned to even blocks: the last one would be 3709, 3710.
  EXPECT_EQ(Map(3705, 5, 0), (std::vector<u32>{3707, 3708, 3711, 3712, 3713}));
}

TEST_F(SkipMPFV21Test, ARangeInNoSinglePartitionIsPlacedOneBlockAtATime) {
  SetRange(100, 103);
  const std::vector<Partition> parts = {{96, 101, 5}, {102, 120, 10}};
  SetPartitions(parts);
  Build(BBMgr_SkipMPF_V21::kId);
  const BlockSet bad = {97, 103};
  ASSERT_FALSE(PowerUp({bad, {}, {}, {}}));
  for (const Partition& p : parts)
    for (u32 k = 0; k < p.length; ++k) EXPECT_EQ(Translate(p.start + k, 0), rig::KthGoodBlock(bad, k, p.start));
}

TEST_F(SkipMPFV21Test, AnOddRangeIsRefusedBeforeThePartitionsAreRead) {
  SetRange(100, 102);
  Construct(BBMgr_SkipMPF_V21::kId);
  EXPECT_HOST_ERROR(scheme->Initialize(), ALG_ERR_SETTING, "The special Range must have even number of blocks!");
  EXPECT_TRUE(host.BlockEnableChanges(BLOCK_OP_PROGRAM).empty());
}

TEST_F(SkipMPFV21Test, TheRestIsSkipWithPartitionsWithItsMarkTable) {
  SetRange(100, 103);
  SetPartitions({{0, 9, 8}, {100, 111, 8}});
  Build(BBMgr_SkipMPF_V21::kId);
  std::vector<u32> outside = {111, 110, 109, 108, 9, 8};
  for (u32 blk = 10; blk < 100; ++blk) outside.push_back(blk);
  for (u32 blk = 112; blk < 128; ++blk) outside.push_back(blk);
  EXPECT_EQ(parttest::ProgramTakeOuts(host), outside);
  EXPECT_TRUE(scheme->HasSpecialBBmark());
  EXPECT_EQ(scheme->GetSpecialBBmark()[0], SPMARK_BYTE1_FF_GOOD);
  EXPECT_EQ(scheme->GetSpecialBBmark()[63], SPMARK_END);
}

}  // namespace
