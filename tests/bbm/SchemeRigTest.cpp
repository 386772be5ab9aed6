// The rig's walks beyond program and read, each driven through a scheme that asks for it.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <vector>

#include "SchemeRig.h"
#include "bbm/BBMgr_Skip.h"

namespace {
using rig::BlockSet;
using rig::DutBlocks;
using rig::Mismatch;

// A skip scheme whose answers to the walks' questions the tests set.
class WalkScheme : public BBMgr_Skip {
 public:
  using BBMgr_Skip::BBMgr_Skip;
  using BadBlockMgr::ConstructInPool;

  int ErrorBitsAllowedPerSector(int) override { return perPage; }
  int TotallyErrorBitsAllowedInBlock(int) override { return perBlock; }
  bool BBMDisturbBlankCheck() override { return skippedDut >= 0; }
  void PageDataGet(u32 blk, u32 page, DATA_MODE_E& mode, u8* data[MAX_SOCKET_NUM], ImagePageInfo& window) override {
    BBMgr_Skip::PageDataGet(blk, page, mode, data, window);
    if (skippedDut < 0) return;
    mode = DATA_MODE_SET;
    data[skippedDut] = nullptr;
  }
  bool NeedBBMStyleErase() override { return bbmErase; }
  int GetNumBlocksPreProg() override { return preProg ? 1 : 0; }
  u32 GetPreProgBlock(u32, u32 phys[MAX_SOCKET_NUM]) override {
    std::fill_n(phys, MAX_SOCKET_NUM, kPreProgPhysical);
    return kPreProgBlock;
  }
  int BB_QueryStyle() override { return style; }
  int BB_TableGetNumPages() override { return 2; }
  int BB_TableQueryPage(int index, int& blk, int& page) override {
    blk = kTableBlock;
    page = index;
    return 0;
  }
  // Word 0 of each socket's table page names one bad block; a table page without one ends the loop.
  int BB_TableAnalyzeResult(int index, u16* buf[MAX_SOCKET_NUM]) override {
    tablePagesSeen.push_back(index);
    bool any = false;
    for (int dut = 0; dut < MAX_SOCKET_NUM; ++dut) {
      if (buf[dut][0] == 0x00FF) continue;
      found[buf[dut][0]] = static_cast<u8>(found[buf[dut][0]] | 1u << dut);
      any = true;
    }
    return any ? 1 : 0;
  }
  // Page 0 of each block: byte 0 other than 0xFF marks it bad.
  int BB_MarkGetNumPages(int) override { return 1; }
  int BB_MarkQueryPage(int, int, int& page, u16* data, u16* mask) override {
    page = 0;
    std::fill_n(mask, m_page_sz_words, 0xFFFF);
    data[0] = 0x00FF;
    mask[0] = 0xFF00;
    return 1;
  }
  u16 BB_MarkAnalyzePageResult(int, int blk, u16* result) override {
    checkedBlocks.push_back(static_cast<u32>(blk));
    found[static_cast<u32>(blk)] = static_cast<u8>(result[0] & 0xF);
    const bool lastCheck = static_cast<u32>(blk) == passEndBlock;
    return static_cast<u16>((lastCheck ? 0xF00 : 0) | (result[0] != 0 ? 1 : 0));
  }
  bool BB_GetBadBlockInfo(u8* info) override {
    for (const auto& f : found) info[f.first] = f.second;
    return acceptScan;
  }
  int GetBlocksToMarkBad(int* counts, u32** lists, u8* markPage, int* markPageCount) override {
    if (!markBlocks) return 2;
    for (int dut = 0; dut < MAX_SOCKET_NUM; ++dut) {
      counts[dut] = 1;
      lists[dut] = &m_toMark[dut];
    }
    std::fill_n(markPage, m_page_sz_bytes, 0x00);
    *markPageCount = 2;
    return 0;
  }
  void CleanUpGetBlocksToMarkBad(int* counts, u32**) override { cleanedUp = counts[0] == 1; }

