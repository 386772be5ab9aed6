#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "bbm/BBMgr_None.h"
#include "bbm/BbmTestUtil.h"
#include "schemes/skip/BBMgr_ReadBack.h"

namespace {
using bbmtest::HasLine;
using rig::BlockSet;
using rig::DutBlocks;

constexpr u8 kUntouched = 0xA5;

std::size_t Count(const std::string& text, const std::string& part) {
  std::size_t n = 0;
  for (std::size_t p = text.find(part); p != std::string::npos; p = text.find(part, p + 1)) ++n;
  return n;
}

class ReadBackTest : public rig::SchemeRig {
 protected:
  // The event log as one text: a long text cut into lines reads whole again.
  std::string LogText() const {
    std::string text;
    for (const std::string& line : host.EventLog()) text += line;
    return text;
  }
  bool Logged(const std::string& text) const { return LogText().find(text) != std::string::npos; }
  void SetUp() override {
    geometry.devBlocks = 48;
    geometry.imgBlocks = 40;
    geometry.blkBadMax = 8;
  }
  // Master devices holding the pattern image on every chip block, bad ones included.
  void WriteMasters() {
    rig::Geometry whole = geometry;
    whole.imgBlocks = geometry.devBlocks;
    chip = rig::PatternImage(whole, whole.devBlocks);
    host.SetImage(chip);
    std::swap(geometry, whole);
    allowBadBlockWrites = true;
    Build(BBMgr_None::kId);
    PowerUp({});
    Program(8);
    scheme->DeleteObj();
    scheme = nullptr;
    std::swap(geometry, whole);
    allowBadBlockWrites = false;
  }
  std::vector<u8> ChipBlock(u32 blk) const {
    const auto first = chip.begin() + static_cast<std::ptrdiff_t>(blk * geometry.BlockBytes());
    return std::vector<u8>(first, first + geometry.BlockBytes());
  }
  static std::vector<u8> ImageBlock(const std::vector<u8>& image, u32 blk, u32 blockBytes) {
    const auto first = image.begin() + static_cast<std::ptrdiff_t>(blk * blockBytes);
    return std::vector<u8>(first, first + blockBytes);
  }
  // Each image block of `read`: the chip block it holds, or untouched.
  void ExpectImage(const std::vector<u8>& read, const std::function<int(u32)>& chipOf) {
    const std::vector<u8> untouched(geometry.BlockBytes(), kUntouched);
    for (u32 blk = 0; blk < geometry.imgBlocks; ++blk) {
      const int source = chipOf(blk);
      EXPECT_EQ(ImageBlock(read, blk, geometry.BlockBytes()),
                source < 0 ? untouched : ChipBlock(static_cast<u32>(source)))
          << "image block " << blk;
    }
  }
  std::vector<u8> chip;
};

TEST_F(ReadBackTest, WithoutSettingsTheChipIsReadInPlaceLeavingOutEverySocketsBadBlocks) {
  WriteMasters();
  Build(BBMgr_ReadBack::kId);
  EXPECT_EQ(scheme->NumBlocksProgGet(), 40u);
  EXPECT_EQ(scheme->NumBlocksReadGet(), 40u);
  EXPECT_FALSE(scheme->HasSpecialBBmark());
  const DutBlocks bad = {BlockSet{0, 7}, {}, {12}, {}};
  host.SetFailPolicy(sim::FailPolicy::AlwaysEnd);
  EXPECT_FALSE(PowerUp(bad));
  EXPECT_TRUE(host.FailReports().empty());
  for (int dut = 0; dut < 4; ++dut) {
    ExpectImage(ReadBack(dut, 6, kUntouched),
                [](u32 blk) { return blk == 0 || blk == 7 || blk == 12 ? -1 : static_cast<int>(blk); });
  }
  u32 phys[4] = {};
  scheme->BlockNumTranslate(12, phys);
  EXPECT_EQ(phys[0], 12u);
  EXPECT_EQ(phys[2], 0u);
  EXPECT_NE(Debug().find("BlockNumTranslate Bad block at dut #2, block #12\n"), std::string::npos);
  EXPECT_NE(Debug().find("PageDataGetRead Bad block at dut #0, block #7\n"), std::string::npos);
}

TEST_F(ReadBackTest, AWindowInPlaceReadsOnlyItsBlocksIntoTheSameImageBlocks) {
  WriteMasters();
  host.SetFeature("BBM RB: Read Chip Blocks From", 10);
  host.SetFeature("BBM RB: Total Read Blocks", 20);
  Build(BBMgr_ReadBack::kId);
  EXPECT_EQ(scheme->NumBlocksProgGet(), 40u);
  PowerUp({BlockSet{}, {15}, {}, {}});
  const std::string before = Debug();
  ExpectImage(ReadBack(3, 0, kUntouched),
              [](u32 blk) { return blk >= 10 && blk < 30 && blk != 15 ? static_cast<int>(blk) : -1; });
  const std::string debug = Debug().substr(before.size());
  EXPECT_EQ(Count(debug, "PageDataGetRead Block #5 over range A\n"), 1u);
  EXPECT_EQ(Count(debug, "PageDataGetRead Block #30 over range A\n"), 1u);
  EXPECT_EQ(Count(debug, "over range A"), 20u);
  EXPECT_TRUE(Logged("#10th ~ #29th blocks of the chip will located at the same location of the image file.\n"));
}

TEST_F(ReadBackTest, AMovedWindowPutsItsFirstChipBlockAtImageBlockZero) {
  WriteMasters();
  host.SetFeature("BBM RB: Move Read Blocks", 1);
  host.SetFeature("BBM RB: Read Chip Blocks From", 20);
  host.SetFeature("BBM RB: Total Read Blocks", 12);
  Build(BBMgr_ReadBack::kId);
  EXPECT_EQ(scheme->NumBlocksProgGet(), 12u);
  EXPECT_EQ(scheme->NumBlocksReadGet(), 12u);
  // The lists hold chip blocks: chip block 25 is image block 5.
  PowerUp({BlockSet{25}, {}, {}, {}});
  ExpectImage(ReadBack(1, 5, kUntouched),
              [](u32 blk) { return blk < 12 && blk != 5 ? static_cast<int>(blk + 20) : -1; });
  u32 phys[4] = {};
  scheme->BlockNumTranslate(5, phys);
  EXPECT_EQ(phys[0], 0u);
  EXPECT_EQ(phys[1], 25u);
  EXPECT_TRUE(Logged("#20th ~ #31th blocks of the chip will located from 0th ~ #11th blocks of the image file.\n"));
}

struct WindowCase {
  bool move;
  u32 from;
  bool totalGiven;
  u32 total;
  u32 devBlocks;
  u32 imgBlocks;
  u32 first;  // as the summary shows them
  u32 last;
  u32 blocksWalked;
};

class ReadBackWindowTest : public ReadBackTest, public ::testing::WithParamInterface<WindowCase> {};

TEST_P(ReadBackWindowTest, SettingsOutOfRangeAreAdjustedSilently) {
  const WindowCase& c = GetParam();
  geometry.devBlocks = c.devBlocks;
  geometry.imgBlocks = c.imgBlocks;
  if (c.move) host.SetFeature("BBM RB: Move Read Blocks", 1);
  host.SetFeature("BBM RB: Read Chip Blocks From", c.from);
  if (c.totalGiven) host.SetFeature("BBM RB: Total Read Blocks", c.total);
  Build(BBMgr_ReadBack::kId);
  EXPECT_EQ(scheme->NumBlocksProgGet(), c.blocksWalked);
  const std::string line = "Only blocks #" + std::to_string(c.first) + "th ~ #" + std::to_string(c.last) + "th of";
  EXPECT_TRUE(Logged(line)) << line;
  PowerUp({});
  if (c.move) {
    u32 phys[4] = {};
    scheme->BlockNumTranslate(c.blocksWalked - 1, phys);
    EXPECT_LT(phys[0], c.devBlocks);
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, ReadBackWindowTest,
                         ::testing::Values(WindowCase{true, 100, true, 0, 4096, 4096, 100, 4095, 3996},
                                           WindowCase{true, 4096, true, 10, 4096, 4096, 0, 9, 10},
                                           WindowCase{true, 100, true, 5000, 4096, 4096, 100, 4095, 3996},
                                           WindowCase{true, 100, false, 0, 4096, 4096, 100, 4095, 3996},
                                           WindowCase{true, 10, true, 40, 48, 40, 10, 47, 38},
                                           WindowCase{false, 40, true, 5, 48, 40, 0, 4, 40},
                                           WindowCase{false, 10, true, 0, 48, 40, 10, 39, 40},
                                           WindowCase{false, 10, true, 31, 48, 40, 10, 39, 40}));

TEST_F(ReadBackTest, ReadingBadBlocksReadsThemLikeGoodOnesAndSaysSo) {
  WriteMasters();
  host.SetFeature("BBM RB: Read Bad Blocks", 1);
  Build(BBMgr_ReadBack::kId);
  EXPECT_TRUE(HasLine(host.EventLog(), "___2nd, Verify may have errors because of the error-bits;\n\n"));
  PowerUp({BlockSet{3}, {}, {}, {}});
  ExpectImage(ReadBack(0, 0, kUntouched), [](u32 blk) { return static_cast<int>(blk); });
  u32 phys[4] = {};
  scheme->BlockNumTranslate(3, phys);
  EXPECT_EQ(phys[0], 3u);
}

TEST_F(ReadBackTest, VerifyWorksOnExactlyThePagesAReadFills) {
  host.SetFeature("BBM RB: Read Chip Blocks From", 4);
  host.SetFeature("BBM RB: Total Read Blocks", 2);
  host.SetImage(rig::PatternImage(geometry, geometry.imgBlocks));
  Build(BBMgr_ReadBack::kId);
  PowerUp({BlockSet{}, {}, {}, {5}});
  Program();
  for (int dut = 0; dut < 4; ++dut) {
    EXPECT_EQ(Device(dut).size(), geometry.pagesPerBlock) << dut;
    EXPECT_EQ(Device(dut).count({4, 0}), 1u) << dut;
  }
}

TEST_F(ReadBackTest, APageOutsideTheHostsWindowBufferIsAnAddressErrorAtEitherEnd) {
  Build(BBMgr_ReadBack::kId);
  PowerUp({});
  std::vector<u8> buffer(std::size_t{4} * geometry.BlockBytes());
  ImagePageInfo window = Window(buffer, geometry, 10, 4);
  u8* dst = nullptr;
  scheme->PageDataGetRead(13, geometry.pagesPerBlock - 1, dst, window);
  EXPECT_EQ(dst, buffer.data() + buffer.size() - geometry.PageBytes());
  EXPECT_HOST_ERROR(scheme->PageDataGetRead(14, 0, dst, window), ALG_ERR_ADDRESS, "");
  EXPECT_HOST_ERROR(scheme->PageDataGetRead(9, geometry.pagesPerBlock - 1, dst, window), ALG_ERR_ADDRESS, "");
  window.end_data_p -= 1;
  EXPECT_HOST_ERROR(scheme->PageDataGetRead(13, geometry.pagesPerBlock - 1, dst, window), ALG_ERR_ADDRESS, "");
}

TEST_F(ReadBackTest, AMarkStyleBuildsAOnePositionTable) {
  geometry.spareWords = 32;
  host.SetFeature("BBM RB: BB Mark Style", 0x10002);
  host.SetFeature("BBM RB: BB Mark Location", 0);
  Build(BBMgr_ReadBack::kId);
  ASSERT_TRUE(scheme->HasSpecialBBmark());
  const u16* table = scheme->GetSpecialBBmark();
  std::vector<u16> expected(33, SPMARK_END);
  expected[0] = SPMARK_WORD_NOTFF_BAD;
  EXPECT_EQ(std::vector<u16>(table, table + 33), expected);
  EXPECT_TRUE(HasLine(host.EventLog(), "BB mark located at #0th of spare area, style is 0x10002\n"));
}

TEST_F(ReadBackTest, TheMarkLocationMustBeGivenAndInsideTheSpareArea) {
  host.SetFeature("BBM RB: BB Mark Style", 3);
  Construct(BBMgr_ReadBack::kId);
  EXPECT_HOST_ERROR(scheme->Initialize(), ALG_ERR_SETTING, "'BBM RB: BB Mark Location' missed");
  scheme->DeleteObj();
  scheme = nullptr;
  host.SetFeature("BBM RB: BB Mark Location", geometry.spareWords);
  Construct(BBMgr_ReadBack::kId);
  EXPECT_HOST_ERROR(scheme->Initialize(), ALG_ERR_SETTING, "'BBM RB: BB Mark Location' has bad value");
  scheme->DeleteObj();
  scheme = nullptr;
  host.SetFeature("BBM RB: BB Mark Location", geometry.spareWords - 1);
  Build(BBMgr_ReadBack::kId);
  EXPECT_EQ(scheme->GetSpecialBBmark()[geometry.spareWords - 1], 3u);
}

TEST_F(ReadBackTest, AHostWithoutMemoryForTheMarkTableIsAnError) {
  host.SetFeature("BBM RB: BB Mark Style", 3);
  host.SetFeature("BBM RB: BB Mark Location", 0);
  host.SetMemAllocLimit(0);
  Construct(BBMgr_ReadBack::kId);
  EXPECT_HOST_ERROR(scheme->Initialize(), ALG_ERR_SETTING, "No Enough Memory!");
}

TEST_F(ReadBackTest, TheBannerComesFirstAndEveryLineFitsTheEventLog) {
  Build(BBMgr_ReadBack::kId);
  ASSERT_GE(host.EventLog().size(), 3u);
  EXPECT_EQ(host.EventLog()[0], "Bad blocking scheme = BBM_ReadBack");
  EXPECT_EQ(host.EventLog()[1], "BBMgr_ReadBack::Initialize()\n");
  EXPECT_EQ(host.EventLog()[2], "\n" + std::string(58, '!') + "\n");
  EXPECT_EQ(host.EventLog()[5],
            "wether the algo had handled the NULL return of data_p of PageDataGet() and PageDataGe");
  EXPECT_EQ(host.EventLog()[6], "tRead() properly\n");
  EXPECT_TRUE(
      Logged("\nPlease Note that this BBM may automatically adjust some parameters if you settings had been "
             "over range!\n"));
  scheme->DeleteObj();
  scheme = nullptr;
  EXPECT_NE(Debug().find("BBMgr_ReadBack: dtor\nBadBlockMgr: dtor\n"), std::string::npos);
}

}  // namespace
