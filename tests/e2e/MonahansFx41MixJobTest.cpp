// The Monahans and FlashFX Pro 4.1 composite end to end: the front area replaced from the pool at the end of
// the device, the FlashFX area behind it with its own replacements and its stamped map pair.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <vector>

#include "E2eJob.h"
#include "JobRunner.h"
#include "SchemeJobs.h"
#include "schemes/FlashFxModel.h"
#include "schemes/table/BBMgr_Monahans_FX41_MIX.h"

namespace {
constexpr u32 kBlocks = 272;
constexpr u32 kFront = 6;
constexpr u32 kPool = 10;
constexpr u32 kPages = 2;
constexpr u32 kMain = 2048;
constexpr u32 kPageBytes = kMain + 64;
// The FlashFX area of 256 blocks keeps a reserve of 6: its map pair are logical blocks 256 and 257.
const ffxmodel::Device kFx41Area = {kBlocks - kFront - kPool, kMain, 64, kPages, 1};
constexpr u32 kMapStart = kFront + 256 - 6;
constexpr u32 kImageBlocks = kMapStart + 2;

u32 Le16(const std::vector<u8>& page, u32 at) { return page[at] | u32{page[at + 1]} << 8; }

TEST(MonahansFx41MixJob, EachSocketHoldsBothAreasWithTheirOwnReplacementsTheTableAndTheStampedMapPair) {
  nandjob::Job job = e2e::SchemeJob(BBMgr_Monahans_FX41_MIX::kId, {kMain, 64, kPages, kBlocks, 10}, kImageBlocks);
  job.features["MON: Number of Reserved blocks"] = kPool;
  job.features["MONFX41_MIX: Monahans blocks"] = kFront;
  job.sockets[0].badBlocks = {};
  job.sockets[1].badBlocks = {2};
  job.sockets[2].badBlocks = {100, 270};
  job.sockets[3].badBlocks = {3, 150, 260};
  nandjob::JobSession session(job);
  const nandjob::JobOutcome outcome = e2e::RunJob(session);
  ASSERT_TRUE(outcome.Succeeded()) << nandjob::SummaryText(outcome);
  const std::vector<u8>& image = session.programmer().host().Image();
  for (int dut = 0; dut < MAX_SOCKET_NUM; ++dut) {
    const std::set<u32> bad(job.sockets[dut].badBlocks.begin(), job.sockets[dut].badBlocks.end());
    std::map<u32, u32> poolOf;  // every bad block below the pool, the good pool blocks from the top by rank
    u32 next = kBlocks;
    for (u32 blk : bad) {
      if (blk >= kBlocks - kPool) continue;
      while (bad.count(--next) != 0) {
      }
      poolOf[blk] = next;
    }
    std::set<u32> fxBad;
    for (u32 blk : bad)
      if (blk >= kFront && blk < kBlocks - kPool) fxBad.insert(blk - kFront);
    const ffxmodel::Placement p = ffxmodel::ProPlacement(kFx41Area, fxBad);
    const sim::NandPackage& device = *session.programmer().Device(dut);
    std::set<u32> written;
    for (u32 blk = 0; blk < kImageBlocks; ++blk) {
      u32 phys = blk;
      if (blk < kFront && poolOf.count(blk) != 0) phys = poolOf.at(blk);
      if (blk >= kFront && p.replacement.count(blk - kFront) != 0) phys = p.replacement.at(blk - kFront) + kFront;
      if (blk >= kMapStart) phys = p.upperMapBlock - 1 + (blk - kMapStart) + kFront;
      written.insert(phys);
      for (u32 page = 0; page < kPages; ++page) {
        const std::vector<u8> data = device.ReadPageRaw(phys, page);
        if (blk == 0 && page == kPages - 1) {
          EXPECT_EQ(Le16(data, 0), 0x524Eu) << dut;  // "NR"
          ASSERT_EQ(Le16(data, 2), bad.size()) << dut;
          u32 j = 0;
          for (u32 b : bad) {
            EXPECT_EQ(Le16(data, 4 + 4 * j), b) << dut;
            EXPECT_EQ(Le16(data, 6 + 4 * j), poolOf.count(b) != 0 ? poolOf.at(b) : 0xFFFFu) << dut;
            ++j;
          }
        } else if (blk >= kMapStart && page == 0) {
          const std::vector<u8> model = ffxmodel::BmpPage(kFx41Area, p.entries, blk - kMapStart);
          EXPECT_EQ(std::vector<u8>(data.begin(), data.begin() + kMain),
                    std::vector<u8>(model.begin(), model.begin() + kMain))
              << "DUT " << dut << " map block " << blk;
          EXPECT_EQ(std::vector<u8>(data.begin() + kMain, data.begin() + kMain + 8),
                    (std::vector<u8>{0xFF, 0xFF, 0x8A, 0x0C, 0x13, 0x0F, 0xBB, 0xBB}))
              << dut;
        } else {
          ASSERT_EQ(data, e2e::ImagePage(image, kPages, kPageBytes, blk, page))
              << "DUT " << dut << " block " << blk << " page " << page;
        }
      }
    }
    e2e::ExpectNothingElseWritten(device, written, bad, dut);
  }
}

}  // namespace
