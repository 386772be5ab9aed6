// MTK image schemes end to end: the partitions come from the job's special features and the FS map table from
// the image file; each socket's devices must hold the image over its good blocks with the pages that name its
// physical blocks generated for it.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <string>

#include "E2eJob.h"
#include "SchemeJobs.h"
#include "JobFile.h"
#include "JobRunner.h"
#include "ecc/HammingWords.h"
#include "hw/ByteOrder.h"
#include "schemes/fs/BBMgr_MTK.h"
#include "schemes/fs/BBMgr_MTK_FDM45.h"

namespace {
// Runs whole programming jobs on four simulated sockets with different bad-block lists and works
// out independently what each device must then hold. MtkJob turns a partition table into job
// settings over a pattern image, and Good gives the placement rule from which the expected block
// numbers are built. The checks take an image page, undo the 16-bit byte exchange, write the block
// numbers into it, then compute the spare codes and compare with the device. That order matters,
// because the codes cover the fields just written. Rejection tests overload one socket and check
// that it is left out while others are programmed.
constexpr u32 kPages = 4;
constexpr u32 kBlocks = 272;
constexpr u32 kFsStart = 10;
constexpr u32 kFsBlocks = 6;
// In the image the region's header block follows the FS blocks, at 16, but on the device it comes
// first in the region, so its logical and physical order differ.
constexpr u32 kHeaderBlock = kFsStart + kFsBlocks;
constexpr u32 kTableBlock = kHeaderBlock + 1;
constexpr u32 kImageBlocks = kTableBlock + 1;

// mainBytes and spareBytes count bytes on both bus widths; the 16-bit geometry is still 512 + 16.
struct PageGeometry {
  const char* name;
  u32 busWidth;
  u32 mainBytes;
  u32 spareBytes;
  u32 PageBytes() const { return mainBytes + spareBytes; }
};

// The fields stand in the order of the braces in the partition tables below; maxBlocks reaches a
// job when MtkJob is called with fiveSettings.
struct Partition {
  u32 start, size, codeFlag, mFlag, maxBlocks;
};
// Boot code, two block-map partitions, one FS region from block 10.
const std::vector<Partition> kParts = {{0, 2, 1, 0, 0}, {2, 3, 1, 1, 0}, {6, 2, 1, 1, 0}, {kFsStart, 256, 0, kFsBlocks, 0}};

// A pattern image whose FS map table is 0 to 5.
std::string WriteImage(const PageGeometry& g) {
  std::vector<u8> image(std::size_t{kImageBlocks} * kPages * g.PageBytes());
  // The page term keeps pages distinct. With 2112-byte pages, i * 31 alone advances by 192 modulo
  // 256 per page and repeats after four pages, which would make all blocks equal and hide a
  // misplaced one. Adding 7 per page makes the step 199, which is odd, so the pattern repeats only
  // after 256 pages.
  for (std::size_t i = 0; i < image.size(); ++i) image[i] = static_cast<u8>(i * 31 + i / g.PageBytes() * 7);
  // Entry l is the four-byte little-endian number l, written over the pattern at the start of the
  // table block.
  for (u32 l = 0; l < kFsBlocks; ++l) hw::StoreLE32(&image[std::size_t{kTableBlock} * kPages * g.PageBytes() + 4 * l], l);
  return e2e::WriteImageFile(image, "mtk-job-" + std::string(g.name) + ".bin");
}

// The device, the image and the sockets' bad blocks of every MTK job.
nandjob::Job MtkJob(const PageGeometry& g, u32 scheme, const std::vector<Partition>& parts, bool fiveSettings) {
  // Start from the defaults and override what the MTK schemes depend on; the partition table, the
  // scheme id and the names of the settings are what differ between the two schemes tested here.
  nandjob::Job job = nandjob::DefaultJob();
  job.image = WriteImage(g);
  job.device.busWidth = g.busWidth;
  job.device.mainBytes = g.mainBytes;
  job.device.spareBytes = g.spareBytes;
  job.device.pagesPerBlock = kPages;
  job.device.blocks = kBlocks;
  job.device.maxBadBlocks = 8;
  job.features["Bad block handling type"] = scheme;
  // The MTK spare layouts put codes where a bad-block mark would be.
  job.features["Check BB Marker In DataFile"] = 0;
  // Sixteen partitions are set, numbered from 1, so entry n comes from parts[n - 1]. Those past
  // the end of the table get start 0xFFFFFFFF and size 0, which leaves no slot at a default value.
  for (u32 n = 1; n <= 16; ++n) {
    const std::string name = "MTK Partition " + std::to_string(n) + " ";
    const Partition p = n <= parts.size() ? parts[n - 1] : Partition{0xFFFFFFFFu, 0, 1, 0, 0};
    job.features[name + "Start"] = p.start;
    job.features[name + "Size"] = p.size;
    job.features[name + "CodeFlag"] = p.codeFlag;
    // The same mFlag value goes under a different key for the five-setting scheme, which also
    // takes the block limit.
    job.features[name + (fiveSettings ? "MRFlag" : "MFlag")] = p.mFlag;
    if (fiveSettings) job.features[name + "Max blocks"] = p.maxBlocks;
  }
  job.sockets[0].badBlocks = {};
  // One bad block in the code area and one in the FS region, so both placements shift
  // independently.
  job.sockets[1].badBlocks = {3, 12};
  // The FS start itself is bad, so the region header moves from 10 to 11 and the first FS block to
  // 12; block 100 changes the region's bad count but none of the placements.
  job.sockets[2].badBlocks = {kFsStart, 100};
  // Both bad blocks lie in the code area, so logical block 7 lands on 9, the last block below the
  // FS start.
  job.sockets[3].badBlocks = {1, 5};
  return job;
}

nandjob::Job FileTransJob(const PageGeometry& g) { return MtkJob(g, BBMgr_MTK::kId, kParts, false); }

// The k-th good block from `from`.
u32 Good(const std::set<u32>& bad, u32 k, u32 from) {
  // k counts from zero and bad blocks don't use it up: with 3 bad, Good(bad, 3, 0) passes 0, 1 and
  // 2 and returns 4. The loop has no upper bound; it ends because the set of bad blocks is finite,
  // so a result may lie beyond the device if the caller asks for too much.
  for (u32 blk = from;; ++blk) {
    if (bad.count(blk) != 0) continue;
    if (k-- == 0) return blk;
  }
}

class MtkFileTransJob : public ::testing::TestWithParam<PageGeometry> {
 protected:
  // The page as the device lays it out: on a 16-bit bus each pair of bytes arrives exchanged.
  std::vector<u8> DeviceOrder(std::vector<u8> page) const {
    // Exchanging pairs is its own inverse, so the same call turns image or device bytes into
    // readable little-endian order and back again.
    if (GetParam().busWidth == 16)
      for (std::size_t i = 0; i + 1 < page.size(); i += 2) std::swap(page[i], page[i + 1]);
    return page;
  }

