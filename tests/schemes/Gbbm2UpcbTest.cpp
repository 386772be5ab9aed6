#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Gbbm2Rig.h"
#include "bbm/BbmTestUtil.h"
#include "schemes/xsr/BBMgr_GBBM2_UPCB.h"

namespace {
using bbmtest::HasLine;
using gbbm2test::Bytes;
using gbbm2test::HeaderComposed;
using gbbm2test::MapComposed;
using rig::BlockSet;
using xsrmodel::HeaderPage;
using xsrmodel::MapPage;

// The scheme's added operation, opened for the test.
class OpenUpcb : public BBMgr_GBBM2_UPCB {
 public:
  using BBMgr_GBBM2_UPCB::BBMgr_GBBM2_UPCB;
  using BBMgr_GBBM2_UPCB::ConstructInPool;
};

class Gbbm2UpcbTest : public gbbm2test::Gbbm2Rig {
 protected:
  void SetUp() override {
    Gbbm2Rig::SetUp();
    Location(0);
  }
  void Location(u32 value) { host.SetFeature("LPCB location in image file", value); }
  void LargePages(u8 busWidth) {
    geometry.busWidth = busWidth;
    geometry.mainWords = 2048 / (busWidth / 8u);
    geometry.spareWords = 64 / (busWidth / 8u);
    geometry.pagesPerBlock = 4;
  }
  // The header pages name each other and keep the image's second half; LPCB base: the image block it comes from.
  void ExpectLargePageDevices(u32 lpcbBase) {
    const xsrmodel::Device d = Dev();
    const u32 first = UserBlocks();
    for (int dut = 0; dut < 4; ++dut) {
      SCOPED_TRACE(dut);
      const xsrmodel::Layout l = LayoutOf(dut);
      EXPECT_EQ(PageOn(dut, l.upcb1, 0), HeaderComposed(HeaderPage(d, "ULOCKPCH", l.upcb2, 0), ImagePage(first, 0)));
      EXPECT_EQ(PageOn(dut, l.upcb2, 0),
                HeaderComposed(HeaderPage(d, "ULOCKPCH", l.upcb1, 0), ImagePage(first + 1, 0)));
      EXPECT_EQ(PageOn(dut, l.lpcb, 0), HeaderComposed(HeaderPage(d, "LOCKPCHD", l.lpcb, 2), ImagePage(lpcbBase, 0)));
      for (u32 blk : {l.upcb1, l.upcb2}) EXPECT_EQ(PageOn(dut, blk, 1), MapComposed(MapPage(d, l, unlocked, 3)));
      EXPECT_EQ(PageOn(dut, l.lpcb, 1), MapComposed(MapPage(d, l, unlocked, 4)));
      for (u32 blk : {l.upcb1, l.upcb2, l.lpcb})
        for (u32 page = 2; page < geometry.pagesPerBlock; ++page) EXPECT_EQ(PageOn(dut, blk, page), FF());
      ExpectUserBlocks(dut);
    }
  }
};

TEST_F(Gbbm2UpcbTest, TheLocationIsPostedAndOneAboveTwoIsTakenAsZero) {
  for (u32 value : {0u, 1u, 2u}) {
    Location(value);
    Build(BBMgr_GBBM2_UPCB::kId);
    const std::string lines[] = {"m_LPCB_Location=0, Next block after UPCB#2",
                                 "m_LPCB_Location=1, Last block of device image",
                                 "m_LPCB_Location=2, Last block of device image (DLL handle)"};
    EXPECT_EQ(host.EventLog().back(), lines[value]);
    scheme->DeleteObj();
    scheme = nullptr;
  }
  Location(3);
  LargePages(8);
  host.SetImage(rig::PatternImage(geometry, geometry.imgBlocks));
  Build(BBMgr_GBBM2_UPCB::kId);
  const std::vector<std::string>& log = host.EventLog();
  ASSERT_GE(log.size(), 2u);
  EXPECT_EQ(log[log.size() - 2], "Error: m_LPCB_Location = 3 is larger than 2");
  EXPECT_EQ(log.back(), "m_LPCB_Location=0, Next block after UPCB#2");
  PowerUp({});
  Program();
  ExpectLargePageDevices(UserBlocks() + 2);
}

TEST_F(Gbbm2UpcbTest, TheLocationIsMandatory) {
  host.ClearFeature("LPCB location in image file");
  EXPECT_HOST_ERROR(Build(BBMgr_GBBM2_UPCB::kId), ALG_ERR_SETTING, "Missing parameter: LPCB location in image file");
}

class Gbbm2UpcbLargePageTest : public Gbbm2UpcbTest, public ::testing::WithParamInterface<u8> {};

TEST_P(Gbbm2UpcbLargePageTest, TheControlBlocksFirstPagesKeepTheImagesSecondHalfAndTheUpcbsNameEachOther) {
  LargePages(GetParam());
  host.SetImage(rig::PatternImage(geometry, geometry.imgBlocks));
  Build(BBMgr_GBBM2_UPCB::kId);
  EXPECT_EQ(scheme->NumBlocksReadGet(), scheme->NumBlocksProgGet());
  EXPECT_TRUE(host.BlockEnableChanges(BLOCK_OP_PROGRAM).empty());
  EXPECT_EQ(host.BlockEnableCommits(), 1u);
  PowerUp({BlockSet{}, {4, 30}, {56, 63}, {57, 25}});
  Program();
  ExpectLargePageDevices(UserBlocks() + 2);
  // Socket 0: the first UPCB names 57 and the second 56, in two bytes exchanged on a 16-bit bus.
  const Bytes first = PageOn(0, 56, 0), second = PageOn(0, 57, 0);
  const bool swap = GetParam() == 16;
  EXPECT_EQ(Bytes(first.begin() + 10, first.begin() + 12), swap ? (Bytes{0, 57}) : (Bytes{57, 0}));
  EXPECT_EQ(Bytes(second.begin() + 522, second.begin() + 524), swap ? (Bytes{0, 56}) : (Bytes{56, 0}));
  EXPECT_TRUE(Verify().empty());
}

INSTANTIATE_TEST_SUITE_P(BusWidth, Gbbm2UpcbLargePageTest, ::testing::Values(u8{8}, u8{16}));

class Gbbm2UpcbLocationTest : public Gbbm2UpcbTest, public ::testing::WithParamInterface<u32> {};

TEST_P(Gbbm2UpcbLocationTest, TheLpcbFromTheDevicesLastImageBlockIsFetchedWhenTheWindowEndsBeforeIt) {
  LargePages(8);
  host.SetImage(rig::PatternImage(geometry, geometry.imgBlocks));
  Location(GetParam());
  Build(BBMgr_GBBM2_UPCB::kId);
  PowerUp({BlockSet{}, {3}, {63}, {}});
  // The window holding the LPCB ends at it, before block 63.
  Program(UserBlocks() + 3);
  ExpectLargePageDevices(GetParam() == 0 ? UserBlocks() + 2 : 63);
}

TEST_P(Gbbm2UpcbLocationTest, TheStructureBlocksAreReadBackTheLpcbToTheLastBlockWithLocationOne) {
  LargePages(8);
  host.SetImage(rig::PatternImage(geometry, geometry.imgBlocks));
  Location(GetParam());
  Build(BBMgr_GBBM2_UPCB::kId);
  PowerUp({BlockSet{}, {}, {63}, {}});
  Program();
  const xsrmodel::Layout l = LayoutOf(2);
  const Bytes read = ReadBack(2);
  const u32 at[] = {UserBlocks(), UserBlocks() + 1, GetParam() == 1 ? 63 : UserBlocks() + 2};
  const u32 phys[] = {l.upcb1, l.upcb2, l.lpcb};
  for (u32 k = 0; k < 3; ++k) {
    for (u32 page = 0; page < geometry.pagesPerBlock; ++page) {
      const auto from =
          read.begin() + static_cast<std::ptrdiff_t>((at[k] * geometry.pagesPerBlock + page) * geometry.PageBytes());
      EXPECT_EQ(Bytes(from, from + geometry.PageBytes()), PageOn(2, phys[k], page)) << k << " page " << page;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Locations, Gbbm2UpcbLocationTest, ::testing::Values(0u, 1u, 2u));

class Gbbm2UpcbSmallPageTest : public Gbbm2UpcbTest, public ::testing::WithParamInterface<u8> {};

TEST_P(Gbbm2UpcbSmallPageTest, SmallPageDevicesGetTheSmallPageSpareOnEitherBus) {
  geometry.busWidth = GetParam();
  Location(1);
  host.SetImage(rig::PatternImage(geometry, geometry.imgBlocks));
  Build(BBMgr_GBBM2_UPCB::kId);
  PowerUp({BlockSet{2}, {}, {21, 62}, {56}});
  Program();
  ExpectSmallPageDevices(true);
}

INSTANTIATE_TEST_SUITE_P(BusWidth, Gbbm2UpcbSmallPageTest, ::testing::Values(u8{8}, u8{16}));

TEST_F(Gbbm2UpcbTest, APageBeyondTheWindowIsFetchedWholeOrRefused) {
  LargePages(8);
  Bytes image = rig::PatternImage(geometry, geometry.imgBlocks);
  const Bytes whole = image;
  // The host's image ends inside block 63's page 0.
  image.resize(static_cast<std::size_t>(63) * geometry.BlockBytes() + 100);
  host.SetImage(image);
  OpenUpcb* upcb = MakeScheme<OpenUpcb>();
  Start();
  PowerUp({});
  BadBlockMgr::DATA_MODE_E mode;
  u8* data[4] = {};
  ImagePageInfo window{};
  upcb->PageDataGetExtra(62, 3, mode, data, window);
  EXPECT_EQ(mode, BadBlockMgr::DATA_MODE_GANG);
  const std::size_t at = (62 * 4 + 3) * std::size_t{geometry.PageBytes()};
  EXPECT_EQ(Bytes(data[3], data[3] + geometry.PageBytes()), Bytes(whole.begin() + at, whole.begin() + at + geometry.PageBytes()));
  EXPECT_HOST_ERROR(upcb->PageDataGetExtra(63, 0, mode, data, window), ALG_ERR_ADDRESS, "");
  EXPECT_HOST_ERROR(upcb->PageDataGetExtra(64, 0, mode, data, window), ALG_ERR_ADDRESS, "");
  // A page index equal to the pages per block is past the block.
  EXPECT_HOST_ERROR(upcb->PageDataGetExtra(10, geometry.pagesPerBlock, mode, data, window), ALG_ERR_ADDRESS, "");
}

}  // namespace
