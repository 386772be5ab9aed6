// The HIFFS map scheme end to end: a whole-device image in place, each socket's user-area bad blocks replaced
// downward from the last block, and the socket's two map sectors in page 0 of the two good blocks at the
// reserve's bottom.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <vector>

#include "E2eJob.h"
#include "SchemeJobs.h"
#include "hw/ByteOrder.h"
#include "schemes/table/BBMgr_TD_HIFFS.h"

namespace {
constexpr e2e::DeviceShape kShape = {512, 16, 4, 1024, 8};
constexpr u32 kPageBytes = 512 + 16;
// The reserve is ten blocks, 1014 to 1023: two for the map sectors and eight for the bad-block
// limit.
constexpr u32 kReserveStart = 1024 - 8 - 2;

// Socket 2 has the last block bad, so its replacements start at 1022. Socket 3 has the reserve's
// first block bad, which moves its map sectors to 1015 and 1016.
nandjob::Job HiffsJob() {
  nandjob::Job job = e2e::SchemeJob(BBMgr_TD_HIFFS::kId, kShape, kShape.blocks);
  job.sockets[0].badBlocks = {};
  job.sockets[1].badBlocks = {7};
  job.sockets[2].badBlocks = {5, 1023};
  job.sockets[3].badBlocks = {3, 1014};
  return job;
}

struct SocketModel {
  std::map<u32, u32> replacement;
  std::vector<u32> mapBlocks;  // copy 2, copy 1
};

SocketModel Model(const std::set<u32>& bad) {
  SocketModel m;
  // Map blocks are taken from the bottom of the reserve and replacements from the top, so the two
  // meet only if the reserve runs out.
  for (u32 blk = kReserveStart; m.mapBlocks.size() < 2; ++blk)
    if (bad.count(blk) == 0) m.mapBlocks.push_back(blk);
  u32 candidate = 1023;
  for (u32 blk : bad) {
    // A bad reserve block is marked in the map but gets no replacement.
    if (blk >= kReserveStart) continue;
    while (bad.count(candidate) != 0) --candidate;
    m.replacement[blk] = candidate--;
  }
  return m;
}

// Builds the expected page of one copy. The order matters: the entries and the zeroed bytes must
// be in place before the sum is taken over them.
std::vector<u8> Sector(const std::set<u32>& bad, const SocketModel& m, u8 copy) {
  std::vector<u8> page(kPageBytes, 0xFF);
  const std::vector<u8> head = {0x0E, 0xC7, 0xB3, 0x5D, copy, 0, 0, 0, 0, 0, 0, 0};
  std::copy(head.begin(), head.end(), page.begin());
  // Each reserve block has a four-byte entry from offset 12. An unused block reads FF FF FF 00, a
  // map block starts with FC and a bad one with F9. A replacement holds the block it stands for:
  // on socket 3, block 1023's entry at offset 48 is 03 00 00 00.
  for (u32 blk = kReserveStart; blk < 1024; ++blk) {
    u8* entry = &page[12 + 4 * (blk - kReserveStart)];
    entry[3] = 0;
    if (blk == m.mapBlocks[0] || blk == m.mapBlocks[1]) entry[0] = 0xFC;
    if (bad.count(blk) != 0) entry[0] = 0xF9;
    for (const auto& r : m.replacement) {
      if (r.second != blk) continue;
      hw::StoreLE16(entry, static_cast<u16>(r.first));
      entry[2] = 0;
    }
  }
  std::fill(page.begin() + 492, page.begin() + 508, 0);
  u32 sum = 0;
  // Adds the 127 little-endian words before offset 508, wrapping at 32 bits; the last word holds
  // the result.
  for (u32 at = 0; at < 508; at += 4) sum += hw::LoadLE32(&page[at]);
  hw::StoreLE32(&page[508], sum);
  return page;
}

TEST(HiffsJob, EachSocketHoldsTheImageInPlaceWithItsReplacementsAndBothMapSectors) {
  const nandjob::Job job = HiffsJob();
  nandjob::JobSession session(job);
  const nandjob::JobOutcome outcome = e2e::RunJob(session);
  ASSERT_TRUE(outcome.Succeeded()) << nandjob::SummaryText(outcome);
  const std::vector<u8>& image = session.programmer().host().Image();
  for (int dut = 0; dut < MAX_SOCKET_NUM; ++dut) {
    const std::set<u32> bad(job.sockets[dut].badBlocks.begin(), job.sockets[dut].badBlocks.end());
    const SocketModel m = Model(bad);
    const sim::NandPackage& device = *session.programmer().Device(dut);
    std::set<u32> written(m.mapBlocks.begin(), m.mapBlocks.end());
    // The image covers the whole device, but its blocks from 1014 on must not appear in the
    // reserve.
    for (u32 blk = 0; blk < kReserveStart; ++blk) {
      const u32 phys = m.replacement.count(blk) != 0 ? m.replacement.at(blk) : blk;
      written.insert(phys);
      for (u32 p = 0; p < kShape.pagesPerBlock; ++p)
        EXPECT_EQ(device.ReadPageRaw(phys, p), e2e::ImagePage(image, kShape.pagesPerBlock, kPageBytes, blk, p))
            << "DUT " << dut << " block " << blk << " page " << p;
    }
    // The lower map block holds the sector with copy byte 1, the upper one the sector with copy
    // byte 0.
    EXPECT_EQ(device.ReadPageRaw(m.mapBlocks[0], 0), Sector(bad, m, 1)) << "DUT " << dut;
    const std::vector<u8> copy1 = device.ReadPageRaw(m.mapBlocks[1], 0);
    EXPECT_EQ(copy1[4], 0) << "DUT " << dut;
    // The copy byte is the low byte of the second summed word, so going from 1 to 0 lowers the sum
    // by exactly one if the rest agrees.
    EXPECT_EQ(hw::LoadLE32(&copy1[508]), hw::LoadLE32(&Sector(bad, m, 1)[508]) - 1) << "DUT " << dut;
    e2e::ExpectNothingElseWritten(device, written, bad, dut);
  }
}

}  // namespace
