// The block-0 map scheme through the rig: the image one block higher than the plain skip, each socket's map
// of logical to physical blocks in its block 0 checked against the reference walk, the end-block selection,
// the short image on a socket with the whole bad-block allowance, and the refusal.
#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "SchemeRig.h"
#include "schemes/skip/BBMgr_Skip_BBT.h"

namespace {
using rig::BlockSet;
using rig::DutBlocks;
using rig::PageKey;

// DUT 2 has exactly the allowed three bad blocks.
const DutBlocks kBad = {BlockSet{}, {1}, {2, 5, 9}, {14, 15}};
constexpr u32 kUsable = 13;  // 16 blocks less 3 allowed bad ones

class SkipBbtTest : public rig::SchemeRig {
 protected:
  void SetUp() override {
    geometry.devBlocks = 16;
    geometry.pagesPerBlock = 2;
    geometry.blkBadMax = 3;
    geometry.mainWords = 16;  // 8 map entries a page
    geometry.spareWords = 4;
    SetImage(16);
  }
  void SetImage(u32 blocks) {
    geometry.imgBlocks = blocks;
    image = rig::PatternImage(geometry, blocks);
    host.SetImage(image);
  }
  // Entry 0 and the map block's entry are block 0; entry k is the k-th good block.
  static std::vector<u16> MapModel(const BlockSet& bad, u32 count) {
    std::vector<u16> map;
    for (u32 k = 0; k < kUsable; ++k)
      map.push_back(static_cast<u16>(k == 0 || k == count ? 0 : rig::KthGoodBlock(bad, k)));
    return map;
  }
  // Map page p in device byte order: eight entries most significant byte first, then 0xFF.
  std::vector<u8> MapPage(const std::vector<u16>& map, u32 page) const {
    std::vector<u8> bytes(geometry.PageBytes(), 0xFF);
    for (u32 k = 8 * page; k < map.size() && k < 8 * (page + 1); ++k) {
      bytes[2 * (k - 8 * page)] = static_cast<u8>(map[k] >> 8);
      bytes[2 * (k - 8 * page) + 1] = static_cast<u8>(map[k]);
    }
    return bytes;
  }
  std::vector<u8> HandedOut(int dut, u32 page) {
    u8* data[MAX_SOCKET_NUM] = {};
    BadBlockMgr::DATA_MODE_E mode = BadBlockMgr::DATA_MODE_GANG;
    ImagePageInfo window = Window(image, geometry, 0, geometry.imgBlocks);
    scheme->PageDataGet(scheme->NumBlocksProgGet() - 1, page, mode, data, window);
    EXPECT_EQ(mode, BadBlockMgr::DATA_MODE_SET);
    return std::vector<u8>(data[dut], data[dut] + geometry.PageBytes());
  }
  std::vector<u8> image;
};

TEST_F(SkipBbtTest, EachSocketHoldsItsMapInBlock0AndTheImageOneBlockHigher) {
  Build(BBMgr_Skip_BBT::kId);
  EXPECT_EQ(scheme->NumBlocksProgGet(), kUsable);
  ASSERT_FALSE(PowerUp(kBad));
  host.SetOperation(HOST_OP_PROGRAM);
  Program();
  host.SetOperation(HOST_OP_VERIFY);
  EXPECT_TRUE(Verify().empty());
  for (int dut = 0; dut < 4; ++dut) {
    const auto physOf = [&](u32 logBlk) { return rig::KthGoodBlock(kBad[dut], logBlk + 1); };
    rig::DeviceContents expected = rig::LinearLayout(geometry, image, kUsable - 1, physOf, geometry.PageBytes());
    const std::vector<u16> map = MapModel(kBad[dut], kUsable);
    for (u32 page = 0; page < 2; ++page) expected[PageKey{0, page}] = MapPage(map, page);
    EXPECT_EQ(Device(dut), expected) << "DUT " << dut;
  }
}

TEST_F(SkipBbtTest, AShortImageOnASocketWithTheWholeAllowanceMapsBlocksPastItsEnd) {
  SetImage(8);
  Build(BBMgr_Skip_BBT::kId);
  EXPECT_EQ(scheme->NumBlocksProgGet(), 8u);
  ASSERT_FALSE(PowerUp(kBad));
  for (int dut = 0; dut < 4; ++dut)
    for (u32 page = 0; page < 2; ++page)
      EXPECT_EQ(HandedOut(dut, page), MapPage(MapModel(kBad[dut], 8), page)) << "DUT " << dut << " page " << page;
}

TEST_F(SkipBbtTest, TheEndBlockDeselectsTheImageTailButNotTheMapBlock) {
  host.SetFeature(BBMgr_Skip_BBT::kEndSetting, 10);
  Build(BBMgr_Skip_BBT::kId);
  std::vector<std::pair<u32, u32>> changes;
  for (u32 blk = 10; blk < 16; ++blk) changes.push_back({blk, 0});
  changes.push_back({kUsable - 1, 1});
  EXPECT_EQ(host.BlockEnableChanges(BLOCK_OP_PROGRAM), changes);
  EXPECT_EQ(host.BlockEnableCommits(), 1u);
}

TEST_F(SkipBbtTest, OnA16BitBusEachEntryIsOneBusWord) {
  geometry.busWidth = 16;
  geometry.mainWords = 8;
  geometry.spareWords = 2;
  SetImage(16);
  Build(BBMgr_Skip_BBT::kId);
  ASSERT_FALSE(PowerUp(kBad));
  EXPECT_EQ(HandedOut(3, 1), MapPage(MapModel(kBad[3], kUsable), 1));
}

TEST_F(SkipBbtTest, AMapLargerThanABlockIsRefused) {
  geometry.pagesPerBlock = 1;
  SetImage(16);
  Construct(BBMgr_Skip_BBT::kId);
  EXPECT_HOST_ERROR(Start(), ALG_ERR_CONFIG,
                    "A block of 1 pages of 8 map entries cannot map 16 blocks with 3 bad allowed");
}

}  // namespace
