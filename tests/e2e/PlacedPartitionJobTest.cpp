// Partition schemes with fixed placement rules end to end: four sockets with different bad blocks, each
// device's bytes checked against a model of where each image block belongs, independent of the schemes.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "E2eJob.h"
#include "JobRunner.h"
#include "JobFile.h"
#include "SchemeJobs.h"
#include "schemes/partition/BBMgr_MTK_MTD_MP.h"
#include "schemes/partition/BBMgr_PalmMP.h"
#include "ecc/Bch13.h"
#include "schemes/partition/BBMgr_PhoenixSkipType.h"
#include "schemes/partition/BBMgr_Skip_Partition_Table.h"

namespace {
constexpr u32 kPages = 8;
constexpr u32 kPageBytes = 512 + 16;
constexpr u32 kBlockMainBytes = 512 * kPages;
constexpr u32 kNoBlock = 0xFFFFFFFFu;

// The k-th good block (from 0) at or after `from`.
u32 GoodBlockFrom(const std::set<u32>& bad, u32 k, u32 from) {
  for (u32 phys = from;; ++phys)
    if (bad.count(phys) == 0 && k-- == 0) return phys;
}

nandjob::Job FourSocketJob(u32 id, u32 imageBlocks) {
  nandjob::Job job = e2e::SmallDeviceJob();
  job.features["Bad block handling type"] = id;
  job.generatedImageBlocks = imageBlocks;
  return job;
}

// Where image block b of DUT d's device lies (kNoBlock: not programmed), given the DUT's bad blocks.
using PlaceOf = std::function<u32(const std::set<u32>& bad, u32 imageBlock)>;

void ExpectPlacement(nandjob::JobSession& session, const nandjob::Job& job, int dut, const PlaceOf& placeOf) {
  const std::vector<u8>& image = session.programmer().host().Image();
  const std::set<u32> bad(job.sockets[dut].badBlocks.begin(), job.sockets[dut].badBlocks.end());
  sim::NandPackage& device = *session.programmer().Device(dut);
  std::set<u32> written;
  for (u32 blk = 0; blk < *job.generatedImageBlocks; ++blk) {
    const u32 phys = placeOf(bad, blk);
    if (phys == kNoBlock) continue;
    written.insert(phys);
    for (u32 p = 0; p < kPages; ++p)
      ASSERT_EQ(device.ReadPageRaw(phys, p), e2e::ImagePage(image, kPages, kPageBytes, blk, p))
          << "DUT " << dut << " image block " << blk << " page " << p;
  }
  e2e::ExpectNothingElseWritten(device, written, bad, dut);
}

void RunAndExpect(const nandjob::Job& job, const PlaceOf& placeOf) {
  nandjob::JobSession session(job);
  const nandjob::JobOutcome outcome = e2e::RunJob(session);
  EXPECT_TRUE(outcome.Succeeded()) << nandjob::SummaryText(outcome);
  for (const auto& socket : outcome.sockets) EXPECT_TRUE(socket.failures.empty()) << "DUT " << socket.dut;
  for (int dut = 0; dut < 4; ++dut) ExpectPlacement(session, job, dut, placeOf);
}

void SetBadBlocks(nandjob::Job& job, const std::vector<std::vector<u32>>& bad) {
  for (int dut = 0; dut < 4; ++dut) job.sockets[dut].badBlocks = bad[dut];
}

// The job runs without errors, the socket `out` alone fails with `reason` in the event log, and its device
// holds nothing beyond its bad blocks.
void ExpectOnlyTakenOut(nandjob::JobSession& session, const nandjob::Job& job, int out, const std::string& reason) {
  const nandjob::JobOutcome outcome = e2e::RunJob(session);
  for (const auto& operation : outcome.operations) EXPECT_FALSE(operation.error) << operation.errorText;
  EXPECT_TRUE(e2e::Logged(outcome, reason));
  for (int dut = 0; dut < 4; ++dut) EXPECT_EQ(outcome.sockets[dut].failures.empty(), dut != out) << "DUT " << dut;
  const std::set<u32> bad(job.sockets[out].badBlocks.begin(), job.sockets[out].badBlocks.end());
  for (const auto& page : session.programmer().Device(out)->NonErasedPages())
    EXPECT_TRUE(bad.count(page.block) != 0) << "DUT " << out << " wrote block " << page.block;
}

// Partition 0: 10 data blocks from block 2; partition 1: 6 from block 30; image blocks 16 on in none.
TEST(MtdPartitionJob, EachImageBlockLiesAtItsPartitionsStartSkippingEveryBadBlockFromBlock0) {
  nandjob::Job job = FourSocketJob(BBMgr_MTK_MTD_MP::kId, 64);
  SetBadBlocks(job, {{}, {3, 4, 17}, {13, 40, 41}, {2, 30, 50}});
  job.features["Partition 0 Physical Start"] = 2 * kBlockMainBytes;
  job.features["Partition 0 Data Size"] = 10 * kBlockMainBytes;
  job.features["Partition 1 Physical Start"] = 30 * kBlockMainBytes;
  job.features["Partition 1 Data Size"] = 6 * kBlockMainBytes + 100;
  RunAndExpect(job, [](const std::set<u32>& bad, u32 blk) {
    if (blk < 10) return GoodBlockFrom(bad, 2 + blk, 0);
    if (blk < 16) return GoodBlockFrom(bad, 30 + blk - 10, 0);
    return kNoBlock;
  });
}

u32 PalmPlace(const std::set<u32>& bad, u32 blk) {
  if ((blk >= 16 && blk < 20) || (blk >= 38 && blk < 40)) return kNoBlock;
  const u32 first = blk < 20 ? 0 : blk < 40 ? 20 : 40;
  return GoodBlockFrom(bad, blk - first, first);
}

// Boot code 0 to 19 (reserve 16 to 19), tokens 20 to 39 (reserve 38, 39), the OS image from 40; 62 image
// blocks, the most 8 bad blocks a socket leave room for.
TEST(PalmPartitionJob, EachPartitionSkipsFromItsStartAndTheReservesStayErased) {
  nandjob::Job job = FourSocketJob(BBMgr_PalmMP::kId, 62);
  SetBadBlocks(job, {{}, {3, 5, 41}, {21, 45}, {2, 16, 30}});
  job.features["PMP: BootCode Parition MaxBB"] = 4;
  job.features["PMP: Tokens Parition MaxBB"] = 2;
  job.features["PMP: Tokens Parition Physical Block starts"] = 20;
  job.features["PMP: OS Image Parition Physical Block starts"] = 40;
  RunAndExpect(job, PalmPlace);
}

// Three bad blocks in the OS image leave 21 blocks for its 22: that socket is out from the power-up on.
TEST(PalmPartitionJob, ASocketWithoutRoomForTheOsImageIsTakenOutAndTheOthersAreProgrammed) {
  nandjob::Job job = FourSocketJob(BBMgr_PalmMP::kId, 62);
  SetBadBlocks(job, {{}, {3}, {41, 50, 60}, {}});
  job.features["PMP: BootCode Parition MaxBB"] = 4;
  job.features["PMP: Tokens Parition MaxBB"] = 2;
  job.features["PMP: Tokens Parition Physical Block starts"] = 20;
  job.features["PMP: OS Image Parition Physical Block starts"] = 40;
  nandjob::JobSession session(job);
  ExpectOnlyTakenOut(session, job, 2, "There are too many bad blocks#3 in OS image partition on DUT2 \n");
  for (int dut : {0, 1, 3}) ExpectPlacement(session, job, dut, PalmPlace);
}

// Image blocks 0 to 3 in blocks 0 to 7, the file system's 48 blocks (64 less 8 less the limit of 8) from 8.
TEST(PhoenixAreaJob, TheBootBlocksSkipInTheBootAreaAndTheFileSystemFromBlock8) {
  nandjob::Job job = FourSocketJob(BBMgr_PhoenixSkipType::kId, 64);
  SetBadBlocks(job, {{}, {3, 4, 17}, {13, 40, 41}, {2, 30, 50}});
  RunAndExpect(job, [](const std::set<u32>& bad, u32 blk) {
    if (blk < 4) return GoodBlockFrom(bad, blk, 0);
    return blk < 52 ? GoodBlockFrom(bad, blk - 4, 8) : kNoBlock;
  });
}

// --- the boot table scheme: a model of its pairs and table pages, written from the format ---

struct TableShape {
  u32 blocks = 20, tableStart = 2, tableData = 10, dataStart = 2, freeBlocks = 4;
  u32 pages = 128, mainBytes = 4096, spareBytes = 128;
  u32 PageBytes() const { return mainBytes + spareBytes; }
};

// Logical to physical blocks of one socket: pairs of good blocks from block 0 for the boot area and from the
// table start for the rest; none once a pair would pass the device's end.
std::vector<u32> PairMap(const TableShape& t, const std::set<u32>& bad) {
  std::vector<u32> map(t.blocks, kNoBlock);
  const auto walk = [&](u32 first, u32 end, u32 phys) {
    for (u32 l = first; l < end; l += 2, phys += 2) {
      while (bad.count(phys) != 0 || bad.count(phys + 1) != 0) phys += 2;
      if (phys + 1 >= t.blocks) return;
      map[l] = phys;
      map[l + 1] = phys + 1;
    }
  };
  walk(0, t.tableStart, 0);
  walk(t.tableStart, t.blocks, t.tableStart);
  return map;
}

struct TableCounts {
  u32 usable, lost, freePairs;
};

TableCounts Counts(const TableShape& t, const std::set<u32>& bad, const std::vector<u32>& map) {
  std::set<u32> lostPairs;
  for (u32 b : bad)
    if (b >= t.tableStart) lostPairs.insert(b / 2);
  const u32 lost = 2 * static_cast<u32>(lostPairs.size());
  u32 freePairs = 0;
  if (map[t.tableStart + t.tableData - 1] != kNoBlock)
    for (u32 l = t.blocks - t.freeBlocks; l + 1 < t.blocks && map[l] != kNoBlock; l += 2) ++freePairs;
  return {t.blocks - t.tableStart - lost, lost, freePairs};
}

void PutField(std::vector<u8>& page, u32 offset, u32 value) {
  page[offset] = static_cast<u8>(value & 0xFF);
  page[offset + 1] = static_cast<u8>((value >> 8) & 0xFF);
  page[offset + 2] = 0;
  page[offset + 3] = 0;
}

void PutSectorCode(const TableShape& t, std::vector<u8>& page, u32 sector) {
  std::vector<u8> message(page.begin() + 512 * sector, page.begin() + 512 * (sector + 1));
  const u32 spare = t.mainBytes + 16 * sector;
  message.insert(message.end(), page.begin() + spare, page.begin() + spare + 3);
  ecc::Ecc_13B_BCH(message.data(), page.data() + spare + 3);
}

// Page p of logical block l as the socket's device must hold it.
std::vector<u8> ExpectedTablePage(const TableShape& t, std::vector<u8> page, u32 l, u32 p,
                                  const std::vector<u32>& map, const TableCounts& counts) {
  const u32 half = t.pages / 2;
  const bool tablePage = l >= t.tableStart && l < t.tableStart + 8 && (l < t.tableStart + 6 || p / 2 < 236 - 3 * half);
  if (!tablePage) return page;
  const auto phys = [&](u32 blk) { return blk < t.blocks ? map[blk] : kNoBlock; };
  const u32 n = (l - t.tableStart) / 2 * half + p / 2;
  if (p % 2 != 0) {
    for (u32 k = 0; k < 8; ++k) PutField(page, 16 + 4 * k, phys(t.dataStart + 16 * n + 2 * k));
    PutSectorCode(t, page, 0);
    return page;
  }
  for (u32 i = 0; i < 24; ++i) PutField(page, 12 + 4 * i, phys(64 + 2 * i));
  for (u32 k = 0; k < 8; ++k) PutField(page, 1208 + 4 * k, phys(t.dataStart + 16 * n + 2 * k));
  PutField(page, 1804, phys(t.tableStart + (l - t.tableStart) / 2 * 2));
  PutField(page, 3284, counts.usable);
  PutField(page, 3288, counts.lost);
  if (n != 235) {
    for (u32 sector : {0u, 2u, 3u, 6u}) PutSectorCode(t, page, sector);
    return page;
  }
  PutField(page, 2256, counts.freePairs);
  for (u32 j = 0; j < counts.freePairs; ++j) PutField(page, 2260 + 4 * j, phys(t.blocks - t.freeBlocks + 2 * j));
  for (u32 sector = 0; sector < t.mainBytes / 512; ++sector) PutSectorCode(t, page, sector);
  return page;
}

nandjob::Job TableJob(const TableShape& t) {
  nandjob::Job job = nandjob::DefaultJob();
  job.features["Bad block handling type"] = BBMgr_Skip_Partition_Table::kId;
  job.features["SPWT:Table Partition Start Block"] = t.tableStart;
  job.features["SPWT:Table Partition Block Number"] = t.tableData;
  job.features["SPWT:Data Partition Start Block"] = t.dataStart;
  job.features["SPWT:Free Block Numer"] = t.freeBlocks;
  job.device.busWidth = 8;
  job.device.mainBytes = t.mainBytes;
  job.device.spareBytes = t.spareBytes;
  job.device.pagesPerBlock = t.pages;
  job.device.blocks = t.blocks;
  job.device.maxBadBlocks = 4;
  job.generatedImageBlocks = t.blocks - t.freeBlocks;
  return job;
}

void ExpectTableDevice(nandjob::JobSession& session, const nandjob::Job& job, const TableShape& t, int dut) {
  const std::vector<u8>& image = session.programmer().host().Image();
  const std::set<u32> bad(job.sockets[dut].badBlocks.begin(), job.sockets[dut].badBlocks.end());
  const std::vector<u32> map = PairMap(t, bad);
  const TableCounts counts = Counts(t, bad, map);
  sim::NandPackage& device = *session.programmer().Device(dut);
  std::set<u32> written;
  for (u32 l = t.tableStart; l < t.blocks - t.freeBlocks; ++l) {
    ASSERT_NE(map[l], kNoBlock) << "DUT " << dut << " logical " << l;
    written.insert(map[l]);
    for (u32 p = 0; p < t.pages; ++p)
      ASSERT_EQ(device.ReadPageRaw(map[l], p),
                ExpectedTablePage(t, e2e::ImagePage(image, t.pages, t.PageBytes(), l, p), l, p, map, counts))
          << "DUT " << dut << " logical block " << l << " page " << p;
  }
  e2e::ExpectNothingElseWritten(device, written, bad, dut);
}

// Table blocks 2 to 9, the table partition's data in blocks 2 to 11, the free area 16 to 19; each socket loses
// at most the two pairs the partition has to spare.
TEST(BootTableJob, EachSocketHoldsThePairsAndItsOwnPatchedTablePages) {
  const TableShape t;
  nandjob::Job job = TableJob(t);
  SetBadBlocks(job, {{}, {5}, {10, 11}, {3, 12}});
  nandjob::JobSession session(job);
  const nandjob::JobOutcome outcome = e2e::RunJob(session);
  ASSERT_TRUE(outcome.Succeeded()) << nandjob::SummaryText(outcome);
  for (int dut = 0; dut < 4; ++dut) {
    EXPECT_TRUE(outcome.sockets[dut].failures.empty()) << "DUT " << dut;
    ExpectTableDevice(session, job, t, dut);
  }
}

// DUT 1 loses three pairs: its data fit, but image blocks 14 and 15, still below the free area, have no pair.
TEST(BootTableJob, ASocketWithoutPairsForImageBlocksBehindTheDataIsTakenOutUnwritten) {
  const TableShape t;
  nandjob::Job job = TableJob(t);
  SetBadBlocks(job, {{}, {4, 14, 16}, {10, 11}, {3, 12}});
  nandjob::JobSession session(job);
  ExpectOnlyTakenOut(session, job, 1, "Not enough blocks in partition 1 for image block 14 on DUT3 \n");
  for (int dut : {0, 2, 3}) ExpectTableDevice(session, job, t, dut);
}

}  // namespace
