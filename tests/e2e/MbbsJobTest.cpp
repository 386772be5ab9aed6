// The three-strategy partitions end to end: each socket's device holds the in-place partitions on their
// own blocks (a bad block, or a pair holding one, left unwritten), the skip partitions over the socket's good
// blocks from each partition's start, and nothing else.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "E2eJob.h"
#include "JobFile.h"
#include "JobRunner.h"
#include "SchemeJobs.h"
#include "schemes/partition/BBMgr_MBBS_MPF.h"

namespace {
constexpr u32 kPages = 8;
constexpr u32 kPageBytes = 512 + 16;

struct Partition {
  u32 start, size, length;
};
// Partition 0 keeps good blocks, 1 good pairs, 2 and 3 skip.
const Partition kPartitions[] = {{0, 8, 8}, {8, 8, 8}, {16, 24, 20}, {40, 24, 18}};

nandjob::Job MbbsJob() {
  nandjob::Job job = e2e::SmallDeviceJob();
  job.features["Bad block handling type"] = BBMgr_MBBS_MPF::kId;
  for (u32 n = 0; n < 4; ++n) {
    const std::string name = "ALG_MBBS: Partition " + std::to_string(n) + " ";
    job.features[name + "Start"] = kPartitions[n].start;
    job.features[name + "Size"] = kPartitions[n].size;
    job.features[name + "Length"] = kPartitions[n].length;
  }
  job.sockets[0].badBlocks = {};
  job.sockets[1].badBlocks = {3, 9, 20};
  job.sockets[2].badBlocks = {12, 41, 42};
  job.sockets[3].badBlocks = {5, 6, 30, 33};
  return job;
}

TEST(MbbsJob, EachSocketHoldsEachPartitionByItsStrategy) {
  const nandjob::Job job = MbbsJob();
  nandjob::JobSession session(job);
  const nandjob::JobOutcome outcome = e2e::RunJob(session);
  EXPECT_TRUE(outcome.Succeeded()) << nandjob::SummaryText(outcome);
  for (int dut = 0; dut < 4; ++dut) {
    e2e::DeviceCheck device(session, job, dut, kPages, kPageBytes);
    const std::set<u32>& bad = device.Bad();
    for (u32 blk = 0; blk < 8; ++blk)
      if (bad.count(blk) == 0) device.ExpectBlock(blk, blk);
    for (u32 blk = 8; blk < 16; blk += 2)
      if (bad.count(blk) == 0 && bad.count(blk + 1) == 0) {
        device.ExpectBlock(blk, blk);
        device.ExpectBlock(blk + 1, blk + 1);
      }
    for (u32 n = 2; n < 4; ++n) {
      u32 phys = kPartitions[n].start;
      for (u32 k = 0; k < kPartitions[n].length; ++k, ++phys) {
        while (bad.count(phys) != 0) ++phys;
        device.ExpectBlock(kPartitions[n].start + k, phys);
      }
    }
    device.ExpectNothingElse();
  }
}

TEST(MbbsJob, AnInPlacePartitionWithoutAGoodBlockFailsItsSocketOnly) {
  nandjob::Job job = MbbsJob();
  job.features["ALG_MBBS: Partition 1 Size"] = 2;
  job.features["ALG_MBBS: Partition 1 Length"] = 2;
  job.features["ALG_MBBS: Partition 2 Start"] = 10;
  job.features["ALG_MBBS: Partition 2 Size"] = 30;
  job.sockets[1].badBlocks = {3, 20};
  job.sockets[2].badBlocks = {9};
  nandjob::JobSession session(job);
  const nandjob::JobOutcome outcome = e2e::RunJob(session);
  std::string log;
  for (const std::string& line : outcome.eventLog) log += line;
  EXPECT_NE(log.find("Not enough blocks in partition 1 on SKT 2 \n"), std::string::npos) << log;
  EXPECT_FALSE(outcome.sockets[2].failures.empty());
  for (int dut : {0, 1, 3}) EXPECT_TRUE(outcome.sockets[dut].failures.empty()) << "DUT " << dut;
}

}  // namespace
