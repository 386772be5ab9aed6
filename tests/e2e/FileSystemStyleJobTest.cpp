// The File System style scheme end to end: each socket holds the image in place, its bad blocks replaced
// upward from the reserved area at the device end, and its map of bad and replacement blocks behind the first
// eight bytes of block 0 page 0.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <vector>

#include "E2eJob.h"
#include "SchemeJobs.h"
#include "hw/ByteOrder.h"
#include "schemes/table/BBMgrFS.h"

namespace {
// The order is main bytes, spare bytes, pages per block, blocks and bad-block limit, as the fields
// of the FlashFX jobs' shapes show. The reserved area is as long as the limit, blocks 56 to 63.
constexpr e2e::DeviceShape kShape = {512, 16, 8, 64, 8};
constexpr u32 kPageBytes = 512 + 16;
constexpr u32 kImageBlocks = 6;
constexpr u32 kAreaStart = 64 - 8;

// Socket 2 has a bad block in the image and one inside the reserved area. Socket 3 has the first
// block of that area bad, so its replacements start at 57.
nandjob::Job FsJob() {
  nandjob::Job job = e2e::SchemeJob(BBMgrFS::kId, kShape, kImageBlocks);
  job.sockets[0].badBlocks = {};
  job.sockets[1].badBlocks = {3};
  job.sockets[2].badBlocks = {1, 57};
  job.sockets[3].badBlocks = {2, 4, 56, 60};
  return job;
}

// The model: the j-th listed bad block takes the (j + 1)-th unlisted block up from the area's start.
std::map<u32, u32> Replacements(const std::set<u32>& bad) {
  std::map<u32, u32> replacement;
  u32 candidate = kAreaStart;
  // The set is walked in ascending order, and bad blocks of the reserved area get a replacement
  // too. For 2, 4, 56 and 60 the result is 2 to 57, 4 to 58, 56 to 59 and 60 to 61, as the
  // candidate steps over 56 and 60.
  for (u32 blk : bad) {
    while (bad.count(candidate) != 0) ++candidate;
    replacement[blk] = candidate++;
  }
  return replacement;
}

// Builds the expected page from 0xFF, so the unused map space and the spare area must read as
// erased. Socket 2's pairs 1 to 56 and 57 to 58 give the bytes 01 00 38 00 39 00 3A 00 from offset
// 8.
std::vector<u8> MapPage(const std::vector<u8>& imagePage, const std::map<u32, u32>& replacement) {
  std::vector<u8> page(kPageBytes, 0xFF);
  std::copy_n(imagePage.begin(), 8, page.begin());
  u32 at = 8;
  for (const auto& pair : replacement) {
    hw::StoreLE16(&page[at], static_cast<u16>(pair.first));
    hw::StoreLE16(&page[at + 2], static_cast<u16>(pair.second));
    at += 4;
  }
  return page;
}

TEST(FileSystemStyleJob, EachSocketHoldsTheImageInPlaceWithItsReplacementsAndItsMap) {
  const nandjob::Job job = FsJob();
  nandjob::JobSession session(job);
  const nandjob::JobOutcome outcome = e2e::RunJob(session);
  ASSERT_TRUE(outcome.Succeeded()) << nandjob::SummaryText(outcome);
  // The start and length follow from the shape: 64 blocks less the limit of 8 give 56.
  EXPECT_TRUE(e2e::Logged(outcome, "m_usRBAStartNo=56, m_usRBABlkAmount=8"));
  const std::vector<u8>& image = session.programmer().host().Image();
  for (int dut = 0; dut < MAX_SOCKET_NUM; ++dut) {
    const std::set<u32> bad(job.sockets[dut].badBlocks.begin(), job.sockets[dut].badBlocks.end());
    const std::map<u32, u32> replacement = Replacements(bad);
    const sim::NandPackage& device = *session.programmer().Device(dut);
    std::set<u32> written;
    for (u32 blk = 0; blk < kImageBlocks; ++blk) {
      // Only image blocks are written through the map. Socket 2's map also names 58 as the
      // replacement of 57, but no data goes there, so 58 must stay erased.
      const u32 phys = bad.count(blk) != 0 ? replacement.at(blk) : blk;
      written.insert(phys);
      for (u32 p = 0; p < kShape.pagesPerBlock; ++p) {
        const std::vector<u8> imagePage = e2e::ImagePage(image, kShape.pagesPerBlock, kPageBytes, blk, p);
        // Block 0 page 0 is the one page that differs from the image, which keeps just its first
        // eight bytes there.
        const std::vector<u8> expected = blk == 0 && p == 0 ? MapPage(imagePage, replacement) : imagePage;
        EXPECT_EQ(device.ReadPageRaw(phys, p), expected) << "DUT " << dut << " block " << blk << " page " << p;
      }
    }
    e2e::ExpectNothingElseWritten(device, written, bad, dut);
  }
}

TEST(FileSystemStyleJob, AMapThatWouldRunIntoTheSpareAreaIsRefusedBeforeAnythingIsProgrammed) {
  nandjob::Job job = FsJob();
  job.device.blocks = 256;
  // The 127 pairs take 508 bytes; behind the eight kept bytes they would end at 516, past the
  // 512-byte main area. With 126 pairs the end would be exactly 512. The device grows to 256
  // blocks so that a limit this large is possible at all.
  job.device.maxBadBlocks = 127;
  nandjob::JobSession session(job);
  const nandjob::JobOutcome outcome = e2e::RunJob(session);
  EXPECT_FALSE(outcome.Succeeded());
  EXPECT_NE(nandjob::SummaryText(outcome).find("Max bad blocks 127: a map of 127 pairs does not fit the 512-byte main area"), std::string::npos)
      << nandjob::SummaryText(outcome);
  for (int dut = 0; dut < MAX_SOCKET_NUM; ++dut) {
    const std::set<u32> bad(job.sockets[dut].badBlocks.begin(), job.sockets[dut].badBlocks.end());
    // The listed bad blocks are exempt, as they may hold pages that are not erased before the job
    // starts.
    for (const auto& page : session.programmer().Device(dut)->NonErasedPages())
      EXPECT_NE(bad.count(page.block), 0u) << "DUT " << dut << " wrote block " << page.block;
  }
}

}  // namespace
