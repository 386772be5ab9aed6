// The Lexmark reserved-area scheme end to end on large pages: each socket holds the image in place with its bad
// blocks replaced down from the device end along their chains, block 0 carries the socket's table header and
// entries with their sector codes (whose 0x00 sits at page 0's mark position), the table read back by the
// next job, and the per-block bit-error budget on each data path.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "E2eJob.h"
#include "SchemeJobs.h"
#include "ecc/HammingWords.h"
#include "hw/ByteOrder.h"
#include "schemes/table/BBMgrLexmarkRBA.h"

namespace {
constexpr e2e::DeviceShape kShape = {2048, 64, 64, 32, 8};
constexpr u32 kPageBytes = 2048 + 64;
constexpr u32 kImageBlocks = 2;
constexpr u32 kReserved = 8;
// The entries sit in the last page of block 0. Offset 1024 is the start of sector 2, the sector
// whose code EntriesPage renews.
constexpr u32 kEntriesPage = 63;
constexpr u32 kEntriesAt = 1024;

// The lists give chains of growing length for logical block 1: in place, then block 31, then 30
// because 31 is bad, then 29.
nandjob::Job LexmarkJob() {
  nandjob::Job job = e2e::SchemeJob(BBMgrLexmarkRBA::kId, kShape, kImageBlocks);
  job.features["Lex: Manufactory ID"] = 0xEC;
  job.features["Lex: Device ID"] = 0xDA;
  job.features["Lex: Number of Reserved blocks"] = kReserved;
  job.sockets[0].badBlocks = {};
  job.sockets[1].badBlocks = {1};
  job.sockets[2].badBlocks = {1, 31};
  job.sockets[3].badBlocks = {1, 30, 31};
  return job;
}

// The model: the j-th bad block (from 0, ascending) is replaced by block 31 - j; a replacement that is bad is
// replaced again.
std::map<u32, u32> Replacements(const std::set<u32>& bad) {
  // The set iterates in ascending order, which the model relies on. A bad block can be paired with
  // itself: with {1, 30, 31} the pairs are 1 to 31, 30 to 30 and 31 to 29.
  std::map<u32, u32> replacement;
  u32 next = kShape.blocks - 1;
  for (u32 blk : bad) replacement[blk] = next--;
  return replacement;
}

// Follows the chain until it reaches a block that is not replaced. The step limit ends the walk on
// a pair such as 30 to 30, which would otherwise loop for ever.
u32 PhysicalBlock(const std::map<u32, u32>& replacement, u32 blk) {
  for (std::size_t steps = 0; replacement.count(blk) != 0 && steps <= replacement.size(); ++steps)
    blk = replacement.at(blk);
  return blk;
}

// Fills the sector's 16 spare bytes: 0x00, three copies of the CRC, then three copies of the
// 32-bit code. The code is taken over the sector with the bytes of each 32-bit word reversed, so
// the page must already hold its final main data.
void SectorCodeStore(std::vector<u8>& page, u32 sector) {
  std::vector<u8> reversed(512);
  for (u32 k = 0; k < 512; ++k) reversed[k] = page[512 * sector + (k ^ 3u)];
  u32 code = 0;
  u8 crc = 0;
  ecc::GenerateECCandCRC_512(reversed.data(), &code, &crc);
  u8* out = &page[2048 + 16 * sector];
  out[0] = 0x00;
  std::fill_n(out + 1, 3, crc);
  for (u32 copy = 0; copy < 3; ++copy) hw::StoreLE32(out + 4 + 4 * copy, code);
}

std::vector<u8> HeaderPage(std::vector<u8> page) {
  // Counts main bytes only: 2048 times 64 is 131072 per block, and 32 blocks give 4194304.
  const u32 blockWords = 2048 * kShape.pagesPerBlock;
  hw::StoreLE32(&page[68], 0xDAEC);
  hw::StoreLE32(&page[72], blockWords);
  hw::StoreLE32(&page[76], kShape.blocks * blockWords);
  hw::StoreLE32(&page[104], kShape.maxBadBlocks);
  // The position of the entries in block 0, again without spare bytes: 63 * 2048 + 1024 = 130048.
  hw::StoreLE32(&page[108], kEntriesPage * 2048 + kEntriesAt);
  hw::StoreLE32(&page[132], 2048);
  // Comes last because all the fields patched above lie in the first 512 bytes and change the code
  // of sector 0.
  SectorCodeStore(page, 0);
  return page;
}

// Each entry is four bytes, the replacement first and then the bad block, so 1 to 31 is stored as
// 1F 00 01 00. With no bad blocks the slots keep the image data, but the sector code is still
// written.
std::vector<u8> EntriesPage(std::vector<u8> page, const std::map<u32, u32>& replacement) {
  u32 at = kEntriesAt;
  for (const auto& pair : replacement) {
    hw::StoreLE16(&page[at], static_cast<u16>(pair.second));
    hw::StoreLE16(&page[at + 2], static_cast<u16>(pair.first));
    at += 4;
  }
  SectorCodeStore(page, 2);
  return page;
}

std::set<u32> BadSet(const nandjob::Job& job, int dut) {
  return std::set<u32>(job.sockets[dut].badBlocks.begin(), job.sockets[dut].badBlocks.end());
}

// Matches the text anywhere in a log line.
bool Logged(const nandjob::JobOutcome& outcome, const std::string& text) {
  return std::any_of(outcome.eventLog.begin(), outcome.eventLog.end(),
                     [&text](const std::string& line) { return line.find(text) != std::string::npos; });
}

TEST(LexmarkJob, EachSocketHoldsTheImageAlongItsChainsAndItsTableInBlockZero) {
  const nandjob::Job job = LexmarkJob();
  ASSERT_EQ(job.features.count("Check BB Marker In DataFile"), 0u);
  nandjob::JobSession session(job);
  const nandjob::JobOutcome outcome = e2e::RunJob(session);
  ASSERT_TRUE(outcome.Succeeded()) << nandjob::SummaryText(outcome);
  // The job sets no block budget, and the log shows that as -1.
  EXPECT_TRUE(Logged(outcome, "Only #-1 error-bits allowed at maximum per block"));
  const std::vector<u8>& image = session.programmer().host().Image();
  const auto imagePage = [&image](u32 blk, u32 page) {
    return e2e::ImagePage(image, kShape.pagesPerBlock, kPageBytes, blk, page);
  };
  // The expected page starts as the image page and is changed only for the two table pages of
  // block 0. Block 0 is good on all sockets, so its table stays at device block 0.
  for (int dut = 0; dut < MAX_SOCKET_NUM; ++dut) {
    const std::set<u32> bad = BadSet(job, dut);
    const std::map<u32, u32> replacement = Replacements(bad);
    const sim::NandPackage& device = *session.programmer().Device(dut);
    std::set<u32> written;
    for (u32 blk = 0; blk < kImageBlocks; ++blk) {
      const u32 phys = PhysicalBlock(replacement, blk);
      written.insert(phys);
      for (u32 p = 0; p < kShape.pagesPerBlock; ++p) {
        std::vector<u8> expected = imagePage(blk, p);
        if (blk == 0 && p == 0) expected = HeaderPage(expected);
        if (blk == 0 && p == kEntriesPage) expected = EntriesPage(expected, replacement);
        EXPECT_EQ(device.ReadPageRaw(phys, p), expected) << "DUT " << dut << " block " << blk << " page " << p;
      }
    }
    e2e::ExpectNothingElseWritten(device, written, bad, dut);
  }
  // Pins the model to a chain worked out by hand, 1 to 31 to 29, so a mistake in the helpers
  // cannot pass unnoticed.
  EXPECT_EQ(PhysicalBlock(Replacements(BadSet(job, 3)), 1), 29u);
}

TEST(LexmarkJob, TheNextJobReadsEachSocketsBadBlocksBackFromItsTable) {
  // The entry slots hold no image data, so that every slot past the table reads empty.
  const nandjob::Job first = e2e::WithEditedImage(LexmarkJob(), "lexmark-image.bin", [](std::vector<u8>& image) {
    // Clears 32 bytes, four for each of the 8 reserved blocks. The offset uses the full page size,
    // because the image stores spare bytes too.
    std::fill_n(image.begin() + kEntriesPage * kPageBytes + kEntriesAt, 4 * kReserved, u8{0xFF});
  });
  nandjob::Job second = first;
  second.features["bad block detection"] = 1;
  std::vector<std::vector<u8>> tables;
  {
    // This session sits in its own scope so that it ends before the second one starts. The dumps
    // and table pages have to be taken inside it.
    nandjob::JobSession session(first);
    ASSERT_TRUE(e2e::RunJob(session).Succeeded());
    const std::vector<std::string> dumps = e2e::DumpFiles(session, "lexmark-socket-");
    for (int dut = 0; dut < MAX_SOCKET_NUM; ++dut) {
      // The configured bad blocks are removed, so the second job cannot take them from its
      // settings and has to find them in the device contents.
      second.sockets[dut].badBlocks = {};
      second.sockets[dut].contents = dumps[dut];
      tables.push_back(session.programmer().Device(dut)->ReadPageRaw(0, kEntriesPage));
    }
  }
  nandjob::JobSession session(second);
  const nandjob::JobOutcome outcome = e2e::RunJob(session);
  ASSERT_TRUE(outcome.Succeeded()) << nandjob::SummaryText(outcome);
  for (int dut = 0; dut < MAX_SOCKET_NUM; ++dut) {
    EXPECT_EQ(outcome.sockets[dut].badBlocks, first.sockets[dut].badBlocks) << "DUT " << dut;
    // The second job must leave the same entries page behind, with its order and sector code
    // unchanged.
    EXPECT_EQ(session.programmer().Device(dut)->ReadPageRaw(0, kEntriesPage), tables[dut]) << "DUT " << dut;
  }
}

TEST(LexmarkJob, ABlockBudgetHoldsOnTheStateMachineAndIsRefusedOnTheProcessorPath) {
  nandjob::Job job = LexmarkJob();
  // The same job and budget run on both FPGA kinds, so the data path is the only difference
  // between the two outcomes.
  job.features["Max Error Bits Per Block"] = 4;
  job.fpga = nandjob::FpgaKind::Accelerated;
  {
    nandjob::JobSession session(job);
    const nandjob::JobOutcome outcome = e2e::RunJob(session);
    EXPECT_TRUE(outcome.Succeeded()) << nandjob::SummaryText(outcome);
    EXPECT_TRUE(Logged(outcome, "Only #4 error-bits allowed at maximum per block"));
  }
  job.fpga = nandjob::FpgaKind::Standard;
  nandjob::JobSession session(job);
  const nandjob::JobOutcome outcome = e2e::RunJob(session);
  EXPECT_FALSE(outcome.Succeeded());
  // Returns a copy of the operation's outcome. The name must occur in the list, as the search
  // result is dereferenced directly.
  const auto operation = [&outcome](const std::string& name) {
    return *std::find_if(outcome.operations.begin(), outcome.operations.end(),
                         [&name](const nandjob::OperationOutcome& op) { return op.name == name; });
  };
  // The devices are programmed; the verify that cannot hold the budget refuses the job.
  EXPECT_FALSE(operation("program").error);
  const nandjob::OperationOutcome verify = operation("verify");
  // The refusal must be an error of the verify operation itself, with its code and text, and not a
  // failure charged to a socket.
  EXPECT_TRUE(verify.error);
  EXPECT_EQ(verify.errorCode, 552u);
  EXPECT_NE(verify.errorText.find("TotallyErrorBitsAllowedInBlock not supported on VRI"), std::string::npos);
}

}  // namespace