  static constexpr u32 kPreProgBlock = 2;
  static constexpr u32 kPreProgPhysical = 60;
  static constexpr u32 kTableBlock = 9;
  int perPage = -1;
  int perBlock = -1;
  int skippedDut = -1;
  bool bbmErase = false;
  bool preProg = false;
  int style = BBMARK_DEFAULT;
  bool acceptScan = true;
  u32 passEndBlock = ~u32{0};
  bool markBlocks = false;
  bool cleanedUp = false;
  std::map<u32, u8> found;
  std::vector<int> tablePagesSeen;
  std::vector<u32> checkedBlocks;

 private:
  u32 m_toMark[MAX_SOCKET_NUM] = {7, 8, 9, 10};
};

class SchemeRigTest : public rig::SchemeRig {
 protected:
  WalkScheme& Make() {
    walk = MakeScheme<WalkScheme>();
    return *walk;
  }
  // An image of 8 blocks programmed after the power-up; setUp sets the scheme's answers first.
  void ProgramImage(const DutBlocks& bad = {}, const std::function<void(WalkScheme&)>& setUp = nullptr) {
    host.SetImage(rig::PatternImage(geometry, 8));
    geometry.imgBlocks = 8;
    Make();
    if (setUp) setUp(*walk);
    Start();
    PowerUp(bad);
    Program();
  }
  // Flips `bits` low bits of byte 0 of a page on a socket's device.
  void Flip(int dut, u32 phys, u32 page, u8 bits) {
    std::vector<u8> bytes = Device(dut).at({phys, page});
    bytes[0] = static_cast<u8>(bytes[0] ^ ((1u << bits) - 1));
    Preload(dut, phys, page, bytes);
  }
  WalkScheme* walk = nullptr;
};

// --- verify ---

struct AllowanceCase {
  int perPage;
  int perBlock;
  u32 jobAllowance;
  std::vector<Mismatch> failures;
};

class VerifyAllowanceTest : public SchemeRigTest, public ::testing::WithParamInterface<AllowanceCase> {};

TEST_P(VerifyAllowanceTest, APagePassesWithinTheSmallerAllowanceAndTheBlockWithinItsBudget) {
  ProgramImage({BlockSet{}, {1}, {}, {}});
  walk->perPage = GetParam().perPage;
  walk->perBlock = GetParam().perBlock;
  Flip(1, 4, 1, 2);  // logical block 3 of DUT 1 lies on block 4
  Flip(1, 4, 2, 2);
  EXPECT_EQ(Verify(GetParam().jobAllowance), GetParam().failures);
}

INSTANTIATE_TEST_SUITE_P(
    Allowances, VerifyAllowanceTest,
    ::testing::Values(AllowanceCase{-1, -1, 0, {{1, 3, 1, 2}, {1, 3, 2, 2}}},  // the job allows none
                      AllowanceCase{-1, -1, 2, {}},                            // no limit from the scheme
                      AllowanceCase{1, -1, 5, {{1, 3, 1, 2}, {1, 3, 2, 2}}},   // the scheme's is smaller
                      AllowanceCase{2, 3, 5, {{1, 3, 2, 2}}},                  // the block's budget runs out
                      AllowanceCase{2, 0x0FFFFFFF, 5, {}}));                   // from 0x0FFFFFFF on: no budget

// --- blank check ---

TEST_F(SchemeRigTest, TheBlankCheckFindsProgrammedPagesOnTheSocketsThatTakePart) {
  Make();
  Start();
  PowerUp({BlockSet{}, {}, {1}, {}});
  Preload(2, 2, 3, std::vector<u8>(geometry.PageBytes(), 0xFE));  // logical block 1 of DUT 2
  EXPECT_EQ(BlankCheck(), (std::vector<Mismatch>{{2, 1, 3, geometry.PageBytes()}}));
  walk->skippedDut = 2;
  EXPECT_TRUE(BlankCheck().empty());
}

// --- erase ---

TEST_F(SchemeRigTest, TheFullEraseLeavesBadBlocksAndTheSchemesEraseOnlyItsLogicalBlocks) {
  ProgramImage({BlockSet{3}, {}, {}, {}});
  walk->bbmErase = true;
  const DutBlocks byScheme = Erase();
  EXPECT_EQ(byScheme[0].size(), walk->NumBlocksProgGet());
  EXPECT_EQ(byScheme[0].count(3), 0u);
  EXPECT_EQ(*byScheme[0].rbegin(), walk->NumBlocksProgGet());
  walk->bbmErase = false;
  const DutBlocks full = Erase();
  EXPECT_EQ(full[0].size(), geometry.devBlocks - 1);
  EXPECT_EQ(full[1].size(), geometry.devBlocks);
  EXPECT_TRUE(Device(0).empty());
}

// --- pre-programmed blocks ---

TEST_F(SchemeRigTest, APreProgrammedBlockIsWrittenFirstAtItsPhysicalBlockAndTheWalkPassesItOver) {
  ProgramImage({}, [](WalkScheme& s) { s.preProg = true; });
  const std::vector<u8>& image = host.Image();
  const std::size_t offset = std::size_t{WalkScheme::kPreProgBlock} * geometry.BlockBytes();
  EXPECT_EQ(Device(0).at({WalkScheme::kPreProgPhysical, 0}),
            std::vector<u8>(image.begin() + offset, image.begin() + offset + geometry.PageBytes()));
  EXPECT_EQ(Device(0).count({WalkScheme::kPreProgBlock, 0}), 0u);
  EXPECT_EQ(Device(0).count({WalkScheme::kPreProgBlock + 1, 0}), 1u);
}

// --- the scan passes ---

TEST_F(SchemeRigTest, TheTablePassReadsTheSchemesPagesAndItsAnswerIsTheScan) {
  detection = true;
  Make().style = BBMARK_TABLE;
  Start();
  std::vector<u8> page(geometry.PageBytes(), 0xFF);
  page[0] = 20;
  Preload(1, WalkScheme::kTableBlock, 0, page);
  page[0] = 33;
  Preload(3, WalkScheme::kTableBlock, 0, page);
  PowerUp({BlockSet{5}, {}, {}, {}});
  EXPECT_TRUE(schemeScanAccepted);
  EXPECT_EQ(walk->tablePagesSeen, (std::vector<int>{0, 1}));
  EXPECT_EQ(badBlocks, (DutBlocks{BlockSet{}, {20}, {}, {33}}));
}

TEST_F(SchemeRigTest, ThePageCheckPassComparesUnderTheMaskAndEndsWhenTheSchemeSaysSo) {
  detection = true;
  Make().style = BBMARK_PAGECHECK;
  walk->passEndBlock = 30;
  Start();
  std::vector<u8> marked(geometry.PageBytes(), 0xFF);
  marked[0] = 0x00;
  Preload(0, 12, 0, marked);
  Preload(2, 40, 0, marked);  // behind the end of the pass
  marked[0] = 0xFF;
  marked[1] = 0x00;
  Preload(3, 12, 0, marked);  // outside the compared bits
  PowerUp({});
  EXPECT_EQ(walk->checkedBlocks.size(), 31u);
  EXPECT_EQ(badBlocks, (DutBlocks{BlockSet{12}, {}, {}, {}}));
}

TEST_F(SchemeRigTest, ARefusedSchemeScanLeavesTheDefaultScansResult) {
  detection = true;
  Make().style = BBMARK_PAGECHECK;
  walk->acceptScan = false;
  Start();
  PowerUp({BlockSet{5}, {}, {}, {}});
  EXPECT_FALSE(schemeScanAccepted);
  EXPECT_EQ(badBlocks, (DutBlocks{BlockSet{5}, {}, {}, {}}));
}

// --- blocks to mark, power-down ---

TEST_F(SchemeRigTest, BlocksToMarkAreBadFromThePowerUpOnAndTheFirstProgramWritesTheirMarkPages) {
  ProgramImage({}, [](WalkScheme& s) { s.markBlocks = true; });
  EXPECT_EQ(badBlocks, (DutBlocks{BlockSet{7}, {8}, {9}, {10}}));
  const std::vector<u8> zeros(geometry.PageBytes(), 0x00);
  EXPECT_EQ(Device(0).at({7, 0}), zeros);
  EXPECT_EQ(Device(0).at({7, 1}), zeros);
  EXPECT_EQ(Device(0).count({7, 2}), 0u);
  EXPECT_EQ(Device(3).at({10, 1}), zeros);
  PowerDown();
  EXPECT_TRUE(walk->cleanedUp);
}

}  // namespace
