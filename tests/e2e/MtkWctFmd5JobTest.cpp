// The MTK WCT/SE2/CS5 images with an FMD5 file system end to end: each socket's devices must hold the code
// partitions on the blocks the FS map table gives them, each region's data blocks on their own or their
// group's replacement blocks, and the generated pages (boot header, FOTA list, block map, mapping tables).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <set>
#include <string>
#include <vector>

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
// Programs an FMD5 image on four sockets with different bad blocks and compares every placed page
// with a model. Fmd5Job writes the image and the settings, and fmd5::Place computes from the same
// partitions, table and regions where each logical block belongs. The test rebuilds the image in
// memory, overwrites the fields that depend on the socket, lets WriteSpare renew the codes and
// compares in plain byte order. The partitions in Fmd5Job and the code list in the test describe
// the same layout and must change together. A last test exhausts one replacement group.
constexpr u32 kPages = 4;
constexpr u32 kImageBlocks = 22;
constexpr u32 kTableOffset = 480;
// Header block 0 with the map table, partition 0 at 1-2, partition 1 (the FOTA list) at 3-4, a block-map
// partition at 5-6; the FS disk of twelve blocks from 10 in two regions.
const std::vector<u32> kTable = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11};
// Each pair is a device block and its group, and a bad data block is replaced from its own group.
// In region 0 the entries 0 to 3 hold data and later ones are reserve, so 31 and 33 both draw on
// group 1.
const std::vector<fmd5::Region> kRegions = {
    {10, 1, 2, 4, 24, 4, {{30, 0}, {31, 1}, {32, 0}, {33, 1}, {34, 0}, {35, 1}, {36, 0}, {37, 1}, {38, 0}, {39, 0}}},
    {16, 2, 1, 3, 600, 3, {{40, 0}, {41, 0}, {42, 0}, {43, 0}, {44, 0}, {45, 0}, {46, 0}, {47, 0}}}};

// The last two members have defaults, so a form that leaves them out runs the plain WCT scheme
// with partition 1 not rotated.
struct Form {
  const char* name;
  u32 busWidth;
  u32 mainBytes;
  u32 spareBytes;
  u32 eccVersion;
  u32 scheme = BBMgr_MTK_WCT::kId;
  u32 partition1Attr = 0;  // 0x40: V306 rotates it
  fmd5::Shape Shape() const { return {mainBytes, spareBytes, kPages, busWidth}; }
  // Here the class depends on bytes alone, not on the bus width.
  bool Large() const { return mainBytes == 2048; }
};

std::vector<u8> DeviceOrder(std::vector<u8> page, u32 busWidth) {
  if (busWidth == 16)
    for (std::size_t i = 0; i + 1 < page.size(); i += 2) std::swap(page[i], page[i + 1]);
  return page;
}

std::vector<u8> Image(const Form& f) {
  std::vector<u8> image(std::size_t{kImageBlocks} * f.Shape().BlockBytes());
  for (std::size_t i = 0; i < image.size(); ++i) image[i] = static_cast<u8>(i * 31 + i / f.Shape().PageBytes() * 7);
  // The table and the regions go over the pattern, so the fill has to come first. The result
  // depends on the form alone, which lets the test call this again instead of reading the file
  // back.
  fmd5::WriteTable(image, f.Shape(), kTableOffset, kTable);
  for (const fmd5::Region& r : kRegions) fmd5::WriteRegion(image, f.Shape(), r);
  return image;
}

nandjob::Job Fmd5Job(const Form& f) {
  nandjob::Job job = nandjob::DefaultJob();
  job.image = e2e::WriteImageFile(Image(f), "mtk-wct-fmd5-" + std::string(f.name) + ".bin");
  job.device.busWidth = f.busWidth;
  job.device.mainBytes = f.mainBytes;
  job.device.spareBytes = f.spareBytes;
  job.device.pagesPerBlock = kPages;
  job.device.blocks = 64;
  job.device.maxBadBlocks = 8;
  job.features["Bad block handling type"] = f.scheme;
  job.features["Check BB Marker In DataFile"] = 0;
  job.features["FMD Version"] = 0x0500;
  job.features["Feature set"] = 3;
  job.features["ECC Version"] = f.eccVersion;
  job.features["Map Table Offset"] = kTableOffset;
  // Logical block 10 corresponds to device block 30, the first entry of region 0. The key is a
  // plain string, so a changed spelling would set a different feature.
  job.features["FielSystem Start Block"] = 10;
  job.features["FielSystem Start Physical Block"] = 30;
  job.features["Max Partitions"] = 3;
  // Start, size and attribute; partitions are numbered from 0 here. The attribute 0x01 of the
  // third makes it the block-map partition.
  const u32 parts[3][3] = {{1, 2, 0}, {3, 2, f.partition1Attr}, {5, 2, 0x01}};
  for (u32 i = 0; i < 3; ++i) {
    const std::string name = "MTK Partition " + std::to_string(i) + " ";
    job.features[name + "Start"] = parts[i][0];
    job.features[name + "Size"] = parts[i][1];
    job.features[name + "Attribute"] = parts[i][2];
    job.features[name + "Max Blks"] = 0;
  }
  // Block 30 is a data block of region 0.
  job.sockets[1].badBlocks = {30};
  // Block 1 belongs to partition 0, while 31 and 33 are data blocks of one group, so two
  // replacements come from the same reserve.
  job.sockets[2].badBlocks = {1, 31, 33};
  // Block 4 is a table entry of partition 1, 39 the candidate for region 0's mapping table, and 40
  // and 41 are data blocks of region 1.
  job.sockets[3].badBlocks = {4, 39, 40, 41};
  return job;
}

