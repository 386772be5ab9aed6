// The Motorola scheme end to end: each socket's image in place with its bad blocks replaced from the pool,
// the remap and bad-block tables decoded entry by entry from its five highest good blocks, the device top
// left erased.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "E2eJob.h"
#include "SchemeJobs.h"
#include "ecc/HammingWords.h"
#include "hw/ByteOrder.h"
#include "schemes/table/BBMgr_Motorola_NAND.h"

namespace {
constexpr e2e::DeviceShape kShape = {2048, 64, 4, 64, 8};
constexpr u32 kMain = 2048;
constexpr u32 kPageBytes = kMain + 64;
constexpr u32 kPool = 64 - 8 - 5;         // the pool's first block
constexpr u32 kFirstTable = 64 - 8 - 5;   // logical block of the first table copy
const char* const kMarkers[] = {"fN0i", "bB0t", "t1Bb", "bB0m", "m1Bb"};

using BlockSet = std::set<u32>;

nandjob::Job MotorolaJob() {
  nandjob::Job job = e2e::SchemeJob(BBMgr_Motorola_NAND::kId, kShape, kShape.blocks - kShape.maxBadBlocks);
  job.sockets[0].badBlocks = {};
  job.sockets[1].badBlocks = {10};
  job.sockets[2].badBlocks = {3, 20, kPool, 60};
  job.sockets[3].badBlocks = {5, 52, 63};
  return job;
}

// The model: the j-th bad image block takes the j-th unlisted block from the pool's start.
std::map<u32, u32> Replacements(const BlockSet& bad) {
  std::map<u32, u32> repl;
  u32 next = kPool;
  for (u32 blk : bad) {
    if (blk >= kPool) continue;
    while (bad.count(next) != 0) ++next;
    repl[blk] = next++;
  }
  return repl;
}

std::vector<u32> TableBlocks(const BlockSet& bad) {
  std::vector<u32> blocks;
  for (u32 blk = kShape.blocks; blocks.size() < 5;)
    if (bad.count(--blk) == 0) blocks.push_back(blk);
  return blocks;
}

void ExpectCodeAndMarker(const std::vector<u8>& page, const char* marker) {
  for (u32 k = 0; k < kMain / 512; ++k) {
    u8 code[3];
    ecc::ECC_Hamming_3BYTE(page.data() + 512 * k, code, 1);
    EXPECT_EQ(std::vector<u8>(page.begin() + kMain + 40 + 3 * k, page.begin() + kMain + 43 + 3 * k),
              std::vector<u8>(code, code + 3))
        << "sector " << k;
  }
  EXPECT_EQ(page[kMain + 1], 0x00);
  EXPECT_EQ(std::string(page.end() - 4, page.end()), marker);
}

TEST(MotorolaNandJob, EachSocketHoldsTheImageWithItsReplacementsAndItsTablesOnItsTopGoodBlocks) {
  const nandjob::Job job = MotorolaJob();
  nandjob::JobSession session(job);
  const nandjob::JobOutcome outcome = e2e::RunJob(session);
  ASSERT_TRUE(outcome.Succeeded()) << nandjob::SummaryText(outcome);
  const std::vector<u8>& image = session.programmer().host().Image();
  for (int dut = 0; dut < MAX_SOCKET_NUM; ++dut) {
    SCOPED_TRACE("DUT " + std::to_string(dut));
    const BlockSet bad(job.sockets[dut].badBlocks.begin(), job.sockets[dut].badBlocks.end());
    const sim::NandPackage& device = *session.programmer().Device(dut);
    const std::map<u32, u32> repl = Replacements(bad);
    BlockSet written;
    for (u32 blk = 0; blk < kFirstTable; ++blk) {
      const u32 phys = repl.count(blk) != 0 ? repl.at(blk) : blk;
      written.insert(phys);
      for (u32 p = 0; p < kShape.pagesPerBlock; ++p)
        EXPECT_EQ(device.ReadPageRaw(phys, p), e2e::ImagePage(image, kShape.pagesPerBlock, kPageBytes, blk, p))
            << "block " << blk << " page " << p;
    }
    const std::vector<u32> tables = TableBlocks(bad);
    for (u32 k = 0; k < 5; ++k) {
      SCOPED_TRACE(std::string("table ") + kMarkers[k]);
      written.insert(tables[k]);
      const std::vector<u8> page = device.ReadPageRaw(tables[k], 0);
      ExpectCodeAndMarker(page, kMarkers[k]);
      if (k < 3) {
        EXPECT_EQ(e2e::TwoBitTableListed(page, kShape.blocks), bad);
        EXPECT_EQ(std::vector<u8>(page.begin() + kShape.blocks / 4, page.begin() + kMain),
                  std::vector<u8>(kMain - kShape.blocks / 4, 0xFF));
      } else {
        for (u32 blk = 0; blk < kMain / 2; ++blk) {
          const u16 expected = repl.count(blk) != 0 ? static_cast<u16>(repl.at(blk) - kPool) : 0xFFFF;
          EXPECT_EQ(hw::LoadLE16(&page[2 * blk]), expected) << "entry " << blk;
        }
      }
      for (u32 p = 1; p < kShape.pagesPerBlock; ++p)
        EXPECT_EQ(device.ReadPageRaw(tables[k], p), std::vector<u8>(kPageBytes, 0xFF)) << "page " << p;
    }
    e2e::ExpectNothingElseWritten(device, written, bad);
  }
}

}  // namespace
