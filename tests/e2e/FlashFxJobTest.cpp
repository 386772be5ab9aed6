// The FlashFX block-map schemes end to end on the smallest device they accept (256 small-page blocks, a reserve
// of six): each socket holds the image with its bad blocks replaced from the top of the reserve, and its two map
// pages, decoded field by field, in the blocks the model names; nothing else is written.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "E2eJob.h"
#include "SchemeJobs.h"
#include "schemes/FlashFxModel.h"
#include "schemes/fs/BBMgrDatalight_v3.h"

namespace {
constexpr e2e::DeviceShape kShape = {512, 16, 4, 256, 8};
constexpr u32 kPageBytes = 512 + 16;
// The image reaches the two map blocks right behind the blocks it is written to.
constexpr u32 kImageBlocks = 252;
constexpr u32 kWrittenBlocks = 250;
constexpr ffxmodel::Device kDevice = {256, 512, 16, 4, 1};

nandjob::Job FlashFxJob(u32 id) {
  nandjob::Job job = e2e::SchemeJob(id, kShape, kImageBlocks);
  job.sockets[0].badBlocks = {};
  job.sockets[1].badBlocks = {2};
  job.sockets[2].badBlocks = {1, 255};
  job.sockets[3].badBlocks = {3, 252, 255};
  return job;
}

std::set<u32> BadSet(const nandjob::Job& job, int dut) {
  return std::set<u32>(job.sockets[dut].badBlocks.begin(), job.sockets[dut].badBlocks.end());
}

// A field of the page as the target reads it: little-endian.
u32 Field(const std::vector<u8>& page, u32 at, u32 bytes) {
  u32 value = 0;
  for (u32 b = bytes; b-- > 0;) value = value << 8 | page[at + b];
  return value;
}

void ExpectMapFields(const std::vector<u8>& page, const ffxmodel::Placement& p, u32 copy, int dut) {
  EXPECT_EQ(Field(page, 0, 4), 0x7795C0DBu);
  EXPECT_EQ(Field(page, 4, 4), 0x2CF75C7Au);
  EXPECT_EQ(Field(page, 8, 4), 0x800000FAu) << "reserve start 250: six one bits";
  EXPECT_EQ(Field(page, 12, 2), 0x0800u) << "2,048-byte blocks: one one bit";
  EXPECT_EQ(Field(page, 14, 2), copy == 0 ? 0x0000u : 0xFFFFu);
  EXPECT_EQ(Field(page, 16, 4), 0x800000FAu);
  EXPECT_EQ(Field(page, 20, 2), 0x0800u);
  EXPECT_EQ(Field(page, 22, 2), 512u);
  EXPECT_EQ(Field(page, 24, 2), 0xFFFFu);
  EXPECT_EQ(Field(page, 26, 2), 0x8006u) << "six reserved blocks: two one bits";
  EXPECT_EQ(Field(page, 28, 2), Field(page, 26, 2));
  for (u32 k = 0; k < kDevice.Entries(); ++k) {
    const u32 expected = p.entries.count(k) != 0 ? p.entries.at(k) : ffxmodel::kFree;
    EXPECT_EQ(Field(page, 32 + 4 * k, 4), expected) << "DUT " << dut << " entry " << k;
  }
  EXPECT_EQ(std::vector<u8>(page.begin() + 512, page.end()), std::vector<u8>(16, 0xFF));
}

TEST(FlashFxJob, EachSocketHoldsTheImageWithItsReplacementsAndItsTwoMapPages) {
  const nandjob::Job job = FlashFxJob(BBMgrDatalight_v3::kId);
  nandjob::JobSession session(job);
  const nandjob::JobOutcome outcome = e2e::RunJob(session);
  ASSERT_TRUE(outcome.Succeeded()) << nandjob::SummaryText(outcome);
  for (const char* line : {"RBA area bad blocks - Skt:2 Index:0", "RBA area bad blocks - Skt:3 Index:3"})
    EXPECT_NE(std::find(outcome.eventLog.begin(), outcome.eventLog.end(), line), outcome.eventLog.end()) << line;
  const std::vector<u8>& image = session.programmer().host().Image();
  for (int dut = 0; dut < MAX_SOCKET_NUM; ++dut) {
    const std::set<u32> bad = BadSet(job, dut);
    const ffxmodel::Placement p = ffxmodel::ProPlacement(kDevice, bad);
    const sim::NandPackage& device = *session.programmer().Device(dut);
    std::set<u32> written;
    for (u32 blk = 0; blk < kWrittenBlocks; ++blk) {
      const u32 phys = p.replacement.count(blk) != 0 ? p.replacement.at(blk) : blk;
      written.insert(phys);
      for (u32 page = 0; page < kShape.pagesPerBlock; ++page)
        EXPECT_EQ(device.ReadPageRaw(phys, page), e2e::ImagePage(image, kShape.pagesPerBlock, kPageBytes, blk, page))
            << "DUT " << dut << " block " << blk << " page " << page;
    }
    for (u32 copy = 0; copy < 2; ++copy) {
      const u32 phys = p.upperMapBlock - 1 + copy;
      written.insert(phys);
      ExpectMapFields(device.ReadPageRaw(phys, 0), p, copy, dut);
    }
    for (const auto& page : device.NonErasedPages())
      EXPECT_TRUE(written.count(page.block) != 0 || bad.count(page.block) != 0)
          << "DUT " << dut << " wrote block " << page.block << " page " << page.page;
  }
  EXPECT_EQ(ffxmodel::ProPlacement(kDevice, BadSet(job, 3)).upperMapBlock, 254u);
  EXPECT_EQ(ffxmodel::ProPlacement(kDevice, BadSet(job, 3)).replacement.at(3), 251u);
}

}  // namespace