// The spare values of a generated page from the layouts' offsets; a mapping-table page has no value.
void WriteSpare(const Form& f, std::vector<u8>& page, bool header) {
  // The page must be in plain byte order with its fields complete, since the codes are computed
  // from its main area.
  u8* spare = page.data() + f.mainBytes;
  const u32 sectors = f.Large() ? 4 : 1;
  for (u32 i = 0; i < sectors; ++i) {
    // Version 2 puts two codes into each sector's 16 spare bytes, one per 256 bytes at 8 and 11,
    // and a header adds one at 14.
    if (f.eccVersion == 2) {
      ecc::make_ecc_256_ECC2(spare + 16 * i + 8, &page[512 * i]);
      ecc::make_ecc_256_ECC2(spare + 16 * i + 11, &page[512 * i + 256]);
      if (header) ecc::make_ecc_8_ECC2(spare + 16 * i + 14, spare + 16 * i);
    } else if (header) {
      // Without version 2, a header's code is at 0 on small pages and at 8 in each sector's 16
      // bytes on large ones; other pages use 8, or 44 to 56 on large pages.
      ecc::GetECCVal(&page[512 * i], spare + (f.Large() ? 16 * i + 8 : 0));
    } else {
      ecc::GetECCVal(&page[512 * i], spare + (f.Large() ? 44 + 4 * i : 8));
    }
  }
  // The checksum belongs to non-header pages without version 2 codes; the others are finished
  // here.
  if (f.eccVersion == 2 || header) return;
  u32 sum = 0;
  // The last halfword is left out because it receives the sum: on a 16-byte spare area, seven
  // halfwords at 0 to 12 go into 14.
  for (u32 k = 0; k + 2 < f.spareBytes; k += 2) sum += hw::LoadLE16(spare + k);
  hw::StoreLE16(spare + f.spareBytes - 2, static_cast<u16>(sum));
}

class MtkWctFmd5Job : public ::testing::TestWithParam<Form> {};

