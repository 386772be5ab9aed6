// The MTK WCT/SE2/CS5 images end to end. Format 3 with an FMD4 file system: each socket's devices must hold
// the image over its good blocks, its FS region from the region's physical start, and the pages that name
// its physical blocks generated for it. Format 3 with an FMD5 file system: the code partitions on the blocks
// the FS map table gives them, each region's data blocks on their own or their group's replacement blocks,
// and each region's mapping table with the socket's replacements. V306 in format 1.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>

#include "E2eJob.h"
#include "JobFile.h"
#include "JobRunner.h"
#include "SchemeJobs.h"
#include "ecc/HammingWords.h"
#include "hw/ByteOrder.h"
#include "schemes/MtkFmd5Model.h"
#include "schemes/fs/BBMgr_MTK_WCT.h"
#include "schemes/fs/BBMgr_MTK_WCT_V306.h"

namespace {
constexpr u32 kPages = 4;
constexpr u32 kBlocks = 272;
// Boot code 0-1, partition 1 (the FOTA list) at 2, a block-map partition 3-4, six FS blocks from 5, the
// region header at 11, the map table at block 12; the region on physical blocks 10 to 265.
constexpr u32 kFsStart = 5;
constexpr u32 kFsBlocks = 6;
constexpr u32 kHeaderBlock = kFsStart + kFsBlocks;
constexpr u32 kTableBlock = kHeaderBlock + 1;
constexpr u32 kImageBlocks = kTableBlock + 1;
constexpr u32 kRegionStart = 10;

struct Form {
  const char* name;
  u32 busWidth;
  u32 mainBytes;
  u32 spareBytes;
  u32 eccVersion;
  u32 scheme = BBMgr_MTK_WCT::kId;
  u32 partition1Attr = 0;  // FMD5 jobs: 0x40 rotates partition 1 with V306
  u32 PageBytes() const { return mainBytes + spareBytes; }
  u32 BlockBytes() const { return PageBytes() * kPages; }
  bool Large() const { return mainBytes == 2048; }
  fmd5::Shape Fmd5Shape() const { return {mainBytes, spareBytes, kPages, busWidth}; }
};

// The page as the device lays it out: on a 16-bit bus each pair of bytes arrives exchanged.
std::vector<u8> DeviceOrder(std::vector<u8> page, u32 busWidth) {
  if (busWidth == 16)
    for (std::size_t i = 0; i + 1 < page.size(); i += 2) std::swap(page[i], page[i + 1]);
  return page;
}

// A pattern image whose map table holds the count 6 and the FS blocks 0 to 5, in device byte order.
std::vector<u8> Image(const Form& f) {
  std::vector<u8> image(std::size_t{kImageBlocks} * f.BlockBytes());
  for (std::size_t i = 0; i < image.size(); ++i) image[i] = static_cast<u8>(i * 29 + i / f.PageBytes() * 5);
  std::vector<u8> table(4 * (kFsBlocks + 1));
  hw::StoreLE32(&table[0], kFsBlocks);
  for (u32 l = 0; l < kFsBlocks; ++l) hw::StoreLE32(&table[4 + 4 * l], l);
  table = DeviceOrder(table, f.busWidth);
  std::copy(table.begin(), table.end(), image.begin() + std::size_t{kTableBlock} * f.BlockBytes());
  return image;
}

struct Partition {
  u32 start, size, attr;
};

// "Max Partitions" and the four settings of each partition, without reserves.
void SetPartitions(nandjob::Job& job, const std::vector<Partition>& parts) {
  job.features["Max Partitions"] = static_cast<u32>(parts.size());
  for (u32 i = 0; i < parts.size(); ++i) {
    const std::string name = "MTK Partition " + std::to_string(i) + " ";
    job.features[name + "Start"] = parts[i].start;
    job.features[name + "Size"] = parts[i].size;
    job.features[name + "Attribute"] = parts[i].attr;
    job.features[name + "Max Blks"] = 0;
  }
}

// A job of the form's device and scheme over `image`.
nandjob::Job DeviceJob(const Form& f, const std::vector<u8>& image, const std::string& file, u32 blocks) {
  nandjob::Job job = nandjob::DefaultJob();
  job.image = e2e::WriteImageFile(image, file + "-" + f.name + ".bin");
  job.device.busWidth = f.busWidth;
  job.device.mainBytes = f.mainBytes;
  job.device.spareBytes = f.spareBytes;
  job.device.pagesPerBlock = kPages;
  job.device.blocks = blocks;
  job.device.maxBadBlocks = 8;
  job.features["Bad block handling type"] = f.scheme;
  // The MTK spare layouts put codes where a bad-block mark would be.
  job.features["Check BB Marker In DataFile"] = 0;
  job.features["ECC Version"] = f.eccVersion;
  return job;
}

nandjob::Job WctJob(const Form& f) {
  nandjob::Job job = DeviceJob(f, Image(f), "mtk-wct-job", kBlocks);
  job.features["Feature set"] = 3;
  job.features["FielSystem Start Block"] = kFsStart;
  job.features["FielSystem Start Physical Block"] = kRegionStart;
  job.features["FileSystem Physical number of Blocks"] = 256;
  job.features["Map Table Offset"] = kTableBlock * f.BlockBytes();
  SetPartitions(job, {{0, 2, 0}, {2, 1, 0}, {3, 2, 0x01}});
  job.sockets[0].badBlocks = {};
  job.sockets[1].badBlocks = {3, 12};
  job.sockets[2].badBlocks = {kRegionStart, 100};
  job.sockets[3].badBlocks = {1, 5};
  return job;
}

u32 Good(const std::set<u32>& bad, u32 k, u32 from) {
  for (u32 blk = from;; ++blk) {
    if (bad.count(blk) != 0) continue;
    if (k-- == 0) return blk;
  }
}

// The spare values of a generated page, computed here from the layouts' offsets; a header page without a
// value keeps the image's bytes there.
void WriteSpare(const Form& f, std::vector<u8>& page, bool header, std::optional<u32> value) {
  u8* spare = page.data() + f.mainBytes;
  const u32 sectors = f.Large() ? 4 : 1;
  if (f.eccVersion == 2) {
    for (u32 i = 0; i < sectors; ++i) {
      ecc::make_ecc_256_ECC2(spare + 16 * i + 8, &page[512 * i]);
      ecc::make_ecc_256_ECC2(spare + 16 * i + 11, &page[512 * i + 256]);
      if (header) ecc::make_ecc_8_ECC2(spare + 16 * i + 14, spare + 16 * i);
    }
    return;
  }
  if (header) {
    for (u32 i = 0; i < sectors; ++i) ecc::GetECCVal(&page[512 * i], spare + (f.Large() ? 16 * i + 8 : 0));
    if (value) hw::StoreLE32(spare + (f.Large() ? 4 : 12), *value);
    return;
  }
  for (u32 i = 0; i < sectors; ++i) ecc::GetECCVal(&page[512 * i], spare + (f.Large() ? 44 + 4 * i : 8));
  u32 sum = 0;
  for (u32 k = 0; k + 2 < f.spareBytes; k += 2) sum += hw::LoadLE16(spare + k);
  hw::StoreLE16(spare + f.spareBytes - 2, static_cast<u16>(sum));
}

std::vector<u8> ImagePage(const Form& f, const std::vector<u8>& image, u32 blk, u32 p) {
  const auto at = image.begin() + (std::size_t{blk} * kPages + p) * f.PageBytes();
  return DeviceOrder(std::vector<u8>(at, at + f.PageBytes()), f.busWidth);
}

// A generated page's spare layout.
struct Spare {
  bool header = false;
  std::optional<u32> value;
};
// Rewrites the image page of logical block blk as the socket gets it; nothing for a page whose spare area is
// the image's.
using PageRule = std::function<std::optional<Spare>(u32 blk, u32 page, std::vector<u8>& expected)>;

// Every page of each logical block in phys on its block of DUT dut's device, in device order; the device
// holds nothing else but its bad blocks.
void ExpectDevice(const Form& f, nandjob::JobSession& session, int dut, const std::map<u32, u32>& phys,
                  const std::set<u32>& bad, const std::vector<u8>& image, const PageRule& rule) {
  sim::NandPackage& device = *session.programmer().Device(dut);
  std::set<u32> written;
  for (const auto& [blk, at] : phys) {
    written.insert(at);
    for (u32 p = 0; p < kPages; ++p) {
      std::vector<u8> expected = ImagePage(f, image, blk, p);
      if (const std::optional<Spare> spare = rule(blk, p, expected)) WriteSpare(f, expected, spare->header, spare->value);
      ASSERT_EQ(DeviceOrder(device.ReadPageRaw(at, p), f.busWidth), expected)
          << "DUT " << dut << " block " << blk << " page " << p;
    }
  }
  e2e::ExpectNothingElseWritten(device, written, bad, dut);
}

class MtkWctJob : public ::testing::TestWithParam<Form> {};

TEST_P(MtkWctJob, EachSocketHoldsTheCodeAreaTheFsRegionAndItsOwnGeneratedPages) {
  const Form& f = GetParam();
  const nandjob::Job job = WctJob(f);
  nandjob::JobSession session(job);
  const nandjob::JobOutcome outcome = e2e::RunJob(session);
  EXPECT_TRUE(outcome.Succeeded()) << nandjob::SummaryText(outcome);
  const std::vector<u8> image = Image(f);
  for (int dut = 0; dut < 4; ++dut) {
    const std::set<u32> bad(job.sockets[dut].badBlocks.begin(), job.sockets[dut].badBlocks.end());
    std::map<u32, u32> phys;
    for (u32 L = 0; L < kFsStart; ++L) phys[L] = Good(bad, L, 0);
    for (u32 l = 0; l < kFsBlocks; ++l) phys[kFsStart + l] = Good(bad, l + 1, kRegionStart);
    phys[kHeaderBlock] = Good(bad, 0, kRegionStart);
    const u32 value = 12 + static_cast<u32>(std::count_if(bad.begin(), bad.end(), [](u32 b) {
                        return b >= kRegionStart && b < kRegionStart + 256;
                      }));
    ExpectDevice(f, session, dut, phys, bad, image, [&](u32 blk, u32 p, std::vector<u8>& expected) -> std::optional<Spare> {
      if (blk == 0 && p == 0) {
        for (u32 r = 0; r < 8; ++r)
          for (u32 j = 1; j <= 6; ++j) hw::StoreLE16(&expected[64 * r + 48 + 2 * j], j == 1 ? phys[1] : 0);
      } else if (blk == 2 && p == kPages - 1) {
        for (u32 r = 0; r < 10; ++r) hw::StoreLE32(&expected[16 * r + 8], r == 0 ? phys[2] : r == 1 ? phys[3] : 0);
        std::memcpy(&expected[16 + 12], "ENFB", 4);
        hw::StoreLE32(&expected[160], 2);
      } else if (blk == 3 && p == 0) {
        hw::StoreLE32(&expected[0], phys[4]);
        hw::StoreLE32(&expected[4], phys[5]);
      } else if (blk == kHeaderBlock && p == 0) {
        expected = ImagePage(f, image, kHeaderBlock, kPages - 1);  // the page ahead of the map table
        hw::StoreLE32(&expected[64], value);
        hw::StoreLE32(&expected[320], value);
        return Spare{true, value};
      } else {
        return std::nullopt;
      }
      return Spare{};
    });
  }
}

INSTANTIATE_TEST_SUITE_P(Forms, MtkWctJob,
                         ::testing::Values(Form{"Small", 8, 512, 16, 0}, Form{"Large", 8, 2048, 64, 0},
                                           Form{"SixteenBit", 16, 512, 16, 0}, Form{"LargeVersion2", 8, 2048, 64, 2},
                                           // V306 lays out the FMD4 formats alike.
                                           Form{"V306", 8, 512, 16, 0, BBMgr_MTK_WCT_V306::kId}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(MtkWctFsJob, ASocketWithMoreBadBlocksInTheRegionThanItSparesIsTakenOutAndTheOthersAreProgrammed) {
  nandjob::Job job = WctJob({"FsArea", 8, 512, 16, 0});
  job.device.maxBadBlocks = 250;
  job.sockets[2].badBlocks.clear();
  for (u32 b = 20; b < 20 + 239; ++b) job.sockets[2].badBlocks.push_back(b);
  nandjob::JobSession session(job);
  const nandjob::JobOutcome outcome = e2e::RunJob(session);
  EXPECT_TRUE(e2e::Logged(outcome, "Found too many bad blocks in FS area: 239, on DUT2, max allowed is 238 \n"));
  ASSERT_FALSE(outcome.sockets[2].failures.empty());
  for (int dut : {0, 1, 3}) EXPECT_TRUE(outcome.sockets[dut].failures.empty()) << dut;
  // The taken-out socket holds no more than its bad blocks' marks.
  const auto taken = session.programmer().Device(2)->NonErasedPages();
  EXPECT_TRUE(std::all_of(taken.begin(), taken.end(),
                          [](const auto& page) { return page.block >= 20 && page.block < 20 + 239; }));
  EXPECT_FALSE(session.programmer().Device(0)->NonErasedPages().empty());
}

// V306 format 1 over 16 image blocks: boot code, partition 1 with the ex-header copies in blocks 1 and 2, the
// FOTA block 3, partition 3 five good blocks further, a bit-0x40 block-map partition, the U-Image and the
// B-Image last.
constexpr u32 kFormat1Blocks = 16;
const std::vector<Partition> kFormat1Parts = {{0, 1, 0}, {1, 2, 0}, {3, 1, 0}, {4, 2, 0}, {8, 2, 0x40}, {12, 1, 0x10}, {14, 1, 0x80}};

TEST(MtkWctV306Job, EachSocketHoldsTheFormatOneImageWithItsExHeaderFotaAndBlockMapPages) {
  const Form f{"V306Format1", 8, 512, 16, 0, BBMgr_MTK_WCT_V306::kId};
  std::vector<u8> image(std::size_t{kFormat1Blocks} * f.BlockBytes());
  for (std::size_t i = 0; i < image.size(); ++i) image[i] = static_cast<u8>(i * 13 + i / f.PageBytes() * 3);
  nandjob::Job job = DeviceJob(f, image, "mtk-wct-v306", 64);
  job.features["Feature set"] = 1;
  job.features["Ex-Header Block"] = 1 | 2u << 16;
  job.features["Ex-Header Addr"] = 448;
  SetPartitions(job, kFormat1Parts);
  job.sockets[1].badBlocks = {2};
  job.sockets[2].badBlocks = {4, 20};
  job.sockets[3].badBlocks = {9, 10};
  nandjob::JobSession session(job);
  const nandjob::JobOutcome outcome = e2e::RunJob(session);
  EXPECT_TRUE(outcome.Succeeded()) << nandjob::SummaryText(outcome);
  for (int dut = 0; dut < 4; ++dut) {
    const std::set<u32> bad(job.sockets[dut].badBlocks.begin(), job.sockets[dut].badBlocks.end());
    auto phys = [&](u32 L) { return Good(bad, L < 4 ? L : L + 5, 0); };
    // The record: block 1's 128 bytes from 448 with partition 1's blocks at 32, 36 and 72.
    const std::vector<u8> first = ImagePage(f, image, 1, 0);
    const std::vector<u8> next = ImagePage(f, image, 1, 1);
    std::vector<u8> record(first.begin() + 448, first.begin() + 512);
    record.insert(record.end(), next.begin(), next.begin() + 64);
    hw::StoreLE32(&record[32], phys(1));
    hw::StoreLE32(&record[36], phys(2));
    hw::StoreLE32(&record[72], phys(2));
    u32 x = 0;
    for (u32 at = 0; at < 128; at += 4) x ^= hw::LoadLE32(&record[at]);
    std::map<u32, u32> placed;
    for (u32 blk : {0u, 1u, 2u, 3u, 4u, 5u, 8u, 9u, 12u, 14u}) placed[blk] = phys(blk);
    ExpectDevice(f, session, dut, placed, bad, image, [&](u32 blk, u32 p, std::vector<u8>& expected) -> std::optional<Spare> {
      if (blk == 0 && p == 0) {
        for (u32 r = 0; r < 8; ++r) {
          hw::StoreLE32(&expected[64 * r + 24], hw::LoadLE32(&expected[64 * r + 24]) ^ x);
          for (u32 j = 1; j <= 6; ++j) hw::StoreLE16(&expected[64 * r + 48 + 2 * j], 0);
        }
      } else if ((blk == 1 || blk == 2) && p == 0) {
        hw::StoreLE32(&expected[448 + 32], phys(1));
        hw::StoreLE32(&expected[448 + 36], phys(2));
      } else if ((blk == 1 || blk == 2) && p == 1) {
        hw::StoreLE32(&expected[72 - 64], phys(2));
      } else if (blk == 3 && p == 0) {
        std::memcpy(expected.data(), "MTK_FOTA_SUPER_BLOCK_HEADER_V01", 31);
        return std::nullopt;
      } else if (blk == 3 && p == 1) {
        hw::StoreLE32(&expected[4], 2);
        std::fill(&expected[8], &expected[268], 0);
        const u32 fields[] = {phys(4), phys(5), phys(5), phys(8), phys(9), phys(9)};
        for (u32 k = 0; k < 6; ++k) hw::StoreLE32(&expected[8 + 4 * k], fields[k]);
        const u32 slot[] = {phys(12), phys(12), phys(14), phys(14)};
        for (u32 k = 0; k < 4; ++k) hw::StoreLE32(&expected[128 + 4 * k], slot[k]);
        u32 sum = 0;
        for (u32 at = 0; at < 268; at += 4) sum += hw::LoadLE32(&expected[at]);
        hw::StoreLE32(&expected[268], sum);
      } else if (blk == 3 && p == 2) {
        const u32 values[] = {0, phys(4), phys(8), 0, 0, 0, 0, 0, 0, 0};
        for (u32 r = 0; r < 10; ++r)
          if (r != 3) hw::StoreLE32(&expected[16 * r + 8], values[r]);  // record 3 is the U-Image's
        hw::StoreLE32(&expected[160], 3);
      } else if (blk == 8 && p == 0) {
        hw::StoreLE32(&expected[0], phys(9));
        hw::StoreLE32(&expected[4], phys(10));
      } else {
        return std::nullopt;
      }
      return Spare{};
    });
  }
}

// FMD5: header block 0 with the map table (its entries crossing into page 1 on small pages), partition 0 at
// 1-2, partition 1 (the FOTA list) at 3-4, a block-map partition at 5-6; the FS disk of twelve blocks from 10
// in two regions, region 1's mapping table over two small pages.
constexpr u32 kFmd5ImageBlocks = 22;
constexpr u32 kFmd5TableOffset = 480;
const std::vector<u32> kFmd5Table = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11};
const std::vector<fmd5::Region> kFmd5Regions = {
    {10, 1, 2, 4, 24, 4, {{30, 0}, {31, 1}, {32, 0}, {33, 1}, {34, 0}, {35, 1}, {36, 0}, {37, 1}, {38, 0}, {39, 0}}},
    {16, 2, 1, 3, 600, 3, {{40, 0}, {41, 0}, {42, 0}, {43, 0}, {44, 0}, {45, 0}, {46, 0}, {47, 0}}}};

std::vector<u8> Fmd5Image(const Form& f) {
  std::vector<u8> image(std::size_t{kFmd5ImageBlocks} * f.BlockBytes());
  for (std::size_t i = 0; i < image.size(); ++i) image[i] = static_cast<u8>(i * 31 + i / f.PageBytes() * 7);
  fmd5::WriteTable(image, f.Fmd5Shape(), kFmd5TableOffset, kFmd5Table);
  for (const fmd5::Region& r : kFmd5Regions) fmd5::WriteRegion(image, f.Fmd5Shape(), r);
  return image;
}

// DUT 1: a data block; DUT 2: partition 0 and two data blocks of one group; DUT 3: a table entry of
// partition 1, region 0's mapping-table candidate and two of region 1's data blocks.
nandjob::Job Fmd5Job(const Form& f) {
  nandjob::Job job = DeviceJob(f, Fmd5Image(f), "mtk-wct-fmd5", 64);
  job.features["FMD Version"] = 0x0500;
  job.features["Feature set"] = 3;
  job.features["Map Table Offset"] = kFmd5TableOffset;
  job.features["FielSystem Start Block"] = 10;
  job.features["FielSystem Start Physical Block"] = 30;
  SetPartitions(job, {{1, 2, 0}, {3, 2, f.partition1Attr}, {5, 2, 0x01}});
  job.sockets[1].badBlocks = {30};
  job.sockets[2].badBlocks = {1, 31, 33};
  job.sockets[3].badBlocks = {4, 39, 40, 41};
  return job;
}

class MtkWctFmd5Job : public ::testing::TestWithParam<Form> {};

TEST_P(MtkWctFmd5Job, EachSocketHoldsItsCodeBlocksItsReplacedFsBlocksAndItsMappingTables) {
  const Form& f = GetParam();
  const nandjob::Job job = Fmd5Job(f);
  nandjob::JobSession session(job);
  const nandjob::JobOutcome outcome = e2e::RunJob(session);
  EXPECT_TRUE(outcome.Succeeded()) << nandjob::SummaryText(outcome);
  const std::vector<u8> image = Fmd5Image(f);
  const bool rotated = f.scheme == BBMgr_MTK_WCT_V306::kId && f.partition1Attr == 0x40;
  const std::vector<fmd5::Code> code = {{1, 2}, {3, 2, rotated}, {5, 2}};
  for (int dut = 0; dut < 4; ++dut) {
    const std::set<u32> bad(job.sockets[dut].badBlocks.begin(), job.sockets[dut].badBlocks.end());
    const fmd5::Socket m = fmd5::Place(code, kFmd5Table, kFmd5Regions, bad);
    ExpectDevice(f, session, dut, m.phys, bad, image, [&](u32 blk, u32 p, std::vector<u8>& expected) -> std::optional<Spare> {
      if (blk == 1 && p == 0) {
        for (u32 r = 0; r < 8; ++r)
          for (u32 j = 1; j <= 6; ++j) hw::StoreLE16(&expected[64 * r + 48 + 2 * j], j == 1 ? m.phys.at(2) : 0);
      } else if (blk == 3 && p == kPages - 1) {
        // Table indexes, not blocks.
        for (u32 r = 0; r < 10; ++r) hw::StoreLE32(&expected[16 * r + 8], r == 0 ? m.index.at(3) : r == 1 ? m.index.at(5) : 0);
        std::memcpy(&expected[16 + 12], "ENFB", 4);
        hw::StoreLE32(&expected[160], 2);
      } else if (blk == 5 && p == 0) {
        hw::StoreLE32(&expected[0], m.index.at(6));
        hw::StoreLE32(&expected[4], 0xFFFFFFFFu);
      } else if (const u32 r = blk == 11 ? 0 : 1; (blk == 11 || blk == 18) && p * f.mainBytes < kFmd5Regions[r].tableBytes) {
        expected = fmd5::MappingTablePage(expected, f.Fmd5Shape(), m, r, kFmd5Regions[r], p);
        return Spare{true, std::nullopt};
      } else {
        return std::nullopt;
      }
      return Spare{};
    });
  }
}

INSTANTIATE_TEST_SUITE_P(Forms, MtkWctFmd5Job,
                         ::testing::Values(Form{"Small", 8, 512, 16, 0}, Form{"SixteenBit", 16, 512, 16, 0},
                                           Form{"LargeVersion2", 8, 2048, 64, 2},
                                           Form{"V306", 8, 512, 16, 0, BBMgr_MTK_WCT_V306::kId},
                                           Form{"V306Rotated", 8, 512, 16, 0, BBMgr_MTK_WCT_V306::kId, 0x40}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(MtkWctFmd5FailJob, ASocketWhoseGroupRunsOutIsTakenOutAndTheOthersAreProgrammed) {
  for (u32 id : {BBMgr_MTK_WCT::kId, BBMgr_MTK_WCT_V306::kId}) {
    SCOPED_TRACE(id);
    nandjob::Job job = Fmd5Job({"GroupRunsOut", 8, 512, 16, 0, id});
    // Group 1 of region 0 has the reserve entries 5 and 7 only.
    job.sockets[1].badBlocks = {31, 33, 35};
    nandjob::JobSession session(job);
    const nandjob::JobOutcome outcome = e2e::RunJob(session);
    EXPECT_TRUE(e2e::Logged(outcome, "Found too many bad blocks on DUT3, Can not allocate FS remap block \n"));
    ASSERT_FALSE(outcome.sockets[1].failures.empty());
    for (int dut : {0, 2, 3}) EXPECT_TRUE(outcome.sockets[dut].failures.empty()) << dut;
    // The taken-out socket holds no more than its bad blocks' marks.
    for (const auto& page : session.programmer().Device(1)->NonErasedPages())
      EXPECT_TRUE(page.block == 31 || page.block == 33 || page.block == 35) << page.block;
    EXPECT_FALSE(session.programmer().Device(0)->NonErasedPages().empty());
  }
}

}  // namespace
