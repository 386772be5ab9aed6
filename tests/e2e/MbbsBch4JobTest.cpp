// The boot-loader range scheme end to end on a small large-page device: the partitions on each socket, the
// socket's own tables in the table area, and a second job on the first one's devices that reads the stored
// tables instead of the marks and writes them back one version higher.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "E2eJob.h"
#include "JobFile.h"
#include "JobRunner.h"
#include "SchemeJobs.h"
#include "schemes/partition/BBMgr_MBBS_MPF_BCH4.h"

namespace {
constexpr u32 kPages = 4;
constexpr u32 kMain = 2048;
constexpr u32 kPageBytes = kMain + 64;
constexpr u32 kBlocks = 64;

struct Partition {
  u32 start, size, length;
};
// Partition 0 is the boot-loader range (groups of 3), 1 and 2 skip.
const Partition kPartitions[] = {{0, 6, 6}, {6, 20, 16}, {26, 30, 24}};

nandjob::Job Bch4Job() {
  nandjob::Job job = e2e::SchemeJob(BBMgr_MBBS_MPF_BCH4::kId, {kMain, 64, kPages, kBlocks, 4}, kBlocks);
  for (u32 n = 0; n < 3; ++n) {
    const std::string name = "ALG_MBBS: Partition " + std::to_string(n) + " ";
    job.features[name + "Start"] = kPartitions[n].start;
    job.features[name + "Size"] = kPartitions[n].size;
    job.features[name + "Length"] = kPartitions[n].length;
  }
  job.sockets[0].badBlocks = {};
  job.sockets[1].badBlocks = {2, 10};
  job.sockets[2].badBlocks = {7, 30, 63};
  job.sockets[3].badBlocks = {4, 5, 40};
  return job;
}

// The table page in its logical order: main area, then the spare area.
std::vector<u8> Logical(const std::vector<u8>& page) {
  std::vector<u8> logical(kPageBytes);
  for (u32 k = 0; k < 4; ++k) {
    std::copy_n(page.begin() + k * 520, 512, logical.begin() + 512 * k);
    std::copy_n(page.begin() + k * 520 + 512, 8, logical.begin() + kMain + 8 * k);
  }
  std::copy(page.begin() + 4 * 520, page.end(), logical.begin() + kMain + 32);
  return logical;
}

// Both tables of the socket: on the first two good blocks from block 63 down, its bad blocks, the version.
std::set<u32> ExpectTables(e2e::DeviceCheck& check, sim::NandPackage& device, u8 version, const std::string& what) {
  std::vector<u32> tableBlocks;
  for (u32 blk = kBlocks - 1; tableBlocks.size() < 2; --blk)
    if (check.Bad().count(blk) == 0) tableBlocks.push_back(blk);
  for (u32 i = 0; i < 2; ++i) {
    check.Written(tableBlocks[i]);
    const std::vector<u8> page = Logical(device.ReadPageRaw(tableBlocks[i], 0));
    EXPECT_EQ(std::string(page.begin() + kMain + 56, page.begin() + kMain + 60), i == 0 ? "Bbt0" : "1tbB") << what;
    EXPECT_EQ(page[kMain + 60], version) << what;
    EXPECT_EQ(e2e::TwoBitTableListed(page, kBlocks), check.Bad()) << what;
    for (u32 p = 1; p < kPages; ++p) EXPECT_TRUE(device.IsPageErased(tableBlocks[i], p)) << what << " page " << p;
  }
  return {tableBlocks.begin(), tableBlocks.end()};
}

void ExpectLayout(nandjob::JobSession& session, const nandjob::Job& job, u8 version) {
  for (int dut = 0; dut < 4; ++dut) {
    e2e::DeviceCheck check(session, job, dut, kPages, kPageBytes);
    const std::set<u32>& bad = check.Bad();
    for (u32 blk = 0; blk < 6; ++blk)
      if (bad.count(blk) == 0) check.ExpectBlock(blk, blk);
    for (u32 n = 1; n < 3; ++n) {
      u32 phys = kPartitions[n].start;
      for (u32 k = 0; k < kPartitions[n].length; ++k, ++phys) {
        while (bad.count(phys) != 0) ++phys;
        check.ExpectBlock(kPartitions[n].start + k, phys);
      }
    }
    ExpectTables(check, *session.programmer().Device(dut), version, "DUT " + std::to_string(dut));
    check.ExpectNothingElse();
  }
}

TEST(MbbsBch4Job, EachSocketHoldsThePartitionsAndItsOwnTables) {
  const nandjob::Job job = Bch4Job();
  nandjob::JobSession session(job);
  const nandjob::JobOutcome outcome = e2e::RunJob(session);
  ASSERT_TRUE(outcome.Succeeded()) << nandjob::SummaryText(outcome);
  ExpectLayout(session, job, 0);
}

TEST(MbbsBch4Job, TheNextPowerUpReadsTheStoredTablesAndRaisesTheirVersion) {
  const nandjob::Job first = Bch4Job();
  std::vector<std::string> dumps;
  {
    nandjob::JobSession session(first);
    ASSERT_TRUE(e2e::RunJob(session).Succeeded());
    dumps = e2e::DumpFiles(session, "mbbs-bch4-socket-");
  }
  nandjob::Job next = first;
  next.features["bad block detection"] = 1;
  for (int dut = 0; dut < 4; ++dut) {
    next.sockets[dut].contents = dumps[dut];
    // The marks are gone: only the stored tables know the bad blocks.
    next.sockets[dut].badBlocks = {};
  }
  nandjob::JobSession session(next);
  const nandjob::JobOutcome outcome = e2e::RunJob(session);
  ASSERT_TRUE(outcome.Succeeded()) << nandjob::SummaryText(outcome);
  for (int dut = 0; dut < 4; ++dut) {
    const std::vector<u32>& expected = first.sockets[dut].badBlocks;
    EXPECT_EQ(outcome.sockets[dut].badBlocks, expected) << "DUT " << dut;
  }
  EXPECT_NE(outcome.debugOutput.find("BBMgr_MBBS_MPF_BCH4::BB_TableAnalyzeResult dut 0 BB-Table found\n"),
            std::string::npos);
  ExpectLayout(session, first, 1);
}

}  // namespace
