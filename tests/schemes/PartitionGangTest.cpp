// Both partition families over four sockets with different bad blocks, against the reference layout.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "PartitionLayout.h"
#include "schemes/partition/BBMgr_QualcommMPF.h"
#include "schemes/partition/BBMgr_SkipMPF.h"

namespace {
using parttest::Partition;
using rig::BlockSet;
using rig::DutBlocks;

struct GangCase {
  const char* name;
  u32 schemeId;
  void (*setPartitions)(sim::SimHost& host, u32 pagesPerBlock, const std::vector<Partition>& parts);
  u32 windowBlocks;  // 0: one window over the whole image
};

void SetQmp(sim::SimHost& host, u32, const std::vector<Partition>& parts) { parttest::SetQmpPartitions(host, parts); }

void PrintTo(const GangCase& c, std::ostream* os) { *os << c.name; }

class PartitionGangTest : public rig::SchemeRig, public ::testing::WithParamInterface<GangCase> {
 protected:
  void SetUp() override {
    geometry.devBlocks = 64;
    geometry.imgBlocks = 64;
    geometry.blkBadMax = 8;
  }
};

TEST_P(PartitionGangTest, EachSocketHoldsEachPartitionsDataOnItsGoodBlocksFromThePartitionStart) {
  const std::vector<Partition> parts = {{2, 13, 9}, {16, 39, 20}, {40, 55, 12}};
  const DutBlocks bad = {BlockSet{3, 4, 17, 41}, {}, {13, 38, 39, 40, 42, 50}, {2, 5, 8, 14, 57}};
  const std::vector<u8> image = rig::PatternImage(geometry, geometry.imgBlocks);
  host.SetImage(image);
  GetParam().setPartitions(host, geometry.pagesPerBlock, parts);
  Build(GetParam().schemeId);
  EXPECT_EQ(scheme->NumBlocksProgGet(), 64u);
  EXPECT_EQ(scheme->NumBlocksReadGet(), 64u);
  ASSERT_FALSE(PowerUp(bad));
  EXPECT_TRUE(host.FailReports().empty());
  Program(GetParam().windowBlocks);
  for (int dut = 0; dut < 4; ++dut) {
    EXPECT_EQ(Device(dut), parttest::PartitionLayout(geometry, image, parts, bad[dut])) << "DUT " << dut;
    parttest::ExpectDataReadBack(geometry, image, ReadBack(dut, GetParam().windowBlocks), parttest::DataBlocks(parts),
                                 "DUT " + std::to_string(dut));
  }
}

INSTANTIATE_TEST_SUITE_P(Families, PartitionGangTest,
                         ::testing::Values(GangCase{"QmpOneWindow", BBMgr_QualcommMPF::kId, SetQmp, 0},
                                           GangCase{"QmpWindowsOf5", BBMgr_QualcommMPF::kId, SetQmp, 5},
                                           GangCase{"SmpOneWindow", BBMgr_SkipMPF::kId, parttest::SetSmpPartitions, 0},
                                           GangCase{"SmpWindowsOf7", BBMgr_SkipMPF::kId, parttest::SetSmpPartitions,
                                                    7}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
