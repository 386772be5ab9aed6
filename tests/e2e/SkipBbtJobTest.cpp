// The block-0 map scheme end to end: the image one block above the plain skip on each socket, and the
// socket's map of logical to physical blocks in its block 0, decoded entry by entry.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "E2eJob.h"
#include "JobFile.h"
#include "JobRunner.h"
#include "SchemeJobs.h"
#include "hw/ByteOrder.h"
#include "schemes/skip/BBMgr_Skip_BBT.h"

namespace {
constexpr u32 kPages = 2;
constexpr u32 kPageBytes = 512 + 16;
constexpr u32 kBlocks = 16;
constexpr u32 kUsable = 13;

TEST(SkipBbtJob, EachSocketHoldsItsMapInBlock0AndTheImageOneGoodBlockHigher) {
  nandjob::Job job = e2e::SchemeJob(BBMgr_Skip_BBT::kId, {512, 16, kPages, kBlocks, 3}, kUsable);
  job.sockets[0].badBlocks = {};
  job.sockets[1].badBlocks = {1};
  job.sockets[2].badBlocks = {3, 4, 15};
  job.sockets[3].badBlocks = {8, 10};
  e2e::CheckEachSocket(job, [&](const std::set<u32>& bad, sim::NandPackage& device, const std::vector<u8>& image) {
    for (u32 blk = 0; blk + 1 < kUsable; ++blk)
      for (u32 p = 0; p < kPages; ++p)
        ASSERT_EQ(device.ReadPageRaw(e2e::GoodBlock(bad, blk + 1), p),
                  e2e::ImagePage(image, kPages, kPageBytes, blk, p))
            << blk << "/" << p;
    const std::vector<u8> map = device.ReadPageRaw(0, 0);
    // Entry 0 is the map block, entry k the k-th good block, where image block k - 1 lies.
    EXPECT_EQ(hw::LoadBE16(map.data()), 0u);
    for (u32 k = 1; k < kUsable; ++k) EXPECT_EQ(hw::LoadBE16(map.data() + 2 * k), e2e::GoodBlock(bad, k)) << k;
    for (u32 at = 2 * kUsable; at < kPageBytes; ++at) ASSERT_EQ(map[at], 0xFF) << "byte " << at;
    EXPECT_EQ(device.ReadPageRaw(0, 1), std::vector<u8>(kPageBytes, 0xFF));
  });
}

}  // namespace
