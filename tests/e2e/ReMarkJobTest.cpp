// The re-mark block scheme end to end: each socket's data over its good blocks, its last block holding the
// re-mark pages and its own list of bad blocks; the plain variant skips its extra block like the others.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "E2eJob.h"
#include "JobFile.h"
#include "JobRunner.h"
#include "SchemeJobs.h"
#include "hw/ByteOrder.h"
#include "schemes/skip/BBMgr_MTK6516.h"
#include "schemes/skip/BBMgr_Skip_With_ReedSolomonECC.h"

namespace {
// Runs whole programming jobs on four sockets with different bad blocks and compares the devices
// page by page with the image. ReMarkJob builds the job, e2e::RunJob runs it in a JobSession, and
// only then can ExpectDataBlocks read the devices, since it takes both the image and the packages
// from that session. MarkPage and ListPage build the expected re-mark block on their own, without
// calling the scheme. With 32 blocks and at most 4 bad, 28 good blocks remain: 27 for data and one
// more.
constexpr u32 kPages = 8;
constexpr u32 kMain = 2048;
constexpr u32 kPageBytes = 2048 + 64;
constexpr u32 kBlocks = 32;
constexpr u32 kMaxBad = 4;
constexpr u32 kDataBlocks = kBlocks - kMaxBad - 1;  // the re-mark block follows them

nandjob::Job ReMarkJob(u32 id) {
  // The image is 28 blocks long, exactly what a socket with 4 bad blocks has left of 32. The
  // re-mark tests compare the first 27 of them, the plain test all 28.
  nandjob::Job job = e2e::SchemeJob(id, {kMain, kPageBytes - kMain, kPages, kBlocks, kMaxBad}, kDataBlocks + 1);
  job.sockets[0].badBlocks = {};
  job.sockets[1].badBlocks = {3, 17};
  // Good here are blocks 0, 1, 3, 4, 7 to 29 and 31, so the 27 data blocks end on block 29 and
  // leave block 31 free for the re-mark pages.
  job.sockets[2].badBlocks = {2, 5, 6, 30};  // at the limit
  job.sockets[3].badBlocks = {9, 28};
  return job;
}

std::vector<u8> ImagePage(const std::vector<u8>& image, u32 block, u32 page) {
  return e2e::ImagePage(image, kPages, kPageBytes, block, page);
}

std::vector<u8> MarkPage(u32 markByte) {
  std::vector<u8> page(kPageBytes, 0xFF);
  const std::string text = "LRE-MARK BAD BLOCK MECHANISM IS ENABLED!!";
  std::copy(text.begin(), text.end(), page.begin());
  // Both offsets in use, 2048 and 2096, lie in the spare area, so clearing the byte leaves the
  // text at the start of the main area whole.
  page[markByte] = 0x00;
  return page;
}

std::vector<u8> ListPage(const std::vector<u32>& bad) {
  // Unused entries are 0x00 and not the erased 0xFF, so a socket without bad blocks still holds a
  // programmed page of zeros. For {3, 17} the page starts 00 00 00 03 00 00 00 11.
  std::vector<u8> page(kPageBytes, 0x00);
  for (std::size_t i = 0; i < bad.size(); ++i) hw::StoreBE32(page.data() + 4 * i, bad[i]);
  return page;
}

// A failed ASSERT_EQ leaves only this helper, so the calling test goes on with its next socket.
void ExpectDataBlocks(nandjob::JobSession& session, const nandjob::Job& job, int dut, u32 count) {
  const std::vector<u8>& image = session.programmer().host().Image();
  const std::set<u32> bad(job.sockets[dut].badBlocks.begin(), job.sockets[dut].badBlocks.end());
  sim::NandPackage& device = *session.programmer().Device(dut);
  for (u32 blk = 0; blk < count; ++blk)
    for (u32 p = 0; p < kPages; ++p)
      ASSERT_EQ(device.ReadPageRaw(e2e::GoodBlock(bad, blk), p), ImagePage(image, blk, p))
          << "DUT " << dut << " logical block " << blk << " page " << p;
}

bool OperationDone(const nandjob::JobOutcome& outcome, const std::string& name) {
  // The first operation of that name decides; a name that is not in the list counts as not done.
  for (const auto& op : outcome.operations)
    if (op.name == name) return op.result == 0 && !op.error;
  return false;
}

bool LogHas(const nandjob::JobOutcome& outcome, const std::string& text) {
  for (const auto& line : outcome.eventLog)
    if (line.find(text) != std::string::npos) return true;
  return false;
}

struct MarkCase {
  const char* name;
  // When false, the position feature is left out of the job altogether and the position field is
  // ignored.
  bool positionGiven;
  u32 position;
  u32 markByte;
};

class ReMarkSchemeJob : public ::testing::TestWithParam<MarkCase> {};

// The re-mark pages are the scheme's own: the image's mark check and the power-down re-scan pass over them,
// also where the mark byte lies on the scanned position.
TEST_P(ReMarkSchemeJob, EachSocketHoldsItsDataAndItsReMarkBlockOnItsLastBlock) {
  nandjob::Job job = ReMarkJob(BBMgr_MTK6516::kId);
  if (GetParam().positionGiven) job.features["BB: mark position"] = GetParam().position;
  nandjob::JobSession session(job);
  const nandjob::JobOutcome outcome = e2e::RunJob(session);
  EXPECT_TRUE(OperationDone(outcome, "program")) << nandjob::SummaryText(outcome);
  EXPECT_TRUE(OperationDone(outcome, "verify")) << nandjob::SummaryText(outcome);
  EXPECT_TRUE(outcome.Succeeded()) << nandjob::SummaryText(outcome);
  EXPECT_FALSE(LogHas(outcome, "Inconsistent Bad Block Info"));
  const std::vector<u8> markPage = MarkPage(GetParam().markByte);
  for (int dut = 0; dut < 4; ++dut) {
    ExpectDataBlocks(session, job, dut, kDataBlocks);
    sim::NandPackage& device = *session.programmer().Device(dut);
    for (u32 p = 0; p < kPages - 1; ++p) {
      // With 8 pages the text is on pages 0, 1, 4 and 6, and pages 2, 3 and 5 must stay erased.
      // Page 7 holds the list and is checked after the loop.
      const bool text = p == 0 || p == 1 || p == kPages - 4 || p == kPages - 2;
      EXPECT_EQ(device.ReadPageRaw(kBlocks - 1, p), text ? markPage : std::vector<u8>(kPageBytes, 0xFF))
          << "DUT " << dut << " page " << p;
    }
    EXPECT_EQ(device.ReadPageRaw(kBlocks - 1, kPages - 1), ListPage(job.sockets[dut].badBlocks)) << "DUT " << dut;
  }
}

INSTANTIATE_TEST_SUITE_P(MarkPositions, ReMarkSchemeJob,
                         ::testing::Values(MarkCase{"Absent", false, 0, kMain},
                                           MarkCase{"Default", true, 0x0FFFFFFF, kMain + 48}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ReMarkFactoryBadJob, ASocketWhoseLastBlockIsBadIsRefusedAndItsLastBlockLeftAlone) {
  nandjob::Job job = ReMarkJob(BBMgr_MTK6516::kId);
  job.features["BB: mark position"] = 0x0FFFFFFF;
  job.sockets[1].badBlocks = {3, kBlocks - 1};
  nandjob::JobSession session(job);
  const nandjob::JobOutcome outcome = e2e::RunJob(session);
  // The message numbers the sockets the other way round: index 1 of the four is reported as Skt3.
  EXPECT_TRUE(LogHas(outcome, "Re-mark block 31 is bad on Skt3"));
  EXPECT_FALSE(LogHas(outcome, "Inconsistent Bad Block Info"));
  ASSERT_EQ(outcome.sockets[1].failures.size(), 1u) << nandjob::SummaryText(outcome);
  sim::NandPackage& refused = *session.programmer().Device(1);
  // What the bad block does hold is left open; the check only rules out that a re-mark page was
  // written to it.
  for (u32 p = 0; p < kPages; ++p) EXPECT_NE(refused.ReadPageRaw(kBlocks - 1, p), MarkPage(kMain + 48)) << p;
  for (int dut : {0, 2, 3}) {
    EXPECT_TRUE(outcome.sockets[dut].failures.empty()) << "DUT " << dut;
    ExpectDataBlocks(session, job, dut, kDataBlocks);
  }
}

TEST(ReMarkPlainJob, TheExtraBlockIsSkippedLikeTheOthersAndASocketAtItsLimitHoldsIt) {
  const nandjob::Job job = ReMarkJob(BBMgr_Skip_With_ReedSolomonECC::kId);
  nandjob::JobSession session(job);
  const nandjob::JobOutcome outcome = e2e::RunJob(session);
  EXPECT_TRUE(outcome.Succeeded()) << nandjob::SummaryText(outcome);
  // Socket 2 has exactly 28 good blocks, so its logical block 27 lands on physical block 31, the
  // one the re-mark scheme takes for its own pages.
  for (int dut = 0; dut < 4; ++dut) ExpectDataBlocks(session, job, dut, kDataBlocks + 1);
}

}  // namespace
