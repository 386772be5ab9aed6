// Skip-family schemes end to end: four sockets with different bad blocks on the geometry each scheme is made
// for; every device must hold exactly what an independent model of the scheme's layout says.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <set>
#include <string>

#include "E2eJob.h"
#include "JobFile.h"
#include "JobRunner.h"
#include "schemes/skip/BBMgr_1000_Logical_Block_Skip.h"
#include "schemes/skip/BBMgr_2_1000_LogBlock_Skip.h"
#include "schemes/skip/BBMgrPAN_No_Map.h"
#include "schemes/skip/BBMgrPAN_No_Map_Config.h"
#include "schemes/skip/BBMgr_Block0OnlyType.h"
#include "schemes/skip/BBMgr_EMP_SDKR2A.h"
#include "schemes/skip/BBMgr_Magellan_Nav_Skip.h"
#include "schemes/skip/BBMgr_Skip_BBMark.h"
#include "schemes/skip/BBMgr_Skip_BCH24EC.h"
#include "schemes/skip/BBMgr_Skip_Inventec.h"
#include "schemes/skip/BBMgr_Skip_PRA.h"
#include "schemes/skip/BBMgr_Skip_RGB.h"
#include "schemes/skip/BBMgr_Skip_with_Check_image_ECC.h"
#include "schemes/skip/BBMgr_Skip_MLC.h"
#include "schemes/skip/BBMgr_Skip_MLC2.h"
#include "schemes/skip/BBMgr_Skip_MLC3.h"
#include "schemes/skip/BBMgr_Skip_MLC4.h"
#include "schemes/skip/BBMgr_Skip_MLC5.h"
#include "schemes/skip/BBMgr_Skip_Monahans_ECC.h"
#include "schemes/skip/BBMgr_Thales_Nav_Skip.h"

