// The ICERA schemes end to end: per socket the patched header and bad-block bitmap in each header copy, boot
// copies skipped from the first boot block, the boot spares left erased, the file system skipped from its
// start; the next power-up takes the bad blocks from the bitmaps.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "E2eJob.h"
#include "SchemeJobs.h"
#include "ecc/Bch4.h"
#include "ecc/Crc.h"
#include "ecc/HammingWords.h"
#include "hw/ByteOrder.h"
#include "schemes/table/BBMgr_ICERA.h"
#include "schemes/table/BBMgr_ICERA_4bitECC.h"

namespace {
// A page is 528 bytes, 512 main and 16 spare, with four pages to a block and 64 blocks.
constexpr e2e::DeviceShape kShape = {512, 16, 4, 64, 8};
constexpr u32 kMain = 512;
constexpr u32 kPageBytes = kMain + 16;
constexpr u32 kHeaders = 4;
constexpr u32 kFsStart = 16;
constexpr u32 kProgrammed = 64 - 8;

using BlockSet = std::set<u32>;

// The four bad-block lists cover no bad block, one among the boot blocks, bad blocks only in the
// file system including the device's last block, and bad blocks in both areas.
nandjob::Job IceraJobFor(u32 id) {
  nandjob::Job job = e2e::SchemeJob(id, kShape, kProgrammed);
  job.sockets[0].badBlocks = {};
  job.sockets[1].badBlocks = {5};
  job.sockets[2].badBlocks = {20, 21, 63};
  job.sockets[3].badBlocks = {4, 9, 30};
  return job;
}

// The good block that takes logical block logBlk, counted from `from`.
u32 SkipFrom(const BlockSet& bad, u32 from, u32 logBlk) {
  // The count k starts at `from` and moves only on good blocks, so logBlk must not be below
  // `from`. With bad {4, 9, 30}, from 4 and logBlk 7, block 4 is passed over, blocks 5, 6 and 7
  // take logical 4, 5 and 6, and the result is 8.
  u32 phys = from;
  for (u32 k = from;; ++phys)
    if (bad.count(phys) == 0 && k++ == logBlk) return phys;
}

void ExpectCode(u32 id, const std::vector<u8>& page) {
  std::vector<u8> copy = page;
  if (id == BBMgr_ICERA::kId) {
    // The 16-bit code lies inside the range it is computed over, so its two bytes are zeroed in a
    // copy before recalculating.
    copy[kMain + 8] = copy[kMain + 9] = 0;
    EXPECT_EQ(hw::LoadLE16(&page[kMain + 8]), ecc::mphalnand_ECCCalculate(copy.data(), kPageBytes));
    EXPECT_EQ(std::vector<u8>(page.begin() + kMain + 10, page.end()), std::vector<u8>(6, 0xFF));
    return;
  }
  u8 chunk[520];
  // The parity covers the main bytes and the first 8 spare bytes, with the bytes of each 32-bit
  // word reversed. Since 520 is a multiple of 4, k ^ 3 stays inside the chunk.
  for (u32 k = 0; k < 520; ++k) chunk[k ^ 3u] = page[k];
  u32 parity[2];
  ecc::CalculateParity(chunk, 520, parity);
  EXPECT_EQ(hw::LoadLE32(&page[kMain + 8]), parity[0]);
  EXPECT_EQ(hw::LoadLE32(&page[kMain + 12]), parity[1]);
}

// Collects in `written` each block it expects data in, so that the last call can reject a write
// anywhere else. A new expected area must add its blocks there too.
void ExpectSocket(u32 id, const sim::NandPackage& device, const std::vector<u8>& image, const BlockSet& bad) {
  BlockSet written;
  for (u32 copy = 0; copy < kHeaders; ++copy) {
    SCOPED_TRACE("header copy " + std::to_string(copy));
    written.insert(copy);
    const std::vector<u8> header = device.ReadPageRaw(copy, 0);
    const std::vector<u8> original = e2e::ImagePage(image, kShape.pagesPerBlock, kPageBytes, copy, 0);
    // The sum runs over bytes 4 to 59, which leaves out its own word at 0 but takes in the patched
    // words, so it has to match the header as patched for this socket.
    EXPECT_EQ(hw::LoadLE32(&header[0]), ecc::CalculateChecksumI4(&header[4], 56));
    EXPECT_EQ(hw::LoadLE32(&header[16]), kShape.blocks);
    EXPECT_EQ(hw::LoadLE32(&header[20]), copy);
    // These words give the device blocks of logical blocks 4 to 7: with block 5 bad they read 4,
    // 6, 7, 8.
    for (u32 k = 0; k < 4; ++k) EXPECT_EQ(hw::LoadLE32(&header[24 + 4 * k]), SkipFrom(bad, kHeaders, kHeaders + k));
    const u32 restFrom = id == BBMgr_ICERA::kId ? 40 : 60;
    if (id != BBMgr_ICERA::kId) {
      EXPECT_EQ(hw::LoadLE32(&header[56]), SkipFrom(bad, kHeaders, 7));
    }
    EXPECT_EQ(std::vector<u8>(header.begin() + 4, header.begin() + 16),
              std::vector<u8>(original.begin() + 4, original.begin() + 16));
    EXPECT_EQ(std::vector<u8>(header.begin() + restFrom, header.begin() + kMain + 8),
              std::vector<u8>(original.begin() + restFrom, original.begin() + kMain + 8));
    ExpectCode(id, header);
    const std::vector<u8> bitmap = device.ReadPageRaw(copy, 1);
    BlockSet listed;
    // Bits run from the lowest of each byte, so block 9 is bit 1 of byte 1. All 4096 bits are read
    // although the device has 64 blocks, so a stray bit past the end fails as well.
    for (u32 blk = 0; blk < 8 * kMain; ++blk)
      if ((bitmap[blk / 8] >> (blk % 8) & 1) != 0) listed.insert(blk);
    EXPECT_EQ(listed, bad);
    ExpectCode(id, bitmap);
    for (u32 p = 2; p < kShape.pagesPerBlock; ++p)
      EXPECT_EQ(device.ReadPageRaw(copy, p), e2e::ImagePage(image, kShape.pagesPerBlock, kPageBytes, copy, p));
  }
  // Each area counts from its own start, so a bad boot block does not shift the file system: with
  // block 5 bad, logical 7 moves to block 8 while logical 16 stays at 16.
  const auto expectData = [&](u32 logBlk, u32 from) {
    const u32 phys = SkipFrom(bad, from, logBlk);
    written.insert(phys);
    for (u32 p = 0; p < kShape.pagesPerBlock; ++p)
      EXPECT_EQ(device.ReadPageRaw(phys, p), e2e::ImagePage(image, kShape.pagesPerBlock, kPageBytes, logBlk, p))
          << "logical " << logBlk << " page " << p;
  };
  for (u32 blk = kHeaders; blk < 8; ++blk) expectData(blk, kHeaders);
  for (u32 blk = kFsStart; blk < kProgrammed; ++blk) expectData(blk, kFsStart);
  e2e::ExpectNothingElseWritten(device, written, bad);
}

class IceraJob : public ::testing::TestWithParam<u32> {};

TEST_P(IceraJob, EachSocketHoldsItsHeadersBitmapsBootCopiesAndFileSystem) {
  const nandjob::Job job = IceraJobFor(GetParam());
  nandjob::JobSession session(job);
  const nandjob::JobOutcome outcome = e2e::RunJob(session);
  ASSERT_TRUE(outcome.Succeeded()) << nandjob::SummaryText(outcome);
  const std::vector<u8>& image = session.programmer().host().Image();
  for (int dut = 0; dut < MAX_SOCKET_NUM; ++dut) {
    SCOPED_TRACE("DUT " + std::to_string(dut));
    ExpectSocket(GetParam(), *session.programmer().Device(dut), image,
                 BlockSet(job.sockets[dut].badBlocks.begin(), job.sockets[dut].badBlocks.end()));
  }
}

// The bad-block sets are compared with those of the first job, whose devices supply the contents
// for this power-up.
TEST_P(IceraJob, TheNextPowerUpTakesTheBadBlocksFromTheBitmaps) {
  const nandjob::Job first = IceraJobFor(GetParam());
  const nandjob::JobOutcome outcome =
      e2e::PowerUpFromDumps(first, "icera-" + std::to_string(GetParam()) + "-socket-", 33);
  ASSERT_TRUE(outcome.Succeeded()) << nandjob::SummaryText(outcome);
  for (int dut = 0; dut < 4; ++dut) {
    const BlockSet found(outcome.sockets[dut].badBlocks.begin(), outcome.sockets[dut].badBlocks.end());
    EXPECT_EQ(found, BlockSet(first.sockets[dut].badBlocks.begin(), first.sockets[dut].badBlocks.end()))
        << "DUT " << dut;
  }
}

INSTANTIATE_TEST_SUITE_P(Schemes, IceraJob, ::testing::Values(BBMgr_ICERA::kId, BBMgr_ICERA_4bitECC::kId),
                         [](const auto& info) { return "Id" + std::to_string(info.param); });

}  // namespace
