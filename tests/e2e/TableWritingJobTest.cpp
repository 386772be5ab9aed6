// Partition schemes that write tables or boot copies, end to end on four sockets with different bad blocks;
// each device is checked against a model of its own.
#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <string>
#include <vector>

#include "E2eJob.h"
#include "JobFile.h"
#include "JobRunner.h"
#include "schemes/partition/BBMgr_SkipMPF_OMAP.h"
#include "schemes/partition/BBMgr_SkipMPF_V21.h"

namespace {
constexpr u32 kPages = 8;
constexpr u32 kPageBytes = 512 + 16;

using BlockSet = std::set<u32>;

nandjob::Job SmallDeviceJob(u32 schemeId) {
  nandjob::Job job = e2e::SmallDeviceJob();
  job.features["Bad block handling type"] = schemeId;
  return job;
}

// "SMP Partition" settings in pages for partitions given in blocks.
void SetSmpPartitions(nandjob::Job& job, const std::vector<std::vector<u32>>& parts) {
  job.features["SMP Partition Number"] = static_cast<u32>(parts.size());
  for (u32 n = 1; n <= parts.size(); ++n) {
    const std::string name = "SMP Partition " + std::to_string(n) + " ";
    job.features[name + "Start"] = parts[n - 1][0] * kPages;
    job.features[name + "End"] = parts[n - 1][1] * kPages + kPages - 1;
    job.features[name + "Length"] = parts[n - 1][2] * kPages;
  }
}

std::vector<u8> ImagePage(const std::vector<u8>& image, u32 block, u32 page) {
  const auto at = image.begin() + (static_cast<std::size_t>(block) * kPages + page) * kPageBytes;
  return std::vector<u8>(at, at + kPageBytes);
}

BlockSet BadOf(const nandjob::Job& job, int dut) {
  return BlockSet(job.sockets[dut].badBlocks.begin(), job.sockets[dut].badBlocks.end());
}

// Image blocks `first` to `first + count - 1` on the good blocks from `from`; returns the blocks written.
BlockSet ExpectBlocksFrom(sim::NandPackage& device, const std::vector<u8>& image, const BlockSet& bad, u32 from,
                          u32 count, const std::function<u32(u32)>& imageBlockOf) {
  BlockSet written;
  u32 phys = from;
  for (u32 k = 0; k < count; ++k, ++phys) {
    while (bad.count(phys) != 0) ++phys;
    written.insert(phys);
    for (u32 p = 0; p < kPages; ++p)
      EXPECT_EQ(device.ReadPageRaw(phys, p), ImagePage(image, imageBlockOf(k), p)) << "block " << phys << " page " << p;
  }
  return written;
}

void ExpectNothingElse(sim::NandPackage& device, const BlockSet& written, const BlockSet& bad) {
  for (const auto& page : device.NonErasedPages())
    EXPECT_TRUE(written.count(page.block) != 0 || bad.count(page.block) != 0) << "block " << page.block << " written";
}

// What a socket's device is checked with after the job: the device, its bad blocks, the host's image.
struct SocketView {
  sim::NandPackage& device;
  BlockSet bad;
  const std::vector<u8>& image;
};

// Runs the job in a session the test may prepare, expects it to succeed, then checks every socket.
void RunAndCheckSockets(const nandjob::Job& job, const std::function<void(nandjob::JobSession&)>& prepare,
                        const std::function<void(const SocketView&)>& check) {
  nandjob::JobSession session(job);
  prepare(session);
  const nandjob::JobOutcome outcome = e2e::RunJob(session);
  ASSERT_TRUE(outcome.Succeeded()) << nandjob::SummaryText(outcome);
  for (int dut = 0; dut < 4; ++dut) {
    SCOPED_TRACE("DUT " + std::to_string(dut));
    check({*session.programmer().Device(dut), BadOf(job, dut), session.programmer().host().Image()});
  }
}

void NoPreparation(nandjob::JobSession&) {}

TEST(OmapBootJob, TheBootPartitionHoldsCopiesOfTheFirstBlockAndTheRestLiesOnGoodBlocks) {
  nandjob::Job job = SmallDeviceJob(BBMgr_SkipMPF_OMAP::kId);
  SetSmpPartitions(job, {{0, 3, 4}, {4, 63, 50}});
  job.sockets[1].badBlocks = {1};
  job.sockets[2].badBlocks = {2, 20};
  job.sockets[3].badBlocks = {3, 30, 31};
  const auto workSpace = [](nandjob::JobSession& session) {
    session.programmer().host().SetWorkSpaceSize(kPages * kPageBytes);
  };
  RunAndCheckSockets(job, workSpace, [](const SocketView& v) {
    BlockSet written = ExpectBlocksFrom(v.device, v.image, v.bad, 0, 3, [](u32) { return 0u; });
    const BlockSet rest = ExpectBlocksFrom(v.device, v.image, v.bad, 4, 50, [](u32 k) { return 4 + k; });
    written.insert(rest.begin(), rest.end());
    ExpectNothingElse(v.device, written, v.bad);
  });
}

// Where a partition's data blocks lie when the logical blocks first to last go two at a time onto pairs of
// good blocks.
std::vector<u32> PairedPlacement(const BlockSet& bad, u32 start, u32 length, u32 first, u32 last) {
  std::vector<u32> phys;
  u32 next = start;
  while (phys.size() < length) {
    const u32 logBlk = start + static_cast<u32>(phys.size());
    const bool paired = logBlk >= first && logBlk <= last;
    while (bad.count(next) != 0 || (paired && bad.count(next + 1) != 0)) next += paired ? 2 : 1;
    phys.push_back(next++);
    if (paired) phys.push_back(next++);
  }
  return phys;
}

TEST(PairedRangeJob, TheSpecialRangeLiesOnPairsOfGoodBlocksAndTheRestOnSingleOnes) {
  nandjob::Job job = SmallDeviceJob(BBMgr_SkipMPF_V21::kId);
  SetSmpPartitions(job, {{0, 9, 8}, {10, 63, 40}});
  job.features["SWP: Special Range Start Block"] = 12;
  job.features["SWP: Special Range End Block"] = 19;
  job.sockets[1].badBlocks = {13};
  job.sockets[2].badBlocks = {12, 17, 40};
  job.sockets[3].badBlocks = {4, 10, 21};
  RunAndCheckSockets(job, NoPreparation, [](const SocketView& v) {
    BlockSet written = ExpectBlocksFrom(v.device, v.image, v.bad, 0, 8, [](u32 k) { return k; });
    const std::vector<u32> placed = PairedPlacement(v.bad, 10, 40, 12, 19);
    for (u32 k = 0; k < placed.size(); ++k) {
      written.insert(placed[k]);
      for (u32 p = 0; p < kPages; ++p)
        EXPECT_EQ(v.device.ReadPageRaw(placed[k], p), ImagePage(v.image, 10 + k, p)) << "block " << placed[k];
    }
    ExpectNothingElse(v.device, written, v.bad);
  });
}

}  // namespace
