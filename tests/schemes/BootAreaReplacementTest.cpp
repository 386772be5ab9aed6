#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "bbm/BbmTestUtil.h"
#include "schemes/skip/BBMgrPAN_No_Map.h"
#include "schemes/skip/BBMgrPAN_No_Map_Config.h"

namespace {
using bbmtest::HasLine;
using rig::BlockSet;
using rig::DutBlocks;

// The replacement of each bad data block: the good blocks of the area from its top down, in the order of the
// bad blocks; every other block is its own.
std::vector<u32> ModelMap(const BlockSet& bad, u32 bootBlocks, u32 reserve) {
  std::vector<u32> map(bootBlocks);
  std::vector<u32> spares;
  for (u32 blk = bootBlocks; blk-- > bootBlocks - reserve;)
    if (bad.count(blk) == 0) spares.push_back(blk);
  std::size_t next = 0;
  for (u32 blk = 0; blk < bootBlocks; ++blk) map[blk] = blk < bootBlocks - reserve && bad.count(blk) != 0 ? spares.at(next++) : blk;
  return map;
}

class BootAreaTest : public rig::SchemeRig {
 protected:
  void SetUp() override {
    geometry.mainWords = 2048;
    geometry.spareWords = 64;
    geometry.pagesPerBlock = 64;
    geometry.devBlocks = 1024;
    geometry.imgBlocks = 1024;
    geometry.blkBadMax = 40;
  }
  std::vector<u32> Map(int dut) {
    std::vector<u32> map;
    for (u32 blk = 0; blk < 480; ++blk) {
      u32 phys[4] = {};
      scheme->BlockNumTranslate(blk, phys);
      map.push_back(phys[dut]);
    }
    return map;
  }
  static std::vector<u32> DataPart(std::vector<u32> map) {
    map.resize(480);
    return map;
  }
};

TEST_F(BootAreaTest, OnlyTheBootAreasDataPartIsProgrammedAndNothingIsCommitted) {
  Build(BBMgrPAN_No_Map::kId);
  EXPECT_EQ(scheme->NumBlocksProgGet(), 480u);
  EXPECT_EQ(scheme->NumBlocksReadGet(), 480u);
  const auto& changes = host.BlockEnableChanges(BLOCK_OP_PROGRAM);
  ASSERT_EQ(changes.size(), 1024u - 480);
  for (const auto& change : changes) {
    EXPECT_GE(change.first, 480u);
    EXPECT_EQ(change.second, 0u);
  }
  EXPECT_EQ(host.BlockEnableCommits(), 0u);
  PowerUp({});
  u32 phys[4] = {};
  EXPECT_HOST_ERROR(scheme->BlockNumTranslate(512, phys), ALG_ERR_ADDRESS, "");
}

TEST_F(BootAreaTest, BadDataBlocksAreReplacedFromTheTopOfTheBootAreaDownwards) {
  for (u32 id : {BBMgrPAN_No_Map::kId, BBMgrPAN_No_Map_Config::kId}) {
    Build(id);
    const DutBlocks bad = {BlockSet{10, 20, 511}, {}, {2, 479, 480, 500, 510}, {5, 6, 7, 900}};
    EXPECT_FALSE(PowerUp(bad));
    EXPECT_TRUE(host.FailReports().empty());
    std::vector<u32> expected0(480);
    for (u32 blk = 0; blk < 480; ++blk) expected0[blk] = blk;
    expected0[10] = 510;
    expected0[20] = 509;
    EXPECT_EQ(Map(0), expected0);
    for (int dut = 0; dut < 4; ++dut) EXPECT_EQ(Map(dut), DataPart(ModelMap(bad[dut], 512, 32))) << dut;
    scheme->DeleteObj();
    scheme = nullptr;
  }
}

TEST_F(BootAreaTest, TheImageLandsOnEachSocketsMap) {
  geometry.mainWords = 512;
  geometry.spareWords = 16;
  geometry.pagesPerBlock = 32;
  geometry.imgBlocks = 992;
  const std::vector<u8> image = rig::PatternImage(geometry, 992);
  host.SetImage(image);
  Build(BBMgrPAN_No_Map::kId);
  EXPECT_EQ(scheme->NumBlocksProgGet(), 992u);
  const DutBlocks bad = {BlockSet{1, 2, 3}, {}, {991, 992, 1023}, {500}};
  host.SetFailPolicy(sim::FailPolicy::AlwaysGoOn);
  PowerUp(bad);
  Program(200);
  for (int dut = 0; dut < 4; ++dut) {
    const std::vector<u32> map = ModelMap(bad[dut], 1024, 32);
    EXPECT_EQ(Device(dut), rig::LinearLayout(geometry, image, 992, [&](u32 blk) { return map[blk]; },
                                             geometry.PageBytes()))
        << dut;
  }
}

TEST_F(BootAreaTest, ThePlainStyleCountsEveryBadBlockTheConfigStyleOnlyThoseOfTheBootArea) {
  BlockSet high;
  for (u32 blk = 600; blk < 633; ++blk) high.insert(blk);
  host.SetFailPolicy(sim::FailPolicy::AlwaysGoOn);
  Build(BBMgrPAN_No_Map::kId);
  EXPECT_FALSE(PowerUp({BlockSet{}, high, {}, {}}));
  EXPECT_TRUE(HasLine(host.EventLog(), "Too many bad blocks in SKT3 (33 bad blks)"));
  ASSERT_EQ(host.FailReports().size(), 1u);
  EXPECT_EQ(host.FailReports()[0].dutMask, 0x2);
  scheme->DeleteObj();
  scheme = nullptr;
  Build(BBMgrPAN_No_Map_Config::kId);
  EXPECT_FALSE(PowerUp({BlockSet{}, high, {}, {}}));
  EXPECT_EQ(host.FailReports().size(), 1u);
}

TEST_F(BootAreaTest, TheConfigStyleTakesItsAllowanceFromTheJob) {
  host.SetFeature("# of Allowable Bad Blocks in Boot Area", 2);
  host.SetFailPolicy(sim::FailPolicy::AlwaysEnd);
  Build(BBMgrPAN_No_Map_Config::kId);
  EXPECT_FALSE(PowerUp({BlockSet{10, 600}, {}, {}, {}}));
  EXPECT_TRUE(PowerUp({BlockSet{10, 500, 511}, {}, {}, {}}));
  EXPECT_TRUE(HasLine(host.EventLog(), "Too many bad blocks in Boot Storage Area of SKT4 (3 bad blks)"));
}

TEST_F(BootAreaTest, MoreBadDataBlocksThanGoodReserveBlocksIsError40) {
  host.SetFeature("# of Allowable Bad Blocks in Boot Area", 40);
  Build(BBMgrPAN_No_Map_Config::kId);
  BlockSet bad = {500, 501};
  for (u32 blk = 1; blk <= 31; ++blk) bad.insert(blk);
  EXPECT_HOST_ERROR(PowerUp({BlockSet{}, {}, bad, {}}), ALG_ERR_ADDRESS, "Too many bad blocks in Device");
}

// A socket this scheme refused, or one out of the job, is not programmed: its map must not end the job.
TEST_F(BootAreaTest, ARefusedOrInactiveSocketDoesNotEndTheJobWhileTheMapsAreBuilt) {
  BlockSet tooMany;
  for (u32 blk = 1; blk <= 40; ++blk) tooMany.insert(blk);
  host.SetFailPolicy(sim::FailPolicy::AlwaysGoOn);
  host.SetSocketsInUse({1, 3, 4});
  Build(BBMgrPAN_No_Map::kId);
  EXPECT_FALSE(PowerUp({BlockSet{}, tooMany, tooMany, {10}}));
  EXPECT_TRUE(HasLine(host.EventLog(), "Too many bad blocks in SKT3 (40 bad blks)"));
  EXPECT_EQ(Map(3)[10], 511u);
  EXPECT_EQ(Map(1)[10], 10u);
}

TEST_F(BootAreaTest, GeometriesTheSchemesCannotServeAreRefused) {
  geometry.mainWords = 1024;
  EXPECT_HOST_ERROR(Construct(BBMgrPAN_No_Map::kId), ALG_ERR_ADDRESS,
                    "Device with these parameters is not found in table");
  EXPECT_EQ(LM_Phapi::AlignedBufCount(), 0u);
  geometry.mainWords = 2048;
  geometry.devBlocks = 500;
  geometry.imgBlocks = 480;
  Construct(BBMgrPAN_No_Map_Config::kId);
  EXPECT_HOST_ERROR(scheme->Initialize(), ALG_ERR_CONFIG,
                    "The device has 500 blocks, fewer than its boot area of 512 blocks");
}

TEST_F(BootAreaTest, TheSmallestGeometryRowHasA256BlockArea) {
  geometry.mainWords = 4096;
  geometry.imgBlocks = 300;
  Build(BBMgrPAN_No_Map::kId);
  EXPECT_EQ(scheme->NumBlocksProgGet(), 240u);
}

}  // namespace
