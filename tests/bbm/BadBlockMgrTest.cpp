/*
 * Covers what the schemes share: the default answers, the lookup of page data in an image window,
 * and the life of a scheme in the buffer pool. Construct alone gives a scheme that is not yet
 * initialized, Start completes it, and Build is used where that difference does not matter. The
 * page tests cut a buffer out of a pattern image, describe it as a window of logical blocks and
 * compare the pointers they get back with positions in that buffer. The pool tests watch the
 * number of buffers in use.
 */
#include <gtest/gtest.h>

#include "BbmTestUtil.h"
#include "bbm/BBMgr_Skip.h"

namespace {
using rig::SchemeRig;

class BadBlockMgrTest : public SchemeRig {};

TEST_F(BadBlockMgrTest, AConstructedSchemeProgramsTheMainAreaOnlyAndInitializeAddsTheSpareArea) {
  Construct(1);
  // The same query gives the main words alone before Start and main plus spare words after it, so
  // a caller must not keep a value taken before initialization.
  EXPECT_EQ(scheme->NumWordsProgPerPageGet(0, 0), geometry.mainWords);
  Start();
  EXPECT_EQ(scheme->NumWordsProgPerPageGet(3, 1), geometry.mainWords + geometry.spareWords);
  EXPECT_EQ(scheme->NumWordsReadPerPageGet(3, 1), geometry.mainWords + geometry.spareWords);
}

TEST_F(BadBlockMgrTest, TheDefaultsOfTheTable) {
  Build(1);
  int counts[4] = {};
  u32* lists[4] = {};
  u8 markPage[4] = {};
  int markPages = 0;
  EXPECT_EQ(scheme->GetBlocksToMarkBad(counts, lists, markPage, &markPages), 2);
  EXPECT_EQ(scheme->ReportBackBadBlock(nullptr), 0);
  EXPECT_EQ(scheme->GetBadBlockMarkOffset(), 0u);
  EXPECT_EQ(scheme->FillBadBlocksWithZeros(), 0);
  EXPECT_EQ(scheme->EraseBadBlockBeforeFillWithZeros(), 0);
  EXPECT_FALSE(scheme->HasSpecialBBmark());
  EXPECT_EQ(scheme->GetSpecialBBmark(), nullptr);
  EXPECT_EQ(scheme->GetNumBlocksPreProg(), 0);
  u32 phys[4] = {};
  // All ones is the answer when there is no such block; zero would be a valid block number.
  EXPECT_EQ(scheme->GetPreProgBlock(0, phys), 0xFFFFFFFFu);
  EXPECT_FALSE(scheme->BBMDisturbBlankCheck());
  EXPECT_EQ(scheme->BB_QueryStyle(), BBMARK_DEFAULT);
  EXPECT_EQ(scheme->BB_InitialHandleBBMark(), 1);
  int page = 7;
  EXPECT_EQ(scheme->BB_MarkQueryPage(0, 0, page, nullptr, nullptr), 0);
  EXPECT_EQ(scheme->BB_MarkAnalyzePageResult(0, 0, nullptr), 0xFF00);
  EXPECT_EQ(scheme->BB_MarkGetNumPages(0), 0);
  int blk = 0;
  EXPECT_EQ(scheme->BB_TableQueryPage(0, blk, page), 0);
  EXPECT_EQ(scheme->BB_TableAnalyzeResult(0, nullptr), 0);
  EXPECT_EQ(scheme->BB_TableGetNumPages(), 0);
  EXPECT_FALSE(scheme->BB_GetBadBlockInfo(nullptr));
  u32 value = 0;
  EXPECT_EQ(scheme->GetPIValue(&value, 0), 0);
  EXPECT_EQ(scheme->QueryExpOnChipECCState(0), 0);
  EXPECT_FALSE(scheme->NeedBBMStyleErase());
  // Verify casts both values to u32, where -1 becomes all ones: the page allowance then falls to
  // the job's own limit, and the block budget counts as absent.
  EXPECT_EQ(scheme->ErrorBitsAllowedPerSector(0), -1);
  EXPECT_EQ(scheme->TotallyErrorBitsAllowedInBlock(0), -1);
}

class PageDataTest : public SchemeRig {
 protected:
  void SetUp() override {
    // The bus width has to be set before Build and before the image is made, as both work from the
    // geometry.
    geometry.busWidth = 16;
    Build(1);
    image = rig::PatternImage(geometry, geometry.imgBlocks);
  }
  std::vector<u8> image;
};

TEST_F(PageDataTest, GangDataAtTheLinearPositionOfTheWindowWithTheSpareArea) {
  // The buffer starts at logical block 2, so block 3, page 1 lies one block and one page into it
  // and not at its offset in the whole image.
  std::vector<u8> buffer(image.begin() + 2 * geometry.BlockBytes(), image.begin() + 4 * geometry.BlockBytes());
  ImagePageInfo window = SchemeRig::Window(buffer, geometry, 2, 2);
  // Starts out as the other mode, so the test shows that the call really writes it.
  BadBlockMgr::DATA_MODE_E mode = BadBlockMgr::DATA_MODE_SET;
  u8* data[4] = {};
  scheme->PageDataGet(3, 1, mode, data, window);
  EXPECT_EQ(mode, BadBlockMgr::DATA_MODE_GANG);
  const std::size_t expected = geometry.BlockBytes() + geometry.PageBytes();
  for (u8* d : data) EXPECT_EQ(d, buffer.data() + expected);
  EXPECT_EQ(geometry.PageBytes(), 40u);
}

TEST_F(PageDataTest, TheLastPageOfTheWindowFitsAndOneByteShortIsError40) {
  std::vector<u8> buffer(image.begin(), image.begin() + geometry.BlockBytes());
  ImagePageInfo window = SchemeRig::Window(buffer, geometry, 0, 1);
  BadBlockMgr::DATA_MODE_E mode;
  u8* data[4] = {};
  scheme->PageDataGet(0, geometry.pagesPerBlock - 1, mode, data, window);
  // end_data_p is inclusive: it points at the last byte of the window, not one past it. Moving it
  // back by one therefore leaves the last page a byte short.
  EXPECT_EQ(data[0] + geometry.PageBytes() - 1, window.end_data_p);
  window.end_data_p -= 1;
  EXPECT_HOST_ERROR(scheme->PageDataGet(0, geometry.pagesPerBlock - 1, mode, data, window), ALG_ERR_ADDRESS, "");
}

TEST_F(PageDataTest, PagesOutsideTheImageTheWalkOrTheWindowAreError40) {
  std::vector<u8> buffer(image.begin() + geometry.BlockBytes(), image.begin() + 2 * geometry.BlockBytes());
  ImagePageInfo window = SchemeRig::Window(buffer, geometry, 1, 1);
  BadBlockMgr::DATA_MODE_E mode;
  u8* data[4] = {};
  const u32 walked = scheme->NumBlocksProgGet();
  // In order: a block past the walk, a page past the end of its block, the block before the window
  // and the block after it. The window holds block 1 alone.
  const struct { u32 blk, page; } cases[] = {{walked, 0}, {1, geometry.pagesPerBlock}, {0, 0}, {2, 0}};
  for (const auto& c : cases)
    EXPECT_HOST_ERROR(scheme->PageDataGet(c.blk, c.page, mode, data, window), ALG_ERR_ADDRESS, "");
}

// Hands out one buffer per socket of its own.
class OwnPagesScheme : public BBMgr_Skip {
 public:
  using BBMgr_Skip::BBMgr_Skip;
  using BadBlockMgr::ConstructInPool;
  // Reports set mode with a different pointer for each socket, so these pages lie outside any
  // window buffer.
  void PageDataGet(u32, u32, DATA_MODE_E& mode, u8* data[MAX_SOCKET_NUM], ImagePageInfo&) override {
    mode = DATA_MODE_SET;
    for (int dut = 0; dut < MAX_SOCKET_NUM; ++dut) data[dut] = own[dut];
  }
  u8 own[MAX_SOCKET_NUM][64] = {};
};

TEST_F(PageDataTest, ReadBackOfASchemeWithItsOwnPagesGoesToTheLinearPosition) {
  // SetUp has already built a scheme, which must be gone before another one is made.
  scheme->DeleteObj();
  MakeScheme<OwnPagesScheme>();
  Start();
  std::vector<u8> buffer(image.begin(), image.begin() + geometry.BlockBytes());
  ImagePageInfo window = SchemeRig::Window(buffer, geometry, 0, 1);
  u8* dst = nullptr;
  scheme->PageDataGetRead(0, 2, dst, window);
  // The destination is page 2 of the window, 80 bytes in at 40 bytes a page, and not one of the
  // scheme's own buffers: read-back does not follow the overridden PageDataGet.
  EXPECT_EQ(dst, buffer.data() + 2 * geometry.PageBytes());
}

TEST_F(BadBlockMgrTest, DeleteObjRunsTheDestructorsInOrderAndEmptiesThePool) {
  Build(6);
  EXPECT_EQ(LM_Phapi::AlignedBufCount(), 1u);
  // Drops the output of construction, so that the comparison below sees the destructor lines
  // alone, most derived class first.
  ose::DebugOutputClear();
  scheme->DeleteObj();
  scheme = nullptr;
  EXPECT_EQ(Debug(), "BBMgr_Qualcomm: dtor\nBBMgr_Skip: dtor\nBadBlockMgr: dtor\n");
  EXPECT_EQ(LM_Phapi::AlignedBufCount(), 0u);
}

TEST_F(BadBlockMgrTest, AConstructorThatReportsAnErrorLeavesNothingInThePool) {
  geometry.mainWords = 1024;
  host.SetFeature("Bad Block Marker Offset", 1);
  // The scheme's constructor refuses the marker offset for a 1024-word page. By then its storage
  // may already be taken, hence the check that the pool is back at zero.
  EXPECT_HOST_ERROR(Construct(0), ALG_ERR_SETTING, "Invalid setting for \"BB Marker Offset\"");
  EXPECT_EQ(scheme, nullptr);
  EXPECT_EQ(LM_Phapi::AlignedBufCount(), 0u);
}

TEST_F(BadBlockMgrTest, ThePoolsLimitIsAHostError) {
  // Fills the pool to its limit, so that the one buffer the scheme needs is the one too many.
  for (u32 i = 0; i < QM_MAX_BUFFERS; ++i) LM_Phapi::AlignedBufGet(8);
  EXPECT_HOST_ERROR(Construct(1), ALG_ERR_BUF_POOL, "too many elements allocated");
  // As many frees as gets: the pool is reached through static calls and does not end with this
  // fixture.
  for (u32 i = 0; i < QM_MAX_BUFFERS; ++i) LM_Phapi::AlignedBufFree(nullptr);
}

}  // namespace
