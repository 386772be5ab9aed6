// The 16-partition skip schemes with and without the OMAP boot partition.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "PartitionLayout.h"
#include "bbm/BbmTestUtil.h"
#include "schemes/partition/BBMgr_SkipMPF_No_OMAP.h"
#include "schemes/partition/BBMgr_SkipMPF_OMAP.h"

namespace {
using bbmtest::HasLine;
using parttest::Partition;
using rig::BlockSet;
using rig::DutBlocks;
using Changes = std::vector<std::pair<u32, u32>>;

class SkipMPFOmapTest : public parttest::PartitionRig {
 protected:
  void SetUp() override {
    PartitionRig::SetUp();
    host.SetWorkSpaceSize(geometry.BlockBytes());
    host.SetImage(image);
  }
  void SetPartitions(const std::vector<Partition>& partitions) {
    parttest::SetSmpPartitions(host, geometry.pagesPerBlock, partitions);
  }
  // The boot block on every good block of the boot partition up to its copies, the rest as partitions lay out.
  rig::DeviceContents Expected(const std::vector<u8>& image, const BlockSet& bad, u32 bootEnd, u32 copies,
                               const std::vector<Partition>& rest) {
    rig::DeviceContents device = parttest::PartitionLayout(geometry, image, rest, bad);
    for (u32 k = 0; k < copies; ++k)
      for (u32 page = 0; page < geometry.pagesPerBlock; ++page) {
        const u32 phys = rig::KthGoodBlock(bad, k);
        EXPECT_LE(phys, bootEnd);
        const auto begin = image.begin() + std::size_t{page} * geometry.PageBytes();
        device[{phys, page}] = std::vector<u8>(begin, begin + geometry.PageBytes());
      }
    return device;
  }
  // Boot partition blocks 0 to 3, a second partition over the rest of the device.
  const std::vector<Partition> bootAndRest = {{0, 3, 4}, {4, 63, 50}};
  const std::vector<u8> image = rig::PatternImage(geometry, geometry.imgBlocks);
};

TEST_F(SkipMPFOmapTest, TheBootPartitionIsSelectedButItsLastBlockAndOnlyTheOtherTailsGoOut) {
  SetPartitions({{0, 3, 1}, {4, 9, 4}});
  Build(BBMgr_SkipMPF_OMAP::kId);
  EXPECT_EQ(host.BlockEnableChanges(BLOCK_OP_PROGRAM), (Changes{{0, 1}, {1, 1}, {2, 1}, {3, 0}, {9, 0}, {8, 0}}));
  EXPECT_EQ(host.BlockEnableCommits(), 1u);
  EXPECT_FALSE(scheme->HasSpecialBBmark());
  EXPECT_EQ(scheme->GetSpecialBBmark(), nullptr);
}

TEST_F(SkipMPFOmapTest, EveryProgrammedBlockOfTheBootPartitionHoldsTheImagesFirstBlock) {
  SetPartitions(bootAndRest);
  Build(BBMgr_SkipMPF_OMAP::kId);
  const DutBlocks bad = {BlockSet{}, {1}, {2, 20}, {3}};
  ASSERT_FALSE(PowerUp(bad));
  EXPECT_TRUE(host.FailReports().empty());
  Program();
  const std::vector<Partition> rest = {bootAndRest[1]};
  EXPECT_EQ(Device(0), Expected(image, bad[0], 3, 3, rest));
  EXPECT_EQ(Device(1), Expected(image, bad[1], 3, 3, rest));
  EXPECT_EQ(Device(2), Expected(image, bad[2], 3, 3, rest));
  EXPECT_EQ(Device(3), Expected(image, bad[3], 3, 3, rest));
  EXPECT_EQ(Device(1).count({3, 0}), 1u);
  EXPECT_EQ(Device(0).count({3, 0}), 0u);
}

TEST_F(SkipMPFOmapTest, TheCopyIsTakenOnceAtTheStart) {
  SetPartitions(bootAndRest);
  Build(BBMgr_SkipMPF_OMAP::kId);
  ASSERT_FALSE(PowerUp({}));
  host.Image()[0] ^= 0xFF;
  Program();
  EXPECT_EQ(Device(2).at({2, 0})[0], image[0]);
}

TEST_F(SkipMPFOmapTest, ASecondBadBlockInTheBootPartitionReportsTheSocketWithPartitionZero) {
  SetPartitions(bootAndRest);
  host.SetFailPolicy(sim::FailPolicy::AlwaysEnd);
  Build(BBMgr_SkipMPF_OMAP::kId);
  EXPECT_FALSE(PowerUp({BlockSet{}, {}, {}, {1, 2}}));
  EXPECT_TRUE(HasLine(host.EventLog(), "Not enough blocks in partition 0 on DUT1 \n"));
  ASSERT_EQ(host.FailReports().size(), 1u);
  EXPECT_EQ(host.FailReports()[0].dutMask, 0x8);
}

TEST_F(SkipMPFOmapTest, ABlockBelowTheBootPartitionAlsoTakesTheCopyAndOutsideBlocksTranslateToNone) {
  SetPartitions({{2, 5, 1}, {8, 20, 4}});
  Build(BBMgr_SkipMPF_OMAP::kId);
  ASSERT_FALSE(PowerUp({}));
  std::vector<u8> buffer(geometry.BlockBytes());
  ImagePageInfo window = Window(buffer, geometry, 1, 1);
  BadBlockMgr::DATA_MODE_E mode = BadBlockMgr::DATA_MODE_GANG;
  u8* data[4] = {};
  scheme->PageDataGet(1, 2, mode, data, window);
  EXPECT_EQ(mode, BadBlockMgr::DATA_MODE_SET);
  for (u8* d : data) EXPECT_EQ(d, data[0]);
  EXPECT_NE(data[0], buffer.data());
  for (int dut = 0; dut < 4; ++dut) EXPECT_EQ(Translate(1, dut), 0xFFFFFFFFu);
  for (int dut = 0; dut < 4; ++dut) EXPECT_EQ(Translate(6, dut), 0xFFFFFFFFu);
  scheme->PageDataGet(8, 0, mode, data, window = Window(buffer, geometry, 8, 1));
  EXPECT_EQ(mode, BadBlockMgr::DATA_MODE_GANG);
  EXPECT_EQ(data[0], buffer.data());
}

struct Refusal {
  const char* name;
  u32 workSpaceBytes;
  u32 imageBlocks;
  u32 partitions;
  u32 code;
  const char* message;
};

class SkipMPFOmapRefusalTest : public SkipMPFOmapTest, public ::testing::WithParamInterface<Refusal> {};

TEST_P(SkipMPFOmapRefusalTest, IsRefusedAtTheStart) {
  const Refusal& r = GetParam();
  host.SetWorkSpaceSize(r.workSpaceBytes);
  host.SetImage(rig::PatternImage(geometry, r.imageBlocks));
  SetPartitions(std::vector<Partition>(bootAndRest.begin(), bootAndRest.begin() + r.partitions));
  Construct(BBMgr_SkipMPF_OMAP::kId);
  EXPECT_HOST_ERROR(scheme->Initialize(), r.code, r.message);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SkipMPFOmapRefusalTest,
    ::testing::Values(Refusal{"NoBootPartition", 80, 64, 0, ALG_ERR_SETTING,
                              "\"SMP Partition Number\" is 0, the boot partition is missing."},
                      Refusal{"WorkSpaceBelowOneBlock", 79, 64, 2, ALG_ERR_WORK_SPACE,
                              "Work Space not large enough, check Database !!!"},
                      Refusal{"ImageBelowOneBlock", 80, 0, 2, ALG_ERR_SETTING,
                              "The image is shorter than the boot block."}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(SkipMPFOmapTest, WithoutTheBootPartitionEveryTailGoesOutAndOutsideBlocksStaySelected) {
  SetPartitions({{0, 9, 8}, {12, 20, 9}});
  Build(BBMgr_SkipMPF_No_OMAP::kId);
  EXPECT_EQ(parttest::ProgramTakeOuts(host), (std::vector<u32>{9, 8}));
  EXPECT_EQ(host.BlockEnableCommits(), 1u);
  EXPECT_FALSE(scheme->HasSpecialBBmark());
}

TEST_F(SkipMPFOmapTest, WithoutTheBootPartitionEachSocketLaysOutEveryPartition) {
  const std::vector<Partition> all = {{0, 9, 8}, {10, 63, 50}};
  SetPartitions(all);
  Build(BBMgr_SkipMPF_No_OMAP::kId);
  const DutBlocks bad = {BlockSet{1, 9}, {}, {5, 6, 30}, {12, 13, 14}};
  ASSERT_FALSE(PowerUp(bad));
  Program();
  for (int dut = 0; dut < 4; ++dut)
    EXPECT_EQ(Device(dut), parttest::PartitionLayout(geometry, image, all, bad[dut])) << "DUT " << dut;
}

TEST_F(SkipMPFOmapTest, BothTablesHoldSixteenPartitions) {
  host.SetFeature("SMP Partition Number", 17);
  for (u32 id : {BBMgr_SkipMPF_OMAP::kId, BBMgr_SkipMPF_No_OMAP::kId}) {
    Construct(id);
    EXPECT_HOST_ERROR(scheme->Initialize(), ALG_ERR_SETTING,
                      "\"SMP Partition Number\" is 17, at most 16 partitions are supported.");
    scheme->DeleteObj();
    scheme = nullptr;
  }
}

}  // namespace
