// The mixed-style partition scheme end to end on four sockets with different bad blocks: each device against a
// model of its own, the BBMAP pages decoded field by field, and their read-back by the next job.
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "E2eJob.h"
#include "SchemeJobs.h"
#include "ecc/ReedSolomon.h"
#include "schemes/table/BBMgr_MixedStyleMPF.h"

namespace {
using BlockSet = std::set<u32>;

constexpr u32 kPages = 4;
constexpr u32 kPageBytes = 512 + 16;
constexpr u32 kBlocks = 64;

struct Part {
  u32 start, end, length;
  std::optional<u32> attribute;  // style in bits 0-6, the limit in bits 16-31
};
// Forward skip, reverse skip with map pages, none, none with map pages.
const std::vector<Part> kParts = {
    {0, 15, 12, {}}, {16, 39, 16, 0xFFFF0002u}, {40, 47, 8, 0xFFFF0000u}, {48, 63, 16, 0xFFFF0003u}};

nandjob::Job MixedJob() {
  nandjob::Job job = e2e::SchemeJob(BBMgr_MixedStyleMPF::kId, {512, 16, kPages, kBlocks, 8}, kBlocks);
  for (u32 n = 1; n <= kParts.size(); ++n) {
    const std::string name = "QMP Partition " + std::to_string(n) + " ";
    job.features[name + "Start"] = kParts[n - 1].start;
    job.features[name + "End"] = kParts[n - 1].end;
    job.features[name + "Length"] = kParts[n - 1].length;
    if (kParts[n - 1].attribute) job.features[name + "Attribute"] = *kParts[n - 1].attribute;
  }
  job.sockets[0].badBlocks = {};
  job.sockets[1].badBlocks = {3, 30, 44};
  job.sockets[2].badBlocks = {5, 6, 38, 39, 50};
  job.sockets[3].badBlocks = {12, 25, 61, 63};
  return job;
}

BlockSet BadOf(const nandjob::Job& job, int dut) {
  return BlockSet(job.sockets[dut].badBlocks.begin(), job.sockets[dut].badBlocks.end());
}

// The model's walks: forward from a start, and the k-th good block counted down from an end.
u32 ForwardFrom(const BlockSet& bad, u32 start, u32 k) {
  for (u32 blk = start;; ++blk)
    if (bad.count(blk) == 0 && k-- == 0) return blk;
}
u32 DownFrom(const BlockSet& bad, u32 end, u32 k) {
  for (u32 blk = end;; --blk)
    if (bad.count(blk) == 0 && k-- == 0) return blk;
}

// Where each logical block of the image lies on a socket; the map-page blocks are marked.
struct Placed {
  u32 logBlk;
  u32 phys;
  bool mapPage;
};
std::vector<Placed> ModelPlacement(const BlockSet& bad) {
  std::vector<Placed> placed;
  for (u32 k = 0; k < 12; ++k) placed.push_back({k, ForwardFrom(bad, 0, k), false});
  for (u32 logBlk = 24; logBlk <= 39; ++logBlk) placed.push_back({logBlk, DownFrom(bad, 39, 39 - logBlk), true});
  for (u32 logBlk = 40; logBlk < 64; ++logBlk)
    if (bad.count(logBlk) == 0) placed.push_back({logBlk, logBlk, logBlk >= 48});
  return placed;
}

// A BBMAP page read from a device, field by field against the image page it was made from; returns the blocks
// its table lists bad.
BlockSet DecodeMapPage(const std::vector<u8>& page, const std::vector<u8>& imagePage, bool lastBlock) {
  EXPECT_EQ(std::string(page.begin() + 514, page.begin() + 518), lastBlock ? "Bbt0" : "1tbB");
  std::vector<u8> parity(10);
  ecc::BbmapSectorParity(page.data(), parity.data());
  EXPECT_EQ(std::vector<u8>(page.begin() + 518, page.end()), parity);
  EXPECT_EQ(std::vector<u8>(page.begin() + 512, page.begin() + 514),
            std::vector<u8>(imagePage.begin() + 512, imagePage.begin() + 514));
  return e2e::TwoBitTableListed(page, 2048);
}

TEST(MixedStyleJob, EachPartitionLiesByItsStyleAndTheMapPagesListEachSocketsBadBlocks) {
  const nandjob::Job job = MixedJob();
  nandjob::JobSession session(job);
  const nandjob::JobOutcome outcome = e2e::RunJob(session);
  ASSERT_TRUE(outcome.Succeeded()) << nandjob::SummaryText(outcome);
  const std::vector<u8>& image = session.programmer().host().Image();
  for (int dut = 0; dut < 4; ++dut) {
    SCOPED_TRACE("DUT " + std::to_string(dut));
    sim::NandPackage& device = *session.programmer().Device(dut);
    const BlockSet bad = BadOf(job, dut);
    BlockSet written;
    for (const Placed& p : ModelPlacement(bad)) {
      written.insert(p.phys);
      for (u32 page = 0; page < kPages; ++page) {
        const std::vector<u8> expected = e2e::ImagePage(image, kPages, kPageBytes, p.logBlk, page);
        const std::vector<u8> held = device.ReadPageRaw(p.phys, page);
        if (!p.mapPage || page != 0) {
          EXPECT_EQ(held, expected) << "logical " << p.logBlk << " page " << page;
          continue;
        }
        EXPECT_EQ(DecodeMapPage(held, expected, p.logBlk == kBlocks - 1), bad) << "logical " << p.logBlk;
      }
    }
    e2e::ExpectNothingElseWritten(device, written, bad);
    EXPECT_TRUE(outcome.sockets[dut].failures.empty());
  }
  for (const std::string& line : outcome.eventLog) EXPECT_LE(line.size(), 85u) << line;
  EXPECT_TRUE(e2e::Logged(outcome, "Partition#3: start = 0x30, end = 0x3F, length = 0x10,"));
  EXPECT_TRUE(e2e::Logged(outcome, " (datafile start = #48) style = 0x3, maxBB = #14 [IN BLOCK]\n"));
  EXPECT_TRUE(e2e::Logged(outcome, "BB Mark Location = #1, m_bbmarkmask = 0xFF00\n"));
}

TEST(MixedStyleJob, TheNextPowerUpTakesTheBadBlocksFromTheMapPagesInsteadOfTheMarks) {
  const nandjob::Job first = MixedJob();
  const nandjob::JobOutcome outcome = e2e::PowerUpFromDumps(first, "mixed-style-socket-", 33);
  ASSERT_TRUE(outcome.Succeeded()) << nandjob::SummaryText(outcome);
  for (int dut = 0; dut < 4; ++dut) {
    const BlockSet found(outcome.sockets[dut].badBlocks.begin(), outcome.sockets[dut].badBlocks.end());
    EXPECT_EQ(found, BadOf(first, dut)) << "DUT " << dut;
  }
}

TEST(MixedStyleJob, ASixteenBitDeviceIsRefused) {
  nandjob::Job job = MixedJob();
  job.device.busWidth = 16;
  job.device.mainBytes = 512;
  nandjob::JobSession session(job);
  const nandjob::JobOutcome outcome = e2e::RunJob(session);
  ASSERT_FALSE(outcome.operations.empty());
  EXPECT_TRUE(outcome.operations[0].error);
  EXPECT_EQ(outcome.operations[0].errorCode, ALG_ERR_CONFIG);
  EXPECT_NE(outcome.operations[0].errorText.find("Mixed style for 16bit device has not been implemented yet."),
            std::string::npos);
}

}  // namespace
