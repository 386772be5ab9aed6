#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "SchemeRig.h"
#include "schemes/PantechModel.h"
#include "hw/ByteOrder.h"
#include "schemes/fs/BBMgr_PantechH9_Skip.h"

namespace {
using rig::BlockSet;
using rig::DutBlocks;
using rig::KthGoodBlock;
using Scheme = BBMgr_PantechH9_Skip;

constexpr u32 kDriveFirst[3] = {0, 384, 1024};
constexpr u32 kPageBytes = 2112;

struct Sizes {
  u32 boot, data1, data2;
};

class PantechTest : public rig::SchemeRig {
 protected:
  void SetUp() override {
    geometry.devBlocks = 2048;
    geometry.pagesPerBlock = 8;
    geometry.mainWords = 2048;
    geometry.spareWords = 64;
    geometry.imgBlocks = 1030;
    Use({4, 3, 2});
  }
  void Use(const Sizes& s) {
    sizes = s;
    host.SetFeature(Scheme::m_sBootDMSSSize, s.boot);
    host.SetFeature(Scheme::m_sData1Size, s.data1);
    host.SetFeature(Scheme::m_sData2Size, s.data2);
  }
  void Image() { host.SetImage(rig::PatternImage(geometry, geometry.imgBlocks)); }
  u32 Translate(u32 logBlk, int dut) {
    u32 phys[4] = {};
    scheme->BlockNumTranslate(logBlk, phys);
    return phys[dut];
  }
  u32 DriveBlocks(u32 d) const {
    if (d == 0) return std::max(sizes.boot, 1u);
    // Drive 2 maps every logical block up to the end of the walk, selected or not.
    return d == 1 ? sizes.data1 : geometry.imgBlocks - 1024;
  }
  // Each drive's physical blocks from its first block over the socket's good blocks; the bad blocks passed.
  void Model(const BlockSet& bad, std::vector<u32> (&placed)[3], std::vector<u32> (&met)[3]) const {
    for (u32 d = 0; d < 3; ++d) {
      for (u32 k = 0; k < DriveBlocks(d); ++k) placed[d].push_back(KthGoodBlock(bad, k, kDriveFirst[d]));
      for (u32 b : bad)
        if (b >= kDriveFirst[d] && !placed[d].empty() && b < placed[d].back()) met[d].push_back(b);
    }
  }
  std::vector<u8> SystemBlockOnDevice(int dut, u32 phys) const {
    return pantech::DecodeSystemPages([&](u32 page) { return Device(dut).at({phys, page}); });
  }
  Sizes sizes{};
};

const DutBlocks kBad = {BlockSet{}, BlockSet{2, 300, 384, 1025}, BlockSet{3, 390, 391}, BlockSet{1, 1024}};

TEST_F(PantechTest, EachDriveSkipsItsOwnBadBlocksAndTheSystemBlockListsThem) {
  Use({100, 3, 2});
  Image();
  Build(Scheme::kId);
  ASSERT_FALSE(PowerUp(kBad));
  Program();
  EXPECT_TRUE(Verify().empty());
  for (int dut = 0; dut < 4; ++dut) {
    SCOPED_TRACE(dut);
    std::vector<u32> placed[3], met[3];
    Model(kBad[dut], placed, met);
    for (u32 d = 0; d < 3; ++d)
      for (u32 k = 0; k < placed[d].size(); ++k) EXPECT_EQ(Translate(kDriveFirst[d] + k, dut), placed[d][k]) << d;
    EXPECT_EQ(SystemBlockOnDevice(dut, placed[0][0]), pantech::ModelSystemBlock(met));
    // The image's other blocks as they are.
    const u32 block1 = placed[1][0];
    EXPECT_TRUE(std::equal(Device(dut).at({block1, 0}).begin(), Device(dut).at({block1, 0}).end(),
                           host.Image().begin() + std::size_t{384} * 8 * kPageBytes));
  }
  // A bad block at the start of drive 1 is passed over and recorded as block x 16.
  const std::vector<u8> sys = SystemBlockOnDevice(1, 0);
  EXPECT_EQ(hw::LoadLE32(&sys[2560 + 2048 + 8]), 1u);
  EXPECT_EQ(hw::LoadLE32(&sys[2560 + 2048 + 12]), 6144u);
  // Block 300 lies in drive 0's unused blocks: nobody records it, drive 2 still passes block 1025.
  EXPECT_EQ(hw::LoadLE32(&sys[2560 + 8]), 1u);
  EXPECT_EQ(Translate(1025, 1), 1026u);
}

TEST_F(PantechTest, ThePageImageReversesEachGroupOfFourBytes) {
  Image();
  Build(Scheme::kId);
  ASSERT_FALSE(PowerUp(DutBlocks{}));
  Program();
  const std::vector<u8>& page0 = Device(0).at({0, 0});
  EXPECT_EQ(std::string(page0.begin(), page0.begin() + 4), "FNKO");
  // The value 3 at system-block byte 512 opens sector 1's message.
  const u8 three[] = {0x00, 0x00, 0x00, 0x03};
  EXPECT_TRUE(std::equal(three, three + 4, &page0[528]));
}

TEST_F(PantechTest, OnlyTheDrivesAndBlockZeroAreSelectedAndPaddingIsRefused) {
  Use({0, 0, 0});
  Image();
  Build(Scheme::kId);
  ASSERT_FALSE(PowerUp(kBad));
  for (u32 b : {1u, 383u, 384u, 1023u, 1024u, 2046u}) EXPECT_FALSE(host.BlockEnableGet(BLOCK_OP_PROGRAM, b)) << b;
  EXPECT_TRUE(host.BlockEnableGet(BLOCK_OP_PROGRAM, 0));
  for (int dut = 0; dut < 4; ++dut) EXPECT_EQ(Translate(0, dut), 0u);
  EXPECT_HOST_ERROR(Translate(1, 0), ALG_ERR_SETTING, "A bad block (unused) padding sector is being translated.");
  Program();
  // An empty drive 1 passes nothing; drive 2 still maps the blocks up to the end of the walk.
  std::vector<u32> met[3];
  met[2] = {1025};
  EXPECT_EQ(SystemBlockOnDevice(1, 0), pantech::ModelSystemBlock(met));
}

TEST_F(PantechTest, ADriveThatRunsIntoTheNextOneIsRefused) {
  Use({384, 0, 0});
  Image();
  Build(Scheme::kId);
  EXPECT_HOST_ERROR(PowerUp(DutBlocks{BlockSet{}, BlockSet{5}, BlockSet{}, BlockSet{}}), ALG_ERR_SETTING,
                    "Device Block in block map exceeds device FS start.");
}

struct Refusal {
  Sizes sizes;
  u32 devBlocks, mainWords, spareWords, blkBadMax;
  u32 code;
  const char* message;
};

class PantechRefusalTest : public PantechTest, public ::testing::WithParamInterface<Refusal> {};

TEST_P(PantechRefusalTest, InitializeRefuses) {
  const Refusal& r = GetParam();
  Use(r.sizes);
  geometry.devBlocks = r.devBlocks;
  geometry.mainWords = r.mainWords;
  geometry.spareWords = r.spareWords;
  geometry.blkBadMax = r.blkBadMax;
  geometry.imgBlocks = 1;
  Construct(Scheme::kId);
  EXPECT_HOST_ERROR(scheme->Initialize(), r.code, r.message);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PantechRefusalTest,
    ::testing::Values(
        Refusal{{385, 0, 0}, 2048, 2048, 64, 8, ALG_ERR_SETTING, "Too many bytes in Boot and DMSS Code"},
        Refusal{{0, 641, 0}, 2048, 2048, 64, 8, ALG_ERR_SETTING, "Data 1 Size too large"},
        Refusal{{0, 0, 1024}, 2048, 2048, 64, 8, ALG_ERR_SETTING, "Data 2 Size too large"},
        Refusal{{1, 1, 1}, 2048, 512, 16, 8, ALG_ERR_CONFIG, "The system block needs pages of 2048 + 64 bytes, not 512 + 16"},
        Refusal{{1, 1, 1}, 2048, 2048, 128, 8, ALG_ERR_CONFIG,
                "The system block needs pages of 2048 + 64 bytes, not 2048 + 128"},
        Refusal{{1, 1, 1}, 2047, 2048, 64, 8, ALG_ERR_CONFIG, "The device has 2047 blocks, fewer than the 2048 its drives need"},
        Refusal{{1, 1, 1}, 4096, 2048, 64, 507, ALG_ERR_SETTING,
                "Bad block limit 507 too large: a drive section holds 507 bad blocks"}));

TEST_F(PantechTest, TheLargestBadBlockLimitFitsADriveSection) {
  geometry.blkBadMax = 506;
  geometry.devBlocks = 4096;
  Construct(Scheme::kId);
  scheme->Initialize();
  EXPECT_EQ(scheme->NumBlocksProgGet(), geometry.imgBlocks);
}

TEST_F(PantechTest, TheSchemeIsRegisteredAndTracesItsEnd) {
  BadBlockMgr::BBQueryFn query = nullptr;
  ASSERT_TRUE(BadBlockMgr::GetBBSchemeCallBack(static_cast<int>(Scheme::kId), &query));
  const char* name = nullptr;
  ASSERT_TRUE(BadBlockMgr::BBSchemeGetName(query, &name));
  EXPECT_STREQ(name, "Pantech Bad Block Management");
  void* fileName = nullptr;
  ASSERT_TRUE(query(BadBlockMgr::BB_SUPPORT_QUERY_FILE_NAME, &fileName));
  EXPECT_STREQ(static_cast<const char*>(fileName), "BBMgr_PantechH9_Skip.cpp");
  Construct(Scheme::kId);
  ose::DebugOutputClear();
  scheme->DeleteObj();
  scheme = nullptr;
  EXPECT_EQ(Debug(), "BBMgr_PantechH9_Skip: dtor\nBadBlockMgr: dtor\n");
}

}  // namespace
