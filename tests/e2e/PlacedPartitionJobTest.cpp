// Partition schemes with fixed placement rules end to end: four sockets with different bad blocks, each
// device's bytes checked against a model of where each image block belongs, independent of the schemes.
#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <string>

#include "E2eJob.h"
#include "JobRunner.h"
#include "JobFile.h"
#include "SchemeJobs.h"
#include "schemes/partition/BBMgr_MTK_MTD_MP.h"
#include "schemes/partition/BBMgr_PalmMP.h"
#include "schemes/partition/BBMgr_PhoenixSkipType.h"

namespace {
constexpr u32 kPages = 8;
constexpr u32 kPageBytes = 512 + 16;
constexpr u32 kBlockMainBytes = 512 * kPages;
constexpr u32 kNoBlock = 0xFFFFFFFFu;

// The k-th good block (from 0) at or after `from`.
u32 GoodBlockFrom(const std::set<u32>& bad, u32 k, u32 from) {
  for (u32 phys = from;; ++phys)
    if (bad.count(phys) == 0 && k-- == 0) return phys;
}

nandjob::Job FourSocketJob(u32 id, u32 imageBlocks) {
  nandjob::Job job = e2e::SmallDeviceJob();
  job.features["Bad block handling type"] = id;
  job.generatedImageBlocks = imageBlocks;
  return job;
}

// Where image block b of DUT d's device lies (kNoBlock: not programmed), given the DUT's bad blocks.
using PlaceOf = std::function<u32(const std::set<u32>& bad, u32 imageBlock)>;

void ExpectPlacement(nandjob::JobSession& session, const nandjob::Job& job, int dut, const PlaceOf& placeOf) {
  const std::vector<u8>& image = session.programmer().host().Image();
  const std::set<u32> bad(job.sockets[dut].badBlocks.begin(), job.sockets[dut].badBlocks.end());
  sim::NandPackage& device = *session.programmer().Device(dut);
  std::set<u32> written;
  for (u32 blk = 0; blk < *job.generatedImageBlocks; ++blk) {
    const u32 phys = placeOf(bad, blk);
    if (phys == kNoBlock) continue;
    written.insert(phys);
    for (u32 p = 0; p < kPages; ++p)
      ASSERT_EQ(device.ReadPageRaw(phys, p), e2e::ImagePage(image, kPages, kPageBytes, blk, p))
          << "DUT " << dut << " image block " << blk << " page " << p;
  }
  for (const auto& page : device.NonErasedPages())
    EXPECT_TRUE(written.count(page.block) != 0 || bad.count(page.block) != 0)
        << "DUT " << dut << " wrote block " << page.block << " that holds no image block";
}

void RunAndExpect(const nandjob::Job& job, const PlaceOf& placeOf) {
  nandjob::JobSession session(job);
  const nandjob::JobOutcome outcome = e2e::RunJob(session);
  EXPECT_TRUE(outcome.Succeeded()) << nandjob::SummaryText(outcome);
  for (const auto& socket : outcome.sockets) EXPECT_TRUE(socket.failures.empty()) << "DUT " << socket.dut;
  for (int dut = 0; dut < 4; ++dut) ExpectPlacement(session, job, dut, placeOf);
}

void SetBadBlocks(nandjob::Job& job, const std::vector<std::vector<u32>>& bad) {
  for (int dut = 0; dut < 4; ++dut) job.sockets[dut].badBlocks = bad[dut];
}

// Partition 0: 10 data blocks from block 2; partition 1: 6 from block 30; image blocks 16 on in none.
TEST(MtdPartitionJob, EachImageBlockLiesAtItsPartitionsStartSkippingEveryBadBlockFromBlock0) {
  nandjob::Job job = FourSocketJob(BBMgr_MTK_MTD_MP::kId, 64);
  SetBadBlocks(job, {{}, {3, 4, 17}, {13, 40, 41}, {2, 30, 50}});
  job.features["Partition 0 Physical Start"] = 2 * kBlockMainBytes;
  job.features["Partition 0 Data Size"] = 10 * kBlockMainBytes;
  job.features["Partition 1 Physical Start"] = 30 * kBlockMainBytes;
  job.features["Partition 1 Data Size"] = 6 * kBlockMainBytes + 100;
  RunAndExpect(job, [](const std::set<u32>& bad, u32 blk) {
    if (blk < 10) return GoodBlockFrom(bad, 2 + blk, 0);
    if (blk < 16) return GoodBlockFrom(bad, 30 + blk - 10, 0);
    return kNoBlock;
  });
}

// Boot code 0 to 19 (reserve 16 to 19), tokens 20 to 39 (reserve 38, 39), the OS image from 40; 62 image
// blocks, the most 8 bad blocks a socket leave room for.
TEST(PalmPartitionJob, EachPartitionSkipsFromItsStartAndTheReservesStayErased) {
  nandjob::Job job = FourSocketJob(BBMgr_PalmMP::kId, 62);
  SetBadBlocks(job, {{}, {3, 5, 41}, {21, 45}, {2, 16, 30}});
  job.features["PMP: BootCode Parition MaxBB"] = 4;
  job.features["PMP: Tokens Parition MaxBB"] = 2;
  job.features["PMP: Tokens Parition Physical Block starts"] = 20;
  job.features["PMP: OS Image Parition Physical Block starts"] = 40;
  RunAndExpect(job, [](const std::set<u32>& bad, u32 blk) {
    if ((blk >= 16 && blk < 20) || (blk >= 38 && blk < 40)) return kNoBlock;
    const u32 first = blk < 20 ? 0 : blk < 40 ? 20 : 40;
    return GoodBlockFrom(bad, blk - first, first);
  });
}

// Image blocks 0 to 3 in blocks 0 to 7, the file system's 48 blocks (64 less 8 less the limit of 8) from 8.
TEST(PhoenixAreaJob, TheBootBlocksSkipInTheBootAreaAndTheFileSystemFromBlock8) {
  nandjob::Job job = FourSocketJob(BBMgr_PhoenixSkipType::kId, 64);
  SetBadBlocks(job, {{}, {3, 4, 17}, {13, 40, 41}, {2, 30, 50}});
  RunAndExpect(job, [](const std::set<u32>& bad, u32 blk) {
    if (blk < 4) return GoodBlockFrom(bad, blk, 0);
    return blk < 52 ? GoodBlockFrom(bad, blk - 4, 8) : kNoBlock;
  });
}

}  // namespace
