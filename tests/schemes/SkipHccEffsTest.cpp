// The HCC EFFS skip scheme through the rig: the plain skip layout with each socket's list page in the last
// page of its first good block, checked against a bitwise model of the page's CRC and spare code; the
// refusals.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "ListPageModel.h"
#include "SchemeRig.h"
#include "schemes/skip/BBMgr_Skip_HCC_EFFS.h"

namespace {
using rig::BlockSet;
using rig::DutBlocks;
using rig::PageKey;

const DutBlocks kBad = {BlockSet{}, {1}, {2, 5, 9}, {13, 14, 15}};

class SkipHccEffsTest : public rig::SchemeRig {
 protected:
  void SetUp() override {
    geometry.devBlocks = 16;
    geometry.imgBlocks = 16;
    geometry.pagesPerBlock = 2;
    geometry.blkBadMax = 3;
    geometry.mainWords = 2048;
    geometry.spareWords = 64;
    image = rig::PatternImage(geometry, 16);
    host.SetImage(image);
  }
  std::vector<u8> ListPage(int dut) {
    u8* data[MAX_SOCKET_NUM] = {};
    BadBlockMgr::DATA_MODE_E mode = BadBlockMgr::DATA_MODE_GANG;
    ImagePageInfo window = Window(image, geometry, 0, 16);
    scheme->PageDataGet(0, geometry.pagesPerBlock - 1, mode, data, window);
    EXPECT_EQ(mode, BadBlockMgr::DATA_MODE_SET);
    return std::vector<u8>(data[dut], data[dut] + geometry.PageBytes());
  }
  std::vector<u8> image;
};

TEST_F(SkipHccEffsTest, EachSocketsListPageReplacesTheLastPageOfItsFirstGoodBlock) {
  Build(BBMgr_Skip_HCC_EFFS::kId);
  EXPECT_EQ(scheme->NumBlocksProgGet(), 13u);
  ASSERT_FALSE(PowerUp(kBad));
  host.SetOperation(HOST_OP_PROGRAM);
  Program();
  host.SetOperation(HOST_OP_VERIFY);
  EXPECT_TRUE(Verify().empty());
  for (int dut = 0; dut < 4; ++dut) {
    const auto physOf = [&](u32 logBlk) { return rig::KthGoodBlock(kBad[dut], logBlk); };
    rig::DeviceContents expected = rig::LinearLayout(geometry, image, 13, physOf, geometry.PageBytes());
    expected[PageKey{physOf(0), 1}] = listpage::HccListPage(kBad[dut], geometry.PageBytes());
    EXPECT_EQ(Device(dut), expected) << "DUT " << dut;
  }
}

TEST_F(SkipHccEffsTest, AnEmptyListCoversTwoZeroBytesAndFillInItsCrc) {
  Build(BBMgr_Skip_HCC_EFFS::kId);
  ASSERT_FALSE(PowerUp({}));
  const std::vector<u8> page = ListPage(0);
  EXPECT_EQ(std::vector<u8>(page.begin(), page.begin() + 4), (std::vector<u8>{0x42, 0x23, 0x1A, 0xBB}));
  EXPECT_EQ(std::vector<u8>(page.begin() + 2056, page.begin() + 2060), (std::vector<u8>{0x53, 0x74, 0x98, 0x78}));
  EXPECT_EQ(page[8], 0);
  EXPECT_EQ(page[9], 0);
  EXPECT_TRUE(std::all_of(page.begin() + 10, page.begin() + 2052, [](u8 b) { return b == 0xFF; }));
  EXPECT_TRUE(std::all_of(page.begin() + 2060, page.end(), [](u8 b) { return b == 0xFF; }));
  EXPECT_EQ(page, listpage::HccListPage({}, geometry.PageBytes()));
}

TEST_F(SkipHccEffsTest, AFailingBaseCheckStillLeavesFreshListPages) {
  Build(BBMgr_Skip_HCC_EFFS::kId);
  host.SetFailPolicy(sim::FailPolicy::AlwaysEnd);
  const BlockSet block0Bad = {0, 4};
  EXPECT_TRUE(PowerUp({BlockSet{}, {}, {}, block0Bad}));
  EXPECT_EQ(ListPage(3), listpage::HccListPage(block0Bad, geometry.PageBytes()));
}

TEST_F(SkipHccEffsTest, OnA16BitBusTheListPageGoesOutInDeviceByteOrder) {
  geometry.busWidth = 16;
  geometry.mainWords = 1024;
  geometry.spareWords = 32;
  image = rig::PatternImage(geometry, 16);
  host.SetImage(image);
  Build(BBMgr_Skip_HCC_EFFS::kId);
  ASSERT_FALSE(PowerUp(kBad));
  std::vector<u8> expected = listpage::HccListPage(kBad[2], geometry.PageBytes());
  for (std::size_t i = 0; i < expected.size(); i += 2) std::swap(expected[i], expected[i + 1]);
  EXPECT_EQ(ListPage(2), expected);
}

TEST_F(SkipHccEffsTest, APageSmallerThanTheListPageIsRefused) {
  geometry.spareWords = 8;
  Construct(BBMgr_Skip_HCC_EFFS::kId);
  EXPECT_HOST_ERROR(Start(), ALG_ERR_CONFIG, "A 2056-byte page cannot hold the 2060-byte bad-block list page");
}

TEST_F(SkipHccEffsTest, ABadBlockLimitTheListCannotHoldIsRefused) {
  geometry.devBlocks = 2048;
  geometry.blkBadMax = 1019;
  Construct(BBMgr_Skip_HCC_EFFS::kId);
  EXPECT_HOST_ERROR(Start(), ALG_ERR_CONFIG, "The bad-block list page cannot hold 1020 bad blocks");
}

}  // namespace
