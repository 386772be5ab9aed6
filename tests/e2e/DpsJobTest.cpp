// The DPS scheme end to end: each socket's data over its good blocks from block 0, the image's last four
// blocks on its four highest good blocks, their page 0 decoded field by field.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "E2eJob.h"
#include "JobFile.h"
#include "JobRunner.h"
#include "SchemeJobs.h"
#include "ecc/Hamming.h"
#include "hw/ByteOrder.h"
#include "schemes/skip/BBMgr_Skip_DPS.h"

namespace {
// The 28 image blocks are the 32 device blocks less the limit of 4 bad ones, so the image still
// fits a socket that uses up the limit.
constexpr u32 kPages = 2;
constexpr u32 kPageBytes = 2048 + 64;
constexpr u32 kBlocks = 32;
constexpr u32 kImageBlocks = 28;

// Socket 0 is the case without a shift. Socket 1 loses block 15, which the image names as boot
// block, and the block after it. Socket 2 loses blocks inside the top four. Socket 3 reaches the
// limit of four, so its 28 good blocks take the 28 image blocks exactly.
nandjob::Job DpsJob() {
  nandjob::Job job = e2e::SchemeJob(BBMgr_Skip_DPS::kId, {2048, 64, kPages, kBlocks, 4}, kImageBlocks);
  job.sockets[0].badBlocks = {};
  job.sockets[1].badBlocks = {15, 16};
  job.sockets[2].badBlocks = {29, 31};
  job.sockets[3].badBlocks = {2, 28, 30, 31};
  return job;
}

// The generated image with DPS fields in page 0 of its last four blocks: boot block 15, the run 10, 20, 5
// and 30 from the top.
void PlaceDpsFields(std::vector<u8>& image) {
  for (u32 blk = kImageBlocks - 4; blk < kImageBlocks; ++blk) {
    // A page's main and spare bytes lie together in the image, so the stride is 2112 bytes a page
    // and 4224 a block; block 24 starts at byte 101376.
    u8* page = image.data() + static_cast<std::size_t>(blk) * kPages * kPageBytes;
    hw::StoreLE32(page + 52, 15);
    hw::StoreLE32(page + 104, 10);
    hw::StoreLE32(page + 152, 20);
    hw::StoreLE32(page + 200, 5);
    hw::StoreLE32(page + 840, 30);
  }
}

std::vector<u8> ImagePage(const std::vector<u8>& image, u32 block, u32 page) {
  return e2e::ImagePage(image, kPages, kPageBytes, block, page);
}

struct Expected {
  u32 bootBlock, run1, topEntry;
  u32 dpsBlocks[4];
};
// The boot block and run entry are good-block indexes turned into physical blocks. On socket 1,
// with 15 and 16 bad, index 15 becomes 17 and 20 becomes 22. The top entry is the second highest
// good block: on socket 3 the good blocks end 25, 26, 27, 29, so it is 27.
const Expected kExpected[] = {{15, 20, 30, {28, 29, 30, 31}},
                              {17, 22, 30, {28, 29, 30, 31}},
                              {15, 20, 28, {26, 27, 28, 30}},
                              {16, 21, 27, {25, 26, 27, 29}}};

void ExpectDpsPage(const std::vector<u8>& page, const std::vector<u8>& imagePage, u32 badCount, const Expected& e) {
  EXPECT_EQ(hw::LoadLE32(page.data() + 52), e.bootBlock);
  // PlaceDpsFields does not set this field, so the value must come from the programming run: the
  // socket's own number of bad blocks.
  EXPECT_EQ(hw::LoadLE32(page.data() + 68), badCount);
  EXPECT_EQ(hw::LoadLE32(page.data() + 152), e.run1);
  EXPECT_EQ(hw::LoadLE32(page.data() + 200), 5u);
  EXPECT_EQ(hw::LoadLE32(page.data() + 840), e.topEntry);
  // The page is four sections of 528 bytes, 512 of data and 16 of spare. Patching a field changes
  // its section's data, so the code at section bytes 518 to 520, low byte first, is recomputed
  // here from the data read back.
  for (u32 s = 0; s < 4; ++s) {
    const u8* section = page.data() + 528 * s;
    u16 words[256];
    for (u32 k = 0; k < 256; ++k) words[k] = hw::LoadLE16(section + 2 * k);
    const u32 code = ecc::make_ecc_256word(words);
    EXPECT_EQ(section[518] | section[519] << 8 | section[520] << 16, static_cast<int>(code)) << "section " << s;
  }
  // Nothing else changes.
  std::vector<u8> rest = page;
  std::vector<u8> imageRest = imagePage;
  // The patched fields and the code bytes are blanked in both copies, which leaves a byte for byte
  // comparison of the remaining page.
  for (u32 at : {52u, 68u, 104u, 152u, 200u, 840u}) {
    std::fill_n(rest.begin() + at, 4, 0);
    std::fill_n(imageRest.begin() + at, 4, 0);
  }
  for (u32 s = 0; s < 4; ++s) {
    std::fill_n(rest.begin() + 528 * s + 518, 3, 0);
    std::fill_n(imageRest.begin() + 528 * s + 518, 3, 0);
  }
  EXPECT_EQ(rest, imageRest);
}

TEST(DpsJob, EachSocketHoldsItsDataAndItsPatchedDpsBlocksAtTheTop) {
  const nandjob::Job job = e2e::WithEditedImage(DpsJob(), "dps_image.bin", PlaceDpsFields);
  nandjob::JobSession session(job);
  const nandjob::JobOutcome outcome = e2e::RunJob(session);
  EXPECT_TRUE(outcome.Succeeded()) << nandjob::SummaryText(outcome);
  const std::vector<u8>& image = session.programmer().host().Image();
  for (int dut = 0; dut < 4; ++dut) {
    SCOPED_TRACE("DUT " + std::to_string(dut));
    const std::set<u32> bad(job.sockets[dut].badBlocks.begin(), job.sockets[dut].badBlocks.end());
    sim::NandPackage& device = *session.programmer().Device(dut);
    // Image blocks 0 to 23 skip upward over bad blocks. On socket 3 image block 23 lands on block
    // 24, just below its first DPS block, 25.
    for (u32 blk = 0; blk < kImageBlocks - 4; ++blk)
      for (u32 p = 0; p < kPages; ++p)
        ASSERT_EQ(device.ReadPageRaw(e2e::GoodBlock(bad, blk), p), ImagePage(image, blk, p));
    // The last four image blocks keep their order: image block 24 goes to the lowest of the four
    // DPS blocks and 27 to the highest.
    for (u32 k = 0; k < 4; ++k) {
      const u32 blk = kImageBlocks - 4 + k;
      const u32 phys = kExpected[dut].dpsBlocks[k];
      ExpectDpsPage(device.ReadPageRaw(phys, 0), ImagePage(image, blk, 0), static_cast<u32>(bad.size()),
                    kExpected[dut]);
      // Page 1 carries no DPS fields and must match the image unpatched.
      EXPECT_EQ(device.ReadPageRaw(phys, 1), ImagePage(image, blk, 1));
    }
  }
}

}  // namespace
