// The Mode4 and Mode5 table-page schemes end to end: the image one good block above the plain skip on each
// socket, the table page of each socket on every page of its first good block, decoded field by field.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "E2eJob.h"
#include "JobFile.h"
#include "JobRunner.h"
#include "SchemeJobs.h"
#include "hw/ByteOrder.h"
#include "schemes/skip/BBMgr_MODE4.h"
#include "schemes/skip/BBMgr_MODE5.h"

namespace {
constexpr u32 kPages = 4;
constexpr u32 kPageBytes = 512 + 16;
constexpr u32 kBlocks = 16;
constexpr u32 kMaxBad = 3;

struct ModeCase {
  u32 id;
  const char* name;
  u32 countBytes;
  u32 imageBlocks;
  u32 tableBlock;  // the logical block the table takes
};

nandjob::Job ModeJob(const ModeCase& mode) {
  nandjob::Job job = e2e::SchemeJob(mode.id, {512, 16, kPages, kBlocks, kMaxBad}, mode.imageBlocks);
  job.sockets[0].badBlocks = {};
  job.sockets[1].badBlocks = {2};
  job.sockets[2].badBlocks = {1, 6, 15};  // the whole allowance
  job.sockets[3].badBlocks = {8, 9};
  return job;
}

void ExpectTablePage(const std::vector<u8>& page, const ModeCase& mode, const std::set<u32>& bad) {
  EXPECT_EQ(std::string(page.begin(), page.begin() + 13), mode.name);
  EXPECT_EQ(page[13], 0x00);
  EXPECT_EQ(page[14], 0xFF);
  EXPECT_EQ(page[15], 0xFF);
  const u32 count = mode.countBytes == 1 ? page[16] : hw::LoadLE16(page.data() + 16);
  EXPECT_EQ(count, bad.size() + 1);
  u32 at = 16 + mode.countBytes;
  EXPECT_EQ(page[at], 0x00);
  EXPECT_EQ(page[at + 1], 0x00);
  at += 2;
  for (u32 blk : bad) {
    EXPECT_EQ(hw::LoadLE16(page.data() + at), blk);
    at += 2;
  }
  for (; at < page.size(); ++at) ASSERT_EQ(page[at], 0xFF) << "byte " << at;
}

class TablePageSkipJob : public ::testing::TestWithParam<ModeCase> {};

TEST_P(TablePageSkipJob, EachSocketHoldsItsTableOnItsFirstGoodBlockAndTheImageAboveIt) {
  const ModeCase& mode = GetParam();
  const nandjob::Job job = ModeJob(mode);
  e2e::CheckEachSocket(job, [&](const std::set<u32>& bad, sim::NandPackage& device, const std::vector<u8>& image) {
    std::set<u32> written = {e2e::GoodBlock(bad, 0)};
    for (u32 p = 0; p < kPages; ++p) ExpectTablePage(device.ReadPageRaw(e2e::GoodBlock(bad, 0), p), mode, bad);
    for (u32 blk = 0; blk < mode.tableBlock; ++blk) {
      written.insert(e2e::GoodBlock(bad, blk + 1));
      for (u32 p = 0; p < kPages; ++p)
        ASSERT_EQ(device.ReadPageRaw(e2e::GoodBlock(bad, blk + 1), p),
                  e2e::ImagePage(image, kPages, kPageBytes, blk, p))
            << blk << "/" << p;
    }
    e2e::ExpectNothingElseWritten(device, written, bad);
  });
}

// An image over every block the scheme programs gives its last block to the table, with 12 image blocks
// before it.
INSTANTIATE_TEST_SUITE_P(Modes, TablePageSkipJob,
                         ::testing::Values(ModeCase{BBMgr_MODE4::kId, "NAND128MMODE4", 1, 13, 12},
                                           ModeCase{BBMgr_MODE5::kId, "NAND002GMODE5", 2, 13, 12}),
                         [](const auto& info) {
                           return "Id" + std::to_string(info.param.id) + "Image" +
                                  std::to_string(info.param.imageBlocks);
                         });

}  // namespace
