// The i.MX51 scheme end to end: each socket's user area over its good blocks, the boot area on its four
// highest good blocks, the boot pages and the bad-block page decoded field by field with their codes.
#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>

#include "E2eJob.h"
#include "JobFile.h"
#include "JobRunner.h"
#include "SchemeJobs.h"
#include "ecc/Bch13.h"
#include "hw/ByteOrder.h"
#include "schemes/skip/BBMgr_Skip_MX51.h"

namespace {
constexpr u32 kPages = 4;
constexpr u32 kPageBytes = 4096 + 224;
constexpr u32 kBlocks = 32;
constexpr u32 kBootBlock = 28;
constexpr u32 kLastUser = 24;
constexpr u32 kBadtBlock = 20;
constexpr u32 kEntryBlock = 10;  // named by boot table entry 1

nandjob::Job MX51Job() {
  nandjob::Job job = e2e::SchemeJob(BBMgr_Skip_MX51::kId, {4096, 224, kPages, kBlocks, 4}, kBlocks);
  job.sockets[0].badBlocks = {};
  job.sockets[1].badBlocks = {5, 31};
  job.sockets[2].badBlocks = {3, 29};
  job.sockets[3].badBlocks = {7, 8, 30};
  return job;
}

// The generated image with the boot pages' signature and table (entry 0 block 3, entry 1 block 10, entry 2
// the bad-block page's block, entry 3 block 0) and the bad-block page's signature.
void PlaceBootFields(std::vector<u8>& image) {
  u8* boot = image.data() + std::size_t{kBootBlock} * kPages * kPageBytes;
  hw::StoreLE32(boot, 0x400DB1B1);
  const u32 blocks[] = {3, kEntryBlock, kBadtBlock, 0};
  for (u32 j = 0; j < 16; ++j) {
    // Past section 0's data the entries step over its spare and check bytes.
    const u32 at = 96 + 48 * j <= 512 ? 96 + 48 * j : 96 + 48 * j + 26;
    hw::StoreLE32(boot + at + 4, j < 4 ? j + 1 : 255);
    hw::StoreLE32(boot + at + 8, j < 4 ? blocks[j] : 0);
  }
  std::memcpy(image.data() + std::size_t{kBadtBlock} * kPages * kPageBytes, "BADT", 4);
}

std::vector<u8> ImagePage(const std::vector<u8>& image, u32 block, u32 page) {
  return e2e::ImagePage(image, kPages, kPageBytes, block, page);
}

// The (D - k)-th good block from the top.
u32 BootPhys(const std::set<u32>& bad, u32 k) {
  u32 phys = kBlocks;
  for (u32 n = kBlocks - k; n > 0;)
    if (bad.count(--phys) == 0) --n;
  return phys;
}

void ExpectCode(const std::vector<u8>& page, u32 at) {
  u8 code[16];
  ecc::ECC_Skip_MX51_14BYTE(page.data() + at, code);
  EXPECT_EQ(std::vector<u8>(page.begin() + at + 524, page.begin() + at + 538), std::vector<u8>(code, code + 14))
      << "code at " << at + 524;
}

TEST(MX51Job, EachSocketHoldsItsUserAndBootAreasWithItsOwnBootAndBadBlockPages) {
  const nandjob::Job job = e2e::WithEditedImage(MX51Job(), "mx51_image.bin", PlaceBootFields);
  // The job runner's host lends its own work space, as the programmer's does.
  e2e::CheckEachSocket(job, [&](const std::set<u32>& bad, sim::NandPackage& device, const std::vector<u8>& image) {
    for (u32 blk = 0; blk <= kLastUser; ++blk)
      for (u32 p = blk == kBadtBlock ? 1 : 0; p < kPages; ++p)
        ASSERT_EQ(device.ReadPageRaw(e2e::GoodBlock(bad, blk), p), ImagePage(image, blk, p)) << blk << "/" << p;

    const std::vector<u8> badt = device.ReadPageRaw(e2e::GoodBlock(bad, kBadtBlock), 0);
    if (bad.empty()) {
      EXPECT_EQ(badt, ImagePage(image, kBadtBlock, 0));
    } else {
      EXPECT_EQ(hw::LoadLE32(badt.data() + 4), bad.size());
      u32 i = 0;
      for (u32 blk : bad) EXPECT_EQ(hw::LoadLE32(badt.data() + 8 + 4 * i++), blk);
      ExpectCode(badt, 0);
    }

    for (u32 k = kBootBlock; k < kBlocks; ++k) {
      const std::vector<u8> boot = device.ReadPageRaw(BootPhys(bad, k), 0);
      EXPECT_EQ(hw::LoadLE32(boot.data()), 0x400DB1B1u);
      EXPECT_EQ(hw::LoadLE32(boot.data() + 40), 0xCB000002u);
      EXPECT_EQ(hw::LoadLE32(boot.data() + 52), e2e::GoodBlock(bad, kLastUser));
      EXPECT_EQ(hw::LoadLE32(boot.data() + 68), bad.size());
      EXPECT_EQ(hw::LoadLE32(boot.data() + 96 + 48 + 8), e2e::GoodBlock(bad, kEntryBlock));
      EXPECT_EQ(hw::LoadLE32(boot.data() + 96 + 96 + 8), e2e::GoodBlock(bad, kBadtBlock));
      ExpectCode(boot, 0);
      ExpectCode(boot, 538);
      for (u32 p = 1; p < kPages; ++p)
        EXPECT_EQ(device.ReadPageRaw(BootPhys(bad, k), p), ImagePage(image, kBootBlock, p));
    }
    // The reserve is not programmed: nothing lies outside the two areas.
    std::set<u32> written;
    for (u32 blk = 0; blk <= kLastUser; ++blk) written.insert(e2e::GoodBlock(bad, blk));
    for (u32 k = kBootBlock; k < kBlocks; ++k) written.insert(BootPhys(bad, k));
    e2e::ExpectNothingElseWritten(device, written, bad);
  });
}

}  // namespace
