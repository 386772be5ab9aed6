// Partition schemes end to end: the partitions come from the job's special features, and each socket's
// devices must hold each partition's data on its good blocks from the partition's start, nothing else.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>

#include "E2eJob.h"
#include "JobRunner.h"
#include "JobFile.h"
#include "SchemeJobs.h"
#include "ecc/ReedSolomon.h"
#include "schemes/partition/BBMgr_GenericMPF.h"
#include "schemes/partition/BBMgr_HarmanMPF.h"
#include "schemes/partition/BBMgr_InfinionMPF.h"
#include "schemes/partition/BBMgr_MPF_Uboot.h"
#include "schemes/partition/BBMgr_Marvell.h"
#include "schemes/partition/BBMgr_NFC_ECC_Multiple_Parition.h"
#include "schemes/partition/BBMgr_QMP_BRCM_ECC.h"
#include "schemes/partition/BBMgr_QualcommMPF.h"
#include "schemes/partition/BBMgr_SkipMPF.h"
#include "schemes/partition/BBMgr_SkipMPF_MLC.h"
#include "schemes/partition/BBMgr_Skip_MPF_OMAP.h"
#include "schemes/partition/BBMgr_XLoader_Skip.h"

namespace {
constexpr u32 kPages = 8;
// Valid only for jobs that keep the small device's pages. Code shared with the large-page jobs
// takes the size from PageBytes(job) instead.
constexpr u32 kPageBytes = 512 + 16;
constexpr u32 kBlocks = 64;  // e2e::SmallDeviceJob

// The length counts data blocks and is smaller than the range from start to end; the difference is
// what the partition can lose to bad blocks. {2, 13, 9} spans 12 blocks and so has 3 to spare.
struct Partition {
  u32 start, end, length;  // blocks; end inclusive
};
// Blocks 0, 1, 14, 15 and 56 to 63 belong to no partition, which lets the tests see writes between
// and behind the partitions.
const std::vector<Partition> kPartitions = {{2, 13, 9}, {16, 39, 20}, {40, 55, 12}};

// The bad blocks sit at the edges as well as inside: 13 is the last block of the first partition,
// 2 and 40 are first blocks, and 3, 4 and 40, 41 are neighbours. No partition loses more blocks
// than it has to spare, so every socket can take all the data.
nandjob::Job PartitionJob() {
  nandjob::Job job = e2e::SmallDeviceJob();
  job.sockets[0].badBlocks = {};
  job.sockets[1].badBlocks = {3, 4, 17};
  job.sockets[2].badBlocks = {13, 40, 41};
  job.sockets[3].badBlocks = {2, 30, 50};
  return job;
}

// Fills all 16 slots with names such as "QMP Partition 1 Start", values in blocks. Slots behind
// the three used ones get 0xFFFFFFFF as start and end and a length of 0. The prefix must be the
// one the scheme reads its features under.
nandjob::Job QmpJob(u32 id = BBMgr_QualcommMPF::kId, const std::string& prefix = "QMP Partition") {
  nandjob::Job job = PartitionJob();
  job.features["Bad block handling type"] = id;
  for (u32 n = 1; n <= 16; ++n) {
    const std::string name = prefix + " " + std::to_string(n) + " ";
    const bool used = n <= kPartitions.size();
    job.features[name + "Start"] = used ? kPartitions[n - 1].start : 0xFFFFFFFFu;
    job.features[name + "End"] = used ? kPartitions[n - 1].end : 0xFFFFFFFFu;
    job.features[name + "Length"] = used ? kPartitions[n - 1].length : 0;
  }
  return job;
}

// The controller's mark on an 8-bit bus sits at spare byte 53 of a large page.
nandjob::Job LargePageX8Job(u32 id) {
  nandjob::Job job = QmpJob(id);
  job.device.busWidth = 8;
  job.device.mainBytes = 2048;
  job.device.spareBytes = 64;
  return job;
}

// This scheme takes pages, not blocks, and a partition count in place of filled-up slots. With 8
// pages a block, {2, 13, 9} becomes start 16, end 13 * 8 + 7 = 111 (the last page of block 13) and
// length 72.
nandjob::Job SmpJob() {
  nandjob::Job job = PartitionJob();
  job.features["Bad block handling type"] = BBMgr_SkipMPF::kId;
  job.features["SMP Partition Number"] = static_cast<u32>(kPartitions.size());
  for (u32 n = 1; n <= kPartitions.size(); ++n) {
    const std::string name = "SMP Partition " + std::to_string(n) + " ";
    job.features[name + "Start"] = kPartitions[n - 1].start * kPages;
    job.features[name + "End"] = kPartitions[n - 1].end * kPages + kPages - 1;
    job.features[name + "Length"] = kPartitions[n - 1].length * kPages;
  }
  return job;
}

// Main and spare bytes are optional in a job, so both must be set before this is called.
u32 PageBytes(const nandjob::Job& job) { return *job.device.mainBytes + *job.device.spareBytes; }

// The image keeps each page's spare bytes right behind its main bytes, so one offset finds both.
// The block is a number in the image, not on a device.
std::vector<u8> ImagePage(const nandjob::Job& job, const std::vector<u8>& image, u32 block, u32 page) {
  const auto at = image.begin() + (static_cast<std::size_t>(block) * kPages + page) * PageBytes(job);
  return std::vector<u8>(at, at + PageBytes(job));
}

// Blocks in `alsoWritten` (tables of the scheme's own) may hold pages as well.
void ExpectPartitionLayout(nandjob::JobSession& session, const nandjob::Job& job, int dut,
                           const std::set<u32>& alsoWritten = {}) {
  const std::vector<u8>& image = session.programmer().host().Image();
  const std::set<u32> bad(job.sockets[dut].badBlocks.begin(), job.sockets[dut].badBlocks.end());
  sim::NandPackage& device = *session.programmer().Device(dut);
  std::set<u32> written;
  for (const Partition& part : kPartitions) {
    // The image holds a partition's data from the partition's own start block, while phys moves on
    // over bad blocks. On DUT 1 the first partition's nine data blocks, image blocks 2 to 10, go
    // to blocks 2 and 5 to 12.
    u32 phys = part.start;
    for (u32 k = 0; k < part.length; ++k, ++phys) {
      while (bad.count(phys) != 0) ++phys;
      // Skipping must not run into the next partition: data past the inclusive end is an error
      // even if the bytes match.
      ASSERT_LE(phys, part.end);
      written.insert(phys);
      for (u32 p = 0; p < kPages; ++p)
        ASSERT_EQ(device.ReadPageRaw(phys, p), ImagePage(job, image, part.start + k, p))
            << "DUT " << dut << " partition at " << part.start << " data block " << k;
    }
  }
  // The reverse check: any page that is not erased must lie in a block accounted for. Bad blocks
  // are let through because their marks alone make pages non-erased.
  for (const auto& page : device.NonErasedPages())
    EXPECT_TRUE(written.count(page.block) != 0 || bad.count(page.block) != 0 || alsoWritten.count(page.block) != 0)
        << "DUT " << dut << " wrote block " << page.block << " outside the partitions' data";
}

// The name becomes part of the test's name, so it has to be unique and made of letters, digits or
// underscores. The job is built by a function pointer when the test runs, which is why the lambdas
// in the table capture nothing.
struct SchemeJob {
  const char* name;
  nandjob::Job (*make)();
};

const SchemeJob kSchemeJobs[] = {
    {"QMP", [] { return QmpJob(); }},
    {"SMP", SmpJob},
    {"QmpOmap", [] { return QmpJob(BBMgr_Skip_MPF_OMAP::kId); }},
    // 224 table entries over a spare area of 128 bytes: the mark checks stay within the spare area.
    {"QmpOmapOn4096BytePages",
     [] {
       nandjob::Job job = QmpJob(BBMgr_Skip_MPF_OMAP::kId);
       job.device.busWidth = 8;
       job.device.mainBytes = 4096;
       job.device.spareBytes = 128;
       return job;
     }},
    {"QmpHarman", [] { return QmpJob(BBMgr_HarmanMPF::kId); }},
    {"QmpInfinion", [] { return QmpJob(BBMgr_InfinionMPF::kId, "IMP Partition"); }},
    {"QmpBrcmEcc", [] { return QmpJob(BBMgr_QMP_BRCM_ECC::kId); }},
    {"QmpMlc", [] { return QmpJob(BBMgr_SkipMPF_MLC::kId); }},
    {"Generic", [] { return QmpJob(BBMgr_GenericMPF::kId); }},
    {"GenericOnLargePages", [] { return LargePageX8Job(BBMgr_GenericMPF::kId); }},
    {"XLoader", [] { return QmpJob(BBMgr_XLoader_Skip::kId); }},
    {"Nfc", [] { return QmpJob(BBMgr_NFC_ECC_Multiple_Parition::kId); }},
    {"NfcOnLargePagesX8", [] { return LargePageX8Job(BBMgr_NFC_ECC_Multiple_Parition::kId); }},
    {"Marvell", [] { return QmpJob(BBMgr_Marvell::kId); }},
};

class PartitionSchemeJob : public ::testing::TestWithParam<SchemeJob> {};

// The layout is checked on each device even if the outcome is a failure, since the expectation
// before it does not end the test.
TEST_P(PartitionSchemeJob, EachSocketHoldsEachPartitionOnItsGoodBlocks) {
  const nandjob::Job job = GetParam().make();
  nandjob::JobSession session(job);
  const nandjob::JobOutcome outcome = e2e::RunJob(session);
  EXPECT_TRUE(outcome.Succeeded()) << nandjob::SummaryText(outcome);
  for (int dut = 0; dut < 4; ++dut) ExpectPartitionLayout(session, job, dut);
}

// Blocks outside every partition have no physical block: the read takes the device's block of that number.
TEST_P(PartitionSchemeJob, AReadBringsBackTheMastersPartitionsAndTheBlocksBetweenThem) {
  nandjob::Job job = GetParam().make();
  // The read goes behind the job's other operations, so it sees the devices as programmed.
  job.operations.push_back("read");
  nandjob::JobSession session(job);
  const nandjob::JobOutcome outcome = e2e::RunJob(session);
  ASSERT_TRUE(outcome.Succeeded()) << nandjob::SummaryText(outcome);
  const std::vector<u8>& image = session.programmer().host().Image();
  sim::NandPackage& master = *session.programmer().Device(0);
  // Image blocks with data: 2 to 10, 16 to 35 and 40 to 51. A partition's spare blocks, such as 11
  // to 13, are left out and compared with the master's block of the same number. DUT 0 has no bad
  // blocks, so no data block is shifted there.
  std::set<u32> data;
  for (const Partition& part : kPartitions)
    for (u32 k = 0; k < part.length; ++k) data.insert(part.start + k);
  // Has to hold before the page loop, which indexes the read image by the programmed image's size.
  ASSERT_EQ(outcome.readImage.size(), image.size());
  for (u32 block = 0; block < kBlocks; ++block)
    for (u32 p = 0; p < kPages; ++p)
      ASSERT_EQ(ImagePage(job, outcome.readImage, block, p),
                data.count(block) != 0 ? ImagePage(job, image, block, p) : master.ReadPageRaw(block, p))
          << "block " << block << " page " << p;
}

INSTANTIATE_TEST_SUITE_P(Families, PartitionSchemeJob, ::testing::ValuesIn(kSchemeJobs),
                         [](const auto& info) { return std::string(info.param.name); });

// DUT 0 comes with block 21 (partition 2) marked in spare bytes 0 and 53 of page 0, the two words the NFC
// table checks on an 8-bit bus: the scheme finds the block, skips it and has the first two pages of every
// initial bad block filled with zeros.
nandjob::Job ControllerMarkJob() {
  // The dump ends with the marked block: 22 blocks of 8 pages of 2112 bytes, all ones but for two
  // bytes. Socket 0 lists no bad blocks, so block 21 can be reported only if the scheme finds the
  // marks in the contents.
  constexpr u32 kMarkedBlock = 21, kMarkByte = 2048 + 53;
  nandjob::Job job = LargePageX8Job(BBMgr_NFC_ECC_Multiple_Parition::kId);
  const u32 pageBytes = PageBytes(job);
  std::vector<u8> dump(std::size_t{kMarkedBlock + 1} * kPages * pageBytes, 0xFF);
  for (u32 byte : {2048u, kMarkByte}) dump[std::size_t{kMarkedBlock} * kPages * pageBytes + byte] = 0x00;
  job.sockets[0].contents = e2e::WriteImageFile(dump, "controller_mark.bin");
  return job;
}

TEST(NfcPartitionJob, TheControllersMarkIsFoundAndEveryInitialBadBlocksMarkPagesAreZero) {
  nandjob::Job job = ControllerMarkJob();
  nandjob::JobSession session(job);
  const nandjob::JobOutcome outcome = e2e::RunJob(session);
  EXPECT_TRUE(outcome.Succeeded()) << nandjob::SummaryText(outcome);
  EXPECT_EQ(outcome.sockets[0].badBlocks, std::vector<u32>{21});
  // The layout check takes its bad blocks from the job, so the found block is entered there first.
  // The second partition is then expected on blocks 16 to 20 and 22 to 36.
  job.sockets[0].badBlocks = outcome.sockets[0].badBlocks;
  for (int dut = 0; dut < 4; ++dut) {
    ExpectPartitionLayout(session, job, dut);
    sim::NandPackage& device = *session.programmer().Device(dut);
    for (u32 block : job.sockets[dut].badBlocks)
      for (u32 page : {0u, 1u})
        EXPECT_EQ(device.ReadPageRaw(block, page), std::vector<u8>(PageBytes(job), 0x00))
            << "DUT " << dut << " block " << block << " page " << page;
  }
}

// The boot loader's tables in page 0 of blocks 63 ("Bbt0") and 62 ("1tbB"), read back in the controller's
// order: chunk c holds main sector c, then its 16 spare bytes, the last nine of them the sector's parity.
void ExpectUbootTables(sim::NandPackage& device, const std::set<u32>& bad, const std::string& what) {
  constexpr u32 kChunk = 528, kPageBytes2K = 2048 + 64;
  for (const auto& table : {std::make_pair(63u, std::string("Bbt0")), std::make_pair(62u, std::string("1tbB"))}) {
    const std::vector<u8> page = device.ReadPageRaw(table.first, 0);
    std::vector<u8> main(2048), spare(64);
    for (u32 p = 0; p < kPageBytes2K; ++p) {
      // Byte 1000 of the page is chunk 1, offset 472, and goes to main byte 984; byte 1050 is
      // chunk 1, offset 522, and goes to spare byte 26.
      const u32 c = p / kChunk, q = p % kChunk;
      (q < 512 ? main[512 * c + q] : spare[16 * c + q - 512]) = page[p];
    }
    EXPECT_EQ(std::string(spare.begin(), spare.begin() + 4), table.second) << what;
    EXPECT_EQ(spare[4], 0x00) << what;
    // Two bits for each block, lowest block in the lowest bits: 3 for good, 0 for bad. With blocks
    // 3, 4 and 17 bad, byte 0 is 0x3F, byte 1 is 0xFC and byte 4 is 0xF3. The 64 blocks fill 16
    // bytes; the rest of the main area stays 0xFF.
    for (u32 blk = 0; blk < kBlocks; ++blk)
      EXPECT_EQ((main[blk / 4] >> (2 * (blk % 4))) & 3, bad.count(blk) != 0 ? 0 : 3) << what << " block " << blk;
    EXPECT_TRUE(std::all_of(main.begin() + kBlocks / 4, main.end(), [](u8 b) { return b == 0xFF; })) << what;
    for (u32 c = 0; c < 4; ++c) {
      // The parity is computed again in a copy of the chunk, from the bytes read off the device,
      // so the copy stays equal only if the stored parity fits them.
      std::vector<u8> recomputed(page.begin() + c * kChunk, page.begin() + (c + 1) * kChunk);
      ecc::calc_ecc(recomputed.data(), recomputed.data() + 512);
      EXPECT_TRUE(std::equal(recomputed.begin(), recomputed.end(), page.begin() + c * kChunk))
          << what << " sector " << c;
    }
    for (u32 p = 1; p < kPages; ++p)
      EXPECT_TRUE(device.IsPageErased(table.first, p) ||
                  device.ReadPageRaw(table.first, p) == std::vector<u8>(kPageBytes2K, 0xFF))
          << what << " page " << p;
  }
}

// With the scheme's detection, the controllers' marks: the factory marks of the simulated devices fill the
// three bytes the detection reads.
TEST(UbootPartitionJob, EachSocketHoldsThePartitionsAndATableOfTheBadBlocksItsDetectionFound) {
  nandjob::Job job = LargePageX8Job(BBMgr_MPF_Uboot::kId);
  job.features["bad block detection"] = 1;
  nandjob::JobSession session(job);
  const nandjob::JobOutcome outcome = e2e::RunJob(session);
  EXPECT_TRUE(outcome.Succeeded()) << nandjob::SummaryText(outcome);
  EXPECT_TRUE(e2e::Logged(outcome, "BBM Use BBMARK_PAGECHECK BB mark style"));
  for (int dut = 0; dut < 4; ++dut) {
    const std::string what = "DUT " + std::to_string(dut);
    // The scheme's own detection must arrive at exactly the blocks the job marked, in the same
    // order, as the tables are checked against that list.
    EXPECT_EQ(outcome.sockets[dut].badBlocks, job.sockets[dut].badBlocks) << what;
    ExpectPartitionLayout(session, job, dut, {62, 63});
    ExpectUbootTables(*session.programmer().Device(dut),
                      std::set<u32>(job.sockets[dut].badBlocks.begin(), job.sockets[dut].badBlocks.end()), what);
  }
}

TEST(UbootPartitionJob, ABadBlockInTheTableAreaFailsItsSocket) {
  nandjob::Job job = LargePageX8Job(BBMgr_MPF_Uboot::kId);
  // Block 61 is in no partition, so the partitions' data still fit on DUT 1 and the table area
  // alone can fail it. DUT 0 must be programmed in full all the same.
  job.sockets[1].badBlocks.push_back(61);
  nandjob::JobSession session(job);
  const nandjob::JobOutcome outcome = e2e::RunJob(session);
  EXPECT_FALSE(outcome.Succeeded());
  EXPECT_TRUE(e2e::Logged(outcome, "Device failed due to bad block in table area: skt:1 blkNum:61"));
  ASSERT_FALSE(outcome.sockets[1].failures.empty());
  EXPECT_TRUE(outcome.sockets[0].failures.empty());
  ExpectPartitionLayout(session, job, 0, {62, 63});
}

// An image with an all-ones page in partition 1 and one that differs from all ones in its last byte only.
TEST(MlcPartitionJob, AnAllOnesPageIsLeftErasedOnEverySocketAndVerifies) {
  // These are image block numbers. The near-blank page differs from all ones in a single bit,
  // which shows that the whole page is looked at before it is left out.
  const u32 blankBlock = 3, blankPage = 2, nearBlock = 4, nearPage = 5;
  const nandjob::Job job =
      e2e::WithEditedImage(QmpJob(BBMgr_SkipMPF_MLC::kId), "mlc_partition_image.bin", [&](std::vector<u8>& image) {
        const auto page = [&image](u32 block, u32 p) {
          return image.begin() + (static_cast<std::size_t>(block) * kPages + p) * kPageBytes;
        };
        std::fill_n(page(blankBlock, blankPage), kPageBytes, u8{0xFF});
        std::fill_n(page(nearBlock, nearPage), kPageBytes, u8{0xFF});
        *(page(nearBlock, nearPage) + kPageBytes - 1) = 0x7F;
      });
  nandjob::JobSession session(job);
  const nandjob::JobOutcome outcome = e2e::RunJob(session);
  EXPECT_TRUE(outcome.Succeeded()) << nandjob::SummaryText(outcome);
  for (int dut = 0; dut < 4; ++dut) {
    ExpectPartitionLayout(session, job, dut);
    const std::set<u32> bad(job.sockets[dut].badBlocks.begin(), job.sockets[dut].badBlocks.end());
    // Image blocks 3 and 4 are data blocks 1 and 2 of partition 1.
    const auto physOf = [&bad](u32 logBlk) {
      // Counts k up on good blocks only, because the bad-block test comes first. For image block 3
      // on DUT 1, block 2 takes k from 2 to 3, blocks 3 and 4 are passed over and block 5 is the
      // answer. It fits image blocks of the first partition only.
      u32 phys = kPartitions[0].start;
      for (u32 k = kPartitions[0].start;; ++phys)
        if (bad.count(phys) == 0 && k++ == logBlk) return phys;
    };
    sim::NandPackage& device = *session.programmer().Device(dut);
    // The layout check compares bytes and would also accept a page programmed with all ones, so
    // the erased state is asked for separately.
    EXPECT_TRUE(device.IsPageErased(physOf(blankBlock), blankPage)) << "DUT " << dut;
    EXPECT_FALSE(device.IsPageErased(physOf(nearBlock), nearPage)) << "DUT " << dut;
  }
}

}  // namespace
