// The EFS schemes end to end: each socket's device holds the boot partition from block 0 and the image's
// file-system part from the device FS start, both over its own good blocks, and nothing else.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>

#include "E2eJob.h"
#include "JobFile.h"
#include "JobRunner.h"
#include "SchemeJobs.h"
#include "schemes/partition/BBMgr_Qualcomm6280EFS.h"
#include "schemes/partition/BBMgr_QualcommEFS.h"
#include "schemes/partition/BBMgr_QualcommSkipEFS.h"

namespace {
constexpr u32 kPages = 8;
constexpr u32 kPageBytes = 512 + 16;
// The file system sits at block 16 in the image but at 20 on the device, so without bad blocks it
// moves up by four. Image blocks 10 to 15 belong to neither part, and no device block is expected
// to hold them.
constexpr u32 kBoot = 10, kImageStart = 16, kDevStart = 20;
constexpr u32 kProgrammed = 64 - 8;  // the image less the bad-block limit

// The bad blocks hit both partitions. On socket 3, blocks 5 to 7 stretch the ten boot blocks up to
// block 12, and 44 shifts the end of the file system. On socket 2, block 9 pushes the last boot
// block to 10, while 12 lies between the partitions and shifts nothing.
nandjob::Job EfsJob(u32 id) {
  nandjob::Job job = e2e::SmallDeviceJob();
  job.features["Bad block handling type"] = id;
  // Replaces the 64 blocks set by SmallDeviceJob. The file system is then 40 blocks, 16 to 55,
  // which end at device block 59 when none is bad, leaving room to skip.
  job.generatedImageBlocks = kProgrammed;
  job.features["EFS: Image Start block"] = kImageStart;
  job.features["EFS: Device Start block"] = kDevStart;
  job.features["EFS: Boot/Code Partition Size"] = kBoot;
  job.sockets[0].badBlocks = {};
  job.sockets[1].badBlocks = {3, 25};
  job.sockets[2].badBlocks = {9, 12, 30, 31};
  job.sockets[3].badBlocks = {5, 6, 7, 44};
  return job;
}

// The k-th good block at or after `from`.
u32 GoodBlockFrom(const std::set<u32>& bad, u32 k, u32 from) {
  // The count k drops only on good blocks, because the bad-block test comes first. With 3 and 25
  // bad, k = 5 from 20 passes 20 to 24, skips 25 and returns 26. The loop has no upper bound, so
  // the caller must ask for a block the device has.
  for (u32 phys = from;; ++phys)
    if (bad.count(phys) == 0 && k-- == 0) return phys;
}

void ExpectEfsLayout(nandjob::JobSession& session, const nandjob::Job& job, int dut) {
  e2e::DeviceCheck device(session, job, dut, kPages, kPageBytes);
  for (u32 logBlk = 0; logBlk < kBoot; ++logBlk) device.ExpectBlock(logBlk, GoodBlockFrom(device.Bad(), logBlk, 0));
  // The index restarts at zero for the file system, so bad blocks below block 20 do not move it.
  for (u32 logBlk = kImageStart; logBlk < kProgrammed; ++logBlk)
    device.ExpectBlock(logBlk, GoodBlockFrom(device.Bad(), logBlk - kImageStart, kDevStart));
  device.ExpectNothingElse();
}

class EfsSchemeJob : public ::testing::TestWithParam<u32> {};

// The three schemes are held to the same layout model; only the scheme id differs between the
// runs.
TEST_P(EfsSchemeJob, EverySocketHoldsTheBootPartitionAndTheMovedFileSystemOnItsGoodBlocks) {
  const nandjob::Job job = EfsJob(GetParam());
  nandjob::JobSession session(job);
  const nandjob::JobOutcome outcome = e2e::RunJob(session);
  EXPECT_TRUE(outcome.Succeeded()) << nandjob::SummaryText(outcome);
  for (int dut = 0; dut < 4; ++dut) ExpectEfsLayout(session, job, dut);
}

INSTANTIATE_TEST_SUITE_P(Schemes, EfsSchemeJob,
                         ::testing::Values(BBMgr_QualcommEFS::kId, BBMgr_Qualcomm6280EFS::kId,
                                           BBMgr_QualcommSkipEFS::kId));

TEST(EfsFailureJob, ASocketWithABadFsStartBlockFailsAndTheOthersAreProgrammed) {
  nandjob::Job job = EfsJob(BBMgr_QualcommEFS::kId);
  // Block 20 is where the file system must start, so this socket cannot be programmed by the plain
  // EFS scheme.
  job.sockets[1].badBlocks = {3, kDevStart};
  nandjob::JobSession session(job);
  const nandjob::JobOutcome outcome = e2e::RunJob(session);
  // The log counts sockets the other way round from the array: index 1 is reported as DUT 4 - 1 =
  // 3.
  EXPECT_TRUE(e2e::Logged(outcome, "Device FS Start block is bad on DUT 3.")) << nandjob::SummaryText(outcome);
  // Must stop the test when the list is empty, since front() on the next line needs an element.
  ASSERT_FALSE(outcome.sockets[1].failures.empty());
  EXPECT_EQ(outcome.sockets[1].failures.front().op, AlgorithmTypes::DEV_OP_DEVICE);
  // The failure has to stay with its socket: the other three must still show the full layout.
  for (int dut : {0, 2, 3}) {
    EXPECT_TRUE(outcome.sockets[dut].failures.empty()) << "DUT " << dut;
    ExpectEfsLayout(session, job, dut);
  }
}

TEST(EfsFailureJob, FileSystemDataThatDoesNotFitIsRefused) {
  nandjob::Job job = EfsJob(BBMgr_QualcommSkipEFS::kId);
  // From block 24 the device has 40 blocks for the 40 file-system blocks. Socket 2 has five bad
  // ones among them, which leaves 35.
  job.features["EFS: Device Start block"] = 24;
  job.sockets[2].badBlocks = {30, 31, 40, 41, 50};
  nandjob::JobSession session(job);
  const nandjob::JobOutcome outcome = e2e::RunJob(session);
  EXPECT_FALSE(outcome.Succeeded());
  const auto refused = std::find_if(outcome.operations.begin(), outcome.operations.end(),
                                    [](const nandjob::OperationOutcome& op) { return op.error; });
  ASSERT_NE(refused, outcome.operations.end()) << nandjob::SummaryText(outcome);
  EXPECT_EQ(refused->errorCode, ALG_ERR_SETTING);
  EXPECT_NE(refused->errorText.find("The file-system data from device block 24 does not fit on DUT2."),
            std::string::npos)
      << refused->errorText;
  // A listed bad block may show pages that are not erased without the job having written them.
  // Such a page in any other block means that something was programmed despite the refusal.
  for (int dut = 0; dut < 4; ++dut) {
    const std::set<u32> bad(job.sockets[dut].badBlocks.begin(), job.sockets[dut].badBlocks.end());
    for (const auto& page : session.programmer().Device(dut)->NonErasedPages())
      EXPECT_NE(bad.count(page.block), 0u) << "DUT " << dut << " programmed block " << page.block;
  }
}

}  // namespace
