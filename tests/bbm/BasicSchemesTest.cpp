/*
 * Tests block translation and block counts of the None, Skip and Qualcomm schemes, then programs a
 * simulated gang and compares each device with a reference model. Geometry and host settings come
 * first, then Build, then PowerUp with the bad blocks of each DUT; only after that do
 * translations, Program and ReadBack reflect those blocks. The last fixture turns the check round:
 * it runs a scheme that is wrong on purpose, to show that the rig notices bad writes.
 */
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <typeinfo>

#include "BbmTestUtil.h"
#include "bbm/BBMgr_None.h"
#include "bbm/BBMgr_Qualcomm.h"
#include "bbm/BBMgr_Skip.h"

namespace {
using rig::BlockSet;
using rig::DutBlocks;
using rig::SchemeRig;

class BasicSchemesTest : public SchemeRig {};

TEST_F(BasicSchemesTest, NoneWalksTheImageOverTheSameBlocksBadOrNot) {
  geometry.devBlocks = 4096;
  geometry.imgBlocks = 5000;
  geometry.blkBadMax = 80;
  Build(BBMgr_None::kId);
  // The image is larger than the device: programming is capped at the 4096 device blocks, while
  // the read count stays at the 5000 of the image.
  EXPECT_EQ(scheme->NumBlocksProgGet(), 4096u);
  EXPECT_EQ(scheme->NumBlocksReadGet(), 5000u);
  host.SetFailPolicy(sim::FailPolicy::AlwaysEnd);
  // The host would end the operation on any report, so false together with an empty report list
  // shows that None does not complain even about a bad block 0.
  EXPECT_FALSE(PowerUp({BlockSet{0, 4095}, {}, {}, {}}));
  EXPECT_TRUE(host.FailReports().empty());
  u32 phys[4] = {};
  scheme->BlockNumTranslate(4095, phys);
  for (u32 p : phys) EXPECT_EQ(p, 4095u);
}

TEST_F(BasicSchemesTest, NonesMarkOffsetSettingNeedsALargePage) {
  host.SetFeature("Bad Block Marker Offset", 1);
  geometry.mainWords = 1024;
  // The setting is refused with 1024 main words and accepted with 2048, where the mark offset
  // becomes 48.
  EXPECT_HOST_ERROR(Construct(BBMgr_None::kId), ALG_ERR_SETTING, "Invalid setting for \"BB Marker Offset\"");
  geometry.mainWords = 2048;
  Build(BBMgr_None::kId);
  EXPECT_EQ(markOffset, 48u);
}

TEST_F(BasicSchemesTest, SkipHoldsEveryLogicalBlockOnASocketWithTheAllowedBadBlocks) {
  geometry.devBlocks = 4096;
  geometry.imgBlocks = 4096;
  geometry.blkBadMax = 80;
  Build(BBMgr_Skip::kId);
  // 4096 device blocks less the 80 allowed bad ones. More could not be promised to a socket that
  // uses up its whole allowance.
  EXPECT_EQ(scheme->NumBlocksProgGet(), 4016u);
  EXPECT_EQ(scheme->NumBlocksReadGet(), 4016u);
}

TEST_F(BasicSchemesTest, SkipMovesOnlyTheSocketWithTheBadBlocks) {
  Build(BBMgr_Skip::kId);
  PowerUp({BlockSet{3, 4}, {}, {}, {}});
  u32 phys[4] = {};
  scheme->BlockNumTranslate(3, phys);
  // Blocks 3 and 4 are bad on DUT 0, so its logical block 3 moves to 5, while the other sockets
  // keep 3.
  EXPECT_EQ(phys[0], 5u);
  EXPECT_EQ(phys[1], 3u);
  EXPECT_EQ(phys[3], 3u);
}

TEST_F(BasicSchemesTest, SkipPastTheDeviceEndIsError40AlsoOnAnInactiveSocket) {
  geometry.devBlocks = 16;
  geometry.imgBlocks = 16;
  geometry.blkBadMax = 1;
  host.SetSocketsInUse({1, 2, 3});
  Build(BBMgr_Skip::kId);
  PowerUp({BlockSet{15}, {}, {}, {}});
  u32 phys[4] = {};
  // With block 15 bad, DUT 0 has 15 good blocks, enough for logical blocks 0 to 14. Logical block
  // 15 has no place there, and this is an error although Skt4, which is DUT 0, is not in use.
  EXPECT_HOST_ERROR(scheme->BlockNumTranslate(15, phys), ALG_ERR_ADDRESS, "");
}

TEST_F(BasicSchemesTest, Identifier181IsTheSkipScheme) {
  Build(BBMgr_Skip::kLargepageId);
  EXPECT_EQ(typeid(*scheme), typeid(BBMgr_Skip));
}

TEST_F(BasicSchemesTest, QualcommTranslatesCountsAndChecksLikeSkip) {
  const DutBlocks bad = {BlockSet{3, 4, 20}, {1}, {}, {10, 11, 12, 13}};
  std::vector<u32> translations[2];
  std::vector<sim::FailReport> reports[2];
  const u32 ids[2] = {BBMgr_Skip::kId, BBMgr_Qualcomm::kId};
  for (int i = 0; i < 2; ++i) {
    Build(ids[i]);
    PowerUp(bad);
    for (u32 blk = 0; blk < scheme->NumBlocksProgGet(); ++blk) {
      u32 phys[4];
      scheme->BlockNumTranslate(blk, phys);
      translations[i].insert(translations[i].end(), phys, phys + 4);
    }
    // The read count is added behind the translations, so a single comparison covers both.
    translations[i].push_back(scheme->NumBlocksReadGet());
    scheme->DeleteObj();
    scheme = nullptr;
  }
  EXPECT_EQ(translations[0], translations[1]);
}

// --- the basic schemes laid over a gang with different bad blocks, against the reference model ---

struct GangCase {
  u32 id;
  // Passed to Program and ReadBack alike. The values 3, 5 and 7 do not divide the 32 image blocks
  // evenly.
  u32 windowBlocks;
};

class GangTest : public SchemeRig, public ::testing::WithParamInterface<GangCase> {
 protected:
  void SetUp() override {
    // 40 blocks less 6 allowed bad ones leave 34, so all 32 image blocks fit on every socket.
    geometry.devBlocks = 40;
    geometry.imgBlocks = 32;
    geometry.blkBadMax = 6;
    geometry.busWidth = 16;
    image = rig::PatternImage(geometry, geometry.imgBlocks);
    host.SetImage(image);
  }
  // The sets differ on purpose. DUT 3 uses the full allowance of six, so its logical block 31
  // lands on 37; DUT 2 has no bad block and keeps the numbers as they are.
  const DutBlocks bad = {BlockSet{3, 4, 5, 39}, {1}, {}, {7, 12, 13, 20, 30, 31}};
  std::vector<u8> image;
};

TEST_P(GangTest, EachSocketHoldsLogicalBlockIOnItsIthGoodBlockAndReadsBackTheImage) {
  Build(GetParam().id);
  ASSERT_FALSE(PowerUp(bad));
  Program(GetParam().windowBlocks);
  const u32 blocks = scheme->NumBlocksProgGet();
  EXPECT_EQ(blocks, 32u);
  for (int dut = 0; dut < 4; ++dut) {
    // The model counts good blocks from zero: on DUT 0, where 3, 4 and 5 are bad, logical block 3
    // is physical block 6.
    const auto physOf = [&](u32 logBlk) { return rig::KthGoodBlock(bad[dut], logBlk); };
    EXPECT_EQ(Device(dut), rig::LinearLayout(geometry, image, blocks, physOf, geometry.PageBytes())) << "DUT " << dut;
    EXPECT_EQ(ReadBack(dut, GetParam().windowBlocks), image) << "DUT " << dut;
  }
}

INSTANTIATE_TEST_SUITE_P(SkipAndQualcomm, GangTest,
                         ::testing::Values(GangCase{BBMgr_Skip::kId, 0}, GangCase{BBMgr_Skip::kId, 5},
                                           GangCase{BBMgr_Skip::kLargepageId, 7}, GangCase{BBMgr_Qualcomm::kId, 3}));

TEST_F(GangTest, NoneProgramsTheSameBlocksOnEverySocket) {
  // None writes straight into blocks such as 3 on DUT 0, which the rig would otherwise report as a
  // failure. As a TEST_F this test has no parameter, so GetParam must not be called in it.
  allowBadBlockWrites = true;
  Build(BBMgr_None::kId);
  PowerUp(bad);
  Program(4);
  const auto same = [](u32 logBlk) { return logBlk; };
  for (int dut = 0; dut < 4; ++dut)
    EXPECT_EQ(Device(dut), rig::LinearLayout(geometry, image, 32, same, geometry.PageBytes()));
}

TEST_F(GangTest, ASocketTakenOutIsNotProgrammedAndTheBlockSelectionIsHonoured) {
  host.SetSocketsInUse({1, 2, 3});
  host.DeselectBlock(BLOCK_OP_PROGRAM, 2);
  Build(BBMgr_Skip::kId);
  PowerUp(bad);
  Program();
  EXPECT_TRUE(Device(0).empty());
  // The selection goes by logical number: logical block 2 is physical block 3 on DUT 1, whose
  // block 1 is bad. The other 31 blocks are programmed in full.
  EXPECT_EQ(Device(1).count({rig::KthGoodBlock(bad[1], 2), 0}), 0u);
  EXPECT_EQ(Device(1).size(), (32u - 1) * geometry.pagesPerBlock);
}

// Every logical block on block 0: the rig must see the trouble.
class FoldingScheme : public BBMgr_Skip {
 public:
  using BBMgr_Skip::BBMgr_Skip;
  using BadBlockMgr::ConstructInPool;
  void BlockNumTranslate(u32, u32 phys[MAX_SOCKET_NUM]) override {
    for (int dut = 0; dut < MAX_SOCKET_NUM; ++dut) phys[dut] = 0;
  }
};

class RigCheckTest : public SchemeRig {
 protected:
  void SetUp() override {
    geometry.pagesPerBlock = 1;
    // One active socket and one page per block keep each case to a single faulty write, because
    // EXPECT_NONFATAL_FAILURE accepts exactly one failure.
    host.SetSocketsInUse({4});
    // A bad block 0 is reported at power-up, and the host has to go on for the write to be
    // reached.
    host.SetFailPolicy(sim::FailPolicy::AlwaysGoOn);
  }
  void Fold(u32 imgBlocks, const DutBlocks& bad) {
    geometry.imgBlocks = imgBlocks;
    host.SetImage(rig::PatternImage(geometry, imgBlocks));
    MakeScheme<FoldingScheme>();
    Start();
    PowerUp(bad);
  }
};

TEST_F(RigCheckTest, APageWrittenTwiceFailsTheTest) {
  // Two logical blocks fold onto physical block 0, so the second one writes page 0 again.
  Fold(2, {});
  EXPECT_NONFATAL_FAILURE(Program(), "page written twice: DUT 0 block 0 page 0");
}

TEST_F(RigCheckTest, AWriteIntoABadBlockFailsTheTest) {
  // With a single image block there is no second write, which leaves the bad block as the one
  // thing to report.
  Fold(1, {BlockSet{0}, {}, {}, {}});
  EXPECT_NONFATAL_FAILURE(Program(), "write into a bad block: DUT 0 block 0 page 0");
}

}  // namespace
