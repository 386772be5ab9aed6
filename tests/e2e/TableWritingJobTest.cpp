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

TEST(OmapBootJob, TheBootPartitionHoldsCopiesOfTheFirstBlockAndTheRestLiesOnGoodBlocks) {
  nandjob::Job job = SmallDeviceJob(BBMgr_SkipMPF_OMAP::kId);
  SetSmpPartitions(job, {{0, 3, 4}, {4, 63, 50}});
  job.sockets[1].badBlocks = {1};
  job.sockets[2].badBlocks = {2, 20};
  job.sockets[3].badBlocks = {3, 30, 31};
  nandjob::JobSession session(job);
  session.programmer().host().SetWorkSpaceSize(kPages * kPageBytes);
  const nandjob::JobOutcome outcome = e2e::RunJob(session);
  ASSERT_TRUE(outcome.Succeeded()) << nandjob::SummaryText(outcome);
  const std::vector<u8>& image = session.programmer().host().Image();
  for (int dut = 0; dut < 4; ++dut) {
    SCOPED_TRACE("DUT " + std::to_string(dut));
    sim::NandPackage& device = *session.programmer().Device(dut);
    const BlockSet bad = BadOf(job, dut);
    BlockSet written = ExpectBlocksFrom(device, image, bad, 0, 3, [](u32) { return 0u; });
    const BlockSet rest = ExpectBlocksFrom(device, image, bad, 4, 50, [](u32 k) { return 4 + k; });
    written.insert(rest.begin(), rest.end());
    ExpectNothingElse(device, written, bad);
  }
}

}  // namespace
