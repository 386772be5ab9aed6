// The bad-block table taken from the image end to end on four sockets with different bad blocks: each device
// against a model of its own, the table page decoded field by field, its read-back by the next job, and the
// refusals.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "E2eJob.h"
#include "SchemeJobs.h"
#include "ecc/Hamming.h"
#include "schemes/table/BBMgr_GMPF_NFC_IMX_ECC_BBT.h"

namespace {
using BlockSet = std::set<u32>;

constexpr u32 kId = BBMgr_GMPF_NFC_IMX_ECC_BBT::kId;
constexpr u32 kPages = 4;
constexpr u32 kPageBytes = 512 + 16;
constexpr u32 kBlocks = 32;
constexpr u32 kQ = 512 / 4;
constexpr u32 kTablePartStart = 28;
constexpr u32 kUnused = 0xFFFFFFFFu;
const std::vector<u8> kSignature = {'B', 'b', 't', '0', 0x01, 0xFF};

// A data partition 0-19 with 16 image blocks, the table partition 28-31 written whole: the table block is the
// last, and the blocks before it are written unmapped.
// The image's last block begins with the pattern unless told otherwise.
nandjob::Job TableJob(bool pattern = true, u32 deviceBlocks = kBlocks) {
  nandjob::Job job = e2e::SchemeJob(kId, {512, 16, kPages, deviceBlocks, 8}, kBlocks);
  for (u32 n = 1; n <= 16; ++n) {
    const std::string name = "QMP Partition " + std::to_string(n) + " ";
    job.features[name + "Start"] = n == 1 ? 0 : n == 2 ? kTablePartStart : kUnused;
    job.features[name + "End"] = n == 1 ? 19 : n == 2 ? kBlocks - 1 : kUnused;
    job.features[name + "Length"] = n == 1 ? 16 : n == 2 ? 4 : 0;
  }
  job.sockets[0].badBlocks = {};
  job.sockets[1].badBlocks = {3, 17};
  job.sockets[2].badBlocks = {5, 6, 21};
  job.sockets[3].badBlocks = {2, 12, 19, 25};
  if (!pattern) return job;
  return e2e::WithEditedImage(job, "nfc-image-table.bin", [](std::vector<u8>& image) {
    std::copy(kSignature.begin(), kSignature.end(), image.begin() + (kBlocks - 1) * kPages * kPageBytes);
  });
}

BlockSet BadOf(const nandjob::Job& job, int dut) {
  return BlockSet(job.sockets[dut].badBlocks.begin(), job.sockets[dut].badBlocks.end());
}

// The table page as the socket must hold it, built from the image page and the socket's bad blocks.
std::vector<u8> ModelTablePage(std::vector<u8> page, const BlockSet& bad) {
  std::fill(page.begin(), page.begin() + kQ, 0xFF);
  for (const u32 blk : bad) page[blk / 4] = static_cast<u8>(page[blk / 4] & ~(3u << (2 * (blk % 4))));
  std::copy(kSignature.begin(), kSignature.end(), page.begin() + kQ);
  // Both parities are those of the page before they are stored.
  const u32 pageParity = ecc::make_ecc_512byte(page.data());
  const u32 patternParity = ecc::make_ecc_3byte(page.data() + kQ);
  for (u32 i = 0; i < 3; ++i) page[kQ + 6 + i] = static_cast<u8>(pageParity >> (8 * i));
  for (u32 i = 0; i < 2; ++i) page[kQ + 9 + i] = static_cast<u8>(patternParity >> (8 * i));
  return page;
}

TEST(NfcImageTableJob, TheDataLieOnGoodBlocksAndEachTableListsItsSocketsBadBlocks) {
  const nandjob::Job job = TableJob();
  nandjob::JobSession session(job);
  const nandjob::JobOutcome outcome = e2e::RunJob(session);
  ASSERT_TRUE(outcome.Succeeded()) << nandjob::SummaryText(outcome);
  const std::vector<u8>& image = session.programmer().host().Image();
  for (int dut = 0; dut < 4; ++dut) {
    SCOPED_TRACE("DUT " + std::to_string(dut));
    sim::NandPackage& device = *session.programmer().Device(dut);
    const BlockSet bad = BadOf(job, dut);
    BlockSet written;
    const auto expectImageBlock = [&](u32 phys, u32 logBlk, u32 fromPage) {
      written.insert(phys);
      for (u32 page = fromPage; page < kPages; ++page)
        EXPECT_EQ(device.ReadPageRaw(phys, page), e2e::ImagePage(image, kPages, kPageBytes, logBlk, page))
            << "logical " << logBlk << " page " << page;
    };
    for (u32 logBlk = 0; logBlk < 16; ++logBlk) expectImageBlock(e2e::GoodBlock(bad, logBlk), logBlk, 0);
    for (u32 blk = kTablePartStart; blk < kBlocks - 1; ++blk) expectImageBlock(blk, blk, 0);
    const u32 table = kBlocks - 1;
    expectImageBlock(table, kBlocks - 1, 1);
    const std::vector<u8> held = device.ReadPageRaw(table, 0);
    EXPECT_EQ(held, ModelTablePage(e2e::ImagePage(image, kPages, kPageBytes, kBlocks - 1, 0), bad));
    EXPECT_EQ(e2e::TwoBitTableListed(held, kBlocks), bad);
    e2e::ExpectNothingElseWritten(device, written, bad);
    EXPECT_TRUE(outcome.sockets[dut].failures.empty());
  }
  EXPECT_TRUE(e2e::Logged(outcome, "GMPF_NFC_IMX_ECC- PreProgram (BB-table) Block # 31 "));
}

TEST(NfcImageTableJob, TheNextPowerUpTakesTheBadBlocksFromTheStoredTablesInsteadOfTheMarks) {
  const nandjob::Job first = TableJob();
  const nandjob::JobOutcome outcome = e2e::PowerUpFromDumps(first, "nfc-image-table-socket-", 9);
  ASSERT_TRUE(outcome.Succeeded()) << nandjob::SummaryText(outcome);
  for (int dut = 0; dut < 4; ++dut) {
    const BlockSet found(outcome.sockets[dut].badBlocks.begin(), outcome.sockets[dut].badBlocks.end());
    EXPECT_EQ(found, BadOf(first, dut)) << "DUT " << dut;
  }
}

// The table partition is written whole: a bad block in it leaves no room.
TEST(NfcImageTableJob, ASocketWhoseLastBlockIsBadFailsAndTheOthersAreProgrammed) {
  nandjob::Job job = TableJob();
  job.sockets[1].badBlocks = {3, 31};
  job = e2e::WithEditedImage(job, "nfc-image-table-top-bad.bin", [](std::vector<u8>& image) {
    std::copy(kSignature.begin(), kSignature.end(), image.begin() + (kBlocks - 1) * kPages * kPageBytes);
  });
  nandjob::JobSession session(job);
  const nandjob::JobOutcome outcome = e2e::RunJob(session);
  EXPECT_FALSE(outcome.sockets[1].failures.empty());
  for (const int dut : {0, 2, 3}) EXPECT_TRUE(outcome.sockets[dut].failures.empty()) << "DUT " << dut;
  EXPECT_TRUE(e2e::Logged(outcome, "Not enough blocks in partition 1 on DUT3 \n"));
}

struct JobRefusal {
  const char* name;
  bool pattern;
  u32 deviceBlocks;
  const char* text;
};
class NfcImageTableJobRefusal : public ::testing::TestWithParam<JobRefusal> {};

TEST_P(NfcImageTableJobRefusal, EndsTheJobWithError552) {
  nandjob::JobSession session(TableJob(GetParam().pattern, GetParam().deviceBlocks));
  const nandjob::JobOutcome outcome = e2e::RunJob(session);
  ASSERT_FALSE(outcome.operations.empty());
  const auto failed = std::find_if(outcome.operations.begin(), outcome.operations.end(),
                                   [](const auto& operation) { return operation.error; });
  ASSERT_NE(failed, outcome.operations.end());
  EXPECT_EQ(failed->errorCode, ALG_ERR_CONFIG);
  EXPECT_NE(failed->errorText.find(GetParam().text), std::string::npos) << failed->errorText;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, NfcImageTableJobRefusal,
    ::testing::Values(
        JobRefusal{"AnImageWithoutThePattern", false, kBlocks, "Bbt0 Signature not found in image.bin"},
        // q = 128: 512 blocks before the pattern.
        JobRefusal{"MoreBlocksThanTheTableHolds", true, 1024,
                   "4 to 512 blocks; the device has 528 bytes and 1024 blocks."}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
