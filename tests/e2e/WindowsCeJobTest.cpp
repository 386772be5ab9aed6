// The Windows CE style scheme end to end on a 16-bit device: each socket holds the image one page early in its
// good blocks and their replacements from the top, and the image's first page and the socket's BBFI table in
// its highest good block.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "E2eJob.h"
#include "SchemeJobs.h"
#include "ecc/Hamming.h"
#include "hw/ByteOrder.h"
#include "schemes/table/BBMgr_SamMS.h"

namespace {
using Bytes = std::vector<u8>;

constexpr e2e::DeviceShape kShape = {512, 16, 4, 256, 8};
constexpr u32 kPageBytes = 512 + 16;
constexpr u32 kWords = 256;
constexpr u32 kTableBlock = 256 - 8 - 1;
constexpr u16 kGood = 0xFFFF;

nandjob::Job WindowsCeJob() {
  nandjob::Job job = e2e::SchemeJob(BBMgr_SamMS::kId, kShape, kTableBlock + 1);
  job.device.busWidth = 16;
  job.features["Check BB Marker In DataFile"] = 0;
  job.sockets[0].badBlocks = {};
  job.sockets[1].badBlocks = {7};
  job.sockets[2].badBlocks = {254, 255};
  job.sockets[3].badBlocks = {3, 100, 254};
  return job;
}

// The model: the table block is the highest block not bad; each bad block, in ascending order, takes the next
// good block down from below it, every bad block met counting once more.
struct Table {
  u32 block;
  std::vector<u16> entries;  // the count, then one per device block
};

Table ModelTable(const std::set<u32>& bad) {
  u32 count = 0;
  u32 top = kShape.blocks - 1;
  for (; bad.count(top) != 0; --top) ++count;
  Table table{top, std::vector<u16>(kShape.blocks + 1, kGood)};
  u32 candidate = top - 1;
  for (u32 blk : bad) {
    ++count;
    for (; bad.count(candidate) != 0; --candidate) ++count;
    table.entries[blk + 1] = static_cast<u16>(candidate--);
  }
  table.entries[0] = static_cast<u16>(count);
  return table;
}

// Table page p (from 1): its words low byte first; a page its entries fill gets the first image page's spare
// with the ECC of its sector at bytes 8-10.
Bytes TablePage(const Table& table, const Bytes& firstPage, u32 p) {
  Bytes page(kPageBytes, 0xFF);
  const u32 first = (p - 1) * kWords;
  for (u32 w = 0; w < kWords && first + w < table.entries.size(); ++w) hw::StoreLE16(&page[2 * w], table.entries[first + w]);
  if (first + kWords <= table.entries.size()) {
    std::copy(firstPage.begin() + 512, firstPage.end(), page.begin() + 512);
    ecc::make_ecc_512(page.data(), &page[512 + 8]);
  }
  return page;
}

TEST(WindowsCeJob, EachSocketHoldsTheShiftedImageAndItsTableInItsHighestGoodBlock) {
  const nandjob::Job job = WindowsCeJob();
  nandjob::JobSession session(job);
  const nandjob::JobOutcome outcome = e2e::RunJob(session);
  ASSERT_TRUE(outcome.Succeeded()) << nandjob::SummaryText(outcome);
  const Bytes& image = session.programmer().host().Image();
  const auto imagePage = [&image](u32 n) { return e2e::ImagePage(image, 1, kPageBytes, n, 0); };
  for (int dut = 0; dut < MAX_SOCKET_NUM; ++dut) {
    const std::set<u32> bad(job.sockets[dut].badBlocks.begin(), job.sockets[dut].badBlocks.end());
    const Table table = ModelTable(bad);
    const sim::NandPackage& device = *session.programmer().Device(dut);
    std::set<u32> written = {table.block};
    EXPECT_EQ(device.ReadPageRaw(table.block, 0), imagePage(0)) << "DUT " << dut;
    for (u32 p = 1; p < kShape.pagesPerBlock; ++p)
      EXPECT_EQ(device.ReadPageRaw(table.block, p), TablePage(table, imagePage(0), p)) << "DUT " << dut << " page " << p;
    for (u32 blk = 0; blk < kTableBlock; ++blk) {
      const u32 phys = table.entries[blk + 1] == kGood ? blk : table.entries[blk + 1];
      written.insert(phys);
      for (u32 p = 0; p < kShape.pagesPerBlock; ++p)
        ASSERT_EQ(device.ReadPageRaw(phys, p), imagePage(blk * kShape.pagesPerBlock + p + 1))
            << "DUT " << dut << " block " << blk << " page " << p;
    }
    e2e::ExpectNothingElseWritten(device, written, bad, dut);
  }
}

TEST(WindowsCeJob, ASocketOverTheLimitIsTakenOutWithItsReason) {
  nandjob::Job job = WindowsCeJob();
  job.sockets[1].badBlocks = {248, 249, 250, 251, 252, 253, 254, 255};
  nandjob::JobSession session(job);
  const nandjob::JobOutcome outcome = e2e::RunJob(session);
  EXPECT_TRUE(e2e::Logged(outcome, "Number of bad blocks exceeds maximum on dut3"));
  ASSERT_FALSE(outcome.sockets[1].failures.empty());
  for (int dut : {0, 2, 3}) EXPECT_TRUE(outcome.sockets[dut].failures.empty()) << dut;
  EXPECT_TRUE(session.programmer().Device(1)->NonErasedPages().size() <= 8 * kShape.pagesPerBlock);
}

TEST(WindowsCeJob, AnImageThatEndsBeforeTheTableBlockIsRefused) {
  nandjob::Job job = WindowsCeJob();
  job.generatedImageBlocks = kTableBlock;
  nandjob::JobSession session(job);
  const nandjob::JobOutcome outcome = e2e::RunJob(session);
  EXPECT_FALSE(outcome.Succeeded());
  EXPECT_NE(nandjob::SummaryText(outcome).find("Image of 521664 bytes ends before the BBFI table block 247"),
            std::string::npos)
      << nandjob::SummaryText(outcome);
}

}  // namespace