namespace {
using BlockSet = std::set<u32>;
// Physical block of a logical block on a socket; kNone: not programmed.
using Layout = std::function<u32(int dut, const BlockSet& bad, u32 logBlk)>;
// True for a page the scheme leaves unprogrammed.
using PageOmitted = std::function<bool(u32 logBlk, u32 page)>;
// A layout returns this for a logical block that must leave no page on the device; ExpectLayout
// then adds nothing to its model.
constexpr u32 kNone = 0xFFFFFFFFu;

// With the 12-block image that most tests use, the bad blocks cover several cases. Blocks 17 and
// 30 lie past the data and must shift nothing. Socket 3 has six bad blocks in a row, the full
// maxBadBlocks, so logical block 5 moves to 11 and the last one, 11, to 17. Tests that need other
// positions overwrite the lists afterwards.
nandjob::Job SkipJob(u32 id, u32 pagesPerBlock, u32 blocks, u32 imageBlocks) {
  nandjob::Job job = nandjob::DefaultJob();
  job.features["Bad block handling type"] = id;
  job.device.busWidth = 8;
  job.device.mainBytes = 512;
  job.device.spareBytes = 16;
  job.device.pagesPerBlock = pagesPerBlock;
  job.device.blocks = blocks;
  job.device.maxBadBlocks = 6;
  job.generatedImageBlocks = imageBlocks;
  job.sockets[0].badBlocks = {};
  job.sockets[1].badBlocks = {3, 4, 17};
  job.sockets[2].badBlocks = {1, 30};
  job.sockets[3].badBlocks = {5, 6, 7, 8, 9, 10};
  return job;
}

// The k-th good block at or after `from`, k counted from 0. The counter rises only on good blocks:
// with 3 and 4 bad and k = 3, blocks 0 to 2 raise it to 3, 3 and 4 are passed over, and 5 is
// returned. There is no upper bound, so the caller must make sure that the result lies on the
// device.
u32 KthGood(const BlockSet& bad, u32 k, u32 from = 0) {
  u32 blk = from;
  for (u32 good = 0;; ++blk)
    if (bad.count(blk) == 0 && good++ == k) return blk;
}

// Builds two maps from (physical block, page) to raw page bytes, one from the image through
// `layout` and `omitted`, one from the device, and compares them for each socket. A missing page,
// a page too many and a wrong byte all fail. The layout must give each logical block its own
// physical block, or entries would overwrite each other. The geometry fields must be set in the
// job, as they are dereferenced here.
void ExpectLayout(nandjob::JobSession& session, const nandjob::Job& job, u32 logicalBlocks, const Layout& layout,
                  const PageOmitted& omitted) {
  const std::vector<u8>& image = session.programmer().host().Image();
  const u32 pages = *job.device.pagesPerBlock;
  const std::size_t pageBytes = *job.device.mainBytes + *job.device.spareBytes;
  for (int dut = 0; dut < 4; ++dut) {
    const BlockSet bad(job.sockets[dut].badBlocks.begin(), job.sockets[dut].badBlocks.end());
    const sim::NandPackage& device = *session.programmer().Device(dut);
    std::map<std::pair<u32, u32>, std::vector<u8>> expected;
    for (u32 logBlk = 0; logBlk < logicalBlocks; ++logBlk) {
      const u32 phys = layout(dut, bad, logBlk);
      if (phys == kNone) continue;
      for (u32 p = 0; p < pages; ++p) {
        if (omitted(logBlk, p)) continue;
        // The image holds main and spare bytes page after page, in logical order. With 4 pages of
        // 528 bytes, page 1 of logical block 2 starts at (2 * 4 + 1) * 528 = 4752. The size_t
        // operand keeps the product from wrapping at 32 bits.
        const auto at = image.begin() + static_cast<std::ptrdiff_t>((std::size_t{logBlk} * pages + p) * pageBytes);
        expected[{phys, p}] = std::vector<u8>(at, at + static_cast<std::ptrdiff_t>(pageBytes));
      }
    }
    std::map<std::pair<u32, u32>, std::vector<u8>> actual;
    // Pages on bad blocks are left out, because a factory mark makes such a block non-erased
    // without any programming.
    for (const auto& page : device.NonErasedPages())
      if (bad.count(page.block) == 0) actual[{page.block, page.page}] = device.ReadPageRaw(page.block, page.page);
    EXPECT_EQ(actual.size(), expected.size()) << "DUT " << dut;
    // EXPECT_TRUE on the comparison keeps gtest from printing the bytes of both maps when they
    // differ.
    EXPECT_TRUE(actual == expected) << "DUT " << dut << " holds other pages than the model";
  }
}

const Layout kSkip = [](int, const BlockSet& bad, u32 logBlk) { return KthGood(bad, logBlk); };
const PageOmitted kNothingOmitted = [](u32, u32) { return false; };

// The omitted pages count for logical block 0 only; the other blocks must be complete.
struct PlainCase {
  u32 id;
  u32 pagesPerBlock;
  std::vector<u32> omittedInBlock0;
};

class PlainSkipJob : public ::testing::TestWithParam<PlainCase> {};

TEST_P(PlainSkipJob, EachSocketHoldsTheImageOnItsGoodBlocksLessTheOmittedPages) {
  const PlainCase& c = GetParam();
  const nandjob::Job job = SkipJob(c.id, c.pagesPerBlock, 48, 12);
  nandjob::JobSession session(job);
  const nandjob::JobOutcome outcome = e2e::RunJob(session);
  EXPECT_TRUE(outcome.Succeeded()) << nandjob::SummaryText(outcome);
  const std::set<u32> omitted(c.omittedInBlock0.begin(), c.omittedInBlock0.end());
  // An omitted page has no entry in the model, so it must also be found erased: data there would
  // be a page too many. Block 0 is good on all four sockets, so the gaps lie in physical block 0.
  ExpectLayout(session, job, 12, kSkip,
               [&](u32 logBlk, u32 page) { return logBlk == 0 && omitted.count(page) != 0; });
}

// The cases with omitted pages need 128 pages a block, as their lists reach the last two pages,
// 126 and 127.
INSTANTIATE_TEST_SUITE_P(
    Schemes, PlainSkipJob,
    ::testing::Values(PlainCase{BBMgr_Thales_Nav_Skip::kId, 4, {}}, PlainCase{BBMgr_Skip_Monahans_ECC::kId, 4, {}},
                      PlainCase{BBMgr_Skip_BCH24EC::kId, 4, {}}, PlainCase{BBMgr_Skip_MLC3::kId, 4, {}},
                      PlainCase{BBMgr_Skip_MLC::kId, 128, {2, 3, 4, 5, 126, 127}},
                      PlainCase{BBMgr_Skip_MLC2::kId, 128, {4, 5, 6, 7, 8, 9, 126, 127}},
                      PlainCase{BBMgr_Skip_MLC4::kId, 128, {4, 5, 6, 7, 8, 9, 126, 127}},
                      PlainCase{BBMgr_Skip_MLC5::kId, 128, {4, 5, 6, 7, 8, 9, 126, 127}}));

// The large-page schemes with their own mark tables; the required-good range of the two that have one is 0 to 9.
nandjob::Job LargePageJob(u32 id) {
  nandjob::Job job = SkipJob(id, 2, 48, 12);
  job.device.mainBytes = 2048;
  job.device.spareBytes = 64;
  job.features["Bad Block Marker Offset"] = 2;
  job.features["Required good block area: Start block"] = 0;
  job.features["Required good block area: Number of blocks"] = 0;
  // The bad blocks lie above 9, so that a required-good range of blocks 0 to 9 is met unless a
  // test puts one there. Within a 12-block image only socket 2 shifts, with logical block 11 on
  // 12; on sockets 1 and 3 the bad blocks lie past the data and must change nothing.
  job.sockets[1].badBlocks = {12, 17};
  job.sockets[2].badBlocks = {11, 30};
  job.sockets[3].badBlocks = {15, 16, 17, 18, 19, 20};
  return job;
}

class MarkTableSkipJob : public ::testing::TestWithParam<u32> {};

TEST_P(MarkTableSkipJob, EachSocketHoldsTheImageOnItsGoodBlocks) {
  const nandjob::Job job = LargePageJob(GetParam());
  nandjob::JobSession session(job);
  const nandjob::JobOutcome outcome = e2e::RunJob(session);
  EXPECT_TRUE(outcome.Succeeded()) << nandjob::SummaryText(outcome);
  ExpectLayout(session, job, 12, kSkip, kNothingOmitted);
}

INSTANTIATE_TEST_SUITE_P(Schemes, MarkTableSkipJob,
                         ::testing::Values(BBMgr_Skip_BBMark::kId, BBMgr_Magellan_Nav_Skip::kId,
                                           BBMgr_EMP_SDKR2A::kId, BBMgr_Skip_Inventec::kId, BBMgr_Skip_RGB::kId));

TEST(RequiredGoodJob, ABadBlockInTheRequiredRangeFailsItsSocketAtPowerUpAndTheOthersAreProgrammed) {
  for (u32 id : {BBMgr_Skip_Inventec::kId, BBMgr_Skip_RGB::kId}) {
    SCOPED_TRACE(id);
    nandjob::Job job = LargePageJob(id);
    job.features["Required good block area: Number of blocks"] = 10;
    // Block 9 is the last one of the required range 0 to 9, so this also checks the range's upper
    // edge.
    job.sockets[1].badBlocks = {9, 17};
    nandjob::JobSession session(job);
    const nandjob::JobOutcome outcome = e2e::RunJob(session);
    ASSERT_FALSE(outcome.sockets[1].failures.empty());
    // A block has 2 * 2,048 = 4,096 main bytes, so block 9 starts at 0x9000 and the reported
    // address lies 2,048 bytes into it.
    EXPECT_EQ(outcome.sockets[1].failures[0].address, 0x9800u);
    for (int dut : {0, 2, 3}) EXPECT_TRUE(outcome.sockets[dut].failures.empty()) << "DUT " << dut;
    // The failed socket must stay unprogrammed on its good blocks, while the others follow the
    // plain skip.
    ExpectLayout(session, job, 12, [](int dut, const BlockSet& bad, u32 logBlk) {
      return dut == 1 ? kNone : KthGood(bad, logBlk);
    }, kNothingOmitted);
  }
}

TEST(RestrictedSkipJob, ThePrivateAreaAloneIsProgrammedOverTheGoodBlocks) {
  nandjob::Job job = LargePageJob(BBMgr_Skip_PRA::kId);
  job.features["Blocks of Private Area"] = 7;
  // The image is exactly as long as the private area, so the model covers all of it and a page
  // written beyond these 7 blocks fails the comparison.
  job.generatedImageBlocks = 7;
  nandjob::JobSession session(job);
  const nandjob::JobOutcome outcome = e2e::RunJob(session);
  EXPECT_TRUE(outcome.Succeeded()) << nandjob::SummaryText(outcome);
  ExpectLayout(session, job, 7, kSkip, kNothingOmitted);
}

// Without bad blocks: with one, the last logical block of the device translates past its end (error 40).
TEST(RestrictedSkipJob, Block0OnlyWritesBlock0OfEverySocket) {
  nandjob::Job job = SkipJob(BBMgr_Block0OnlyType::kId, 4, 48, 12);
  for (auto& socket : job.sockets) socket.badBlocks.clear();
  nandjob::JobSession session(job);
  const nandjob::JobOutcome outcome = e2e::RunJob(session);
  EXPECT_TRUE(outcome.Succeeded()) << nandjob::SummaryText(outcome);
  // The image has 12 blocks, yet logical blocks 1 to 11 must leave no trace on any socket.
  ExpectLayout(session, job, 12, [](int, const BlockSet&, u32 logBlk) { return logBlk == 0 ? 0u : kNone; },
               kNothingOmitted);
}

TEST(RestrictedSkipJob, CheckImageEccWritesLogicalBlock0IntoBlock0EvenWhenItIsBad) {
  nandjob::Job job = SkipJob(BBMgr_Skip_with_Check_image_ECC::kId, 4, 48, 12);
  job.sockets[2].badBlocks = {0, 30};
  job.sockets[3].badBlocks = {5};
  nandjob::JobSession session(job);
  const nandjob::JobOutcome outcome = e2e::RunJob(session);
  // The factory mark in a bad block 0 cannot be programmed over: that socket fails there, and only there.
  for (int dut : {0, 1, 3}) EXPECT_TRUE(outcome.sockets[dut].failures.empty()) << "DUT " << dut;
  ASSERT_FALSE(outcome.sockets[2].failures.empty());
  for (const auto& failure : outcome.sockets[2].failures) EXPECT_EQ(failure.address >> 12, 0u);
  // Logical block 0 is tied to physical block 0, and the others skip from block 1 on. On socket 2,
  // where block 0 is bad, logical block 1 therefore still lies on 1; a plain skip would have put
  // it on 2.
  ExpectLayout(session, job, 12, [](int dut, const BlockSet& bad, u32 logBlk) {
    if (logBlk == 0) return dut == 2 ? kNone : 0u;
    return KthGood(bad, logBlk - 1, 1);
  }, kNothingOmitted);
}

// Two zones; a bad block moves the image only inside its zone.
class ZoneSkipJob : public ::testing::TestWithParam<u32> {};

TEST_P(ZoneSkipJob, EachZoneHoldsItsLogicalBlocksOnItsOwnGoodBlocks) {
  // The schemes differ by one block in the size of zone 0, which shifts the image block that zone
  // 1 starts with; zone 1 begins at physical block 1024 for both.
  const u32 zone0Blocks = GetParam() == BBMgr_1000_Logical_Block_Skip::kId ? 1001 : 1000;
  nandjob::Job job = SkipJob(GetParam(), 2, 2048, zone0Blocks + 1000);
  job.device.maxBadBlocks = 40;
  // Socket 1 has both sides of the zone border bad: the first logical block of zone 1 moves to
  // 1025, and zone 0 is untouched by 1023. Socket 2 has bad blocks in zone 1 only. Socket 3 has
  // them in zone 0 only, where logical block 997 moves to 1001 and zone 1 still starts on 1024.
  job.sockets[1].badBlocks = {3, 1023, 1024, 2000};
  job.sockets[2].badBlocks = {1030, 1031, 1032};
  job.sockets[3].badBlocks = {0 + 1, 500, 999, 1000};
  nandjob::JobSession session(job);
  const nandjob::JobOutcome outcome = e2e::RunJob(session);
  EXPECT_TRUE(outcome.Succeeded()) << nandjob::SummaryText(outcome);
  ExpectLayout(session, job, zone0Blocks + 1000, [zone0Blocks](int, const BlockSet& bad, u32 logBlk) {
    // The second search starts at 1024 with an index relative to the zone, so bad blocks of zone 0
    // are never counted in zone 1.
    return logBlk < zone0Blocks ? KthGood(bad, logBlk) : KthGood(bad, logBlk - zone0Blocks, 1024);
  }, kNothingOmitted);
}

INSTANTIATE_TEST_SUITE_P(Versions, ZoneSkipJob,
                         ::testing::Values(BBMgr_1000_Logical_Block_Skip::kId, BBMgr_2_1000_LogBlock_Skip::kId));

// The smallest device of the geometry table: 512 main bytes of an 8-bit bus, 32 pages a block, a boot area of
// 1,024 blocks with 32 reserve blocks; the device ends with the boot area.
class BootAreaJob : public ::testing::TestWithParam<u32> {};

TEST_P(BootAreaJob, BadDataBlocksLieInTheReserveFromTheTopDownAndNothingElseIsWritten) {
  nandjob::Job job = SkipJob(GetParam(), 32, 1024, 8);
  // Blocks 1023 and 1000 are bad inside the reserve: the first must be passed over as a
  // replacement, the second is too far down to be reached.
  job.sockets[1].badBlocks = {3, 5, 1023};
  job.sockets[2].badBlocks = {7, 1000};
  job.sockets[3].badBlocks = {};
  nandjob::JobSession session(job);
  const nandjob::JobOutcome outcome = e2e::RunJob(session);
  EXPECT_TRUE(outcome.Succeeded()) << nandjob::SummaryText(outcome);
  ExpectLayout(session, job, 8, [](int, const BlockSet& bad, u32 logBlk) {
    if (bad.count(logBlk) == 0) return logBlk;
    // The set is sorted, so k is the number of bad blocks below this one; bad reserve blocks come
    // after the data blocks and do not disturb it.
    const u32 k = static_cast<u32>(std::distance(bad.begin(), bad.find(logBlk)));
    u32 blk = 1024;
    // Steps down from the end of the device to the (k + 1)-th good block. With 3, 5 and 1023 bad,
    // logical block 3 has k = 0: 1023 is bad, so it gets 1022. Logical block 5 has k = 1 and gets
    // 1021.
    for (u32 good = 0; good <= k;)
      if (bad.count(--blk) == 0) ++good;
    return blk;
  }, kNothingOmitted);
}

INSTANTIATE_TEST_SUITE_P(Styles, BootAreaJob, ::testing::Values(BBMgrPAN_No_Map::kId, BBMgrPAN_No_Map_Config::kId));

}  // namespace
