// The QMP schemes with numbered partitions end to end: four sockets with different bad blocks, each device
// checked against a layout of the test's own.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "E2eJob.h"
#include "JobFile.h"
#include "JobRunner.h"
#include "SchemeJobs.h"
#include "schemes/partition/BBMgr_BH200_Broadcom.h"
#include "schemes/partition/BBMgr_HarmanMPF_V2.h"
#include "schemes/partition/BBMgr_NC_L300_04.h"
#include "schemes/partition/BBMgr_QMP_spBBM.h"
#include "schemes/partition/BBMgr_QualcommMPF_21.h"

namespace {
// Pages a block and bytes a page.
struct PageShape {
  u32 pages, pageBytes;
};
constexpr PageShape kSmall = {8, 512 + 16};  // e2e::SmallDeviceJob
constexpr u32 kPages = kSmall.pages;
constexpr u32 kBlockWords = (256 + 8) * kPages;

struct Partition {
  u32 start, end, length;  // blocks; end inclusive
};

// What each device must hold: page (block, page) of the image on each device block, nothing else written.
using Layout = std::map<std::pair<u32, u32>, std::pair<u32, u32>>;  // (device block, page) -> (image block, page)

void ExpectLayout(nandjob::JobSession& session, int dut, const Layout& layout, const std::set<u32>& bad,
                  PageShape shape = kSmall) {
  const std::vector<u8>& image = session.programmer().host().Image();
  sim::NandPackage& device = *session.programmer().Device(dut);
  for (const auto& entry : layout)
    ASSERT_EQ(device.ReadPageRaw(entry.first.first, entry.first.second),
              e2e::ImagePage(image, shape.pages, shape.pageBytes, entry.second.first, entry.second.second))
        << "DUT " << dut << " block " << entry.first.first << " page " << entry.first.second;
  for (const auto& page : device.NonErasedPages())
    EXPECT_TRUE(layout.count({page.block, page.page}) != 0 || bad.count(page.block) != 0)
        << "DUT " << dut << " wrote block " << page.block << " page " << page.page;
}

std::set<u32> BadOf(const nandjob::Job& job, int dut) {
  return std::set<u32>(job.sockets[dut].badBlocks.begin(), job.sockets[dut].badBlocks.end());
}

// The 16 "QMP Partition" entries, counted from 1, the first parts.size() used.
void SetQmpPartitions(nandjob::Job& job, const std::vector<Partition>& parts) {
  for (u32 n = 1; n <= 16; ++n) {
    const std::string name = "QMP Partition " + std::to_string(n) + " ";
    const bool used = n <= parts.size();
    job.features[name + "Start"] = used ? parts[n - 1].start : 0xFFFFFFFFu;
    job.features[name + "End"] = used ? parts[n - 1].end : 0xFFFFFFFFu;
    job.features[name + "Length"] = used ? parts[n - 1].length : 0;
  }
}

// Data block k of a partition is image block start + offset + k, on the k-th good block from the start.
Layout PartitionLayout(const std::vector<Partition>& parts, u32 offsetBlocks, const std::set<u32>& bad,
                       u32 pages = kPages) {
  Layout layout;
  for (const Partition& part : parts) {
    u32 phys = part.start;
    for (u32 k = 0; k < part.length; ++k, ++phys) {
      while (bad.count(phys) != 0) ++phys;
      for (u32 p = 0; p < pages; ++p) layout[{phys, p}] = {part.start + offsetBlocks + k, p};
    }
  }
  return layout;
}

// --- numbered partitions with a data offset ---

constexpr u32 kOffsetBlocks = 2;
const std::vector<Partition> kNumbered = {{0, 11, 8}, {12, 29, 14}, {30, 50, 15}};

nandjob::Job NumberedJob(u32 id) {
  nandjob::Job job = e2e::SmallDeviceJob();
  job.features["Bad block handling type"] = id;
  job.features["QMP Max Partitions"] = static_cast<u32>(kNumbered.size());
  job.features["QMP Data Offset"] = kOffsetBlocks * kBlockWords;
  for (u32 n = 0; n < kNumbered.size(); ++n) {
    const std::string name = "QMP Partition " + std::to_string(n) + " ";
    job.features[name + "Start"] = kNumbered[n].start;
    job.features[name + "End"] = kNumbered[n].end;
    job.features[name + "Length"] = kNumbered[n].length;
  }
  // Partition 0 has bad blocks only behind its data; block 7 is good everywhere.
  job.sockets[0].badBlocks = {};
  job.sockets[1].badBlocks = {9, 13, 33};
  job.sockets[2].badBlocks = {12, 14, 28, 32, 34};
  job.sockets[3].badBlocks = {10, 11, 31, 45, 46};
  return job;
}

Layout NumberedLayout(const std::set<u32>& bad) { return PartitionLayout(kNumbered, kOffsetBlocks, bad); }

class NumberedQmpJob : public ::testing::TestWithParam<u32> {};

TEST_P(NumberedQmpJob, EachSocketHoldsEachPartitionsDataFromTheOffsetOnItsGoodBlocks) {
  const nandjob::Job job = NumberedJob(GetParam());
  nandjob::JobSession session(job);
  const nandjob::JobOutcome outcome = e2e::RunJob(session);
  EXPECT_TRUE(outcome.Succeeded()) << nandjob::SummaryText(outcome);
  for (int dut = 0; dut < 4; ++dut) ExpectLayout(session, dut, NumberedLayout(BadOf(job, dut)), BadOf(job, dut));
}

INSTANTIATE_TEST_SUITE_P(Schemes, NumberedQmpJob, ::testing::Values(BBMgr_QualcommMPF_21::kId, BBMgr_NC_L300_04::kId),
                         [](const auto& info) { return "Id" + std::to_string(info.param); });

// Partition 0 lies one-to-one: a bad block under its data leaves the socket without a place for it.
TEST(NumberedQmpJobFailures, ABadBlockUnderTheOneToOnePartitionOrBlockSevenFailsOnlyThatSocket) {
  nandjob::Job job = NumberedJob(BBMgr_NC_L300_04::kId);
  job.sockets[1].badBlocks = {3};
  job.sockets[2].badBlocks = {7};
  nandjob::JobSession session(job);
  const nandjob::JobOutcome outcome = e2e::RunJob(session);
  EXPECT_FALSE(outcome.sockets[1].failures.empty());
  EXPECT_FALSE(outcome.sockets[2].failures.empty());
  EXPECT_TRUE(outcome.sockets[0].failures.empty()) << nandjob::SummaryText(outcome);
  EXPECT_TRUE(outcome.sockets[3].failures.empty()) << nandjob::SummaryText(outcome);
  EXPECT_TRUE(e2e::Logged(outcome, "Bad block under the data of partition 0 on DUT3 \n"));
  EXPECT_TRUE(e2e::Logged(outcome, "Block#7 is bad on DUT2 \n"));
  for (int dut : {1, 2}) ExpectLayout(session, dut, {}, BadOf(job, dut));
  for (int dut : {0, 3}) ExpectLayout(session, dut, NumberedLayout(BadOf(job, dut)), BadOf(job, dut));
}

// --- valid page counts ---

// Partition 5 holds 19 pages: 2 blocks and pages 0 to 3 of its third, the count's page included.
TEST(ValidPageCountJob, ThePagesPastTheCountOfPartitionFiveStayErasedOnEverySocket) {
  const std::vector<Partition> parts = {{2, 7, 4}, {8, 15, 5}, {16, 23, 6}, {24, 31, 5}, {32, 43, 3}};
  nandjob::Job job = e2e::SmallDeviceJob();
  job.features["Bad block handling type"] = BBMgr_HarmanMPF_V2::kId;
  SetQmpPartitions(job, parts);
  job.features["QMP Partition 5 validpagecnt"] = 2 * kPages + 3;
  job.sockets[0].badBlocks = {};
  job.sockets[1].badBlocks = {32};
  job.sockets[2].badBlocks = {3, 33, 35};
  job.sockets[3].badBlocks = {34, 40};
  nandjob::JobSession session(job);
  const nandjob::JobOutcome outcome = e2e::RunJob(session);
  EXPECT_TRUE(outcome.Succeeded()) << nandjob::SummaryText(outcome);
  for (int dut = 0; dut < 4; ++dut) {
    const std::set<u32> bad = BadOf(job, dut);
    Layout layout = PartitionLayout(parts, 0, bad);
    u32 last = 32;
    for (u32 k = 0; k < 3; ++k, ++last)
      while (bad.count(last) != 0) ++last;
    --last;
    for (u32 p = 4; p < kPages; ++p) layout.erase({last, p});
    ExpectLayout(session, dut, layout, bad);
  }
}

// --- the bad-block mark in the main area ---

struct MarkPages {
  const char* name;
  u32 firstPage, pages;
  const char* pagesLine;
};

class MainAreaMarkJob : public ::testing::TestWithParam<MarkPages> {};

// The devices' factory marks clear the first two and the last two pages of a bad block, main area included:
// the scheme's own scan finds them in either pair, and the default scan is not run.
TEST_P(MainAreaMarkJob, ThePageCheckScanFindsTheMarksAndThePartitionsSkipThem) {
  const std::vector<Partition> parts = {{2, 13, 9}, {16, 39, 20}, {40, 55, 12}};
  nandjob::Job job = e2e::SmallDeviceJob();
  job.features["Bad block handling type"] = BBMgr_QMP_spBBM::kId;
  job.features["bad block detection"] = 1;
  // Programmed data fill the main area the mark sits in: a power-down re-scan would read them as marks.
  job.features["Check BB Marker In DataFile"] = 0;
  job.features["BBM location Page within Block"] = GetParam().firstPage;
  job.features["BBM location Pages"] = GetParam().pages;
  SetQmpPartitions(job, parts);
  job.sockets[0].badBlocks = {};
  job.sockets[1].badBlocks = {3, 4, 17};
  job.sockets[2].badBlocks = {13, 40, 41};
  job.sockets[3].badBlocks = {2, 30, 50};
  nandjob::JobSession session(job);
  const nandjob::JobOutcome outcome = e2e::RunJob(session);
  EXPECT_TRUE(outcome.Succeeded()) << nandjob::SummaryText(outcome);
  EXPECT_TRUE(e2e::Logged(outcome, GetParam().pagesLine));
  for (int dut = 0; dut < 4; ++dut) {
    EXPECT_EQ(outcome.sockets[dut].badBlocks, job.sockets[dut].badBlocks) << "DUT " << dut;
    ExpectLayout(session, dut, PartitionLayout(parts, 0, BadOf(job, dut)), BadOf(job, dut));
  }
}

INSTANTIATE_TEST_SUITE_P(Pages, MainAreaMarkJob,
                         ::testing::Values(MarkPages{"FirstTwo", 0, 2, "In page #0 to #1, (0 based) of each block\n"},
                                           MarkPages{"LastTwo", 6, 2, "In page #6 to #7, (0 based) of each block\n"}),
                         [](const auto& info) { return std::string(info.param.name); });

// --- XOR-remapped block order ---

// A 128 MiB device of 64 KiB blocks seen through the target's window: byte address XOR 0x1FC00000, less
// 0x18000000. Logical blocks 0 to 63 lie on physical 1984 to 2047, 64 to 127 on 1920 to 1983.
TEST(XorRemapJob, EachSocketHoldsThePartitionsOnTheGoodBlocksOfTheTargetsOrder) {
  constexpr PageShape kShape = {32, 2048 + 64};
  constexpr u64 kBlockBytes = 2048 * kShape.pages, kStart = 0x18000000;
  const auto logical = [](u32 phys) {
    return static_cast<u32>((((phys * kBlockBytes) ^ 0x1FC00000u) - kStart) / kBlockBytes);
  };
  const auto physical = [](u32 logBlk) {
    return static_cast<u32>(((logBlk * kBlockBytes + kStart) ^ 0x1FC00000u) / kBlockBytes);
  };
  const std::vector<Partition> parts = {{0, 9, 6}, {60, 70, 8}};
  nandjob::Job job = e2e::SchemeJob(BBMgr_BH200_Broadcom::kId, {2048, 64, kShape.pages, 2048, 8}, 71);
  SetQmpPartitions(job, parts);
  job.sockets[0].badBlocks = {};
  job.sockets[1].badBlocks = {1921, 1985, 2045};
  job.sockets[2].badBlocks = {1920, 1984, 2047};
  job.sockets[3].badBlocks = {100, 1986, 1987};
  nandjob::JobSession session(job);
  const nandjob::JobOutcome outcome = e2e::RunJob(session);
  EXPECT_TRUE(outcome.Succeeded()) << nandjob::SummaryText(outcome);
  for (int dut = 0; dut < 4; ++dut) {
    const std::set<u32> bad = BadOf(job, dut);
    std::set<u32> logicalBad;
    for (u32 phys : bad) logicalBad.insert(logical(phys));
    Layout layout;
    for (const auto& entry : PartitionLayout(parts, 0, logicalBad, kShape.pages))
      layout[{physical(entry.first.first), entry.first.second}] = entry.second;
    ExpectLayout(session, dut, layout, bad, kShape);
  }
}

}  // namespace
