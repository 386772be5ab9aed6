// MTD partitions packed in the image: each partition's data from its physical start, skipping every bad
// block from block 0.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "bbm/BbmTestUtil.h"
#include "PartitionLayout.h"
#include "schemes/partition/BBMgr_MTK_MTD_MP.h"

namespace {
using bbmtest::HasLine;
using rig::BlockSet;

struct MtdPartition {
  u32 number;
  u32 physStartBytes;
  u32 dataBytes;
};

class MtdPartitionTest : public parttest::PartitionRig {
 protected:
  void SetUp() override {
    PartitionRig::SetUp();
    geometry.devBlocks = 128;
    geometry.imgBlocks = 128;
  }
  u32 BlockBytes() const { return geometry.mainWords * geometry.WordBytes() * geometry.pagesPerBlock; }
  void SetPartitions(const std::vector<MtdPartition>& parts) {
    for (const MtdPartition& p : parts) {
      host.SetFeature("Partition " + std::to_string(p.number) + " Physical Start", p.physStartBytes);
      host.SetFeature("Partition " + std::to_string(p.number) + " Data Size", p.dataBytes);
    }
  }
  // Partition 0 at block 0 with 10 data blocks, partition 1 at block 100 with 5.
  void SetTwoPartitions() { SetPartitions({{0, 0, 10 * BlockBytes()}, {1, 100 * BlockBytes(), 5 * BlockBytes()}}); }
  std::vector<u32> Map(u32 first, u32 count, int dut) {
    std::vector<u32> phys;
    for (u32 blk = first; blk < first + count; ++blk) phys.push_back(Translate(blk, dut));
    return phys;
  }
};

TEST_F(MtdPartitionTest, EachPartitionsDataLiesFromItsPhysicalStartAndTheRestIsNotProgrammed) {
  SetTwoPartitions();
  Build(BBMgr_MTK_MTD_MP::kId);
  ASSERT_FALSE(PowerUp({}));
  EXPECT_EQ(Map(0, 15, 1), (std::vector<u32>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 100, 101, 102, 103, 104}));
  std::vector<u32> outside;
  for (u32 blk = 15; blk < 128; ++blk) outside.push_back(blk);
  EXPECT_EQ(parttest::ProgramTakeOuts(host), outside);
  EXPECT_TRUE(HasLine(host.EventLog(), "Partition #1: PhyStartBlock#100, DataStartBlock#10, DataBlocks#5\n"));
  EXPECT_TRUE(HasLine(host.EventLog(), "Please note FW >= 5.35.00 required!!!!\n"));
}

TEST_F(MtdPartitionTest, ABadBlockBelowAPartitionAlsoMovesItsBlocks) {
  SetTwoPartitions();
  Build(BBMgr_MTK_MTD_MP::kId);
  ASSERT_FALSE(PowerUp({BlockSet{}, BlockSet{3}, {}, {}}));
  EXPECT_EQ(Map(0, 12, 1), (std::vector<u32>{0, 1, 2, 4, 5, 6, 7, 8, 9, 10, 101, 102}));
  EXPECT_EQ(Map(0, 12, 0), (std::vector<u32>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 100, 101}));
}

TEST_F(MtdPartitionTest, SizesRoundDownToWholeBlocksAndLaterPartitionsFollowUnusedOnesInTheImage) {
  // Partition 1 has a size but no start: its data still take image blocks 1 to 3.
  SetPartitions({{0, 0, BlockBytes() + BlockBytes() / 2}, {2, 50 * BlockBytes() + 1, 2 * BlockBytes()}});
  host.SetFeature("Partition 1 Data Size", 3 * BlockBytes());
  Build(BBMgr_MTK_MTD_MP::kId);
  ASSERT_FALSE(PowerUp({}));
  EXPECT_EQ(Translate(0, 0), 0u);
  EXPECT_EQ(Map(4, 2, 0), (std::vector<u32>{50, 51}));
  EXPECT_HOST_ERROR(Translate(1, 0), ALG_ERR_ADDRESS, "");
  EXPECT_NE(Debug().find("blk = #1, doesn't belongs to any partition!\n"), std::string::npos);
}

TEST_F(MtdPartitionTest, APartitionPastTheDeviceIsRefusedAtInitialize) {
  SetPartitions({{0, 0, 10 * BlockBytes()}, {3, 120 * BlockBytes(), 9 * BlockBytes()}});
  Construct(BBMgr_MTK_MTD_MP::kId);
  EXPECT_HOST_ERROR(scheme->Initialize(), ALG_ERR_SETTING,
                    "Partition 3 (physical start block 120, 9 data blocks) runs past the device.");
}

// Bad blocks that push a partition's last block past the device end only stop a socket of the job.
TEST_F(MtdPartitionTest, ABlockPushedPastTheDeviceIsError40OnlyOnAnActiveSocket) {
  SetPartitions({{0, 120 * BlockBytes(), 8 * BlockBytes()}});
  host.SetSocketsInUse({1, 2, 3});
  Build(BBMgr_MTK_MTD_MP::kId);
  ASSERT_FALSE(PowerUp({BlockSet{5}, {}, {}, {}}));
  EXPECT_EQ(Translate(7, 1), 127u);
  ASSERT_FALSE(PowerUp({BlockSet{}, BlockSet{5}, {}, {}}));
  EXPECT_HOST_ERROR(Translate(7, 1), ALG_ERR_ADDRESS, "");
  EXPECT_NE(Debug().find("blk = #7, dut = #1, translated_block_nums#128 OVER RANGE as >= #128 blcks\n"),
            std::string::npos);
}

}  // namespace
