// The FlashFX block-map schemes end to end on the smallest devices they accept (256 blocks, a reserve of six):
// each socket holds the image with its bad blocks replaced from the reserve, and its two map pages, decoded field
// by field, in the blocks the model names; nothing else is written.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "E2eJob.h"
#include "SchemeJobs.h"
#include "ecc/Hamming.h"
#include "ecc/HammingSixByte.h"
#include "schemes/FlashFxModel.h"
#include "schemes/fs/BBMgrDatalight_v3.h"
#include "schemes/fs/BBMgrDatalight_v33.h"
#include "schemes/fs/BBMgrDatalight_v33_BCM5892.h"
#include "schemes/fs/BBMgrDatalight_v3MVECC.h"
#include "schemes/fs/BBMgrDatalight_v41.h"
#include "schemes/fs/BBMgrDatalight_v41_OMAP.h"
#include "schemes/fs/BBMgr_TI_XL_FFX3.h"

namespace {
constexpr u32 kBlocks = 256;
constexpr u32 kPagesPerBlock = 4;
// The image reaches the two map blocks right behind the blocks it is written to.
constexpr u32 kImageBlocks = 252;
// The 256 blocks less the reserve of six. Image blocks 250 and 251 are in the image but must not
// be written as data.
constexpr u32 kWrittenBlocks = 250;

// One scheme with its device and its model: placement computes the replacements, map entries and
// map blocks for a set of bad blocks, and spareOf fills in what the scheme writes beside the map.
// Adding a scheme to the shared test takes one more of these.
struct SchemeCase {
  const char* name;
  u32 id;
  ffxmodel::Device device;
  std::function<ffxmodel::Placement(const ffxmodel::Device&, const std::set<u32>&)> placement;
  // The map page's spare area beside the 0xFF of the plain layout.
  std::function<void(const std::vector<u8>& page, std::vector<u8>& spare)> spareOf;
};

// For schemes that leave the map page's spare area erased.
void NoSpare(const std::vector<u8>&, std::vector<u8>&) {}

nandjob::Job JobFor(const SchemeCase& c) {
  const e2e::DeviceShape shape = {c.device.mainBytes, c.device.spareBytes, kPagesPerBlock, kBlocks, 8};
  nandjob::Job job = e2e::SchemeJob(c.id, shape, kImageBlocks);
  // The reserve starts at 250, so 254, 252 and 255 are reserve blocks and 1, 2 and 3 are data
  // blocks. Socket 0 shows the layout without bad blocks, and socket 3 has the reserve's last
  // block bad.
  job.sockets[0].badBlocks = {};
  job.sockets[1].badBlocks = {2};
  job.sockets[2].badBlocks = {1, 254};  // the two schemes place its map and replacement apart
  job.sockets[3].badBlocks = {3, 252, 255};
  return job;
}

std::set<u32> BadSet(const nandjob::Job& job, int dut) {
  return std::set<u32>(job.sockets[dut].badBlocks.begin(), job.sockets[dut].badBlocks.end());
}

// A field of the page as the target reads it: little-endian.
u32 Field(const std::vector<u8>& page, u32 at, u32 bytes) {
  u32 value = 0;
  // Starts at the highest byte and shifts it up, so the bytes FA 00 00 80 give 0x800000FA.
  for (u32 b = bytes; b-- > 0;) value = value << 8 | page[at + b];
  return value;
}

// Checks one map page field by field, so that a mismatch names the field instead of a whole page.
void ExpectMapFields(const SchemeCase& c, const std::vector<u8>& page, const ffxmodel::Placement& p, u32 copy,
                     int dut) {
  const u32 main = c.device.mainBytes;
  EXPECT_EQ(Field(page, 0, 4), 0x7795C0DBu);
  EXPECT_EQ(Field(page, 4, 4), 0x2CF75C7Au);
  // The top bit makes the number of one bits odd. 250 is 0xFA with six one bits, so the bit is
  // set, and so it is for the count 6 further down; a value with a single one bit goes without it.
  EXPECT_EQ(Field(page, 8, 4), 0x800000FAu) << "reserve start 250: six one bits";
  // The values equal the main bytes of a block: four pages of 512 bytes are 0x0800, four of 2048
  // are 0x2000.
  const u32 blockCode = main == 512 ? 0x0800u : 0x2000u;  // one one bit either way
  EXPECT_EQ(Field(page, 12, 2), blockCode);
  // The one header field that tells the two copies apart; the other expectations do not depend on
  // the copy.
  EXPECT_EQ(Field(page, 14, 2), copy == 0 ? 0x0000u : 0xFFFFu);
  EXPECT_EQ(Field(page, 16, 4), 0x800000FAu);
  EXPECT_EQ(Field(page, 20, 2), blockCode);
  EXPECT_EQ(Field(page, 22, 2), main == 512 ? 512u : 2048u);
  EXPECT_EQ(Field(page, 24, 2), 0xFFFFu);
  EXPECT_EQ(Field(page, 26, 2), 0x8006u) << "six reserved blocks: two one bits";
  EXPECT_EQ(Field(page, 28, 2), 0x8006u);
  EXPECT_EQ(Field(page, 30, 2), 0xFFFFu);
  // The entries start at byte 32, four bytes apiece. An index the model does not list must hold
  // the free value, so a stray entry fails too.
  for (u32 k = 0; k < c.device.Entries(); ++k) {
    const u32 expected = p.entries.count(k) != 0 ? p.entries.at(k) : ffxmodel::kFree;
    EXPECT_EQ(Field(page, 32 + 4 * k, 4), expected) << "DUT " << dut << " entry " << k;
  }
  // Codes in the spare area are computed over the page as read, whose header and entries were
  // checked above. Bytes that spareOf leaves alone must be 0xFF.
  std::vector<u8> spare(c.device.spareBytes, 0xFF);
  c.spareOf(page, spare);
  EXPECT_EQ(std::vector<u8>(page.begin() + main, page.end()), spare) << "DUT " << dut;
}

class FlashFxJob : public ::testing::TestWithParam<SchemeCase> {};

TEST_P(FlashFxJob, EachSocketHoldsTheImageWithItsReplacementsAndItsTwoMapPages) {
  const SchemeCase& c = GetParam();
  const nandjob::Job job = JobFor(c);
  nandjob::JobSession session(job);
  const nandjob::JobOutcome outcome = e2e::RunJob(session);
  ASSERT_TRUE(outcome.Succeeded()) << nandjob::SummaryText(outcome);
  const std::vector<u8>& image = session.programmer().host().Image();
  const u32 pageBytes = c.device.mainBytes + c.device.spareBytes;
  for (int dut = 0; dut < MAX_SOCKET_NUM; ++dut) {
    const std::set<u32> bad = BadSet(job, dut);
    // The model sees only the device and the socket's bad blocks, so its placement is worked out
    // apart from the scheme's code.
    const ffxmodel::Placement p = c.placement(c.device, bad);
    const sim::NandPackage& device = *session.programmer().Device(dut);
    std::set<u32> written;
    for (u32 blk = 0; blk < kWrittenBlocks; ++blk) {
      const u32 phys = p.replacement.count(blk) != 0 ? p.replacement.at(blk) : blk;
      // The set collects the blocks the model accounts for. The check at the end of the loop
      // relies on it being complete, map blocks included.
      written.insert(phys);
      for (u32 page = 0; page < kPagesPerBlock; ++page)
        EXPECT_EQ(device.ReadPageRaw(phys, page), e2e::ImagePage(image, kPagesPerBlock, pageBytes, blk, page))
            << "DUT " << dut << " block " << blk << " page " << page;
    }
    for (u32 copy = 0; copy < 2; ++copy) {
      // The two map blocks are neighbours: copy 0 is in the lower one and copy 1 in the upper.
      const u32 phys = p.upperMapBlock - 1 + copy;
      written.insert(phys);
      ExpectMapFields(c, device.ReadPageRaw(phys, 0), p, copy, dut);
    }
    e2e::ExpectNothingElseWritten(device, written, bad, dut);
  }
}

// The last argument names the tests after the scheme. GoogleTest needs these names to be unique
// and made of letters, digits and underscores at most.
INSTANTIATE_TEST_SUITE_P(
    Schemes, FlashFxJob,
    ::testing::Values(
        SchemeCase{
            "Pro30", BBMgrDatalight_v3::kId, {kBlocks, 512, 16, kPagesPerBlock, 1}, ffxmodel::ProPlacement, NoSpare},
        SchemeCase{
            "MarvellEcc",
            BBMgrDatalight_v3MVECC::kId,
            {kBlocks, 2048, 64, kPagesPerBlock, 1},
            [](const ffxmodel::Device& d, const std::set<u32>& bad) { return ffxmodel::MarvellPlacement(d, bad); },
            [](const std::vector<u8>& page, std::vector<u8>& spare) {
              // One six-byte code for each 512-byte sector: 24 bytes from offset 40 fill the
              // 64-byte spare area to its end.
              for (u32 sector = 0; sector < 4; ++sector)
                ecc::ECC_Monahans_6BYTE(&page[512 * sector], &spare[40 + 6 * sector], 1);
            }},
        SchemeCase{"Pro41",
                   BBMgrDatalight_v41::kId,
                   {kBlocks, 512, 16, kPagesPerBlock, 1},
                   ffxmodel::ProPlacement,
                   [](const std::vector<u8>& page, std::vector<u8>& spare) {
                     const u32 e = ecc::DclEccGenerate(page.data(), 512);
                     // Packs the code from the top: bits 21 to 14, bits 13 to 6, then the low six
                     // bits moved up by two with both free bits set. For example, 0x12345 gives 04
                     // 8D 17.
                     const std::vector<u8> code = {static_cast<u8>(e >> 14), static_cast<u8>(e >> 6),
                                                   static_cast<u8>((e & 0x3F) << 2 | 3)};
                     // The three code bytes are stored twice, from 8 and from 12, so bytes 11 and
                     // 15 keep their 0xFF.
                     spare[7] = 0x0F;
                     std::copy(code.begin(), code.end(), spare.begin() + 8);
                     std::copy(code.begin(), code.end(), spare.begin() + 12);
                   }},
        SchemeCase{"Pro41Omap",
                   BBMgrDatalight_v41_OMAP::kId,
                   {kBlocks, 512, 16, kPagesPerBlock, 1},
                   ffxmodel::ProPlacement,
                   [](const std::vector<u8>&, std::vector<u8>& spare) { spare[3] = 0x00; }}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(FlashFxJobEvents, TheReservedBadBlocksAreLogged) {
  const nandjob::Job job = JobFor(SchemeCase{
      "Pro30", BBMgrDatalight_v3::kId, {kBlocks, 512, 16, kPagesPerBlock, 1}, ffxmodel::ProPlacement, NoSpare});
  nandjob::JobSession session(job);
  const nandjob::JobOutcome outcome = e2e::RunJob(session);
  ASSERT_TRUE(outcome.Succeeded()) << nandjob::SummaryText(outcome);
  // The logged index counts down from the last block: 255 - 254 = 1 on socket 2 and 255 - 252 = 3
  // on socket 3. Here the socket number is the array index.
  for (const char* line : {"RBA area bad blocks - Skt:2 Index:1", "RBA area bad blocks - Skt:3 Index:3"})
    EXPECT_TRUE(e2e::Logged(outcome, line)) << line;
}

// The boot chain: image 1 in blocks 0-2 and image 2 in 4-6, one padding block each, the file system from 8;
// a reserve of the device's eight blocks.
TEST(TiXLoaderJob, TheBootImagesSkipInsideTheirPartitionsAndTheFileSystemGetsItsMap) {
  // The last value sets a reserve of eight blocks, so the file system's data ends at block 247 and
  // the reserve is 248 to 255.
  const ffxmodel::Device device = {kBlocks, 512, 16, kPagesPerBlock, 1, 8};
  nandjob::Job job = e2e::SchemeJob(BBMgr_TI_XL_FFX3::kId, {512, 16, kPagesPerBlock, kBlocks, 8}, 250);
  job.features["TI Parition: 1st Image Start Block"] = 0;
  job.features["TI Partition: 2nd Image Start Block"] = 4;
  job.features["TI Partition: FS Image Start Block"] = 8;
  job.features["TI Partition: 1st Image Code Size (blocks)"] = 3;
  job.features["TI Partition: 2nd Image Code Size (blocks)"] = 3;
  // A boot partition has one padding block and so can absorb one bad block. Socket 1 puts image 1
  // on 0, 2 and 3; socket 2 puts image 2 on 4, 6 and 7. On socket 3, bad block 3 is only padding,
  // and image 2 goes to 4, 5 and 7.
  job.sockets[0].badBlocks = {};
  job.sockets[1].badBlocks = {1};
  job.sockets[2].badBlocks = {5, 9, 255};
  job.sockets[3].badBlocks = {3, 6, 20, 254};
  nandjob::JobSession session(job);
  const nandjob::JobOutcome outcome = e2e::RunJob(session);
  ASSERT_TRUE(outcome.Succeeded()) << nandjob::SummaryText(outcome);
  const std::vector<u8>& image = session.programmer().host().Image();
  const ffxmodel::Header header = {243, 2048, 5};  // 248 file-system blocks, 5 of them its replacement share
  for (int dut = 0; dut < MAX_SOCKET_NUM; ++dut) {
    const std::set<u32> bad = BadSet(job, dut);
    std::map<u32, u32> physOf;
    // The physical block starts afresh in each partition, so a skip in the first boot image does
    // not move the second. Image blocks 3 and 7 get no place of their own, being padding.
    for (const u32 start : {0u, 4u})
      for (u32 blk = start, phys = start; blk < start + 3; ++blk, ++phys) {
        while (bad.count(phys) != 0) ++phys;
        physOf[blk] = phys;
      }
    const ffxmodel::Placement p = ffxmodel::MarvellPlacement(device, bad, 8);
    // From block 8 on, bad blocks are replaced from the reserve instead of skipped, so good blocks
    // stay in place.
    for (u32 blk = 8; blk < 248; ++blk) physOf[blk] = p.replacement.count(blk) != 0 ? p.replacement.at(blk) : blk;
    std::set<u32> written;
    for (const auto& block : physOf) {
      written.insert(block.second);
      for (u32 page = 0; page < kPagesPerBlock; ++page)
        EXPECT_EQ(session.programmer().Device(dut)->ReadPageRaw(block.second, page),
                  e2e::ImagePage(image, kPagesPerBlock, 528, block.first, page))
            << "DUT " << dut << " block " << block.first << " page " << page;
    }
    for (u32 copy = 0; copy < 2; ++copy) {
      const u32 phys = p.upperMapBlock - 1 + copy;
      written.insert(phys);
      // Compares the whole page, spare area included, with the model's page for this copy and the
      // file-system header above.
      EXPECT_EQ(session.programmer().Device(dut)->ReadPageRaw(phys, 0),
                ffxmodel::BmpPage(device, p.entries, copy, header))
          << "DUT " << dut << " copy " << copy;
    }
    e2e::ExpectNothingElseWritten(*session.programmer().Device(dut), written, bad, dut);
  }
}

// The Pro 3.3 header: the next header location is the highest good block, the header block the good block below
// it; bad image blocks take the good blocks below both from the top, reserved bad blocks record themselves.
struct Pro33Layout {
  u32 next, header;
  std::map<u32, u32> replacement;
  std::map<u32, u32> entries;
};

// Blocks from first upward are the reserve. The model needs enough good blocks below the header,
// as it has no lower bound. For 3, 250, 253 and 254 the next header location is 255, the header
// block 252, and block 3 goes to 251.
Pro33Layout Pro33Model(const std::set<u32>& bad, u32 first) {
  Pro33Layout l{kBlocks - 1, 0, {}, {}};
  while (bad.count(l.next) != 0) --l.next;
  l.header = l.next - 1;
  while (bad.count(l.header) != 0) --l.header;
  // The search for replacements restarts at the top and steps over both header locations, since
  // they are taken before any replacement.
  u32 next = kBlocks - 1;
  for (u32 blk : bad) {
    if (blk >= first) {
      // Entries are indexed from the last block down, so block 250 is entry 5. A bad reserve block
      // gets its own number and takes no replacement.
      l.entries[kBlocks - 1 - blk] = blk;
      continue;
    }
    while (next == l.next || next == l.header || bad.count(next) != 0) --next;
    l.replacement[blk] = next;
    // The entry belongs to the replacement and names the block it stands for: with 3 on 251, entry
    // 4 holds 3.
    l.entries[kBlocks - 1 - next] = blk;
    // Moves on so that the next bad block cannot get the same replacement.
    --next;
  }
  // Both header locations are entered with the 0x10000000 bit added to their own number,
  // 0x100000FF for block 255.
  l.entries[kBlocks - 1 - l.next] = 0x10000000u | l.next;
  l.entries[kBlocks - 1 - l.header] = 0x10000000u | l.header;
  return l;
}

class Pro33Job : public ::testing::TestWithParam<u32> {};

TEST_P(Pro33Job, EachSocketHoldsTheImageAndItsHeaderInItsOwnHeaderBlock) {
  const bool bcm = GetParam() == BBMgrDatalight_v33_BCM5892::kId;
  const ffxmodel::Device device = {kBlocks, 512, 16, kPagesPerBlock, 1};
  // The image spans the whole device because the header block takes its remaining content from
  // image block 254.
  nandjob::Job job = e2e::SchemeJob(GetParam(), {512, 16, kPagesPerBlock, kBlocks, 8}, kBlocks);
  job.sockets[0].badBlocks = {};
  job.sockets[1].badBlocks = {2};
  job.sockets[2].badBlocks = {1, 255};
  job.sockets[3].badBlocks = {3, 250, 253, 254};
  nandjob::JobSession session(job);
  const nandjob::JobOutcome outcome = e2e::RunJob(session);
  ASSERT_TRUE(outcome.Succeeded()) << nandjob::SummaryText(outcome);
  const std::vector<u8>& image = session.programmer().host().Image();
  for (int dut = 0; dut < MAX_SOCKET_NUM; ++dut) {
    const std::set<u32> bad = BadSet(job, dut);
    const Pro33Layout l = Pro33Model(bad, 250);
    const sim::NandPackage& nand = *session.programmer().Device(dut);
    std::set<u32> written;
    for (u32 blk = 0; blk < kWrittenBlocks; ++blk) {
      const u32 phys = l.replacement.count(blk) != 0 ? l.replacement.at(blk) : blk;
      written.insert(phys);
      for (u32 page = 0; page < kPagesPerBlock; ++page)
        EXPECT_EQ(nand.ReadPageRaw(phys, page), e2e::ImagePage(image, kPagesPerBlock, 528, blk, page))
            << "DUT " << dut << " block " << blk << " page " << page;
    }
    // Only the header block counts as written. The next header location is left out of the set, so
    // a job that writes there fails.
    written.insert(l.header);
    // The header fills the 512 main bytes of image block 254's first page, padded with 0xFF. The
    // image's spare bytes stay, unless the BCM5892 scheme puts its own there.
    std::vector<u8> headerPage = e2e::ImagePage(image, kPagesPerBlock, 528, kBlocks - 2, 0);
    std::vector<u8> header = ffxmodel::Pro33Header(device, 6, l.next, l.entries);
    header.resize(512, 0xFF);
    std::copy(header.begin(), header.end(), headerPage.begin());
    if (bcm) headerPage = ffxmodel::WithBcmSpare(headerPage, 512, 8);
    EXPECT_EQ(nand.ReadPageRaw(l.header, 0), headerPage) << "DUT " << dut;
    // Pages 1 to 3 come from image block 254 unchanged, wherever the socket's header block is.
    for (u32 page = 1; page < kPagesPerBlock; ++page)
      EXPECT_EQ(nand.ReadPageRaw(l.header, page), e2e::ImagePage(image, kPagesPerBlock, 528, kBlocks - 2, page));
    e2e::ExpectNothingElseWritten(nand, written, bad, dut);
  }
  // Pins the model to values worked out by hand for the hardest socket, so that the model and the
  // scheme cannot drift together unnoticed.
  EXPECT_EQ(Pro33Model(BadSet(job, 3), 250).header, 252u);
  EXPECT_EQ(Pro33Model(BadSet(job, 3), 250).replacement.at(3), 251u);
}

INSTANTIATE_TEST_SUITE_P(Schemes, Pro33Job, ::testing::Values(BBMgrDatalight_v33::kId, BBMgrDatalight_v33_BCM5892::kId),
                         [](const auto& info) { return "Id" + std::to_string(info.param); });

}  // namespace
