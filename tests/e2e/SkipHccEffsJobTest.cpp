// The HCC EFFS skip scheme end to end: the image over each socket's good blocks and the socket's list page in
// the last page of its first good block, decoded field by field with its CRC and spare code.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "E2eJob.h"
#include "JobFile.h"
#include "JobRunner.h"
#include "SchemeJobs.h"
#include "hw/ByteOrder.h"
#include "schemes/ListPageModel.h"
#include "schemes/skip/BBMgr_Skip_HCC_EFFS.h"

namespace {
constexpr u32 kPages = 2;
constexpr u32 kPageBytes = 2048 + 64;
constexpr u32 kBlocks = 16;
constexpr u32 kImageBlocks = 13;

TEST(SkipHccEffsJob, EachSocketHoldsTheImageOnItsGoodBlocksAndItsOwnListPage) {
  nandjob::Job job = e2e::SchemeJob(BBMgr_Skip_HCC_EFFS::kId, {2048, 64, kPages, kBlocks, 3}, kImageBlocks);
  job.sockets[0].badBlocks = {};
  job.sockets[1].badBlocks = {1};
  job.sockets[2].badBlocks = {4, 5, 15};
  job.sockets[3].badBlocks = {9, 12};
  e2e::CheckEachSocket(job, [&](const std::set<u32>& bad, sim::NandPackage& device, const std::vector<u8>& image) {
    for (u32 blk = 0; blk < kImageBlocks; ++blk)
      for (u32 p = 0; p < kPages; ++p) {
        if (blk == 0 && p == kPages - 1) continue;
        ASSERT_EQ(device.ReadPageRaw(e2e::GoodBlock(bad, blk), p), e2e::ImagePage(image, kPages, kPageBytes, blk, p))
            << blk << "/" << p;
      }
    const std::vector<u8> list = device.ReadPageRaw(e2e::GoodBlock(bad, 0), kPages - 1);
    EXPECT_EQ(hw::LoadBE32(list.data()), 0x42231ABBu);
    EXPECT_EQ(hw::LoadLE16(list.data() + 8), bad.size());
    u32 at = 10;
    for (u32 blk : bad) {
      EXPECT_EQ(hw::LoadLE16(list.data() + at), blk);
      at += 2;
    }
    for (; at < 2048; ++at) ASSERT_EQ(list[at], 0xFF) << "byte " << at;
    EXPECT_EQ(hw::LoadLE32(list.data() + 4), listpage::HccCrc(list.data() + 8, 2040));
    EXPECT_EQ(hw::LoadBE32(list.data() + 2048), 0xFFFFFFFFu);
    EXPECT_EQ(hw::LoadLE32(list.data() + 2052), listpage::HccSpareCode(list.data(), 2048));
    EXPECT_EQ(hw::LoadBE32(list.data() + 2056), 0x53749878u);
    for (at = 2060; at < kPageBytes; ++at) ASSERT_EQ(list[at], 0xFF) << "byte " << at;
  });
}

}  // namespace
