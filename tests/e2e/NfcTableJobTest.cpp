// The generated main and mirror bad-block tables end to end on four sockets with different bad blocks: each
// device against a model of its own, the table pages decoded field by field, and their read-back by the next job.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "E2eJob.h"
#include "SchemeJobs.h"
#include "ecc/HammingWords.h"
#include "ecc/ReedSolomon.h"
#include "schemes/partition/BBMgr_NFC_GMPF_LinBBT.h"
#include "schemes/table/BBMgr_GMPF_NFC_IMX35_BBT.h"
#include "schemes/table/BBMgr_MPF_MECC.h"

namespace {
using BlockSet = std::set<u32>;

constexpr u32 kPages = 4;
constexpr u32 kPageBytes = 2048 + 64;
constexpr u32 kBlocks = 32;
constexpr u32 kUnused = 0xFFFFFFFFu;

// A sector's parity from its byte 519; the preset parity bytes behind it stay (main, mirror).
struct SchemeCase {
  u32 id;
  const char* name;
  // Gets the whole page and the byte offset of the sector to compute, 0 or 528 in this test, and
  // writes the parity to out.
  void (*parity)(const u8* page, u8* out, int offset);
  u32 parityBytes;
  // Index 0 is the main table, 1 the mirror. parityBytes and the tail's length add up to 9, so
  // together they fill bytes 519 to 527: 9 + 0 for rs, 4 + 5 for mecc.
  std::vector<u8> presetTail[2];
};
const SchemeCase kSchemes[] = {
    {BBMgr_GMPF_NFC_IMX35_BBT::kId, "rs", ecc::ComputeNFC_ECC_IMX35, 9, {{}, {}}},
    {BBMgr_MPF_MECC::kId, "mecc", ecc::ComputeECC_V1, 4,
     {{0xF5, 0xD9, 0x62, 0xB7, 0xEB}, {0x30, 0x9A, 0xEB, 0x9B, 0x35}}},
};

// A data partition 0-19 with 16 image blocks, the table partition 28-31 with the last two blocks.
nandjob::Job TableJob(u32 id) {
  nandjob::Job job = e2e::SchemeJob(id, {2048, 64, kPages, kBlocks, 8}, kBlocks);
  for (u32 n = 1; n <= 16; ++n) {
    const std::string name = "QMP Partition " + std::to_string(n) + " ";
    // Slots 3 to 16 hold no partition: start and end are all ones and the length is 0.
    job.features[name + "Start"] = n == 1 ? 0 : n == 2 ? 28 : kUnused;
    job.features[name + "End"] = n == 1 ? 19 : n == 2 ? 31 : kUnused;
    job.features[name + "Length"] = n == 1 ? 16 : n == 2 ? 2 : 0;
  }
  // The four lists cover the placements of the tables: both at home, main displaced, mirror
  // displaced, and a bad block inside the partition (25 lies outside it) that moves neither.
  job.sockets[0].badBlocks = {};
  job.sockets[1].badBlocks = {3, 31};      // the main table moves onto the mirror's block
  job.sockets[2].badBlocks = {5, 6, 30};   // the mirror's block is bad
  job.sockets[3].badBlocks = {2, 12, 19, 25};
  return job;
}

BlockSet BadOf(const nandjob::Job& job, int dut) {
  return BlockSet(job.sockets[dut].badBlocks.begin(), job.sockets[dut].badBlocks.end());
}

// Counts from itself as a candidate and walks down. There must be a good block at or below from,
// since the walk has no lower bound of its own.
u32 HighestGood(const BlockSet& bad, u32 from) {
  while (bad.count(from) != 0) --from;
  return from;
}

struct TablePlace {
  u32 main, mirror;
};
// Main takes the highest good block. The mirror keeps block 30 unless that is bad or main already
// sits there, and then takes the next good block below main. With no bad blocks this gives 31 and
// 30, with {3, 31} it gives 30 and 29, and with {5, 6, 30} it gives 31 and 29.
TablePlace ModelTables(const BlockSet& bad) {
  const u32 main = HighestGood(bad, kBlocks - 1);
  const u32 mirror = bad.count(kBlocks - 2) != 0 || main == kBlocks - 2 ? HighestGood(bad, main - 1) : kBlocks - 2;
  return {main, mirror};
}

// The range is half open: the byte at to is not checked.
void ExpectErased(const std::vector<u8>& page, u32 from, u32 to, const char* what) {
  EXPECT_TRUE(std::all_of(page.begin() + from, page.begin() + to, [](u8 b) { return b == 0xFF; })) << what;
}

// A table page read from a device, field by field; returns the blocks it lists bad.
BlockSet DecodeTablePage(const SchemeCase& scheme, const std::vector<u8>& page, bool main) {
  // The four pattern bytes follow the 512 entry bytes; the mirror carries them in reverse order,
  // which is what tells the two tables apart.
  EXPECT_EQ(std::string(page.begin() + 512, page.begin() + 516), main ? "Bbt0" : "1tbB");
  EXPECT_EQ(page[516], 0x01);
  ExpectErased(page, 517, 519, "behind the version");
  const u32 n = scheme.parityBytes;
  // Nine bytes is the larger of the two parity sizes. The buffer has that size for each call and
  // is cut to n only for the comparison, so it has to grow again before the second sector.
  std::vector<u8> parity(9);
  scheme.parity(page.data(), parity.data(), 0);
  parity.resize(n);
  EXPECT_EQ(std::vector<u8>(page.begin() + 519, page.begin() + 519 + n), parity);
  EXPECT_EQ(std::vector<u8>(page.begin() + 519 + n, page.begin() + 528), scheme.presetTail[main ? 0 : 1]);
  // Four blocks share a byte, so 32 blocks take bytes 0 to 7 and the entries from byte 8 on stay
  // 0xFF.
  ExpectErased(page, kBlocks / 4, 512, "entries past the device");
  // Sector 1 starts at 528 and its parity at 528 + 519 = 1047. It has neither pattern nor version,
  // and no preset tail follows its parity, even for mecc.
  ExpectErased(page, 528, 1047, "sector 1");
  parity.resize(9);
  scheme.parity(page.data(), parity.data(), 528);
  parity.resize(n);
  EXPECT_EQ(std::vector<u8>(page.begin() + 1047, page.begin() + 1047 + n), parity);
  ExpectErased(page, 1047 + n, kPageBytes, "the rest of the page");
  return e2e::TwoBitTableListed(page, kBlocks);
}

class NfcTableJob : public ::testing::TestWithParam<SchemeCase> {};

TEST_P(NfcTableJob, TheDataLieOnGoodBlocksAndBothTablesListEachSocketsBadBlocks) {
  const nandjob::Job job = TableJob(GetParam().id);
  nandjob::JobSession session(job);
  const nandjob::JobOutcome outcome = e2e::RunJob(session);
  ASSERT_TRUE(outcome.Succeeded()) << nandjob::SummaryText(outcome);
  const std::vector<u8>& image = session.programmer().host().Image();
  for (int dut = 0; dut < 4; ++dut) {
    SCOPED_TRACE("DUT " + std::to_string(dut));
    sim::NandPackage& device = *session.programmer().Device(dut);
    const BlockSet bad = BadOf(job, dut);
    BlockSet written;
    // Sixteen image blocks fit in blocks 0 to 19 on every socket: the fullest list has 2, 12 and
    // 19 bad there, which leaves 17 good ones.
    for (u32 logBlk = 0; logBlk < 16; ++logBlk) {
      const u32 phys = e2e::GoodBlock(bad, logBlk);
      written.insert(phys);
      for (u32 page = 0; page < kPages; ++page)
        EXPECT_EQ(device.ReadPageRaw(phys, page), e2e::ImagePage(image, kPages, kPageBytes, logBlk, page))
            << "logical " << logBlk << " page " << page;
    }
    const TablePlace tables = ModelTables(bad);
    // The logical block selects the image pages and the kind of table, the physical one is where
    // they must lie. On the socket with {3, 31}, image block 31 is expected in block 30 and image
    // block 30 in block 29.
    for (const auto& [logBlk, phys] : {std::pair<u32, u32>{kBlocks - 1, tables.main}, {kBlocks - 2, tables.mirror}}) {
      written.insert(phys);
      EXPECT_EQ(DecodeTablePage(GetParam(), device.ReadPageRaw(phys, 0), logBlk == kBlocks - 1), bad)
          << "block " << phys;
      // Page 0 differs from socket to socket and is decoded above; the pages behind it must still
      // be those of the image block, even when the table has moved.
      for (u32 page = 1; page < kPages; ++page)
        EXPECT_EQ(device.ReadPageRaw(phys, page), e2e::ImagePage(image, kPages, kPageBytes, logBlk, page));
    }
    e2e::ExpectNothingElseWritten(device, written, bad);
    EXPECT_TRUE(outcome.sockets[dut].failures.empty());
  }
  // Only the socket at index 1 has block 31 bad, so these lines belong to it; the log numbers it
  // 3.
  EXPECT_TRUE(e2e::Logged(outcome, "Mapped socket: 3  BB/PP-table blocks to: 30 "));
  EXPECT_TRUE(e2e::Logged(outcome, "  3 0    0   19   16    1"));
  EXPECT_TRUE(e2e::Logged(outcome, "SKT:3, Blocks mapped 31 --> 30"));
}

TEST_P(NfcTableJob, TheNextPowerUpTakesTheBadBlocksFromTheStoredTablesInsteadOfTheMarks) {
  const nandjob::Job first = TableJob(GetParam().id);
  // The scheme's name keeps the dumps of the two parameter runs apart.
  const std::string dumps = std::string("nfc-table-") + GetParam().name + "-socket-";
  const nandjob::JobOutcome outcome = e2e::PowerUpFromDumps(first, dumps, 9);
  ASSERT_TRUE(outcome.Succeeded()) << nandjob::SummaryText(outcome);
  for (int dut = 0; dut < 4; ++dut) {
    const BlockSet found(outcome.sockets[dut].badBlocks.begin(), outcome.sockets[dut].badBlocks.end());
    EXPECT_EQ(found, BadOf(first, dut)) << "DUT " << dut;
  }
}

TEST_P(NfcTableJob, ADeviceOfSmallPagesIsRefused) {
  nandjob::Job job = TableJob(GetParam().id);
  // A raw page is now 528 bytes, room for one sector, while the table's two sectors end at byte
  // 1056.
  job.device.mainBytes = 512;
  job.device.spareBytes = 16;
  nandjob::JobSession session(job);
  const nandjob::JobOutcome outcome = e2e::RunJob(session);
  ASSERT_FALSE(outcome.operations.empty());
  EXPECT_TRUE(outcome.operations[0].error);
  EXPECT_EQ(outcome.operations[0].errorCode, ALG_ERR_CONFIG);
  EXPECT_NE(outcome.operations[0].errorText.find("The bad-block tables need pages of 1056 bytes at least"),
            std::string::npos);
}

// Two partitions on the smallest page the table takes: the second carries the table in page 0 of each block.
TEST(NfcLinBbtJob, EachPartitionSkipsItsBadBlocksAndTheTablePagesListEachSocketsBadBlocks) {
  constexpr u32 kSmallPage = 512 + 16;
  nandjob::Job job = e2e::SchemeJob(BBMgr_NFC_GMPF_LinBBT::kId, {512, 16, kPages, kBlocks, 8}, kBlocks);
  for (u32 n = 1; n <= 16; ++n) {
    const std::string name = "QMP Partition " + std::to_string(n) + " ";
    job.features[name + "Start"] = n == 1 ? 0 : n == 2 ? 16 : kUnused;
    job.features[name + "End"] = n == 1 ? 15 : n == 2 ? 31 : kUnused;
    job.features[name + "Length"] = n == 1 ? 12 : n == 2 ? 8 : 0;
  }
  job.sockets[1].badBlocks = {3, 17};
  // Blocks 30 and 31 lie behind the eight blocks the second partition fills here (16 to 23), so
  // they shift nothing but must still be listed in the table.
  job.sockets[2].badBlocks = {5, 6, 30, 31};
  job.sockets[3].badBlocks = {2, 12, 16, 25};
  nandjob::JobSession session(job);
  const nandjob::JobOutcome outcome = e2e::RunJob(session);
  ASSERT_TRUE(outcome.Succeeded()) << nandjob::SummaryText(outcome);
  const std::vector<u8>& image = session.programmer().host().Image();
  for (int dut = 0; dut < 4; ++dut) {
    SCOPED_TRACE("DUT " + std::to_string(dut));
    sim::NandPackage& device = *session.programmer().Device(dut);
    const BlockSet bad = BadOf(job, dut);
    BlockSet written;
    const auto place = [&](u32 start, u32 length, bool table) {
      for (u32 i = 0; i < length; ++i) {
        u32 phys = start;
        // k drops only on good blocks, so the loop stops at good block number i, counted from
        // start. With block 16 bad, start 16 and i 0, block 16 is passed without touching k and 17
        // is taken.
        for (u32 k = i;; ++phys)
          if (bad.count(phys) == 0 && k-- == 0) break;
        written.insert(phys);
        for (u32 page = 0; page < kPages; ++page) {
          const std::vector<u8> held = device.ReadPageRaw(phys, page);
          if (!table || page != 0) {
            EXPECT_EQ(held, e2e::ImagePage(image, kPages, kSmallPage, start + i, page)) << "block " << phys;
            continue;
          }
          EXPECT_EQ(std::string(held.begin() + 512, held.begin() + 516), "Bbt0");
          EXPECT_EQ(std::vector<u8>(held.begin() + 516, held.begin() + 519), (std::vector<u8>{0x01, 0xFF, 0xFF}));
          // The parity is computed again into a copy of the page as read; the two stay equal only
          // if the device already held the right parity.
          std::vector<u8> sector(held.begin(), held.end());
          ecc::calc_ecc(sector.data(), sector.data() + 512);
          EXPECT_EQ(held, sector) << "parity of block " << phys;
          ExpectErased(held, kBlocks / 4, 512, "entries past the device");
          EXPECT_EQ(e2e::TwoBitTableListed(held, kBlocks), bad) << "block " << phys;
        }
      }
    };
    place(0, 12, false);
    place(16, 8, true);
    e2e::ExpectNothingElseWritten(device, written, bad);
    EXPECT_TRUE(outcome.sockets[dut].failures.empty());
  }
}

TEST(NfcLinBbtJob, ADeviceOfMoreBlocksThanTheTableHoldsIsRefused) {
  // At two bits a block, the 512 entry bytes cover 512 * 4 = 2048 blocks, half of this device.
  nandjob::Job job = e2e::SchemeJob(BBMgr_NFC_GMPF_LinBBT::kId, {512, 16, 1, 4096, 8}, 16);
  nandjob::JobSession session(job);
  const nandjob::JobOutcome outcome = e2e::RunJob(session);
  ASSERT_FALSE(outcome.operations.empty());
  EXPECT_TRUE(outcome.operations[0].error);
  EXPECT_EQ(outcome.operations[0].errorCode, ALG_ERR_CONFIG);
  EXPECT_NE(outcome.operations[0].errorText.find("The bad-block table holds 2048 blocks"), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Schemes, NfcTableJob, ::testing::ValuesIn(kSchemes),
                         [](const ::testing::TestParamInfo<SchemeCase>& info) { return std::string(info.param.name); });

}  // namespace
