/*
 * Runs three skip schemes on the four simulated sockets of the rig: one limited to a private area,
 * one that selects only block 0 for programming, and one that pins logical block 0. A test sets
 * geometry and host features first, because Build or Initialize checks them, then hands PowerUp
 * one bad-block set per socket. After that it asks for translations, or programs and compares each
 * device with a layout worked out from the same bad-block sets. Refusals are checked by host error
 * code and message.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "bbm/BbmTestUtil.h"
#include "schemes/skip/BBMgr_Block0OnlyType.h"
#include "schemes/skip/BBMgr_Skip_PRA.h"
#include "schemes/skip/BBMgr_Skip_with_Check_image_ECC.h"

namespace {
using bbmtest::HasLine;
using rig::BlockSet;
using rig::DutBlocks;

class RestrictedSkipTest : public rig::SchemeRig {
 protected:
  void LargePage() {
    geometry.mainWords = 2048;
    geometry.spareWords = 64;
    geometry.pagesPerBlock = 1;
  }
  // Element d of the result is the physical block on DUT d. A host error raised by the translation
  // passes through to the caller, which the block-0 test relies on.
  std::vector<u32> Translate(u32 logBlk) {
    u32 phys[4] = {};
    scheme->BlockNumTranslate(logBlk, phys);
    return std::vector<u32>(phys, phys + 4);
  }
};

// --- the private area ---

TEST_F(RestrictedSkipTest, PrivateAreaProgramsItsBlocksOverTheGoodBlocksFromBlock0) {
  LargePage();
  geometry.devBlocks = 4096;
  geometry.imgBlocks = 4096;
  geometry.blkBadMax = 80;
  host.SetFeature("Blocks of Private Area", 200);
  ose::DebugOutputClear();
  Build(BBMgr_Skip_PRA::kId);
  EXPECT_NE(Debug().find("Blocks of Private Area=#200\n"), std::string::npos);
  EXPECT_EQ(scheme->NumBlocksProgGet(), 200u);
  EXPECT_EQ(scheme->NumBlocksReadGet(), 200u);
  PowerUp({BlockSet{5, 6}, {}, {199}, {}});
  // DUT 0 has two bad blocks below 199, so 199 moves to 201. On DUT 2 block 199 is itself bad and
  // the next good one is 200.
  EXPECT_EQ(Translate(199), (std::vector<u32>{201, 199, 200, 199}));
}

TEST_F(RestrictedSkipTest, PrivateAreaProgramsTheWholeImageWhenItIsSmaller) {
  LargePage();
  geometry.devBlocks = 64;
  geometry.imgBlocks = 20;
  const std::vector<u8> image = rig::PatternImage(geometry, 20);
  host.SetImage(image);
  host.SetFeature("Blocks of Private Area", 40);
  Build(BBMgr_Skip_PRA::kId);
  EXPECT_EQ(scheme->NumBlocksProgGet(), 20u);
  const DutBlocks bad = {BlockSet{0, 3}, {}, {19, 20}, {7}};
  host.SetFailPolicy(sim::FailPolicy::AlwaysGoOn);
  PowerUp(bad);
  Program();
  for (int dut = 0; dut < 4; ++dut) {
    // Logical block k belongs on the k-th good block counted from 0: DUT 0, with 0 and 3 bad,
    // takes logical 0 to 1 and logical 2 to 4.
    const auto physOf = [&](u32 logBlk) { return rig::KthGoodBlock(bad[dut], logBlk); };
    EXPECT_EQ(Device(dut), rig::LinearLayout(geometry, image, 20, physOf, geometry.PageBytes())) << dut;
  }
}

TEST_F(RestrictedSkipTest, PrivateAreaRefusals) {
  LargePage();
  geometry.devBlocks = 4096;
  geometry.blkBadMax = 80;
  // Each attempt gets a new scheme object, while host features and geometry carry over from one
  // attempt to the next.
  const auto refusal = [&](const char* message) {
    Construct(BBMgr_Skip_PRA::kId);
    EXPECT_HOST_ERROR(scheme->Initialize(), ALG_ERR_SETTING, message);
    scheme->DeleteObj();
    scheme = nullptr;
  };
  refusal("Missed Special Feature 'Blocks of Private Area'");
  // The limit is the device less its bad-block allowance: 4096 - 80 = 4016. So 4017 is refused and
  // 4016 passes further down.
  host.SetFeature("Blocks of Private Area", 4017);
  refusal("the value of 'Blocks of Private Area' is over range!");
  host.SetFeature("Blocks of Private Area", 0xFFFFFFFF);
  refusal("the value of 'Blocks of Private Area' is over range!");
  host.SetFeature("Blocks of Private Area", 4016);
  geometry.spareWords = 16;
  refusal("Only Large page devices supportted by this BBM now");
  geometry.spareWords = 64;
  Build(BBMgr_Skip_PRA::kId);
  EXPECT_EQ(scheme->NumBlocksProgGet(), 64u);
}

// --- block 0 alone ---

TEST_F(RestrictedSkipTest, Block0OnlySelectsBlock0AndTakesOutAllButTheLastBlock) {
  geometry.devBlocks = 4096;
  geometry.imgBlocks = 4096;
  geometry.blkBadMax = 80;
  ose::DebugOutputClear();
  Build(BBMgr_Block0OnlyType::kId);
  EXPECT_NE(Debug().find("BBMgr_Block0OnlyType: construct\n"), std::string::npos);
  const auto& changes = host.BlockEnableChanges(BLOCK_OP_PROGRAM);
  ASSERT_EQ(changes.size(), 4095u);
  std::vector<bool> seen(4096, false);
  for (const auto& change : changes) {
    EXPECT_EQ(change.second, change.first == 0 ? 1u : 0u) << change.first;
    seen[change.first] = true;
  }
  EXPECT_FALSE(seen[4095]);
  // 4095 changes touching 4095 different blocks means no block is changed twice: block 0 is
  // switched on, 1 to 4094 off, and 4095 is left as it was.
  EXPECT_EQ(std::count(seen.begin(), seen.end(), true), 4095);
  EXPECT_EQ(host.BlockEnableCommits(), 1u);
  EXPECT_EQ(scheme->NumBlocksProgGet(), 4096u);
  EXPECT_EQ(scheme->NumBlocksReadGet(), 4096u);
  PowerUp({BlockSet{}, {}, {7}, {}});
  EXPECT_EQ(Translate(4094), (std::vector<u32>{4094, 4094, 4095, 4094}));
  // With block 7 bad, DUT 2 has 4095 good blocks, logical 0 to 4094. One socket without a block
  // for 4095 is enough to fail the call.
  EXPECT_HOST_ERROR(Translate(4095), ALG_ERR_ADDRESS, "");
}

TEST_F(RestrictedSkipTest, Block0OnlyProgramsBlock0OfEachSocketsImage) {
  geometry.devBlocks = 16;
  geometry.imgBlocks = 16;
  geometry.blkBadMax = 2;
  const std::vector<u8> image = rig::PatternImage(geometry, 16);
  host.SetImage(image);
  // The scheme leaves the last block's selection alone, so the test deselects it to have block 0
  // as the only one programmed.
  host.DeselectBlock(BLOCK_OP_PROGRAM, 15);
  Build(BBMgr_Block0OnlyType::kId);
  PowerUp({});
  Program();
  for (int dut = 0; dut < 4; ++dut)
    EXPECT_EQ(Device(dut),
              rig::LinearLayout(geometry, image, 1, [](u32) { return 0u; }, geometry.PageBytes())) << dut;
}

// --- logical block 0 pinned to physical block 0 ---

TEST_F(RestrictedSkipTest, CheckImageEccPinsLogicalBlock0AndSkipsFromBlock1) {
  geometry.devBlocks = 32;
  geometry.imgBlocks = 20;
  geometry.blkBadMax = 4;
  const std::vector<u8> image = rig::PatternImage(geometry, 20);
  host.SetImage(image);
  host.SetFailPolicy(sim::FailPolicy::AlwaysEnd);
  Build(BBMgr_Skip_with_Check_image_ECC::kId);
  EXPECT_TRUE(scheme->NeedBBMStyleErase());
  EXPECT_EQ(scheme->NumBlocksProgGet(), 20u);
  const DutBlocks bad = {BlockSet{0}, {0, 1, 4}, {3}, {}};
  EXPECT_FALSE(PowerUp(bad));
  EXPECT_TRUE(host.FailReports().empty());
  EXPECT_EQ(Translate(0), (std::vector<u32>{0, 0, 0, 0}));
  EXPECT_EQ(Translate(1), (std::vector<u32>{1, 2, 1, 1}));
  // Block 0 is bad on DUTs 0 and 1 but is still erased and programmed, which the rig must be told
  // to allow.
  allowBadBlockWrites = true;
  const rig::DutBlocks erased = Erase();
  Program();
  for (int dut = 0; dut < 4; ++dut) {
    // The skip counts good blocks from block 1. On DUT 1, with 0, 1 and 4 bad, logical 1, 2 and 3
    // go to 2, 3 and 5.
    const auto physOf = [&](u32 logBlk) { return logBlk == 0 ? 0u : rig::KthGoodBlock(bad[dut], logBlk - 1, 1); };
    EXPECT_EQ(Device(dut), rig::LinearLayout(geometry, image, 20, physOf, geometry.PageBytes())) << dut;
    BlockSet used;
    for (u32 logBlk = 0; logBlk < 20; ++logBlk) used.insert(physOf(logBlk));
    EXPECT_EQ(erased[dut], used) << "only the image's blocks are erased, DUT " << dut;
  }
}

TEST_F(RestrictedSkipTest, CheckImageEccRefusesABadBlockOtherThan0InTheRequiredAreaAndTooManyBadBlocks) {
  geometry.devBlocks = 32;
  geometry.blkBadMax = 3;
  host.SetFeature("Required good block area: Start block", 0);
  host.SetFeature("Required good block area: Number of blocks", 10);
  host.SetFailPolicy(sim::FailPolicy::AlwaysGoOn);
  Build(BBMgr_Skip_with_Check_image_ECC::kId);
  // The required area is blocks 0 to 9. DUT 0 passes because block 0 is exempt, and DUT 3 because
  // block 10 lies just outside; DUT 1 fails on block 4, and DUT 2 has four bad blocks where three
  // are allowed. PowerUp returns false because the policy goes on after a failure.
  EXPECT_FALSE(PowerUp({BlockSet{0}, {0, 4}, {20, 21, 22, 23}, {10}}));
  // The messages count sockets the other way round from the masks: DUT 1, mask 0x2, is Skt3, and
  // DUT 2, mask 0x4, is Skt2.
  const std::vector<std::string> expected = {"Bad block in Required good block area on Skt3",
                                             "To many bad blocks on Skt2, need:5 blocks"};
  for (const auto& line : expected) EXPECT_TRUE(HasLine(host.EventLog(), line)) << line;
  ASSERT_EQ(host.FailReports().size(), 2u);
  EXPECT_EQ(host.FailReports()[0].dutMask, 0x2);
  EXPECT_EQ(host.FailReports()[1].dutMask, 0x4);
  EXPECT_EQ(host.FailReports()[1].data, 1);
  u32* list = nullptr;
  // The list stops at the allowance of three although the socket has four bad blocks.
  EXPECT_EQ(scheme->GetBadBlockTable(2, &list), 3u);
  host.SetFailPolicy(sim::FailPolicy::AlwaysEnd);
  EXPECT_TRUE(PowerUp({BlockSet{}, {4}, {}, {}}));
}

}  // namespace
