// The WSP scheme end to end: a whole-device image in place, each socket's user-area bad blocks replaced
// upward from the reserve's start, the reserve otherwise left erased, and the socket's next free block, bit
// mask and bad-block table, with their spare-area code, in its two highest good blocks.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <vector>

#include "E2eJob.h"
#include "SchemeJobs.h"
#include "ecc/HammingWords.h"
#include "hw/ByteOrder.h"
#include "schemes/table/BBMgr_MTK_WSP.h"

namespace {
constexpr e2e::DeviceShape kShape = {2048, 64, 8, 64, 8};
constexpr u32 kPageBytes = 2048 + 64;
constexpr u32 kTableSize = 8;
constexpr u32 kMaskSize = 7;
constexpr u32 kReserveStart = 64 - kTableSize - 2;
constexpr u32 kTableLogical[] = {63, 62};

nandjob::Job WspJob() {
  nandjob::Job job = e2e::SchemeJob(BBMgr_MTK_WSP::kId, kShape, kShape.blocks);
  job.features["Bad Block Table Size"] = kTableSize;
  job.features["Bit Mask Table Size"] = kMaskSize;
  job.sockets[0].badBlocks = {};
  job.sockets[1].badBlocks = {7};
  job.sockets[2].badBlocks = {5, 63};
  job.sockets[3].badBlocks = {3, 9, 55, 62};
  return job;
}

struct SocketModel {
  std::map<u32, u32> replacement;
  u32 tableBlock[2] = {};  // of logical blocks 63 and 62
  u32 nextFree = kReserveStart;
  std::vector<u8> mask = std::vector<u8>(kMaskSize, 0xFF);
  std::vector<u8> table = std::vector<u8>(kTableSize, 0xFF);
};

// The model: the k-th user-area bad block takes the k-th unlisted block up from the reserve's start; the
// two highest unlisted blocks hold the tables.
SocketModel Model(const std::set<u32>& bad) {
  SocketModel m;
  for (u32 blk = 63, found = 0; found < 2; --blk)
    if (bad.count(blk) == 0) m.tableBlock[found++] = blk;
  u32 at = 0;
  for (u32 blk : bad) {
    if (blk >= kReserveStart) continue;
    while (bad.count(m.nextFree) != 0) ++m.nextFree;
    m.replacement[blk] = m.nextFree++;
    m.mask[blk / 8] = static_cast<u8>(m.mask[blk / 8] & ~(1u << (blk % 8)));
    m.table[at++] = static_cast<u8>(blk);
    m.table[at++] = static_cast<u8>(blk >> 8);
  }
  return m;
}

std::vector<u8> TablePage(std::vector<u8> page, u32 pageNo, const SocketModel& m) {
  if (pageNo == 0) hw::StoreLE16(&page[12], static_cast<u16>(m.nextFree));
  if (pageNo == 3) std::copy(m.mask.begin(), m.mask.end(), page.begin());
  if (pageNo == 4) std::copy(m.table.begin(), m.table.end(), page.begin());
  if (pageNo == 0 || pageNo == 3 || pageNo == 4) ecc::UpdateECCLargeBlk(page.data(), &page[2048]);
  return page;
}

TEST(WspJob, EachSocketHoldsTheImageInPlaceWithItsReplacementsAndItsTablesInItsHighestGoodBlocks) {
  const nandjob::Job job = WspJob();
  nandjob::JobSession session(job);
  const nandjob::JobOutcome outcome = e2e::RunJob(session);
  ASSERT_TRUE(outcome.Succeeded()) << nandjob::SummaryText(outcome);
  EXPECT_TRUE(e2e::Logged(outcome, "Bad blocking scheme = WSP NAND Training"));
  const std::vector<u8>& image = session.programmer().host().Image();
  for (int dut = 0; dut < MAX_SOCKET_NUM; ++dut) {
    const std::set<u32> bad(job.sockets[dut].badBlocks.begin(), job.sockets[dut].badBlocks.end());
    const SocketModel m = Model(bad);
    const sim::NandPackage& device = *session.programmer().Device(dut);
    std::set<u32> written;
    for (u32 blk = 0; blk < kReserveStart; ++blk) {
      const u32 phys = m.replacement.count(blk) != 0 ? m.replacement.at(blk) : blk;
      written.insert(phys);
      for (u32 p = 0; p < kShape.pagesPerBlock; ++p)
        EXPECT_EQ(device.ReadPageRaw(phys, p), e2e::ImagePage(image, kShape.pagesPerBlock, kPageBytes, blk, p))
            << "DUT " << dut << " block " << blk << " page " << p;
    }
    for (u32 k = 0; k < 2; ++k) {
      written.insert(m.tableBlock[k]);
      for (u32 p = 0; p < kShape.pagesPerBlock; ++p)
        EXPECT_EQ(device.ReadPageRaw(m.tableBlock[k], p),
                  TablePage(e2e::ImagePage(image, kShape.pagesPerBlock, kPageBytes, kTableLogical[k], p), p, m))
            << "DUT " << dut << " table block " << kTableLogical[k] << " page " << p;
    }
    e2e::ExpectNothingElseWritten(device, written, bad, dut);
  }
}

}  // namespace
