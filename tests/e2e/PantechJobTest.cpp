// The Pantech scheme end to end: three drives on each socket's good blocks of their own ranges, and block 0
// carrying the socket's coded system block in place of the image's first eight pages.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "E2eJob.h"
#include "JobFile.h"
#include "JobRunner.h"
#include "SchemeJobs.h"
#include "schemes/PantechModel.h"

namespace {
using Scheme = BBMgr_PantechH9_Skip;

constexpr u32 kPages = 8;
constexpr u32 kPageBytes = 2048 + 64;
constexpr u32 kImageBlocks = 1028;
constexpr u32 kDriveFirst[3] = {0, 384, 1024};
constexpr u32 kDriveSize[3] = {3, 2, 2};

// The k-th good block at or after `from`.
u32 GoodBlockFrom(const std::set<u32>& bad, u32 from, u32 k) {
  for (u32 phys = from;; ++phys)
    if (bad.count(phys) == 0 && k-- == 0) return phys;
}

TEST(PantechJob, EachSocketHoldsItsDrivesAndItsOwnSystemBlock) {
  nandjob::Job job = e2e::SchemeJob(Scheme::kId, {2048, 64, kPages, 2048, 8}, kImageBlocks);
  job.features[Scheme::m_sBootDMSSSize] = kDriveSize[0];
  job.features[Scheme::m_sData1Size] = kDriveSize[1];
  job.features[Scheme::m_sData2Size] = kDriveSize[2];
  job.sockets[0].badBlocks = {};
  job.sockets[1].badBlocks = {1, 384};
  job.sockets[2].badBlocks = {200, 1025};
  job.sockets[3].badBlocks = {2, 385, 1024};
  e2e::CheckEachSocket(job, [&](const std::set<u32>& bad, sim::NandPackage& device, const std::vector<u8>& image) {
    std::vector<u32> met[3];
    for (u32 d = 0; d < 3; ++d) {
      // Drive 2 maps every block up to the image's end; only its first ones are programmed.
      const u32 mapped = d == 2 ? kImageBlocks - kDriveFirst[2] : kDriveSize[d];
      const u32 last = GoodBlockFrom(bad, kDriveFirst[d], mapped - 1);
      for (u32 b : bad)
        if (b >= kDriveFirst[d] && b < last) met[d].push_back(b);
      for (u32 k = 0; k < kDriveSize[d]; ++k) {
        const u32 phys = GoodBlockFrom(bad, kDriveFirst[d], k);
        for (u32 p = (d == 0 && k == 0) ? kPages : 0; p < kPages; ++p)
          ASSERT_EQ(device.ReadPageRaw(phys, p), e2e::ImagePage(image, kPages, kPageBytes, kDriveFirst[d] + k, p))
              << "drive " << d << " block " << k << " page " << p;
      }
    }
    EXPECT_EQ(pantech::DecodeSystemPages([&](u32 page) { return device.ReadPageRaw(0, page); }),
              pantech::ModelSystemBlock(met));
    // Nothing lands between the drives.
    EXPECT_EQ(device.ReadPageRaw(GoodBlockFrom(bad, 0, kDriveSize[0]), 0), std::vector<u8>(kPageBytes, 0xFF));
  });
}

}  // namespace
