// Partition schemes that write tables or boot copies, end to end on four sockets with different bad blocks;
// each device is checked against a model of its own.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "E2eJob.h"
#include "JobFile.h"
#include "JobRunner.h"
#include "SchemeJobs.h"
#include "schemes/partition/BBMgr_MPF_BTTS.h"
#include "schemes/partition/BBMgr_SkipMPF_OMAP.h"
#include "schemes/partition/BBMgr_SkipMPF_V21.h"
#include "schemes/partition/BBMgr_Skip_iMX51_2Kpage.h"
#include "ecc/Bch13.h"
#include "ecc/Bch4.h"
#include "ecc/Crc.h"

namespace {
constexpr u32 kPages = 8;
constexpr u32 kPageBytes = 512 + 16;

using BlockSet = std::set<u32>;

nandjob::Job SmallDeviceJob(u32 schemeId) {
  nandjob::Job job = e2e::SmallDeviceJob();
  job.features["Bad block handling type"] = schemeId;
  return job;
}

// "SMP Partition" settings in pages for partitions given in blocks.
void SetSmpPartitions(nandjob::Job& job, const std::vector<std::vector<u32>>& parts) {
  job.features["SMP Partition Number"] = static_cast<u32>(parts.size());
  for (u32 n = 1; n <= parts.size(); ++n) {
    const std::string name = "SMP Partition " + std::to_string(n) + " ";
    job.features[name + "Start"] = parts[n - 1][0] * kPages;
    job.features[name + "End"] = parts[n - 1][1] * kPages + kPages - 1;
    job.features[name + "Length"] = parts[n - 1][2] * kPages;
  }
}

std::vector<u8> ImagePage(const std::vector<u8>& image, u32 block, u32 page) {
  const auto at = image.begin() + (static_cast<std::size_t>(block) * kPages + page) * kPageBytes;
  return std::vector<u8>(at, at + kPageBytes);
}

BlockSet BadOf(const nandjob::Job& job, int dut) {
  return BlockSet(job.sockets[dut].badBlocks.begin(), job.sockets[dut].badBlocks.end());
}

// Image blocks `first` to `first + count - 1` on the good blocks from `from`; returns the blocks written.
BlockSet ExpectBlocksFrom(sim::NandPackage& device, const std::vector<u8>& image, const BlockSet& bad, u32 from,
                          u32 count, const std::function<u32(u32)>& imageBlockOf) {
  BlockSet written;
  u32 phys = from;
  for (u32 k = 0; k < count; ++k, ++phys) {
    while (bad.count(phys) != 0) ++phys;
    written.insert(phys);
    for (u32 p = 0; p < kPages; ++p)
      EXPECT_EQ(device.ReadPageRaw(phys, p), ImagePage(image, imageBlockOf(k), p)) << "block " << phys << " page " << p;
  }
  return written;
}

// What a socket's device is checked with after the job: the device, its bad blocks, the host's image.
struct SocketView {
  sim::NandPackage& device;
  BlockSet bad;
  const std::vector<u8>& image;
};

// Runs the job in a session the test may prepare, expects it to succeed, then checks every socket.
void RunAndCheckSockets(const nandjob::Job& job, const std::function<void(nandjob::JobSession&)>& prepare,
                        const std::function<void(const SocketView&)>& check) {
  nandjob::JobSession session(job);
  prepare(session);
  const nandjob::JobOutcome outcome = e2e::RunJob(session);
  ASSERT_TRUE(outcome.Succeeded()) << nandjob::SummaryText(outcome);
  for (int dut = 0; dut < 4; ++dut) {
    SCOPED_TRACE("DUT " + std::to_string(dut));
    check({*session.programmer().Device(dut), BadOf(job, dut), session.programmer().host().Image()});
  }
}

void NoPreparation(nandjob::JobSession&) {}

TEST(OmapBootJob, TheBootPartitionHoldsCopiesOfTheFirstBlockThePartitionsLieOnGoodBlocksTheRestAsItself) {
  nandjob::Job job = SmallDeviceJob(BBMgr_SkipMPF_OMAP::kId);
  // Blocks 41 to 63 lie outside the partitions and stay selected: each holds its own image block.
  SetSmpPartitions(job, {{0, 3, 4}, {4, 40, 30}});
  job.sockets[1].badBlocks = {1};
  job.sockets[2].badBlocks = {2, 20};
  job.sockets[3].badBlocks = {3, 30, 31};
  const auto workSpace = [](nandjob::JobSession& session) {
    session.programmer().host().SetWorkSpaceSize(kPages * kPageBytes);
  };
  RunAndCheckSockets(job, workSpace, [](const SocketView& v) {
    BlockSet written = ExpectBlocksFrom(v.device, v.image, v.bad, 0, 3, [](u32) { return 0u; });
    const BlockSet rest = ExpectBlocksFrom(v.device, v.image, v.bad, 4, 30, [](u32 k) { return 4 + k; });
    const BlockSet outside = ExpectBlocksFrom(v.device, v.image, v.bad, 41, 23, [](u32 k) { return 41 + k; });
    written.insert(rest.begin(), rest.end());
    written.insert(outside.begin(), outside.end());
    e2e::ExpectNothingElseWritten(v.device, written, v.bad);
  });
}

// Where a partition's data blocks lie when the logical blocks first to last go two at a time onto pairs of
// good blocks.
std::vector<u32> PairedPlacement(const BlockSet& bad, u32 start, u32 length, u32 first, u32 last) {
  std::vector<u32> phys;
  u32 next = start;
  while (phys.size() < length) {
    const u32 logBlk = start + static_cast<u32>(phys.size());
    const bool paired = logBlk >= first && logBlk <= last;
    while (bad.count(next) != 0 || (paired && bad.count(next + 1) != 0)) next += paired ? 2 : 1;
    phys.push_back(next++);
    if (paired) phys.push_back(next++);
  }
  return phys;
}

TEST(PairedRangeJob, TheSpecialRangeLiesOnPairsOfGoodBlocksAndTheRestOnSingleOnes) {
  nandjob::Job job = SmallDeviceJob(BBMgr_SkipMPF_V21::kId);
  SetSmpPartitions(job, {{0, 9, 8}, {10, 63, 40}});
  job.features["SWP: Special Range Start Block"] = 12;
  job.features["SWP: Special Range End Block"] = 19;
  job.sockets[1].badBlocks = {13};
  job.sockets[2].badBlocks = {12, 17, 40};
  job.sockets[3].badBlocks = {4, 10, 21};
  RunAndCheckSockets(job, NoPreparation, [](const SocketView& v) {
    BlockSet written = ExpectBlocksFrom(v.device, v.image, v.bad, 0, 8, [](u32 k) { return k; });
    const std::vector<u32> placed = PairedPlacement(v.bad, 10, 40, 12, 19);
    for (u32 k = 0; k < placed.size(); ++k) {
      written.insert(placed[k]);
      for (u32 p = 0; p < kPages; ++p)
        EXPECT_EQ(v.device.ReadPageRaw(placed[k], p), ImagePage(v.image, 10 + k, p)) << "block " << placed[k];
    }
    e2e::ExpectNothingElseWritten(v.device, written, v.bad);
  });
}

// The i.MX51 device: 2,048 main and 64 spare bytes on a 16-bit bus, 4 pages a block, 64 blocks.
constexpr u32 kImxPages = 4;
constexpr u32 kImxPageBytes = 2048 + 64;
constexpr u32 kImxBlocks = 64;

nandjob::Job ImxJob() {
  nandjob::Job job = e2e::SmallDeviceJob();
  job.device.mainBytes = 2048;
  job.device.spareBytes = 64;
  job.device.pagesPerBlock = kImxPages;
  job.features["Bad block handling type"] = BBMgr_Skip_iMX51_2Kpage::kId;
  // Blocks 0 to 39, the first 30 of them data, in bytes of the main area.
  const u32 blockBytes = kImxPages * 2048;
  job.features["SMP Partition Number"] = 1;
  job.features["SMP Partition 1 Start"] = 0;
  job.features["SMP Partition 1 End"] = 40 * blockBytes - 1;
  job.features["SMP Partition 1 Length"] = 30 * blockBytes;
  job.sockets[1].badBlocks = {5, 6};
  job.sockets[2].badBlocks = {4, 5, 6, 33};
  job.sockets[3].badBlocks = {0x1, 29, 45};
  return job;
}

std::vector<u8> ImxImagePage(const std::vector<u8>& image, u32 block, u32 page) {
  const auto at = image.begin() + (static_cast<std::size_t>(block) * kImxPages + page) * kImxPageBytes;
  return std::vector<u8>(at, at + kImxPageBytes);
}

// A page of the 16-bit device in the order of its bytes: the dump holds each bus word high byte first, the
// device's byte 2k is the word's low byte.
std::vector<u8> DeviceByteOrder(std::vector<u8> raw) {
  for (std::size_t i = 0; i + 1 < raw.size(); i += 2) std::swap(raw[i], raw[i + 1]);
  return raw;
}

// A table page read back: the blocks it lists bad, after its pattern, version and code were checked.
BlockSet DecodeImxTable(const std::vector<u8>& page, const std::string& pattern) {
  EXPECT_EQ(std::string(page.begin() + 512, page.begin() + 516), pattern);
  EXPECT_EQ(std::vector<u8>(page.begin() + 516, page.begin() + 520), (std::vector<u8>{0x01, 0xFF, 0xFF, 0xFF}));
  std::vector<u8> code(8);
  ecc::ECC_Skip_iMX51_8BYTE(page.data(), code.data());
  EXPECT_EQ(std::vector<u8>(page.begin() + 520, page.begin() + 528), code);
  EXPECT_TRUE(std::all_of(page.begin() + 528, page.end(), [](u8 b) { return b == 0xFF; }));
  return e2e::TwoBitTableListed(page, 2048);
}

TEST(ImxTableJob, TheLastTwoBlocksHoldEachSocketsTablesAndTheImageLiesOnGoodBlocksFromZero) {
  const nandjob::Job job = ImxJob();
  RunAndCheckSockets(job, NoPreparation, [](const SocketView& v) {
    BlockSet written;
    u32 phys = 0;
    for (u32 logBlk = 0; logBlk < 30; ++logBlk, ++phys) {
      while (v.bad.count(phys) != 0) ++phys;
      written.insert(phys);
      for (u32 p = 0; p < kImxPages; ++p)
        ASSERT_EQ(v.device.ReadPageRaw(phys, p), ImxImagePage(v.image, logBlk, p)) << "block " << phys;
    }
    for (u32 tableBlk : {kImxBlocks - 2, kImxBlocks - 1}) {
      written.insert(tableBlk);
      const std::string pattern = tableBlk + 1 == kImxBlocks ? "Bbt0" : "1tbB";
      EXPECT_EQ(DecodeImxTable(DeviceByteOrder(v.device.ReadPageRaw(tableBlk, 0)), pattern), v.bad);
      for (u32 p = 1; p < kImxPages; ++p)
        EXPECT_EQ(v.device.ReadPageRaw(tableBlk, p), ImxImagePage(v.image, tableBlk, p)) << "table block " << tableBlk;
    }
    e2e::ExpectNothingElseWritten(v.device, written, v.bad);
  });
}

TEST(ImxTableJob, TheTableBytesOfTwoNeighbouringBadBlocks) {
  const nandjob::Job job = ImxJob();
  RunAndCheckSockets(job, NoPreparation, [&job](const SocketView& v) {
    const std::vector<u8> page = DeviceByteOrder(v.device.ReadPageRaw(kImxBlocks - 1, 0));
    const u8 expected = v.bad == BadOf(job, 1) ? 0xC3 : v.bad == BadOf(job, 2) ? 0xC0 : v.bad.empty() ? 0xFF : page[1];
    EXPECT_EQ(page[1], expected);
  });
}

// Block 0's pages on an 8-bit device of 2,048 + 64-byte pages, 8 pages a block, 64 blocks.
constexpr u32 kBttsPages = 8;
constexpr u32 kBttsPageBytes = 2048 + 64;

using BlockPartitions = std::vector<std::vector<u32>>;  // start, end, length in blocks

nandjob::Job BttsJob(const BlockPartitions& parts) {
  nandjob::Job job = e2e::SmallDeviceJob();
  job.device.busWidth = 8;
  job.device.mainBytes = 2048;
  job.device.spareBytes = 64;
  job.features["Bad block handling type"] = BBMgr_MPF_BTTS::kId;
  for (u32 n = 1; n <= 16; ++n) {
    const std::string name = "QMP Partition " + std::to_string(n) + " ";
    const bool used = n <= parts.size();
    job.features[name + "Start"] = used ? parts[n - 1][0] : 0xFFFFFFFFu;
    job.features[name + "End"] = used ? parts[n - 1][1] : 0xFFFFFFFFu;
    job.features[name + "Length"] = used ? parts[n - 1][2] : 0;
    job.features[name + "Attribute"] = 0;
  }
  job.sockets[1].badBlocks = {5, 30};
  job.sockets[2].badBlocks = {2, 3, 11};
  job.sockets[3].badBlocks = {63};
  return job;
}

std::vector<u8> BttsImagePage(const std::vector<u8>& image, u32 block, u32 page) {
  const auto at = image.begin() + (static_cast<std::size_t>(block) * kBttsPages + page) * kBttsPageBytes;
  return std::vector<u8>(at, at + kBttsPageBytes);
}

// A page of block 0 read back: its CRC and parity checked, the main bytes up to the CRC returned.
std::vector<u8> CheckedPageHead(const std::vector<u8>& page, u32 crcOffset) {
  const u16 crc = ecc::CalcCRC(page.data(), crcOffset);
  EXPECT_EQ(page[crcOffset], static_cast<u8>(crc));
  EXPECT_EQ(page[crcOffset + 1], static_cast<u8>(crc >> 8));
  std::vector<u8> spare(64, 0xFF);
  ecc::CalcECC(page.data(), spare.data());
  EXPECT_EQ(std::vector<u8>(page.begin() + 2048, page.end()), spare);
  return std::vector<u8>(page.begin(), page.begin() + crcOffset);
}

// The bad-block list page of a socket with these bad blocks, up to its CRC.
std::vector<u8> ListPageHead(const BlockSet& bad) {
  std::vector<u8> head = {0xBA, 0xDD, 0xB1, 0x0C, 0x00, static_cast<u8>(bad.size())};
  for (u32 blk : bad) {
    head.push_back(static_cast<u8>(blk >> 8));
    head.push_back(static_cast<u8>(blk));
  }
  return head;
}

class BlockZeroTablesJob : public ::testing::TestWithParam<BlockPartitions> {};

TEST_P(BlockZeroTablesJob, BlockZeroListsEachSocketsBadBlocksAndThePartitionsLieOnGoodBlocks) {
  const BlockPartitions parts = GetParam();
  const auto workSpace = [](nandjob::JobSession& session) { session.programmer().host().SetWorkSpaceSize(0x4200); };
  RunAndCheckSockets(BttsJob(parts), workSpace, [&parts](const SocketView& v) {
    for (u32 p = 0; p < 3; ++p)
      EXPECT_EQ(CheckedPageHead(v.device.ReadPageRaw(0, p), 6 + 2 * static_cast<u32>(v.bad.size())),
                ListPageHead(v.bad))
          << "page " << p;
    const std::vector<u8> status = CheckedPageHead(v.device.ReadPageRaw(0, 3), 0x7E4);
    EXPECT_EQ(std::vector<u8>(status.begin(), status.begin() + 16),
              (std::vector<u8>{'S', 'T', 'A', 'T', 0, static_cast<u8>(v.bad.size()), 0, 1, 0, 1, 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(std::vector<u8>(status.begin() + 0x4F2, status.begin() + 0x4F6), std::vector<u8>(4, 0));
    // Block 0 is programmed whether a partition holds it or not.
    BlockSet written = {0};
    for (u32 p = 4; p < kBttsPages; ++p) EXPECT_EQ(v.device.ReadPageRaw(0, p), BttsImagePage(v.image, 0, p));
    for (const std::vector<u32>& part : parts) {
      u32 phys = part[0];
      for (u32 k = 0; k < part[2]; ++k, ++phys) {
        while (v.bad.count(phys) != 0) ++phys;
        written.insert(phys);
        if (phys == 0) continue;
        for (u32 p = 0; p < kBttsPages; ++p)
          EXPECT_EQ(v.device.ReadPageRaw(phys, p), BttsImagePage(v.image, part[0] + k, p)) << "block " << phys;
      }
    }
    e2e::ExpectNothingElseWritten(v.device, written, v.bad);
  });
}

INSTANTIATE_TEST_SUITE_P(Layouts, BlockZeroTablesJob,
                         ::testing::Values(BlockPartitions{{0, 9, 8}, {10, 63, 40}},
                                           BlockPartitions{{4, 9, 3}, {10, 63, 40}}));

}  // namespace