TEST_P(MtkWctFmd5Job, EachSocketHoldsItsCodeBlocksItsReplacedFsBlocksAndItsMappingTables) {
  const Form& f = GetParam();
  const nandjob::Job job = Fmd5Job(f);
  nandjob::JobSession session(job);
  const nandjob::JobOutcome outcome = e2e::RunJob(session);
  EXPECT_TRUE(outcome.Succeeded()) << nandjob::SummaryText(outcome);
  const std::vector<u8> image = Image(f);
  const fmd5::Shape shape = f.Shape();
  auto imagePage = [&](u32 blk, u32 p) {
    const auto at = image.begin() + (std::size_t{blk} * kPages + p) * shape.PageBytes();
    return DeviceOrder(std::vector<u8>(at, at + shape.PageBytes()), f.busWidth);
  };
  // The attribute 0x40 changes the placement under V306 only, so the model is told to rotate for
  // that combination alone.
  const bool rotated = f.scheme == BBMgr_MTK_WCT_V306::kId && f.partition1Attr == 0x40;
  const std::vector<fmd5::Code> code = {{1, 2}, {3, 2, rotated}, {5, 2}};
  for (int dut = 0; dut < 4; ++dut) {
    const std::set<u32> bad(job.sockets[dut].badBlocks.begin(), job.sockets[dut].badBlocks.end());
    // The model returns two maps: phys gives the device block of each logical block, and index
    // gives its position in the FS map table.
    const fmd5::Socket m = fmd5::Place(code, kTable, kRegions, bad);
    sim::NandPackage& device = *session.programmer().Device(dut);
    std::set<u32> written;
    for (const auto& [blk, at] : m.phys) {
      written.insert(at);
      for (u32 p = 0; p < kPages; ++p) {
        std::vector<u8> expected = imagePage(blk, p);
        bool generated = true;
        bool header = false;
        if (blk == 1 && p == 0) {
          for (u32 r = 0; r < 8; ++r)
            for (u32 j = 1; j <= 6; ++j) hw::StoreLE16(&expected[64 * r + 48 + 2 * j], j == 1 ? m.phys.at(2) : 0);
        } else if (blk == 3 && p == kPages - 1) {
          // These records hold table indexes, not device blocks, which is why they come from index
          // while the boot header uses phys. The first names partition 1 and the second the
          // block-map partition.
          for (u32 r = 0; r < 10; ++r) hw::StoreLE32(&expected[16 * r + 8], r == 0 ? m.index.at(3) : r == 1 ? m.index.at(5) : 0);
          std::memcpy(&expected[16 + 12], "ENFB", 4);
          hw::StoreLE32(&expected[160], 2);
        } else if (blk == 5 && p == 0) {
          // The list names the partition's second block, again by table index, and ends with
          // FFFFFFFF.
          hw::StoreLE32(&expected[0], m.index.at(6));
          hw::StoreLE32(&expected[4], 0xFFFFFFFFu);
        } else if ((blk == 11 || blk == 18) && p * f.mainBytes < kRegions[blk == 11 ? 0 : 1].tableBytes) {
          const u32 r = blk == 11 ? 0 : 1;
          // Region 1's table takes 600 bytes, so on 512-byte pages it covers pages 0 and 1, as 512
          // < 600, and page 2 at 1024 stays as in the image. On large pages it fits into page 0.
          expected = fmd5::MappingTablePage(expected, shape, m, r, kRegions[r], p);
          header = true;
        } else {
          generated = false;
        }
        // Pages that weren't generated keep the image's spare bytes, so computing codes for them
        // would produce a wrong expectation.
        if (generated) WriteSpare(f, expected, header);
        ASSERT_EQ(DeviceOrder(device.ReadPageRaw(at, p), f.busWidth), expected)
            << "DUT " << dut << " block " << blk << " page " << p;
      }
    }
    for (const auto& page : device.NonErasedPages())
      EXPECT_TRUE(written.count(page.block) != 0 || bad.count(page.block) != 0)
          << "DUT " << dut << " wrote block " << page.block;
  }
}

// The names become part of the test names and of the image file names, so they have to be distinct
// and made of letters and digits.
INSTANTIATE_TEST_SUITE_P(Forms, MtkWctFmd5Job,
                         ::testing::Values(Form{"Small", 8, 512, 16, 0}, Form{"SixteenBit", 16, 512, 16, 0},
                                           Form{"LargeVersion2", 8, 2048, 64, 2},
                                           Form{"V306", 8, 512, 16, 0, BBMgr_MTK_WCT_V306::kId},
                                           Form{"V306Rotated", 8, 512, 16, 0, BBMgr_MTK_WCT_V306::kId, 0x40}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(MtkWctFmd5FailJob, ASocketWhoseGroupRunsOutIsTakenOutAndTheOthersAreProgrammed) {
  for (u32 id : {BBMgr_MTK_WCT::kId, BBMgr_MTK_WCT_V306::kId}) {
    // The trace adds the scheme id to a failure, as both schemes run through the same checks.
    SCOPED_TRACE(id);
    nandjob::Job job = Fmd5Job({"GroupRunsOut", 8, 512, 16, 0, id});
    // Group 1 of region 0 has the reserve entries 5 and 7 only.
    job.sockets[1].badBlocks = {31, 33, 35};
    // Data blocks 31 and 33 need two replacements from group 1, whose reserve is 35 and 37. With
    // 35 bad as well, only 37 is left and the second replacement fails.
    nandjob::JobSession session(job);
    const nandjob::JobOutcome outcome = e2e::RunJob(session);
    // The log entry must match in full, including the space and line break at its end; index 1 is
    // reported as DUT3.
    EXPECT_NE(std::find(outcome.eventLog.begin(), outcome.eventLog.end(),
                        "Found too many bad blocks on DUT3, Can not allocate FS remap block \n"),
              outcome.eventLog.end());
    ASSERT_FALSE(outcome.sockets[1].failures.empty());
    for (int dut : {0, 2, 3}) EXPECT_TRUE(outcome.sockets[dut].failures.empty()) << dut;
    // The taken-out socket holds no more than its bad blocks' marks.
    for (const auto& page : session.programmer().Device(1)->NonErasedPages())
      EXPECT_TRUE(page.block == 31 || page.block == 33 || page.block == 35) << page.block;
    // Shows that the run did program a device, since the checks on the rejected socket would also
    // hold if nothing had been written.
    EXPECT_FALSE(session.programmer().Device(0)->NonErasedPages().empty());
  }
}

}  // namespace
