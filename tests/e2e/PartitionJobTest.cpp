// Partition schemes end to end: the partitions come from the job's special features, and each socket's
// devices must hold each partition's data on its good blocks from the partition's start, nothing else.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "E2eJob.h"
#include "JobRunner.h"
#include "JobFile.h"
#include "schemes/partition/BBMgr_QualcommMPF.h"
#include "schemes/partition/BBMgr_SkipMPF.h"

namespace {
constexpr u32 kPages = 8;
constexpr u32 kPageBytes = 512 + 16;
constexpr u32 kBlocks = 64;  // e2e::SmallDeviceJob

struct Partition {
  u32 start, end, length;  // blocks; end inclusive
};
const std::vector<Partition> kPartitions = {{2, 13, 9}, {16, 39, 20}, {40, 55, 12}};

nandjob::Job PartitionJob() {
  nandjob::Job job = e2e::SmallDeviceJob();
  job.sockets[0].badBlocks = {};
  job.sockets[1].badBlocks = {3, 4, 17};
  job.sockets[2].badBlocks = {13, 40, 41};
  job.sockets[3].badBlocks = {2, 30, 50};
  return job;
}

nandjob::Job QmpJob() {
  nandjob::Job job = PartitionJob();
  job.features["Bad block handling type"] = BBMgr_QualcommMPF::kId;
  for (u32 n = 1; n <= 16; ++n) {
    const std::string name = "QMP Partition " + std::to_string(n) + " ";
    const bool used = n <= kPartitions.size();
    job.features[name + "Start"] = used ? kPartitions[n - 1].start : 0xFFFFFFFFu;
    job.features[name + "End"] = used ? kPartitions[n - 1].end : 0xFFFFFFFFu;
    job.features[name + "Length"] = used ? kPartitions[n - 1].length : 0;
  }
  return job;
}

nandjob::Job SmpJob() {
  nandjob::Job job = PartitionJob();
  job.features["Bad block handling type"] = BBMgr_SkipMPF::kId;
  job.features["SMP Partition Number"] = static_cast<u32>(kPartitions.size());
  for (u32 n = 1; n <= kPartitions.size(); ++n) {
    const std::string name = "SMP Partition " + std::to_string(n) + " ";
    job.features[name + "Start"] = kPartitions[n - 1].start * kPages;
    job.features[name + "End"] = kPartitions[n - 1].end * kPages + kPages - 1;
    job.features[name + "Length"] = kPartitions[n - 1].length * kPages;
  }
  return job;
}

std::vector<u8> ImagePage(const std::vector<u8>& image, u32 block, u32 page) {
  const auto at = image.begin() + (static_cast<std::size_t>(block) * kPages + page) * kPageBytes;
  return std::vector<u8>(at, at + kPageBytes);
}

void ExpectPartitionLayout(nandjob::JobSession& session, const nandjob::Job& job, int dut) {
  const std::vector<u8>& image = session.programmer().host().Image();
  const std::set<u32> bad(job.sockets[dut].badBlocks.begin(), job.sockets[dut].badBlocks.end());
  sim::NandPackage& device = *session.programmer().Device(dut);
  std::set<u32> written;
  for (const Partition& part : kPartitions) {
    u32 phys = part.start;
    for (u32 k = 0; k < part.length; ++k, ++phys) {
      while (bad.count(phys) != 0) ++phys;
      ASSERT_LE(phys, part.end);
      written.insert(phys);
      for (u32 p = 0; p < kPages; ++p)
        ASSERT_EQ(device.ReadPageRaw(phys, p), ImagePage(image, part.start + k, p))
            << "DUT " << dut << " partition at " << part.start << " data block " << k;
    }
  }
  for (const auto& page : device.NonErasedPages())
    EXPECT_TRUE(written.count(page.block) != 0 || bad.count(page.block) != 0)
        << "DUT " << dut << " wrote block " << page.block << " outside the partitions' data";
}

class PartitionSchemeJob : public ::testing::TestWithParam<const char*> {};

TEST_P(PartitionSchemeJob, EachSocketHoldsEachPartitionOnItsGoodBlocks) {
  const nandjob::Job job = std::string(GetParam()) == "QMP" ? QmpJob() : SmpJob();
  nandjob::JobSession session(job);
  const nandjob::JobOutcome outcome = e2e::RunJob(session);
  EXPECT_TRUE(outcome.Succeeded()) << nandjob::SummaryText(outcome);
  for (int dut = 0; dut < 4; ++dut) ExpectPartitionLayout(session, job, dut);
}

// Blocks outside every partition have no physical block: the read takes the device's block of that number.
TEST_P(PartitionSchemeJob, AReadBringsBackTheMastersPartitionsAndTheBlocksBetweenThem) {
  nandjob::Job job = std::string(GetParam()) == "QMP" ? QmpJob() : SmpJob();
  job.operations.push_back("read");
  nandjob::JobSession session(job);
  const nandjob::JobOutcome outcome = e2e::RunJob(session);
  ASSERT_TRUE(outcome.Succeeded()) << nandjob::SummaryText(outcome);
  const std::vector<u8>& image = session.programmer().host().Image();
  sim::NandPackage& master = *session.programmer().Device(0);
  std::set<u32> data;
  for (const Partition& part : kPartitions)
    for (u32 k = 0; k < part.length; ++k) data.insert(part.start + k);
  ASSERT_GE(outcome.readImage.size(), static_cast<std::size_t>(kBlocks) * kPages * kPageBytes);
  for (u32 block = 0; block < kBlocks; ++block)
    for (u32 p = 0; p < kPages; ++p)
      ASSERT_EQ(ImagePage(outcome.readImage, block, p),
                data.count(block) != 0 ? ImagePage(image, block, p) : master.ReadPageRaw(block, p))
          << "block " << block << " page " << p;
}

INSTANTIATE_TEST_SUITE_P(Families, PartitionSchemeJob, ::testing::Values("QMP", "SMP"));

}  // namespace
