// The i.MX31 scheme end to end: each socket's image area over its good blocks, the reserve unprogrammed, and
// the boot area on its four highest good blocks with the workspace patched for the socket, decoded field by
// field with its sector codes.
#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "E2eJob.h"
#include "JobFile.h"
#include "JobRunner.h"
#include "SchemeJobs.h"
#include "ecc/Hamming.h"
#include "hw/ByteOrder.h"
#include "schemes/skip/BBMgr_Skip_MX31.h"

namespace {
constexpr u32 kPages = 8;
constexpr u32 kPageBytes = 2048 + 64;
constexpr u32 kBlocks = 16;
constexpr u32 kBootBlock = 12;
constexpr u32 kFirstReserve = 10;
constexpr u32 kNamedBlock = 7;  // reference 9's logical block

nandjob::Job MX31Job() {
  nandjob::Job job = e2e::SchemeJob(BBMgr_Skip_MX31::kId, {2048, 64, kPages, kBlocks, 2}, kBlocks);
  job.sockets[0].badBlocks = {};
  job.sockets[1].badBlocks = {15};
  job.sockets[2].badBlocks = {3, 13};
  job.sockets[3].badBlocks = {5, 6};
  return job;
}

// The signature and reference 9 (past the first sector's spare bytes) naming kNamedBlock; the rest unused.
void PlaceWorkspace(std::vector<u8>& image) {
  u8* boot = image.data() + std::size_t{kBootBlock} * kPages * kPageBytes;
  hw::StoreLE32(boot, 0x400DB1B1);
  for (u32 k = 0; k < 16; ++k) {
    const u32 at = 96 + 48 * k > 512 ? 96 + 48 * k + 16 : 96 + 48 * k;
    hw::StoreLE32(boot + at + 4, k == 9 ? 1 : 0xFF);
    if (k == 9) hw::StoreLE32(boot + at + 8, kNamedBlock);
  }
}

u32 TopGood(const std::set<u32>& bad, u32 n) {
  u32 phys = kBlocks;
  for (u32 left = n + 1; left > 0;)
    if (bad.count(--phys) == 0) --left;
  return phys;
}

TEST(SkipMX31Job, EachSocketHoldsItsImageAreaAndItsOwnWorkspaceOnItsTopFourGoodBlocks) {
  const nandjob::Job job = e2e::WithEditedImage(MX31Job(), "mx31_image.bin", PlaceWorkspace);
  e2e::CheckEachSocket(job, [&](const std::set<u32>& bad, sim::NandPackage& device, const std::vector<u8>& image) {
    std::set<u32> written;
    for (u32 blk = 0; blk < kFirstReserve; ++blk) {
      written.insert(e2e::GoodBlock(bad, blk));
      for (u32 p = 0; p < kPages; ++p)
        ASSERT_EQ(device.ReadPageRaw(e2e::GoodBlock(bad, blk), p), e2e::ImagePage(image, kPages, kPageBytes, blk, p))
            << blk << "/" << p;
    }
    for (u32 n = 0; n < 4; ++n) {
      const u32 phys = TopGood(bad, n);
      written.insert(phys);
      std::vector<u8> ws;
      for (u32 p = 0; p < kPages; ++p) {
        const std::vector<u8> page = device.ReadPageRaw(phys, p);
        ws.insert(ws.end(), page.begin(), page.end());
      }
      EXPECT_EQ(hw::LoadLE32(ws.data()), 0x400DB1B1u);
      EXPECT_EQ(hw::LoadLE32(ws.data() + 52), e2e::GoodBlock(bad, kFirstReserve));
      EXPECT_EQ(hw::LoadLE32(ws.data() + 68), bad.size());
      EXPECT_EQ(hw::LoadLE32(ws.data() + 96 + 48 * 9 + 16 + 8), e2e::GoodBlock(bad, kNamedBlock));
      for (u32 c = 0; c < 12; ++c) {
        const u8* sector = ws.data() + 528 * c;
        const u32 data = ecc::make_ecc_512byte(sector);
        const u32 spare = ecc::make_ecc_3byte(sector + 512);
        EXPECT_EQ(sector[518] | sector[519] << 8 | sector[520] << 16, static_cast<int>(data)) << "sector " << c;
        EXPECT_EQ(sector[521] | sector[522] << 8, static_cast<int>(spare)) << "sector " << c;
      }
      // Past the patched fields the workspace is the image's.
      const std::vector<u8> imageTail = e2e::ImagePage(image, kPages, kPageBytes, kBootBlock, 5);
      EXPECT_EQ(std::vector<u8>(ws.begin() + 5 * kPageBytes, ws.begin() + 6 * kPageBytes), imageTail);
    }
    e2e::ExpectNothingElseWritten(device, written, bad);
  });
}

}  // namespace
