// The HYUNDAI scheme end to end: a whole-device image, each socket's user-area bad blocks replaced downward
// from the top of the reserved area, the reserved area otherwise left erased, and the socket's table in page 0
// of both table blocks.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <vector>

#include "E2eJob.h"
#include "SchemeJobs.h"
#include "ecc/Hamming.h"
#include "hw/ByteOrder.h"
#include "schemes/table/BBMgrHYUNDAI.h"

namespace {
constexpr e2e::DeviceShape kShape = {512, 16, 4, 1024, 20};
constexpr u32 kPageBytes = 512 + 16;
// The two table blocks close the device, and the 20 blocks of the limit lie right below them: 1002
// to 1021.
constexpr u32 kAreaStart = 1002;
constexpr u32 kAreaTop = 1021;
constexpr u32 kTableBlocks[] = {1022, 1023};

// Socket 2 has the area's top block bad, so block 5 goes to 1020. On socket 3, blocks 3 and 9 go
// to 1021 and 1020, and 1010 is a bad block that the replacements never reach.
nandjob::Job HyundaiJob() {
  nandjob::Job job = e2e::SchemeJob(BBMgrHYUNDAI::kId, kShape, kShape.blocks);
  job.sockets[0].badBlocks = {};
  job.sockets[1].badBlocks = {7};
  job.sockets[2].badBlocks = {5, 1021};
  job.sockets[3].badBlocks = {3, 9, 1010};
  return job;
}

// The model: the k-th user-area bad block takes the k-th unlisted block down from the area's top.
std::map<u32, u32> Replacements(const std::set<u32>& bad) {
  std::map<u32, u32> replacement;
  u32 candidate = kAreaTop;
  for (u32 blk : bad) {
    if (blk > kAreaStart) continue;
    while (bad.count(candidate) != 0) --candidate;
    // Stepping down after each use keeps two bad blocks from sharing a replacement.
    replacement[blk] = candidate--;
  }
  return replacement;
}

std::vector<u8> TablePage(const std::set<u32>& bad, const std::map<u32, u32>& replacement) {
  std::vector<u8> page(kPageBytes, 0xFF);
  page[0] = 0x81;
  page[1] = 0x7E;
  // Starts one above the area, so a socket without replacements gets the count 0.
  u32 lowest = kAreaTop + 1;
  for (const auto& pair : replacement) lowest = std::min(lowest, pair.second);
  // The count is the length of the used stretch from the top, not the number of replacements. On
  // socket 2 it is 1022 - 1020 = 2 for a single replacement, because the bad block 1021 lies
  // inside the stretch.
  hw::StoreLE16(&page[2], static_cast<u16>(kAreaTop + 1 - lowest));
  u32 at = 4;
  // The table lists the bad blocks in ascending order, including those without a replacement,
  // which get 0. Socket 2's entries are 05 00 FC 03 for block 5 on 1020 and FD 03 00 00 for 1021.
  for (u32 blk : bad) {
    hw::StoreLE16(&page[at], static_cast<u16>(blk));
    hw::StoreLE16(&page[at + 2], static_cast<u16>(replacement.count(blk) != 0 ? replacement.at(blk) : 0));
    at += 4;
  }
  // Must come after the last table write, because the code is computed from the page's data. It
  // goes to the spare area from byte 6 on.
  ecc::Calculate_ECC(page.data(), &page[512 + 6]);
  return page;
}

TEST(HyundaiJob, EachSocketHoldsTheImageThroughItsMapAndItsTableInBothTableBlocks) {
  const nandjob::Job job = HyundaiJob();
  nandjob::JobSession session(job);
  const nandjob::JobOutcome outcome = e2e::RunJob(session);
  ASSERT_TRUE(outcome.Succeeded()) << nandjob::SummaryText(outcome);
  const std::vector<u8>& image = session.programmer().host().Image();
  for (int dut = 0; dut < MAX_SOCKET_NUM; ++dut) {
    const std::set<u32> bad(job.sockets[dut].badBlocks.begin(), job.sockets[dut].badBlocks.end());
    const std::map<u32, u32> replacement = Replacements(bad);
    const sim::NandPackage& device = *session.programmer().Device(dut);
    std::set<u32> written;
    // Notes the block as written and compares its four pages with the image, so a block cannot be
    // checked and then missed by the final sweep.
    const auto expectBlock = [&](u32 logBlk, u32 phys) {
      written.insert(phys);
      for (u32 p = 0; p < kShape.pagesPerBlock; ++p)
        EXPECT_EQ(device.ReadPageRaw(phys, p), e2e::ImagePage(image, kShape.pagesPerBlock, kPageBytes, logBlk, p))
            << "DUT " << dut << " block " << logBlk << " page " << p;
    };
    // Stops before 1002: image data for the reserved area must not be written, so that area holds
    // replacements only.
    for (u32 blk = 0; blk < kAreaStart; ++blk) expectBlock(blk, replacement.count(blk) != 0 ? replacement.at(blk) : blk);
    for (u32 blk : kTableBlocks) {
      written.insert(blk);
      EXPECT_EQ(device.ReadPageRaw(blk, 0), TablePage(bad, replacement)) << "DUT " << dut << " block " << blk;
      // Only page 0 carries the table. The other pages come from the image block of the same
      // number, which is why the image has to reach the end of the device.
      for (u32 p = 1; p < kShape.pagesPerBlock; ++p)
        EXPECT_EQ(device.ReadPageRaw(blk, p), e2e::ImagePage(image, kShape.pagesPerBlock, kPageBytes, blk, p));
    }
    e2e::ExpectNothingElseWritten(device, written, bad, dut);
  }
}

TEST(HyundaiJob, AnImageThatEndsBeforeTheTableBlocksIsRefused) {
  nandjob::Job job = HyundaiJob();
  // Eight blocks of four 528-byte pages are the 16896 bytes that the message reports.
  job.generatedImageBlocks = 8;
  nandjob::JobSession session(job);
  const nandjob::JobOutcome outcome = e2e::RunJob(session);
  EXPECT_FALSE(outcome.Succeeded());
  EXPECT_NE(nandjob::SummaryText(outcome).find("Image of 16896 bytes ends before the bad block table blocks 1022 and 1023"),
            std::string::npos)
      << nandjob::SummaryText(outcome);
}

}  // namespace
