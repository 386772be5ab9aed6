// Relocation-table schemes end to end: every socket holds the image in place, its bad blocks replaced from
// the reserved pool, and its own relocation table in the last page of block 0.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <ostream>
#include <set>
#include <string>

#include "E2eJob.h"
#include "JobFile.h"
#include "JobRunner.h"
#include "SchemeJobs.h"
#include "ecc/Bch15.h"
#include "ecc/HammingSixByte.h"
#include "hw/ByteOrder.h"
#include "schemes/table/BBMgr_BootRom.h"
#include "schemes/table/BBMgr_Monahans.h"
#include "schemes/table/BBMgr_Monahans_InternalECC.h"

namespace {
// Runs a job for each scheme and rebuilds from the socket's bad-block list what each device must
// hold. RelocationJob sets the common shape and bad blocks, JobFor lays a case's own features over
// it, and after the run ExpectSocket checks one device. ExpectSocket first derives the
// replacements with PoolBlock, then uses the same map for the data pages and, through
// ExpectTablePage, for the table entries, so data and table must agree. ExpectSpareCode finally
// checks the spare area of the table page, the part that differs between the schemes.
constexpr u32 kPages = 64;
constexpr u32 kMain = 2048;
constexpr u32 kPageBytes = kMain + 64;
constexpr u32 kBlocks = 64;
// The pool is the last 8 of 64 blocks, 56 to 63, well clear of the image on blocks 0 to 7.
constexpr u32 kReserved = 8;
constexpr u32 kImageBlocks = 8;

nandjob::Job RelocationJob(u32 schemeId) {
  nandjob::Job job = nandjob::DefaultJob();
  job.device.busWidth = 16;
  job.device.mainBytes = kMain;
  job.device.spareBytes = 64;
  job.device.pagesPerBlock = kPages;
  job.device.blocks = kBlocks;
  // This is more than the pool's 8 blocks, so the 9 bad blocks of the refusal test stay within the
  // device's limit and exceed only the pool.
  job.device.maxBadBlocks = 12;
  job.generatedImageBlocks = kImageBlocks;
  job.features["Bad block handling type"] = schemeId;
  job.features["MON: Number of Reserved blocks"] = kReserved;
  job.features["Spare area"] = 1;
  job.sockets[0].badBlocks = {};
  job.sockets[1].badBlocks = {3, 5};
  // Blocks 63 here, and 60 and 61 on the next socket, are bad inside the pool: the walk must pass
  // over them, and they get table entries without a replacement.
  job.sockets[2].badBlocks = {2, 63};
  job.sockets[3].badBlocks = {6, 60, 61};
  return job;
}

std::vector<u8> ImagePage(const std::vector<u8>& image, u32 block, u32 page) {
  const auto at = image.begin() + (static_cast<std::size_t>(block) * kPages + page) * kPageBytes;
  return std::vector<u8>(at, at + kPageBytes);
}

// The range is half open: the byte at to is not included.
std::vector<u8> Bytes(const std::vector<u8>& page, std::size_t from, std::size_t to) {
  return std::vector<u8>(page.begin() + static_cast<std::ptrdiff_t>(from),
                         page.begin() + static_cast<std::ptrdiff_t>(to));
}

enum class SpareCode { Monahans6Byte, OnChipEccFields, BootRomBch };

// How a scheme of the family is set up in the job and what its table page's spare area holds.
struct RelocationCase {
  const char* name;
  u32 id;
  // JobFor applies these after RelocationJob's settings, so an entry with the same name replaces
  // the default, as BootRom does with "Spare area".
  std::map<std::string, u32> features;
  bool upward;  // replacements counted up from the pool's first block, else down from the device end
  SpareCode spare;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// RelocationCase; without it a failing case would be printed as raw bytes.
void PrintTo(const RelocationCase& c, std::ostream* os) { *os << c.name; }

// The r-th block of the pool, counted from its walk's end, that the socket does not list as bad.
u32 PoolBlock(const std::set<u32>& bad, u32 rank, bool upward) {
  for (u32 i = 0; i < kBlocks; ++i) {
    // Counting up starts at block 56, counting down at block 63. With 60 and 61 bad, ranks 1, 2
    // and 3 are 56, 57 and 58 upward, but 63, 62 and 59 downward.
    const u32 blk = upward ? kBlocks - kReserved + i : kBlocks - 1 - i;
    // The order of the tests matters: rank drops only for a good block on the device, and it
    // counts from 1, so a rank of 0 would wrap round. The bound on blk stops the upward walk at
    // the device end.
    if (blk < kBlocks && bad.count(blk) == 0 && --rank == 0) return blk;
  }
  return 0xFFFFFFFFu;
}

void ExpectSpareCode(const std::vector<u8>& page, const std::vector<u8>& imagePage, SpareCode code, int dut) {
  switch (code) {
    case SpareCode::Monahans6Byte:
      // The 64 spare bytes split into 40 taken from the image and four codes of 6 bytes, one for
      // each 512-byte sector.
      EXPECT_EQ(Bytes(page, kMain, kMain + 40), Bytes(imagePage, kMain, kMain + 40)) << dut;
      for (u32 k = 0; k < kMain / 512; ++k) {
        u8 e[6];
        // The code is computed over the page as read back, because the table has replaced image
        // data in the main area and the image's own code no longer fits it.
        ecc::ECC_Monahans_6BYTE(&page[512 * k], e, 2);
        const std::vector<u8> exchanged = {e[1], e[0], e[3], e[2], e[5], e[4]};
        EXPECT_EQ(Bytes(page, kMain + 40 + 6 * k, kMain + 46 + 6 * k), exchanged) << dut << " sector " << k;
      }
      return;
    case SpareCode::OnChipEccFields:
      for (u32 k = 0; k < kMain / 512; ++k) {
        EXPECT_EQ(Bytes(page, kMain + 16 * k, kMain + 16 * k + 8),
                  Bytes(imagePage, kMain + 16 * k, kMain + 16 * k + 8));
        // The upper half of each 16-byte field is expected to read back erased, not with the
        // image's bytes.
        EXPECT_EQ(Bytes(page, kMain + 16 * k + 8, kMain + 16 * k + 16), std::vector<u8>(8, 0xFF)) << dut;
      }
      return;
    case SpareCode::BootRomBch: {
      u8 e[30];
      ecc::CalBootRomEcc(page.data(), e);
      std::vector<u8> reversedExchanged(30);
      // Reversing the 30 bytes and then exchanging each pair keeps the order inside a pair and
      // reverses the order of the pairs: the result starts e[28], e[29], e[26], e[27].
      for (u32 m = 0; m < 30; ++m) reversedExchanged[m ^ 1u] = e[29 - m];
      EXPECT_EQ(Bytes(page, kMain, kMain + 32), Bytes(imagePage, kMain, kMain + 32)) << dut;
      EXPECT_EQ(Bytes(page, kMain + 32, kMain + 62), reversedExchanged) << dut;
      return;
    }
  }
}

// The table page as the 16-bit bus carried it: each field's bytes exchanged; decoded field by field.
void ExpectTablePage(const std::vector<u8>& page, const std::vector<u8>& imagePage, const std::set<u32>& bad,
                     const std::map<u32, u32>& replacement, SpareCode code, int dut) {
  EXPECT_EQ(page[0], 0x52) << dut;
  EXPECT_EQ(page[1], 0x4E) << dut;
  EXPECT_EQ(hw::LoadBE16(&page[2]), bad.size()) << dut;
  u32 j = 0;
  for (u32 blk : bad) {
    EXPECT_EQ(hw::LoadBE16(&page[4 + 4 * j]), blk) << dut;
    // A bad block inside the pool is listed with 0xFFFF, since it holds no data to move. On socket
    // 2, counting down, the entries are 2 with 62 and 63 with 0xFFFF.
    const u16 expected = blk >= kBlocks - kReserved ? 0xFFFF : static_cast<u16>(replacement.at(blk));
    EXPECT_EQ(hw::LoadBE16(&page[6 + 4 * j]), expected) << dut << " entry " << j;
    ++j;
  }
  // The table has room for 8 entries of 4 bytes, ending at byte 36. With two entries, bytes 12 to
  // 35 stay 0xFF and the image's data goes on from byte 36. The subtraction needs no more than 8
  // bad blocks.
  EXPECT_EQ(Bytes(page, 4 + 4 * j, 4 + 4 * kReserved), std::vector<u8>(4 * (kReserved - j), 0xFF)) << dut;
  EXPECT_EQ(Bytes(page, 4 + 4 * kReserved, kMain), Bytes(imagePage, 4 + 4 * kReserved, kMain)) << dut;
  ExpectSpareCode(page, imagePage, code, dut);
}

void ExpectSocket(nandjob::JobSession& session, const nandjob::Job& job, const RelocationCase& c, int dut) {
  const std::vector<u8>& image = session.programmer().host().Image();
  const std::set<u32> bad(job.sockets[dut].badBlocks.begin(), job.sockets[dut].badBlocks.end());
  std::map<u32, u32> replacement;
  u32 rank = 0;
  // The set is sorted, so bad image blocks take the first ranks and bad pool blocks come last. The
  // ranks spent on pool blocks therefore never shift where image data is expected.
  for (u32 blk : bad) replacement[blk] = PoolBlock(bad, ++rank, c.upward);
  const sim::NandPackage& device = *session.programmer().Device(dut);
  std::set<u32> written;
  for (u32 blk = 0; blk < kImageBlocks; ++blk) {
    const u32 phys = bad.count(blk) != 0 ? replacement.at(blk) : blk;
    written.insert(phys);
    for (u32 p = 0; p < kPages; ++p) {
      // This page holds the table instead of plain image data and is compared separately below.
      if (blk == 0 && p == kPages - 1) continue;
      ASSERT_EQ(device.ReadPageRaw(phys, p), ImagePage(image, blk, p)) << "DUT " << dut << " block " << blk;
    }
  }
  // The table is read from physical block 0, so this check relies on block 0 being good on every
  // socket it is called for.
  ExpectTablePage(device.ReadPageRaw(0, kPages - 1), ImagePage(image, 0, kPages - 1), bad, replacement, c.spare, dut);
  e2e::ExpectNothingElseWritten(device, written, bad, dut);
}

// Kept as a named constant because the refusal test runs the same case outside the parameterized
// suite.
const RelocationCase kMonahans = {"Monahans", BBMgr_Monahans::kId, {}, false, SpareCode::Monahans6Byte};

nandjob::Job JobFor(const RelocationCase& c) {
  nandjob::Job job = RelocationJob(c.id);
  for (const auto& feature : c.features) job.features[feature.first] = feature.second;
  return job;
}

class RelocationTableJob : public ::testing::TestWithParam<RelocationCase> {};

TEST_P(RelocationTableJob, EachSocketHoldsTheImageInPlaceWithItsReplacementsAndItsTable) {
  const RelocationCase& c = GetParam();
  const nandjob::Job job = JobFor(c);
  nandjob::JobSession session(job);
  const nandjob::JobOutcome outcome = e2e::RunJob(session);
  EXPECT_TRUE(outcome.Succeeded()) << nandjob::SummaryText(outcome);
  for (int dut = 0; dut < 4; ++dut) ExpectSocket(session, job, c, dut);
}

INSTANTIATE_TEST_SUITE_P(
    Schemes, RelocationTableJob,
    ::testing::Values(kMonahans,
                      RelocationCase{
                          "InternalECC", BBMgr_Monahans_InternalECC::kId, {}, false, SpareCode::OnChipEccFields},
                      RelocationCase{"BootRom",
                                     BBMgr_BootRom::kId,
                                     {{"RBA area: Number of blocks", kReserved},
                                      {"RBA area: Start block", kBlocks - kReserved},
                                      {"Spare area", 0}},
                                     true,
                                     SpareCode::BootRomBch}),
    [](const ::testing::TestParamInfo<RelocationCase>& info) { return std::string(info.param.name); });

TEST(RelocationTableRefusal, ASocketWithMoreBadBlocksThanThePoolIsFailedAndTheOthersAreProgrammed) {
  nandjob::Job job = JobFor(kMonahans);
  // Eight replacements would use up the pool, so the ninth bad block is the first that cannot be
  // placed.
  job.sockets[2].badBlocks = {2, 3, 4, 5, 6, 7, 8, 9, 10};
  nandjob::JobSession session(job);
  const nandjob::JobOutcome outcome = e2e::RunJob(session);
  EXPECT_TRUE(e2e::Logged(outcome, "Found too many bad blocks: 9, on DUT2, max allowed is 8 \n"));
  EXPECT_FALSE(outcome.sockets[2].failures.empty());
  for (int dut : {0, 1, 3}) {
    // One refused socket must not disturb the others: they have to pass the same full check as in
    // a job without a refusal.
    EXPECT_TRUE(outcome.sockets[dut].failures.empty()) << dut;
    ExpectSocket(session, job, kMonahans, dut);
  }
}

}  // namespace