  // Socket d's device holds the image over its good blocks with its own generated pages, and nothing else.
  void ExpectSocketLayout(const nandjob::Job& job, nandjob::JobSession& session, int dut) const {
    const PageGeometry& g = GetParam();
    const std::vector<u8>& image = session.programmer().host().Image();
    // Pages are classed by bus words, not bytes: 512 bytes on 16 bits are 256 words and take the
    // small spare layout.
    const bool large = g.mainBytes / (g.busWidth / 8) == 2048;
    const std::set<u32> bad(job.sockets[dut].badBlocks.begin(), job.sockets[dut].badBlocks.end());
    // Code blocks take the good blocks from 0 in order. In the region the first good block is
    // reserved for the header, hence the + 1 for FS blocks. With 10 and 100 bad, the header goes
    // to 11 and logical blocks 10 and 11 go to 12 and 13.
    auto phys = [&](u32 blk) {
      if (blk < kFsStart) return Good(bad, blk, 0);
      if (blk < kHeaderBlock) return Good(bad, blk - kFsStart + 1, kFsStart);
      return Good(bad, 0, kFsStart);
    };
    // The count covers the whole 256-block region, 10 to 265, and not just the blocks the image
    // fills, because the header reports it: block 100 counts although no image block would reach
    // it.
    const u32 badInRegion = static_cast<u32>(std::count_if(bad.begin(), bad.end(), [](u32 b) {
      return b >= kFsStart && b < kFsStart + 256;
    }));
    sim::NandPackage& device = *session.programmer().Device(dut);
    std::set<u32> written;
    for (u32 blk = 0; blk <= kHeaderBlock; ++blk) {
      // No partition covers logical blocks 8 and 9. The loop also ends before the table block, so
      // a copy of either on the device counts as an unexpected write.
      if (blk == 8 || blk == 9) continue;
      written.insert(phys(blk));
      for (u32 p = 0; p < kPages; ++p) {
        const auto at = image.begin() + (std::size_t{blk} * kPages + p) * g.PageBytes();
        std::vector<u8> expected = DeviceOrder(std::vector<u8>(at, at + g.PageBytes()));
        // This points into expected's buffer. The branch for untouched pages assigns a new vector
        // to expected, so it has to leave by continue before spare is used again.
        u8* spare = expected.data() + g.mainBytes;
        bool header = false;
        if (blk == 0 && p == 0) {
          // Eight 64-byte records fill the 512 bytes, and each names the second boot-code block at
          // offset 50; the five halfwords after it must read zero.
          for (u32 r = 0; r < 8; ++r) hw::StoreLE16(&expected[64 * r + 50], static_cast<u16>(phys(1)));
          for (u32 r = 0; r < 8; ++r)
            for (u32 j = 2; j <= 6; ++j) hw::StoreLE16(&expected[64 * r + 50 + 2 * (j - 1)], 0);
        } else if (blk == 2 && p == kPages - 1) {
          // Records are 16 bytes apart with the start block at offset 8. The first two name the
          // block-map partitions' first blocks and the other eight hold zero. With 1 and 5 bad,
          // logical 2 and 6 give 3 and 8.
          for (u32 j = 1; j <= 10; ++j) hw::StoreLE32(&expected[16 * j - 8], j < 3 ? phys(kParts[j].start) : 0);
          std::memcpy(&expected[12], "ENFB", 4);
          std::memcpy(&expected[28], "ENFB", 4);
          hw::StoreLE16(&expected[160], 2);
        } else if ((blk == 2 || blk == 6) && p == 0) {
          // The list starts with the partition's second block and runs one good block past its
          // end. For logical 6 with 1 and 5 bad it holds 9 for block 7 and then 10 for block 8,
          // which has no data of its own.
          for (u32 k = 0; k < (blk == 2 ? 3u : 2u); ++k) hw::StoreLE32(&expected[4 * k], phys(blk + 1 + k));
        } else if (blk == kHeaderBlock && p == 0) {
          // The same value stands at offset 64 of both 256-byte halves: with 10 and 100 bad it is
          // 2 + 12 = 14.
          hw::StoreLE32(&expected[64], badInRegion + 12);
          hw::StoreLE32(&expected[320], badInRegion + 12);
          header = true;
        } else {
          // Nothing was generated, so exchanging back restores the image's bytes for a raw
          // comparison, spare area included. A mismatch here ends the socket's check, while one on
          // a generated page lets it go on.
          expected = DeviceOrder(expected);
          ASSERT_EQ(device.ReadPageRaw(phys(blk), p), expected) << "DUT " << dut << " block " << blk << " page " << p;
          continue;
        }
        // Large header pages carry codes for the first two sectors only, at spare 8 and 24, with
        // the region value at 4. Small ones have the code at 0 and the value at 12. Neither gets
        // the checksum of the other generated pages.
        if (header && large) {
          ecc::GetECCVal(&expected[0], spare + 8);
          ecc::GetECCVal(&expected[512], spare + 24);
          hw::StoreLE32(spare + 4, badInRegion + 12);
        } else if (header) {
          ecc::GetECCVal(&expected[0], spare);
          hw::StoreLE32(spare + 12, badInRegion + 12);
        } else {
          for (u32 i = 0; i < (large ? 4u : 1u); ++i) ecc::GetECCVal(&expected[512 * i], spare + (large ? 44 + 4 * i : 8));
          u32 sum = 0;
          // The sum runs over the spare halfwords except the last, where its low 16 bits are
          // stored: offsets 0 to 12 into 14 on small pages, 0 to 60 into 62 on large ones. It has
          // to follow the codes because it includes them.
          for (u32 k = 0; k + 2 < g.spareBytes; k += 2) sum += hw::LoadLE16(spare + k);
          hw::StoreLE16(spare + g.spareBytes - 2, static_cast<u16>(sum));
        }
        EXPECT_EQ(DeviceOrder(device.ReadPageRaw(phys(blk), p)), expected)
            << "DUT " << dut << " generated block " << blk << " page " << p;
      }
    }
    e2e::ExpectNothingElseWritten(device, written, bad, dut);
  }
};

TEST_P(MtkFileTransJob, EachSocketHoldsTheImageOverItsGoodBlocksWithItsOwnGeneratedPages) {
  const nandjob::Job job = FileTransJob(GetParam());
  nandjob::JobSession session(job);
  const nandjob::JobOutcome outcome = e2e::RunJob(session);
  EXPECT_TRUE(outcome.Succeeded()) << nandjob::SummaryText(outcome);
  for (int dut = 0; dut < 4; ++dut) ExpectSocketLayout(job, session, dut);
}

TEST_P(MtkFileTransJob, ASocketWhoseBadBlocksPushItsCodeOntoTheFsStartIsTakenOutAndTheOthersAreProgrammed) {
  // Code blocks 0-7 below the FS start spare two blocks; socket 3's third bad block moves block 7 onto it.
  nandjob::Job job = FileTransJob(GetParam());
  // The good blocks are then 0, 2, 3, 5, 6, 7 and 9 for logical 0 to 6, and the next one is 10.
  job.sockets[3].badBlocks = {1, 4, 8};
  nandjob::JobSession session(job);
  const nandjob::JobOutcome outcome = e2e::RunJob(session);
  // The log numbers sockets from the other end: index 3 is reported as DUT1, and index 1 as DUT3
  // in the FS-area test. Failure texts written by these tests use the index.
  EXPECT_TRUE(e2e::Logged(outcome, "Found too many bad blocks in code area: 3, on DUT1, max allowed is 2 \n"));
  ASSERT_FALSE(outcome.sockets[3].failures.empty());
  // Bad-block marks may remain at 1, 4 and 8, so the check is that nothing reached the FS region,
  // not that the device is blank.
  for (const auto& page : session.programmer().Device(3)->NonErasedPages())
    EXPECT_LT(page.block, kFsStart) << "the rejected socket wrote block " << page.block;
  for (int dut = 0; dut < 3; ++dut) {
    EXPECT_TRUE(outcome.sockets[dut].failures.empty()) << dut;
    ExpectSocketLayout(job, session, dut);
  }
}

INSTANTIATE_TEST_SUITE_P(Geometries, MtkFileTransJob,
                         ::testing::Values(PageGeometry{"Small", 8, 512, 16}, PageGeometry{"Large", 8, 2048, 64},
                                           PageGeometry{"SixteenBit", 16, 512, 16}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(MtkFsAreaJob, ASocketWithMoreBadBlocksInTheFsAreaThanItSparesIsTakenOutAndTheOthersAreProgrammed) {
  nandjob::Job job = FileTransJob({"FsArea", 8, 512, 16});
  // The allowance must exceed the 239 bad blocks given below; MtkJob's value is 8.
  job.device.maxBadBlocks = 250;
  job.sockets[1].badBlocks.clear();
  // Blocks 20 to 258 all lie inside the region, and 239 is one more than the 238 that the message
  // allows.
  for (u32 b = 20; b < 20 + 239; ++b) job.sockets[1].badBlocks.push_back(b);
  nandjob::JobSession session(job);
  const nandjob::JobOutcome outcome = e2e::RunJob(session);
  EXPECT_TRUE(e2e::Logged(outcome, "Found too many bad blocks in FS area: 239, on DUT3, max allowed is 238 \n"));
  ASSERT_FALSE(outcome.sockets[1].failures.empty());
  EXPECT_TRUE(outcome.sockets[0].failures.empty());
  // The only pages permitted on the rejected socket are in its bad blocks, where their marks are.
  for (const auto& page : session.programmer().Device(1)->NonErasedPages())
    EXPECT_TRUE(page.block >= 20 && page.block < 20 + 239) << "the rejected socket wrote block " << page.block;
  EXPECT_FALSE(session.programmer().Device(0)->NonErasedPages().empty());
}

// FOTA: boot code, the FOTA block, a block-map partition with a reserve of 4, a "RESB" partition.
const std::vector<Partition> kFotaParts = {
    {0, 2, 1, 0, 0}, {2, 1, 1, 0, 0}, {3, 2, 1, 1, 4}, {7, 2, 1, 2, 0}, {kFsStart, 256, 0, 0, kFsBlocks}};

// A separate fixture gives these tests their own suite and instantiation while reusing DeviceOrder
// and the page geometry.
class MtkFdm45Job : public MtkFileTransJob {};

TEST_P(MtkFdm45Job, EachSocketHoldsTheFotaLayoutWithItsOwnListsAndVersionTwoCodes) {
  const PageGeometry& g = GetParam();
  nandjob::Job job = MtkJob(g, BBMgr_MTK_FDM45::kId, kFotaParts, true);
  job.features["Version"] = 2;
  job.features["Feature set"] = 0;
  nandjob::JobSession session(job);
  const nandjob::JobOutcome outcome = e2e::RunJob(session);
  EXPECT_TRUE(outcome.Succeeded()) << nandjob::SummaryText(outcome);
  const std::vector<u8>& image = session.programmer().host().Image();
  const u32 groups = g.mainBytes / (g.busWidth / 8) == 2048 ? 4 : 1;
  for (int dut = 0; dut < 4; ++dut) {
    const std::set<u32> bad(job.sockets[dut].badBlocks.begin(), job.sockets[dut].badBlocks.end());
    // Blocks 0-2 over the good blocks, partition 3 behind the FOTA block, partition 4 four behind 3's start.
    std::map<u32, u32> phys;
    for (u32 i = 0; i < 3; ++i) phys[i] = Good(bad, i, 0);
    // Partition positions chain, so the order of these steps matters. With 1 and 5 bad, logical 0
    // to 2 take 0, 2 and 3, partition 3 takes 4 and 6, and partition 4 starts its search at 4 + 4
    // and takes 8 and 9.
    for (u32 k = 0; k < 2; ++k) phys[3 + k] = Good(bad, k, phys[2] + 1);
    for (u32 k = 0; k < 2; ++k) phys[7 + k] = Good(bad, k, phys[3] + 4);
    for (u32 l = 0; l < kFsBlocks; ++l) phys[kFsStart + l] = Good(bad, l + 1, kFsStart);
    phys[kHeaderBlock] = Good(bad, 0, kFsStart);
    const u32 badInRegion = static_cast<u32>(std::count_if(bad.begin(), bad.end(), [](u32 b) {
      return b >= kFsStart && b < kFsStart + 256;
    }));
    sim::NandPackage& device = *session.programmer().Device(dut);
    std::set<u32> written;
    // Only placed logical blocks are in the map, so the gaps at 5, 6 and 9 and the table block are
    // passed over. The lookups below use keys already present, since operator[] would otherwise
    // add entries.
    for (const auto& [blk, at] : phys) {
      written.insert(at);
      for (u32 p = 0; p < kPages; ++p) {
        const auto from = image.begin() + (std::size_t{blk} * kPages + p) * g.PageBytes();
        std::vector<u8> expected = DeviceOrder(std::vector<u8>(from, from + g.PageBytes()));
        bool header = false;
        if (blk == 0 && p == 0) {
          for (u32 r = 0; r < 8; ++r)
            for (u32 j = 1; j <= 6; ++j) hw::StoreLE16(&expected[64 * r + 50 + 2 * (j - 1)], j < 2 ? phys[1] : 0);
        } else if (blk == 2 && p == 0) {
          // The 31 characters are copied without a terminating zero. This page keeps the image's
          // spare bytes, so it is compared here, before the code generation below.
          std::memcpy(expected.data(), "MTK_FOTA_SUPER_BLOCK_HEADER_V01", 31);
          EXPECT_EQ(DeviceOrder(device.ReadPageRaw(at, p)), expected) << "DUT " << dut << " FOTA header";
          continue;
        } else if (blk == 2 && p == 1) {
          hw::StoreLE32(&expected[4], 2);
          // A record holds the first block, the last data block and the last block available. The
          // reserve of 4 ends partition 3 at its start + 3, giving 4, 6, 7 with 1 and 5 bad;
          // partition 4 has no reserve and repeats its last block.
          const u32 records[2][3] = {{phys[3], phys[4], phys[3] + 3}, {phys[7], phys[8], phys[8]}};
          // The fill order matters: clear the area, set the 16 bytes from 128 to FF, then write
          // the records at 8 to 31.
          std::fill(&expected[8], &expected[268], 0);
          std::fill(&expected[128], &expected[144], 0xFF);
          for (u32 r = 0; r < 2; ++r)
            for (u32 f = 0; f < 3; ++f) hw::StoreLE32(&expected[8 + 12 * r + 4 * f], records[r][f]);
          u32 sum = 0;
          // The 67 words ahead of offset 268 are added modulo 2^32, so this comes after all the
          // fields, including the FF bytes.
          for (u32 k = 0; k < 268; k += 4) sum += hw::LoadLE32(&expected[k]);
          hw::StoreLE32(&expected[268], sum);
        } else if (blk == 2 && p == 2) {
          for (u32 r = 0; r < 10; ++r) hw::StoreLE32(&expected[16 * r + 8], r == 0 ? phys[3] : r == 1 ? phys[7] : 0);
          std::memcpy(&expected[12], "ENFB", 4);
          // The tag follows the partition's flag: 1 gives ENFB and 2 gives RESB.
          std::memcpy(&expected[28], "RESB", 4);
          hw::StoreLE32(&expected[160], 2);
        } else if (blk == 3 && p == 0) {
          hw::StoreLE32(&expected[0], phys[4]);
          hw::StoreLE32(&expected[4], 0xFFFFFFFFu);  // logical block 5 lies between the partitions
        } else if (blk == kHeaderBlock && p == 0) {
          hw::StoreLE32(&expected[64], badInRegion + 12);
          hw::StoreLE32(&expected[320], badInRegion + 12);
          header = true;
        } else {
          ASSERT_EQ(DeviceOrder(device.ReadPageRaw(at, p)), expected) << "DUT " << dut << " block " << blk << " page " << p;
          continue;
        }
        u8* spare = expected.data() + g.mainBytes;
        // Each 512-byte sector has 16 spare bytes with a code per 256-byte half at 8 and 11; a
        // header adds one at 14 over the start of those spare bytes. A large header page gets this
        // for two sectors, and the other two keep the image's spare bytes.
        for (u32 i = 0; i < (header ? std::min(groups, 2u) : groups); ++i) {
          ecc::make_ecc_256_ECC2(spare + 16 * i + 8, &expected[512 * i]);
          ecc::make_ecc_256_ECC2(spare + 16 * i + 11, &expected[512 * i + 256]);
          if (header) ecc::make_ecc_8_ECC2(spare + 16 * i + 14, spare + 16 * i);
        }
        EXPECT_EQ(DeviceOrder(device.ReadPageRaw(at, p)), expected)
            << "DUT " << dut << " generated block " << blk << " page " << p;
      }
    }
    e2e::ExpectNothingElseWritten(device, written, bad, dut);
  }
}

INSTANTIATE_TEST_SUITE_P(Geometries, MtkFdm45Job,
                         ::testing::Values(PageGeometry{"Small", 8, 512, 16}, PageGeometry{"Large", 8, 2048, 64},
                                           PageGeometry{"SixteenBit", 16, 512, 16}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
