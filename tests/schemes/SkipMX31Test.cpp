// The i.MX31 scheme through the rig: the image area over each socket's good blocks, the reserve left out,
// the boot area on the four highest good blocks with each socket's patched workspace checked field by field
// and its sector codes; fresh copies at each power-up; the refusals.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "SchemeRig.h"
#include "ecc/Hamming.h"
#include "hw/ByteOrder.h"
#include "schemes/skip/BBMgr_Skip_MX31.h"

namespace {
using rig::BlockSet;
using rig::DutBlocks;
using rig::PageKey;

constexpr u32 kBlocks = 16;
constexpr u32 kBootBlock = 12;   // D - 4
constexpr u32 kFirstReserve = 10;  // D - M - 4
constexpr u32 kPageBytes = 2112;

const DutBlocks kBad = {BlockSet{}, {15}, {1, 13}, {4, 6}};

// Reference k: flag at +4, logical block at +8; past the first sector's data the places step over its spare.
u32 ReferenceAt(u32 k) { return 96 + 48 * k > 512 ? 96 + 48 * k + 16 : 96 + 48 * k; }
struct Reference {
  u32 k, flag, block;
};
const Reference kReferences[] = {{0, 1, 3}, {1, 0xFF, 5}, {9, 2, 8}};

class SkipMX31Test : public rig::SchemeRig {
 protected:
  void SetUp() override {
    geometry.devBlocks = kBlocks;
    geometry.imgBlocks = kBlocks;
    geometry.pagesPerBlock = 8;
    geometry.blkBadMax = 2;
    geometry.mainWords = 2048;
    geometry.spareWords = 64;
    host.SetWorkSpaceSize(5 * 0x4200);
    image = rig::PatternImage(geometry, kBlocks);
    u8* boot = Workspace();
    std::memcpy(boot, "\xB1\xB1\x0D\x40", 4);
    for (u32 k = 0; k < 16; ++k) hw::StoreLE32(boot + ReferenceAt(k) + 4, 0xFF);
    for (const Reference& r : kReferences) {
      hw::StoreLE32(boot + ReferenceAt(r.k) + 4, r.flag);
      hw::StoreLE32(boot + ReferenceAt(r.k) + 8, r.block);
    }
    host.SetImage(image);
  }
  u8* Workspace() { return image.data() + std::size_t{kBootBlock} * 8 * kPageBytes; }
  // The n-th good block counted down from the top (n = 0: the highest).
  static u32 TopGood(const BlockSet& bad, u32 n) {
    u32 phys = kBlocks;
    for (u32 left = n + 1; left > 0;)
      if (bad.count(--phys) == 0) --left;
    return phys;
  }
  // The image's workspace with the socket's fields and the codes of sectors 0 to 11.
  std::vector<u8> PatchedWorkspace(const BlockSet& bad) {
    std::vector<u8> ws(Workspace(), Workspace() + 0x4200);
    hw::StoreLE32(ws.data() + 52, rig::KthGoodBlock(bad, kFirstReserve));
    hw::StoreLE32(ws.data() + 68, static_cast<u32>(bad.size()));
    for (const Reference& r : kReferences)
      if (r.flag != 0xFF) hw::StoreLE32(ws.data() + ReferenceAt(r.k) + 8, rig::KthGoodBlock(bad, r.block));
    for (u32 c = 0; c < 12; ++c) {
      u8* sector = ws.data() + 528 * c;
      const u32 data = ecc::make_ecc_512byte(sector);
      const u32 spare = ecc::make_ecc_3byte(sector + 512);
      const u8 code[] = {static_cast<u8>(data), static_cast<u8>(data >> 8), static_cast<u8>(data >> 16),
                         static_cast<u8>(spare), static_cast<u8>(spare >> 8)};
      std::memcpy(sector + 518, code, 5);
    }
    return ws;
  }
  rig::DeviceContents Expected(const BlockSet& bad) {
    const auto physOf = [&](u32 logBlk) { return rig::KthGoodBlock(bad, logBlk); };
    rig::DeviceContents expected = rig::LinearLayout(geometry, image, kFirstReserve, physOf, kPageBytes);
    const std::vector<u8> ws = PatchedWorkspace(bad);
    for (u32 n = 0; n < 4; ++n)
      for (u32 p = 0; p < 8; ++p)
        expected[PageKey{TopGood(bad, n), p}] =
            std::vector<u8>(ws.begin() + p * kPageBytes, ws.begin() + (p + 1) * kPageBytes);
    return expected;
  }
  void ProgramAll(const DutBlocks& bad) {
    ASSERT_FALSE(PowerUp(bad));
    host.SetOperation(HOST_OP_PROGRAM);
    Program();
    host.SetOperation(HOST_OP_VERIFY);
    EXPECT_TRUE(Verify().empty());
  }
  std::vector<u8> image;
};

TEST_F(SkipMX31Test, EachSocketHoldsItsImageAreaAndItsPatchedWorkspaceOnTheTopFourGoodBlocks) {
  Build(BBMgr_Skip_MX31::kId);
  EXPECT_EQ(scheme->NumBlocksProgGet(), kBlocks);
  ProgramAll(kBad);
  for (int dut = 0; dut < 4; ++dut) EXPECT_EQ(Device(dut), Expected(kBad[dut])) << "DUT " << dut;
}

TEST_F(SkipMX31Test, WithTheTopBlockBadTheBootAreaMovesDownOneBlock) {
  Build(BBMgr_Skip_MX31::kId);
  ASSERT_FALSE(PowerUp(kBad));
  u32 phys[MAX_SOCKET_NUM];
  const u32 expected[] = {11, 12, 13, 14};
  for (u32 logBlk = 12; logBlk < 16; ++logBlk) {
    scheme->BlockNumTranslate(logBlk, phys);
    EXPECT_EQ(phys[1], expected[logBlk - 12]) << logBlk;
    EXPECT_EQ(phys[0], logBlk);
  }
}

TEST_F(SkipMX31Test, TheReserveIsTakenOutOfProgramming) {
  Build(BBMgr_Skip_MX31::kId);
  std::vector<std::pair<u32, u32>> changes;
  for (u32 blk = 0; blk < kBlocks; ++blk) changes.push_back({blk, blk == 10 || blk == 11 ? 0u : 1u});
  EXPECT_EQ(host.BlockEnableChanges(BLOCK_OP_PROGRAM), changes);
}

TEST_F(SkipMX31Test, ASecondPowerUpPatchesFreshCopies) {
  Build(BBMgr_Skip_MX31::kId);
  ASSERT_FALSE(PowerUp(kBad));
  const DutBlocks other = {BlockSet{2}, {}, {9}, {14, 15}};
  ASSERT_FALSE(PowerUp(other));
  host.SetOperation(HOST_OP_PROGRAM);
  Program();
  for (int dut = 0; dut < 4; ++dut) EXPECT_EQ(Device(dut), Expected(other[dut])) << "DUT " << dut;
}

TEST_F(SkipMX31Test, AWorkspaceWithoutItsSignatureIsRefused) {
  Workspace()[3] = 0x41;
  host.SetImage(image);
  Construct(BBMgr_Skip_MX31::kId);
  EXPECT_HOST_ERROR(Start(), ALG_ERR_ADDRESS, "");
}

TEST_F(SkipMX31Test, AReferenceOutsideTheDeviceIsRefused) {
  hw::StoreLE32(Workspace() + ReferenceAt(9) + 8, kBlocks);
  host.SetImage(image);
  Construct(BBMgr_Skip_MX31::kId);
  EXPECT_HOST_ERROR(Start(), ALG_ERR_SETTING, "Boot workspace reference 9 names block 16, outside the device");
}

TEST_F(SkipMX31Test, AnImageEndingBeforeTheWorkspaceIsRefused) {
  image.resize(std::size_t{kBootBlock} * 8 * kPageBytes + 100);
  host.SetImage(image);
  Construct(BBMgr_Skip_MX31::kId);
  EXPECT_HOST_ERROR(Start(), ALG_ERR_SETTING, "The image ends before the boot workspace in block 12");
}

TEST_F(SkipMX31Test, AWorkSpaceBelowFiveCopiesIsRefused) {
  host.SetWorkSpaceSize(5 * 0x4200 - 1);
  Construct(BBMgr_Skip_MX31::kId);
  EXPECT_HOST_ERROR(Start(), ALG_ERR_WORK_SPACE, "Work Space not large enough, check Database !!!");
}

TEST_F(SkipMX31Test, TheMarkOffsetSettingMoves2KPageMarksTo48AndIsRefusedOnOtherPages) {
  host.SetFeature("Bad Block Marker Offset", 1);
  Build(BBMgr_Skip_MX31::kId);
  EXPECT_EQ(markOffset, 48u);
  scheme->DeleteObj();
  scheme = nullptr;
  geometry.mainWords = 512;
  geometry.spareWords = 16;
  EXPECT_HOST_ERROR(Construct(BBMgr_Skip_MX31::kId), ALG_ERR_SETTING, "Invalid setting for \"BB Marker Offset\"");
}

struct Refusal {
  const char* name;
  u8 busWidth;
  u32 mainWords, spareWords, pagesPerBlock, blkBadMax;
  const char* message;
};

class SkipMX31Refusal : public SkipMX31Test, public ::testing::WithParamInterface<Refusal> {};

TEST_P(SkipMX31Refusal, TheGeometryIsRefused) {
  const Refusal& r = GetParam();
  geometry.busWidth = r.busWidth;
  geometry.mainWords = r.mainWords;
  geometry.spareWords = r.spareWords;
  geometry.pagesPerBlock = r.pagesPerBlock;
  geometry.blkBadMax = r.blkBadMax;
  Construct(BBMgr_Skip_MX31::kId);
  EXPECT_HOST_ERROR(Start(), ALG_ERR_CONFIG, r.message);
}

INSTANTIATE_TEST_SUITE_P(
    Geometries, SkipMX31Refusal,
    ::testing::Values(
        Refusal{"SmallPage", 8, 512, 16, 8, 2,
                "The boot workspace is defined for 8-bit 2048 + 64-byte pages, not 8-bit 528-byte"},
        Refusal{"Bus16", 16, 1024, 32, 8, 2,
                "The boot workspace is defined for 8-bit 2048 + 64-byte pages, not 16-bit 2112-byte"},
        Refusal{"ShortBlock", 8, 2048, 64, 4, 2, "The boot workspace takes 8 pages, a block has 4"},
        Refusal{"NoRoom", 8, 2048, 64, 8, 12,
                "16 blocks cannot hold an image area, 12 reserve blocks and the boot area"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
