#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "bbm/BbmTestUtil.h"
#include "schemes/skip/BBMgr_Skip_BCH24EC.h"
#include "schemes/skip/BBMgr_Skip_MLC.h"
#include "schemes/skip/BBMgr_Skip_MLC2.h"
#include "schemes/skip/BBMgr_Skip_MLC3.h"
#include "schemes/skip/BBMgr_Skip_MLC4.h"
#include "schemes/skip/BBMgr_Skip_MLC5.h"
#include "schemes/skip/BBMgr_Skip_Monahans_ECC.h"
#include "schemes/skip/BBMgr_Thales_Nav_Skip.h"

namespace {
using rig::BlockSet;
using rig::DutBlocks;
using rig::PageKey;

const DutBlocks kBad = {BlockSet{3, 4, 5, 39}, {1}, {}, {7, 12, 13, 20, 30, 31}};

class PlainSkipTest : public rig::SchemeRig {
 protected:
  void SetUp() override {
    geometry.devBlocks = 40;
    geometry.imgBlocks = 32;
    geometry.blkBadMax = 6;
    geometry.busWidth = 16;
    image = rig::PatternImage(geometry, geometry.imgBlocks);
    host.SetImage(image);
  }
  // The image on each socket's good blocks, less the pages of logical block 0 that `omitted` names.
  rig::DeviceContents Expected(int dut, const std::vector<u32>& omitted) const {
    const auto physOf = [&](u32 logBlk) { return rig::KthGoodBlock(kBad[dut], logBlk); };
    rig::DeviceContents expected = rig::LinearLayout(geometry, image, 32, physOf, geometry.PageBytes());
    for (u32 page : omitted) expected.erase(PageKey{physOf(0), page});
    return expected;
  }
  static std::vector<u32> Pages(u32 first, u32 last) {
    std::vector<u32> pages;
    for (u32 p = first; p <= last; ++p) pages.push_back(p);
    return pages;
  }
  std::vector<u8> image;
};

class PlainSkipGang : public PlainSkipTest, public ::testing::WithParamInterface<u32> {};

TEST_P(PlainSkipGang, EachSocketHoldsLogicalBlockIOnItsIthGoodBlockAndReadsBackTheImage) {
  Build(GetParam());
  EXPECT_EQ(scheme->NumBlocksProgGet(), 32u);
  EXPECT_EQ(scheme->NumBlocksReadGet(), 32u);
  ASSERT_FALSE(PowerUp(kBad));
  host.SetOperation(HOST_OP_PROGRAM);
  Program(5);
  host.SetOperation(HOST_OP_VERIFY);
  EXPECT_TRUE(Verify(0, 5).empty());
  for (int dut = 0; dut < 4; ++dut) {
    EXPECT_EQ(Device(dut), Expected(dut, {})) << "DUT " << dut;
    EXPECT_EQ(ReadBack(dut, 3), image) << "DUT " << dut;
  }
}

// With 4 pages a block the MLC2 pages do not exist; the page tests below use the block sizes they are made for.
INSTANTIATE_TEST_SUITE_P(Copies, PlainSkipGang,
                         ::testing::Values(BBMgr_Thales_Nav_Skip::kId, BBMgr_Skip_Monahans_ECC::kId,
                                           BBMgr_Skip_BCH24EC::kId, BBMgr_Skip_MLC2::kId, BBMgr_Skip_MLC4::kId,
                                           BBMgr_Skip_MLC5::kId, BBMgr_Skip_MLC3::kId));

TEST_P(PlainSkipGang, AResultPastTheDeviceEndOnAnySocketIsError40) {
  geometry.devBlocks = 16;
  geometry.imgBlocks = 16;
  geometry.blkBadMax = 1;
  host.SetSocketsInUse({1, 2, 3});
  Build(GetParam());
  PowerUp({BlockSet{15}, {}, {}, {}});
  u32 phys[4] = {};
  scheme->BlockNumTranslate(14, phys);
  EXPECT_EQ(phys[0], 14u);
  EXPECT_HOST_ERROR(scheme->BlockNumTranslate(15, phys), ALG_ERR_ADDRESS, "");
}

struct OmissionCase {
  u32 id;
  u32 pagesPerBlock;
  std::vector<u32> omitted;
};

class Block0Omission : public PlainSkipTest, public ::testing::WithParamInterface<OmissionCase> {};

TEST_P(Block0Omission, TheFixedPagesOfBlock0StayErasedOnEverySocketAndAReadFillsThem) {
  geometry.pagesPerBlock = GetParam().pagesPerBlock;
  geometry.mainWords = 4;
  geometry.spareWords = 2;
  image = rig::PatternImage(geometry, geometry.imgBlocks);
  host.SetImage(image);
  Build(GetParam().id);
  ASSERT_FALSE(PowerUp(kBad));
  Program(4);
  EXPECT_TRUE(Verify(0, 4).empty());
  for (int dut = 0; dut < 4; ++dut) {
    EXPECT_EQ(Device(dut), Expected(dut, GetParam().omitted)) << "DUT " << dut;
    const std::vector<u8> read = ReadBack(dut, 2, 0x00);
    const u32 pageBytes = geometry.PageBytes();
    for (u32 page : GetParam().omitted)
      EXPECT_EQ(std::vector<u8>(read.begin() + page * pageBytes, read.begin() + (page + 1) * pageBytes),
                std::vector<u8>(pageBytes, 0xFF))
          << "DUT " << dut << " page " << page;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Mlc, Block0Omission,
    ::testing::Values(OmissionCase{BBMgr_Skip_MLC::kId, 128, {2, 3, 4, 5, 126, 127}},
                      OmissionCase{BBMgr_Skip_MLC::kId, 64, {2, 3, 4, 5}},
                      OmissionCase{BBMgr_Skip_MLC2::kId, 128, {4, 5, 6, 7, 8, 9, 126, 127}},
                      OmissionCase{BBMgr_Skip_MLC4::kId, 128, {4, 5, 6, 7, 8, 9, 126, 127}},
                      OmissionCase{BBMgr_Skip_MLC5::kId, 128, {4, 5, 6, 7, 8, 9, 126, 127}}));

class ErasedPageTest : public PlainSkipTest {
 protected:
  // Logical block 1 page 2 all 0xFF; block 2 page 0 0xFF but for one spare byte, page 1 but for one main byte.
  void SetUp() override {
    PlainSkipTest::SetUp();
    geometry.imgBlocks = 8;
    geometry.devBlocks = 16;
    image = rig::PatternImage(geometry, geometry.imgBlocks);
    const u32 pageBytes = geometry.PageBytes();
    const auto page = [&](u32 blk, u32 p) { return image.begin() + (blk * geometry.pagesPerBlock + p) * pageBytes; };
    std::fill_n(page(1, 2), pageBytes, 0xFF);
    std::fill_n(page(2, 0), pageBytes, 0xFF);
    page(2, 0)[pageBytes - 1] = 0xFE;
    std::fill_n(page(2, 1), pageBytes, 0xFF);
    page(2, 1)[0] = 0x7F;
    host.SetImage(image);
    Build(BBMgr_Skip_MLC3::kId);
    PowerUp({BlockSet{1}, {}, {}, {}});
  }
};

TEST_F(ErasedPageTest, WhileTheHostProgramsAnAllFFPageIsLeftOutButAPageWithOneOtherByteIsWritten) {
  host.SetOperation(HOST_OP_PROGRAM);
  ose::DebugOutputClear();
  Program();
  EXPECT_NE(Debug().find("Page Skip on Blk = 1, Page = 2\n"), std::string::npos);
  for (int dut = 0; dut < 4; ++dut) {
    const u32 phys1 = rig::KthGoodBlock(dut == 0 ? BlockSet{1} : BlockSet{}, 1);
    const u32 phys2 = rig::KthGoodBlock(dut == 0 ? BlockSet{1} : BlockSet{}, 2);
    EXPECT_EQ(Device(dut).count({phys1, 2}), 0u) << "DUT " << dut;
    EXPECT_EQ(Device(dut).count({phys2, 0}), 1u) << "DUT " << dut;
    EXPECT_EQ(Device(dut).count({phys2, 1}), 1u) << "DUT " << dut;
    EXPECT_EQ(Device(dut).size(), 8u * geometry.pagesPerBlock - 1);
  }
  host.SetOperation(HOST_OP_VERIFY);
  EXPECT_TRUE(Verify().empty());
}

TEST_F(ErasedPageTest, OutsideAProgramOperationEveryPageIsHandedOut) {
  host.SetOperation(HOST_OP_VERIFY);
  Program();
  for (int dut = 0; dut < 4; ++dut) EXPECT_EQ(Device(dut).size(), 8u * geometry.pagesPerBlock);
}

}  // namespace
