// The QMP scheme with a bad-block mark in the main area: its page-check scan names the pages and the main-area
// bytes to compare, and the blocks it finds bad are the ones the partitions skip.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "PartitionLayout.h"
#include "bbm/BbmTestUtil.h"
#include "schemes/partition/BBMgr_QMP_spBBM.h"

namespace {
using bbmtest::HasLine;
using rig::BlockSet;
using rig::DutBlocks;

class MainAreaMarkTest : public parttest::PartitionRig {
 protected:
  // The marks are preloaded into the devices and PowerUp({}) names no bad block itself, so with
  // detection on, what reaches badBlocks comes from the scheme's own scan. The partition settings
  // go to the host here because each test builds its scheme later.
  void SetUp() override {
    PartitionRig::SetUp();
    parttest::SetQmpPartitions(host, parts);
    detection = true;
  }
  // Page `page` of block `blk` on DUT dut: erased but for `value` at main-area byte `at`.
  void MarkPage(int dut, u32 blk, u32 page, u32 at, u8 value) {
    // The index is a byte offset even on a 16-bit bus, where word w covers bytes 2*w and 2*w + 1
    // and the even one is the word's high byte.
    std::vector<u8> bytes(geometry.PageBytes(), 0xFF);
    bytes[at] = value;
    Preload(dut, blk, page, bytes);
  }
  // Construct leaves Initialize to be called inside the expectation; Build would run into the
  // refusal before it could be checked.
  void ExpectRefused(const std::string& message) {
    Construct(BBMgr_QMP_spBBM::kId);
    EXPECT_HOST_ERROR(scheme->Initialize(), ALG_ERR_SETTING, message);
  }
  // The compare mask the scheme asks for page check j of block 0.
  std::vector<u16> MaskOf(int j, int& page) {
    // Both buffers start at zero, so a main word the scheme does not fill shows up as a wrong
    // value. In the mask, 0 bits are compared and 1 bits are ignored: 0xFF00 compares the low
    // byte, 0xFFFF nothing.
    std::vector<u16> data(geometry.mainWords + geometry.spareWords, 0), mask(data.size(), 0);
    scheme->BB_MarkQueryPage(j, 0, page, data.data(), mask.data());
    for (u32 k = 0; k < geometry.mainWords; ++k) EXPECT_EQ(data[k], 0xFFFF) << k;
    return mask;
  }
};

TEST_F(MainAreaMarkTest, ByDefaultMainByteZeroOfPagesZeroAndOneIsTheMark) {
  MarkPage(1, 5, 0, 0, 0x00);
  MarkPage(2, 9, 1, 0, 0x12);
  MarkPage(3, 9, 2, 0, 0x00);   // page 2 is not checked
  MarkPage(0, 11, 0, 1, 0x00);  // nor byte 1
  Build(BBMgr_QMP_spBBM::kId);
  EXPECT_EQ(markStyle, BBMARK_PAGECHECK);
  ASSERT_FALSE(PowerUp({}));
  EXPECT_TRUE(schemeScanAccepted);
  // Any value other than 0xFF is a mark, so 0x12 on DUT 2 counts as much as 0x00 on DUT 1. DUTs 0
  // and 3 stay empty because their zeros lie outside the compared byte and pages.
  EXPECT_EQ(badBlocks, (DutBlocks{BlockSet{}, {5}, {9}, {}}));
  EXPECT_EQ(scheme->BB_MarkGetNumPages(3), 2);
  const std::vector<std::string>& log = host.EventLog();
  EXPECT_TRUE(HasLine(log, "If use the BBM specified BBM detection, then:\n"));
  EXPECT_TRUE(HasLine(log, "BB location in Main Area: #0(byte or word, depends on device, 0 based),"));
  EXPECT_TRUE(HasLine(log, " takes #1 bytes\n"));
  EXPECT_TRUE(HasLine(log, "In page #0 to #1, (0 based) of each block\n"));
  EXPECT_TRUE(HasLine(log, "----------------------------------------------\n"));
}

TEST_F(MainAreaMarkTest, TheFoundBlocksAreSkippedInThePartitions) {
  const std::vector<u8> image = rig::PatternImage(geometry, geometry.imgBlocks);
  host.SetImage(image);
  const DutBlocks marked = {BlockSet{3}, {17, 41}, {}, {2, 4}};
  for (int dut = 0; dut < 4; ++dut)
    for (u32 blk : marked[dut]) MarkPage(dut, blk, 1, 0, 0x00);
  Build(BBMgr_QMP_spBBM::kId);
  ASSERT_FALSE(PowerUp({}));
  Program(9);
  for (int dut = 0; dut < 4; ++dut) {
    rig::DeviceContents expected = parttest::PartitionLayout(geometry, image, parts, marked[dut]);
    // The layout model knows nothing of the preloaded mark pages, so each is copied from the
    // device. Any other page written into a marked block still makes the comparison fail.
    for (u32 blk : marked[dut]) expected[{blk, 1}] = Device(dut).at({blk, 1});
    EXPECT_EQ(Device(dut), expected) << "DUT " << dut;
  }
}

TEST_F(MainAreaMarkTest, ABlockBadOnTwoSocketsInDifferentPagesCarriesBothBits) {
  MarkPage(1, 20, 0, 0, 0x00);
  MarkPage(2, 20, 1, 0, 0x00);
  Build(BBMgr_QMP_spBBM::kId);
  ASSERT_FALSE(PowerUp({}));
  // The fill pattern proves that BB_GetBadBlockInfo writes the entries of good blocks too: block
  // 19 must read 0x00, not 0xAA. Entry 20 holds one bit per socket, 0x02 | 0x04 = 0x06, although
  // the two marks sit in different pages.
  std::vector<u8> info(64, 0xAA);
  ASSERT_TRUE(scheme->BB_GetBadBlockInfo(info.data()));
  EXPECT_EQ(info[20], 0x06);
  EXPECT_EQ(info[19], 0x00);
}

TEST_F(MainAreaMarkTest, TheSettingsChooseThePagesAndTheBytes) {
  host.SetFeature("BBM location Page within Block", 1);
  host.SetFeature("BBM location Pages", 3);
  host.SetFeature("BBM location in Main Area", 6);
  host.SetFeature("BBM bytes in Main Area", 2);
  // 0x7F has a single cleared bit and sits in the last page and last byte of the chosen ranges,
  // pages 1 to 3 and bytes 6 to 7, so an end that is one short would miss it.
  MarkPage(0, 30, 3, 7, 0x7F);
  MarkPage(1, 31, 0, 6, 0x00);  // page 0 is not checked any more
  Build(BBMgr_QMP_spBBM::kId);
  ASSERT_FALSE(PowerUp({}));
  EXPECT_EQ(badBlocks, (DutBlocks{BlockSet{30}, {}, {}, {}}));
  int page = -1;
  const std::vector<u16> mask = MaskOf(2, page);
  EXPECT_EQ(page, 3);
  for (u32 k = 0; k < geometry.mainWords; ++k) EXPECT_EQ(mask[k], k == 6 || k == 7 ? 0xFF00 : 0xFFFF) << k;
  EXPECT_TRUE(HasLine(host.EventLog(), "In page #1 to #3, (0 based) of each block\n"));
}

// Each value is too large for its setting, and the defaults stay in force: two pages from page 0,
// one byte from byte 0. Check 1 therefore asks for page 1, and word 1 is not compared.
TEST_F(MainAreaMarkTest, ValuesOutsideTheirRangeAreIgnored) {
  host.SetFeature("BBM location Page within Block", 4);  // 4 pages a block
  host.SetFeature("BBM location Pages", 5);
  host.SetFeature("BBM location in Main Area", 16);
  host.SetFeature("BBM bytes in Main Area", 17);
  Build(BBMgr_QMP_spBBM::kId);
  EXPECT_EQ(scheme->BB_MarkGetNumPages(0), 2);
  int page = -1;
  const std::vector<u16> mask = MaskOf(1, page);
  EXPECT_EQ(page, 1);
  EXPECT_EQ(mask[0], 0xFF00);
  EXPECT_EQ(mask[1], 0xFFFF);
}

// The location counts words here while the length still counts bytes: 3 bytes from word 10 are all
// of word 10 and the low byte of word 11, hence the masks 0x0000 and 0xFF00.
TEST_F(MainAreaMarkTest, OnA16BitBusWholeWordsAreComparedAndAnOddByteCountEndsInALowByte) {
  geometry.busWidth = 16;
  host.SetFeature("BBM location in Main Area", 10);
  host.SetFeature("BBM bytes in Main Area", 3);
  Build(BBMgr_QMP_spBBM::kId);
  int page = -1;
  const std::vector<u16> mask = MaskOf(0, page);
  for (u32 k = 0; k < geometry.mainWords; ++k)
    EXPECT_EQ(mask[k], k == 10 ? 0x0000 : k == 11 ? 0xFF00 : 0xFFFF) << k;
  // Word 11's high byte is not part of the mark.
  MarkPage(0, 12, 0, 2 * 11, 0x00);
  MarkPage(1, 12, 1, 2 * 11 + 1, 0x00);
  MarkPage(2, 13, 0, 2 * 10, 0xFE);
  ASSERT_FALSE(PowerUp({}));
  EXPECT_EQ(badBlocks, (DutBlocks{BlockSet{}, {12}, {13}, {}}));
}

struct Refusal {
  const char* name;
  u32 firstPage;
  int pages;  // -1: not set
  u32 bytes;
  const char* message;
};

class MainAreaMarkRefusalTest : public MainAreaMarkTest, public ::testing::WithParamInterface<Refusal> {};

// Unlike a value that is too large, a zero count is an error and not a reason to fall back to the
// default. A first page of 3 is valid by itself, but with the default count of two it reaches page
// 4, and the last page of the block is 3; pages = -1 keeps that count unset.
TEST_P(MainAreaMarkRefusalTest, ASettingThatWouldNeverReadTheMarkIsRefused) {
  host.SetFeature("BBM location Page within Block", GetParam().firstPage);
  if (GetParam().pages >= 0) host.SetFeature("BBM location Pages", static_cast<u32>(GetParam().pages));
  host.SetFeature("BBM bytes in Main Area", GetParam().bytes);
  ExpectRefused(GetParam().message);
}

INSTANTIATE_TEST_SUITE_P(
    Settings, MainAreaMarkRefusalTest,
    ::testing::Values(
        Refusal{"NoPages", 0, 0, 1, "\"BBM location Pages\" is 0: the bad-block mark would never be compared."},
        Refusal{"NoBytes", 0, 2, 0, "\"BBM bytes in Main Area\" is 0: the bad-block mark would never be compared."},
        Refusal{"DefaultPagesPastTheBlock", 3, -1, 1,
                "The bad-block mark pages 3 to 4 run past the block of 4 pages."}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
