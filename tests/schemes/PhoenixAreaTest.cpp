// The fixed boot area (blocks 0 to 7, image blocks 0 to 3) and the file-system area from block 8.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "PartitionLayout.h"
#include "bbm/BbmTestUtil.h"
#include "schemes/partition/BBMgr_PhoenixSkipType.h"

namespace {
using bbmtest::HasLine;
using rig::BlockSet;

class PhoenixAreaTest : public parttest::PartitionRig {
 protected:
  // Rejected sockets do not end the power-up, so each test sees every report.
  void SetUp() override {
    PartitionRig::SetUp();
    host.SetFailPolicy(sim::FailPolicy::AlwaysGoOn);
  }
  std::vector<int> RejectedDuts() const {
    std::vector<int> duts;
    for (const sim::FailReport& report : host.FailReports())
      for (int dut = 0; dut < 4; ++dut)
        if (report.dutMask == 1u << dut) duts.push_back(dut);
    return duts;
  }
};

TEST_F(PhoenixAreaTest, WithoutTheLengthTheAreaHoldsTheDeviceLessTheLimitAndTheRestIsNotProgrammed) {
  geometry.devBlocks = 4096;
  geometry.imgBlocks = 4096;
  geometry.blkBadMax = 80;
  Build(BBMgr_PhoenixSkipType::kId);
  std::vector<std::pair<u32, u32>> expected;
  for (u32 blk = 4012; blk-- > 0;) expected.emplace_back(blk, 1);
  for (u32 blk = 4096; blk-- > 4012;) expected.emplace_back(blk, 0);
  EXPECT_EQ(host.BlockEnableChanges(BLOCK_OP_PROGRAM), expected);
  // The spare count of 80 is not below 20: the limit is the device's.
  BlockSet bad;
  for (u32 blk = 100; blk < 180; ++blk) bad.insert(blk);
  EXPECT_FALSE(PowerUp({bad, {}, {}, {}}));
  EXPECT_TRUE(host.FailReports().empty());
}

TEST_F(PhoenixAreaTest, ASpareCountBelow20IsTheFileSystemAreasLimit) {
  geometry.devBlocks = 4096;
  geometry.imgBlocks = 4096;
  geometry.blkBadMax = 80;
  host.SetFeature("Phoenix FileSystem Partition Length", 4070);
  Build(BBMgr_PhoenixSkipType::kId);
  BlockSet eighteen, nineteen;
  for (u32 blk = 8; blk < 26; ++blk) eighteen.insert(blk);
  nineteen = eighteen;
  nineteen.insert(4095);
  EXPECT_FALSE(PowerUp({eighteen, nineteen, {}, {}}));
  EXPECT_EQ(RejectedDuts(), std::vector<int>{1});
  EXPECT_TRUE(HasLine(host.EventLog(), "Not enough blocks in partition 1 on skt 3 \n"));
}

TEST_F(PhoenixAreaTest, BootBlocksSkipInsideTheBootAreaAndTheFileSystemStartsAtBlock8) {
  Build(BBMgr_PhoenixSkipType::kId);
  ASSERT_FALSE(PowerUp({BlockSet{2}, {9}, {}, {}}));
  EXPECT_EQ(Translate(1, 0), 1u);
  EXPECT_EQ(Translate(2, 0), 3u);
  EXPECT_EQ(Translate(3, 0), 4u);
  EXPECT_EQ(Translate(4, 0), 8u);
  EXPECT_EQ(Translate(4, 1), 8u);
  EXPECT_EQ(Translate(5, 1), 10u);
  EXPECT_EQ(Translate(51, 1), 56u);
}

TEST_F(PhoenixAreaTest, FiveBadBlocksInTheBootAreaRejectTheSocketWithPartition0) {
  Build(BBMgr_PhoenixSkipType::kId);
  EXPECT_FALSE(PowerUp({BlockSet{}, {}, {1, 2, 3, 5, 7}, {}}));
  EXPECT_EQ(RejectedDuts(), std::vector<int>{2});
  EXPECT_TRUE(HasLine(host.EventLog(), "Not enough blocks in partition 0 on skt 2 \n"));
}

struct RefusalCase {
  const char* name;
  u32 blkBadMax;
  bool lengthGiven;
  u32 length;
  const char* message;
};

class PhoenixRefusalTest : public PhoenixAreaTest, public ::testing::WithParamInterface<RefusalCase> {};

// Either would wrap the spare count and select blocks past the device.
TEST_P(PhoenixRefusalTest, AnAreaLongerThanTheBlocksFromBlock8IsRefused) {
  geometry.blkBadMax = GetParam().blkBadMax;
  if (GetParam().lengthGiven) host.SetFeature("Phoenix FileSystem Partition Length", GetParam().length);
  Construct(BBMgr_PhoenixSkipType::kId);
  EXPECT_HOST_ERROR(scheme->Initialize(), ALG_ERR_SETTING, GetParam().message);
  EXPECT_TRUE(host.BlockEnableChanges(BLOCK_OP_PROGRAM).empty());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PhoenixRefusalTest,
    ::testing::Values(RefusalCase{"LengthPastTheDevice", 8, true, 57,
                                  "Phoenix FileSystem Partition Length 57 is more than the 56 blocks from block 8."},
                      RefusalCase{"LimitWithoutTheLength", 56, false, 0,
                                  "The bad-block limit 56 leaves no file-system blocks from block 8 of 64."}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(PhoenixAreaTest, TheWholeRestOfTheDeviceIsAnAcceptedLength) {
  host.SetFeature("Phoenix FileSystem Partition Length", 56);
  Build(BBMgr_PhoenixSkipType::kId);
  EXPECT_FALSE(PowerUp({BlockSet{}, {}, {}, {}}));
  EXPECT_EQ(Translate(59, 0), 63u);
  EXPECT_EQ(host.BlockEnableChanges(BLOCK_OP_PROGRAM).front(), (std::pair<u32, u32>{59, 1}));
}

TEST_F(PhoenixAreaTest, A16BitBusGetsTheWarning) {
  geometry.busWidth = 16;
  Build(BBMgr_PhoenixSkipType::kId);
  // The event log takes the text in lines of at most 84 characters.
  std::string posted;
  for (const std::string& line : host.EventLog()) posted += line;
  EXPECT_NE(posted.find("Warning: Mixed style for 16bit device has not been implemented yet. Only support remapping "
                        "function under 16bit mode.\n"),
            std::string::npos);
}

}  // namespace
