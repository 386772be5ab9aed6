#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "bbm/BbmTestUtil.h"
#include "schemes/skip/BBMgr_1000_Logical_Block_Skip.h"
#include "schemes/skip/BBMgr_2_1000_LogBlock_Skip.h"

namespace {
using bbmtest::HasLine;
using rig::BlockSet;
using rig::DutBlocks;

struct Version {
  u32 id;
  u32 zone0Blocks;  // logical blocks zone 0 holds
  u32 zoneLimit;    // bad blocks a zone may hold
};
constexpr Version kV1 = {BBMgr_1000_Logical_Block_Skip::kId, 1001, 22};
constexpr Version kV2 = {BBMgr_2_1000_LogBlock_Skip::kId, 1000, 24};

// Zone z holds its logical blocks on its own good blocks from physical block 1,024 z on.
u32 ZoneModel(const Version& v, const BlockSet& bad, u32 logBlk) {
  if (logBlk < v.zone0Blocks) return rig::KthGoodBlock(bad, logBlk);
  const u32 zone = (logBlk - v.zone0Blocks) / 1000 + 1;
  return rig::KthGoodBlock(bad, (logBlk - v.zone0Blocks) % 1000, 1024 * zone);
}

BlockSet BlockRun(u32 first, u32 count) {
  BlockSet blocks;
  for (u32 b = first; b < first + count; ++b) blocks.insert(b);
  return blocks;
}

class ZoneSkipTest : public rig::SchemeRig, public ::testing::WithParamInterface<Version> {
 protected:
  void SetUp() override {
    geometry.devBlocks = 4096;
    geometry.imgBlocks = 4096;
    geometry.blkBadMax = 96;
    geometry.pagesPerBlock = 1;
    geometry.mainWords = 4;
    geometry.spareWords = 2;
  }
  u32 Translate(u32 logBlk, int dut) {
    u32 phys[4] = {};
    scheme->BlockNumTranslate(logBlk, phys);
    return phys[dut];
  }
};

TEST_P(ZoneSkipTest, EachSocketHoldsEachZonesLogicalBlocksOnTheZonesGoodBlocks) {
  const Version& v = GetParam();
  const std::vector<u8> image = rig::PatternImage(geometry, 4096);
  host.SetImage(image);
  Build(v.id);
  EXPECT_EQ(scheme->NumBlocksProgGet(), v.zone0Blocks + 3000);
  EXPECT_EQ(scheme->NumBlocksReadGet(), v.zone0Blocks + 3000);
  BlockSet many = BlockRun(1030, 20);
  many.insert(2047);
  const DutBlocks bad = {BlockSet{5}, many, {1000, 1001, 1023, 3072, 4095}, {}};
  ASSERT_FALSE(PowerUp(bad));
  Program(500);
  for (int dut = 0; dut < 4; ++dut) {
    const auto physOf = [&](u32 logBlk) { return ZoneModel(v, bad[dut], logBlk); };
    EXPECT_EQ(Device(dut), rig::LinearLayout(geometry, image, v.zone0Blocks + 3000, physOf, geometry.PageBytes()))
        << "DUT " << dut;
  }
  EXPECT_EQ(Translate(v.zone0Blocks - 1, 3), 1000u - (1001 - v.zone0Blocks));
  EXPECT_EQ(Translate(v.zone0Blocks, 0), 1024u);
  EXPECT_EQ(Translate(v.zone0Blocks + 999, 1), 1024u + 999 + 20);
}

TEST_P(ZoneSkipTest, ABadBlockMovesOnlyTheBlocksOfItsOwnZone) {
  const Version& v = GetParam();
  Build(v.id);
  PowerUp({BlockSet{5}, {}, {}, {}});
  EXPECT_EQ(Translate(4, 0), 4u);
  EXPECT_EQ(Translate(5, 0), 6u);
  EXPECT_EQ(Translate(v.zone0Blocks - 1, 0), v.zone0Blocks);
  for (u32 logBlk : {v.zone0Blocks, v.zone0Blocks + 500, v.zone0Blocks + 2999})
    EXPECT_EQ(Translate(logBlk, 0), Translate(logBlk, 1)) << logBlk;
}

TEST_P(ZoneSkipTest, ASocketWithMoreBadBlocksInAZoneThanItMayHoldIsRefused) {
  const Version& v = GetParam();
  host.SetFailPolicy(sim::FailPolicy::AlwaysGoOn);
  Build(v.id);
  EXPECT_FALSE(PowerUp({BlockSet{BlockRun(2048, v.zoneLimit)}, BlockRun(2100, v.zoneLimit + 1), {}, BlockRun(10, v.zoneLimit + 1)}));
  ASSERT_EQ(host.FailReports().size(), 2u);
  EXPECT_EQ(host.FailReports()[0].dutMask, 0x2);
  EXPECT_EQ(host.FailReports()[1].dutMask, 0x8);
  EXPECT_TRUE(HasLine(host.EventLog(), "Too many bad blocks in DUT2 (Zone 2: " + std::to_string(v.zoneLimit + 1) +
                                           " blks)"));
  EXPECT_TRUE(HasLine(host.EventLog(), "Too many bad blocks in DUT4 (Zone 0: " + std::to_string(v.zoneLimit + 1) +
                                           " blks)"));
  host.SetFailPolicy(sim::FailPolicy::AlwaysEnd);
  EXPECT_TRUE(PowerUp({BlockSet{BlockRun(2048, v.zoneLimit + 1)}, {}, {}, {}}));
}

TEST_P(ZoneSkipTest, ADeviceWithoutAWholeZoneIsRefused) {
  geometry.devBlocks = 1000;
  geometry.imgBlocks = 1000;
  Construct(GetParam().id);
  EXPECT_HOST_ERROR(scheme->Initialize(), ALG_ERR_SETTING,
                    "Device does not contain the correct number of blocks for this method");
}

INSTANTIATE_TEST_SUITE_P(Versions, ZoneSkipTest, ::testing::Values(kV1, kV2));

TEST_F(ZoneSkipTest, TheFirstVersionMarksAtOffset53OnLargePagesOnly) {
  host.SetFeature("Bad Block Marker Offset", 1);
  geometry.mainWords = 2048;
  Build(kV1.id);
  EXPECT_EQ(markOffset, 53u);
  scheme->DeleteObj();
  scheme = nullptr;
  Build(kV2.id);
  EXPECT_EQ(markOffset, 0u);
}

TEST_F(ZoneSkipTest, AMarkOffsetSettingRefusedByTheConstructorGivesThePoolBufferBack) {
  host.SetFeature("Bad Block Marker Offset", 1);
  geometry.mainWords = 1024;
  EXPECT_HOST_ERROR(Construct(kV1.id), ALG_ERR_SETTING, "Invalid setting for \"BB Marker Offset\"");
  EXPECT_EQ(LM_Phapi::AlignedBufCount(), 0u);
}

}  // namespace
