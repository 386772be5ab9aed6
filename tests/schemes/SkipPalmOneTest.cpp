// The PalmOne skip scheme through the rig: the plain skip layout with each socket's list page in page 15 of
// its first good block, checked against a bitwise model of its CRC; the early bad-block reports, the mark
// offset taken before Initialize, and the refusals.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "ListPageModel.h"
#include "SchemeRig.h"
#include "hw/ByteOrder.h"
#include "schemes/skip/BBMgr_Skip_PalmOne.h"

namespace {
using rig::BlockSet;
using rig::DutBlocks;
using rig::PageKey;

const DutBlocks kBad = {BlockSet{}, {1}, {2, 3, 9}, {14, 15}};

class SkipPalmOneTest : public rig::SchemeRig {
 protected:
  void SetUp() override {
    geometry.devBlocks = 16;
    geometry.imgBlocks = 16;
    geometry.pagesPerBlock = 16;
    geometry.blkBadMax = 3;
    geometry.mainWords = 512;
    geometry.spareWords = 16;
    SetImage();
  }
  void SetImage() {
    image = rig::PatternImage(geometry, geometry.imgBlocks);
    host.SetImage(image);
  }
  void ProgramAll(const DutBlocks& bad) {
    ASSERT_FALSE(PowerUp(bad));
    host.SetOperation(HOST_OP_PROGRAM);
    Program();
    host.SetOperation(HOST_OP_VERIFY);
    EXPECT_TRUE(Verify().empty());
  }
  rig::DeviceContents PlainLayout(const BlockSet& bad) const {
    const auto physOf = [&](u32 logBlk) { return rig::KthGoodBlock(bad, logBlk); };
    return rig::LinearLayout(geometry, image, 13, physOf, geometry.PageBytes());
  }
  std::vector<u8> ListPage(int dut) {
    u8* data[MAX_SOCKET_NUM] = {};
    BadBlockMgr::DATA_MODE_E mode = BadBlockMgr::DATA_MODE_GANG;
    ImagePageInfo window = Window(image, geometry, 0, geometry.imgBlocks);
    scheme->PageDataGet(0, 15, mode, data, window);
    EXPECT_EQ(mode, BadBlockMgr::DATA_MODE_SET);
    return std::vector<u8>(data[dut], data[dut] + geometry.PageBytes());
  }
  std::vector<u8> image;
};

TEST(PalmOneListModel, TheCrcIsMpeg2) {
  const std::string check = "123456789";
  EXPECT_EQ(listpage::Mpeg2Crc(reinterpret_cast<const u8*>(check.data()), check.size()), 0x0376E6E7u);
}

TEST_F(SkipPalmOneTest, EachSocketsListPageReplacesPage15OfItsFirstGoodBlock) {
  Build(BBMgr_Skip_PalmOne::kId);
  EXPECT_EQ(markOffset, 5u);
  EXPECT_EQ(scheme->NumBlocksProgGet(), 13u);
  ProgramAll(kBad);
  EXPECT_TRUE(host.FailReports().empty());
  for (int dut = 0; dut < 4; ++dut) {
    rig::DeviceContents expected = PlainLayout(kBad[dut]);
    expected[PageKey{rig::KthGoodBlock(kBad[dut], 0), 15}] = listpage::PalmOneListPage(kBad[dut], 512, 528);
    EXPECT_EQ(Device(dut), expected) << "DUT " << dut;
  }
}

TEST_F(SkipPalmOneTest, AnEmptyListHoldsTheTailMagicRightBehindTheCount) {
  Build(BBMgr_Skip_PalmOne::kId);
  ASSERT_FALSE(PowerUp({}));
  const std::vector<u8> page = ListPage(0);
  EXPECT_EQ(std::vector<u8>(page.begin(), page.begin() + 12),
            (std::vector<u8>{0xCE, 0xFA, 0xAD, 0xBA, 0, 0, 0, 0, 0xAF, 0xDE, 0xFE, 0xCA}));
  EXPECT_TRUE(std::all_of(page.begin() + 12, page.begin() + 512, [](u8 b) { return b == 0xFF; }));
  EXPECT_EQ(hw::LoadLE32(page.data() + 512), listpage::Mpeg2Crc(page.data(), 508));
  EXPECT_TRUE(std::all_of(page.begin() + 516, page.end(), [](u8 b) { return b == 0xFF; }));
}

TEST_F(SkipPalmOneTest, ALargePageTakesNoMarkOffsetAndTheCrcFromSpareByte1) {
  geometry.mainWords = 2048;
  geometry.spareWords = 64;
  geometry.imgBlocks = 2;
  SetImage();
  Build(BBMgr_Skip_PalmOne::kId);
  EXPECT_EQ(markOffset, 0u);
  ASSERT_FALSE(PowerUp(kBad));
  const std::vector<u8> page = ListPage(2);
  EXPECT_EQ(page[2048], 0xFF);
  EXPECT_EQ(page, listpage::PalmOneListPage(kBad[2], 2048, 2112));
}

TEST_F(SkipPalmOneTest, ThreeEarlyBadBlocksAreReportedOnceAndFourTwice) {
  geometry.blkBadMax = 4;
  Build(BBMgr_Skip_PalmOne::kId);
  host.SetFailPolicy(sim::FailPolicy::AlwaysGoOn);
  PowerUp({BlockSet{}, {1, 2, 3}, {}, {0, 1, 2, 3}});
  const auto lines = [this](const std::string& text) {
    return std::count(host.EventLog().begin(), host.EventLog().end(), text);
  };
  EXPECT_EQ(lines("Too many early bad blocks on Skt3"), 1);
  EXPECT_EQ(lines("Too many early bad blocks on Skt1"), 2);
  const auto reportsFor = [this](u8 mask) {
    return std::count_if(host.FailReports().begin(), host.FailReports().end(), [mask](const sim::FailReport& r) {
      return r.dutMask == mask && r.address == 0 && r.data == 1;
    });
  };
  EXPECT_EQ(reportsFor(0x2), 1);
  // DUT 3 is reported for block 0 too.
  EXPECT_EQ(reportsFor(0x8), 3);
}

TEST_F(SkipPalmOneTest, BlocksOfFewerThan16PagesGetNoListPage) {
  geometry.pagesPerBlock = 4;
  SetImage();
  Build(BBMgr_Skip_PalmOne::kId);
  ProgramAll(kBad);
  for (int dut = 0; dut < 4; ++dut) EXPECT_EQ(Device(dut), PlainLayout(kBad[dut])) << "DUT " << dut;
}

struct Refusal {
  const char* name;
  u8 busWidth;
  u32 mainWords, spareWords, blkBadMax;
  const char* message;
};

class SkipPalmOneRefusal : public SkipPalmOneTest, public ::testing::WithParamInterface<Refusal> {};

TEST_P(SkipPalmOneRefusal, TheGeometryIsRefused) {
  const Refusal& r = GetParam();
  geometry.busWidth = r.busWidth;
  geometry.mainWords = r.mainWords;
  geometry.spareWords = r.spareWords;
  geometry.blkBadMax = r.blkBadMax;
  Construct(BBMgr_Skip_PalmOne::kId);
  EXPECT_HOST_ERROR(Start(), ALG_ERR_CONFIG, r.message);
}

INSTANTIATE_TEST_SUITE_P(
    Geometries, SkipPalmOneRefusal,
    ::testing::Values(
        Refusal{"Bus16", 16, 512, 16, 3, "The bad-block list page is defined for an 8-bit bus, not 16 bits"},
        Refusal{"LongList", 8, 32, 16, 4, "A 32-byte main area cannot hold a list of 5 bad blocks"},
        Refusal{"NoRoomForCrc", 8, 2048, 4, 3, "A 4-byte spare area cannot hold the list page's CRC"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
