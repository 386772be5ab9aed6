// The PalmOne skip scheme end to end: the image over each socket's good blocks and the socket's list page in
// page 15 of its first good block, decoded field by field with its CRC.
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
#include "schemes/skip/BBMgr_Skip_PalmOne.h"

namespace {
constexpr u32 kPages = 16;
constexpr u32 kPageBytes = 512 + 16;
constexpr u32 kBlocks = 8;
// The image takes 6 of 8 blocks, so a socket can have two bad blocks at most. Sockets 2 and 3 have
// exactly two, and their image reaches the last good block.
constexpr u32 kImageBlocks = 6;

TEST(SkipPalmOneJob, EachSocketHoldsTheImageOnItsGoodBlocksAndItsOwnListPage) {
  nandjob::Job job = e2e::SchemeJob(BBMgr_Skip_PalmOne::kId, {512, 16, kPages, kBlocks, 2}, kImageBlocks);
  job.sockets[0].badBlocks = {};
  job.sockets[1].badBlocks = {1};
  job.sockets[2].badBlocks = {2, 3};
  job.sockets[3].badBlocks = {5, 7};
  e2e::CheckEachSocket(job, [&](const std::set<u32>& bad, sim::NandPackage& device, const std::vector<u8>& image) {
    for (u32 blk = 0; blk < kImageBlocks; ++blk)
      for (u32 p = 0; p < kPages; ++p) {
        // The list page takes the place of this image page, so it is left out here and decoded
        // below.
        if (blk == 0 && p == BBMgr_Skip_PalmOne::kListPage) continue;
        ASSERT_EQ(device.ReadPageRaw(e2e::GoodBlock(bad, blk), p), e2e::ImagePage(image, kPages, kPageBytes, blk, p))
            << blk << "/" << p;
      }
    const std::vector<u8> list = device.ReadPageRaw(e2e::GoodBlock(bad, 0), BBMgr_Skip_PalmOne::kListPage);
    EXPECT_EQ(hw::LoadBE32(list.data()), 0xCEFAADBAu);
    EXPECT_EQ(hw::LoadLE32(list.data() + 4), bad.size());
    u32 at = 8;
    // A std::set iterates in ascending order, so the entries must ascend too: bad blocks 5 and 7
    // are expected at bytes 8 and 12, with the end marker at 16.
    for (u32 blk : bad) {
      EXPECT_EQ(hw::LoadLE32(list.data() + at), blk);
      at += 4;
    }
    EXPECT_EQ(hw::LoadBE32(list.data() + at), 0xAFDEFECAu);
    for (at += 4; at < 512; ++at) ASSERT_EQ(list[at], 0xFF) << "byte " << at;
    // The CRC covers 508 of the 512 main bytes and is stored in the first four spare bytes; bytes
    // 508 to 511 are checked only by the fill loop above.
    EXPECT_EQ(hw::LoadLE32(list.data() + 512), listpage::Mpeg2Crc(list.data(), 508));
    for (at = 516; at < kPageBytes; ++at) ASSERT_EQ(list[at], 0xFF) << "byte " << at;
  });
}

}  // namespace
