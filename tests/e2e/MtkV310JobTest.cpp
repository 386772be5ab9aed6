// The MTK V310 image builder end to end: an IM file on a small device, four sockets with different bad blocks;
// each socket's device must hold the image's pages on its placement, the pages that name its blocks rewritten
// with their codes, and the re-mark page on its last good block, which the next job's scan finds again.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "E2eJob.h"
#include "SchemeJobs.h"
#include "schemes/MtkV310Layout.h"
#include "schemes/fs/BBMgr_MTK_WCT_V310.h"

namespace {

using namespace imtest;

// Builds V310 jobs for an 8-bit or 16-bit bus, runs them and compares the four simulated devices
// with the pages and placements that the shared layout helpers compute. V310Job prepares the image
// and bad blocks, and ExpectSocket checks one device after the run, so the session has to stay
// alive until then. Expectations are held in plain byte order, and Exchanged converts the image
// and device pages to it on a 16-bit bus. The round trip feeds the first job's dumps into a second
// job, and further tests cover a socket without enough blocks and a device that doesn't match the
// image.
constexpr u32 kImageBlocks = 19;  // the FS image ends at block 19

// On a 16-bit bus the image and the devices hold each byte pair exchanged.
std::vector<u8> Exchanged(std::vector<u8> bytes, u32 busWidth) {
  if (busWidth == 16) {
    for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) std::swap(bytes[i], bytes[i + 1]);
  }
  return bytes;
}

nandjob::Job V310Job(u32 busWidth = 8) {
  nandjob::Job job = e2e::SchemeJob(BBMgr_MTK_WCT_V310::kId, {kMain, kPage - kMain, kPagesPerBlock, kDevBlocks, 4}, 0);
  job.device.busWidth = busWidth;
  ImImage im = V310JobImage();
  // The width is patched in before the exchange, so on a 16-bit bus this byte ends up at offset 9
  // of the file and reads back at 8 once the pairs are exchanged again.
  im.Put8(8, static_cast<u8>(busWidth));
  std::vector<u8> image = Exchanged(im.bytes, busWidth);
  // The file is brought to 19 whole blocks; bytes added here are zero, not the FF of erased flash.
  image.resize(std::size_t{kImageBlocks} * kPagesPerBlock * kPage);
  job.image = e2e::WriteImageFile(image, "mtk-v310-" + std::to_string(busWidth) + ".bin");
  // Generated sectors carry their code where a bad-block mark would be read.
  job.features["Check BB Marker In DataFile"] = 0;
  for (int dut = 0; dut < 4; ++dut) job.sockets[dut].badBlocks = kV310Bad[dut];
  return job;
}

void ExpectSocket(nandjob::JobSession& session, int dut, u32 busWidth = 8) {
  // Both the image and the device pages are exchanged back, so one expected page serves both bus
  // widths.
  const std::vector<u8> image = Exchanged(session.programmer().host().Image(), busWidth);
  sim::NandPackage& device = *session.programmer().Device(dut);
  std::set<u32> written;
  for (u32 blk : kV310Programmed) {
    const u32 phys = V310Phys(dut, blk);
    // Collecting the physical blocks here lets the final loop tell a stray write from a placed
    // block.
    written.insert(phys);
    for (u32 page = 0; page < kPagesPerBlock; ++page) {
      EXPECT_EQ(Exchanged(device.ReadPageRaw(phys, page), busWidth), V310ExpectedPage(image, dut, blk, page))
          << "DUT " << dut << " block " << blk << " page " << page;
    }
  }
  const std::set<u32> bad(kV310Bad[dut].begin(), kV310Bad[dut].end());
  // Bad blocks are exempt because they hold their marks; any other non-erased block outside the
  // placement fails.
  for (const auto& page : device.NonErasedPages()) {
    EXPECT_TRUE(written.count(page.block) != 0 || bad.count(page.block) != 0)
        << "DUT " << dut << " wrote block " << page.block;
  }
}

TEST(MtkV310Job, EachSocketHoldsItsPlacementItsRewrittenPagesAndItsReMarkPage) {
  const nandjob::Job job = V310Job();
  nandjob::JobSession session(job);
  const nandjob::JobOutcome outcome = e2e::RunJob(session);
  ASSERT_TRUE(outcome.Succeeded()) << nandjob::SummaryText(outcome);
  for (int dut = 0; dut < 4; ++dut) ExpectSocket(session, dut);
}

TEST(MtkV310Job, OnASixteenBitBusTheFieldsAndCodesReadLittleEndianOnTheDevice) {
  const nandjob::Job job = V310Job(16);
  nandjob::JobSession session(job);
  // Run with the default width, ExpectSocket would compare exchanged bytes with plain ones, so the
  // 16 has to be passed to it as well as to V310Job.
  const nandjob::JobOutcome outcome = e2e::RunJob(session);
  ASSERT_TRUE(outcome.Succeeded()) << nandjob::SummaryText(outcome);
  for (int dut = 0; dut < 4; ++dut) ExpectSocket(session, dut, 16);
}

// The parameter is the bus width in bits.
class MtkV310RoundTrip : public ::testing::TestWithParam<u32> {};

TEST_P(MtkV310RoundTrip, TheNextJobsScanFindsEachSocketsReMarkedBlock) {
  const nandjob::Job first = V310Job(GetParam());
  nandjob::Job second = first;
  // The second job differs from the first in this setting and in the device contents it starts
  // from.
  second.features["bad block detection"] = 1;
  {
    // The first session ends with this block, and what survives is the list of dump file names.
    // The bus width in their prefix keeps the two parameter runs from sharing files.
    nandjob::JobSession session(first);
    ASSERT_TRUE(e2e::RunJob(session).Succeeded());
    const std::vector<std::string> dumps =
        e2e::DumpFiles(session, "mtk-v310-" + std::to_string(GetParam()) + "-socket-");
    for (int dut = 0; dut < 4; ++dut) second.sockets[dut].contents = dumps[dut];
  }
  nandjob::JobSession session(second);
  const nandjob::JobOutcome outcome = e2e::RunJob(session);
  ASSERT_TRUE(outcome.Succeeded()) << nandjob::SummaryText(outcome);
  for (int dut = 0; dut < 4; ++dut) {
    // The scan must report exactly the first job's list: a missing bad block and an additional one
    // both fail.
    EXPECT_EQ(outcome.sockets[dut].badBlocks, first.sockets[dut].badBlocks) << "DUT " << dut;
    // The devices weren't blank this time, so this also shows that programming over the old
    // contents gives the same layout.
    ExpectSocket(session, dut, GetParam());
  }
}

INSTANTIATE_TEST_SUITE_P(BusWidths, MtkV310RoundTrip, ::testing::Values(8u, 16u));

TEST(MtkV310Job, ASocketShortOfATagsBlocksIsTakenOutAndTheOthersAreProgrammed) {
  nandjob::Job job = V310Job();
  job.sockets[1].badBlocks = {20, 24, 25};
  nandjob::JobSession session(job);
  const nandjob::JobOutcome outcome = e2e::RunJob(session);
  // The message counts sockets from the other end, so index 1 appears as SKT 3.
  EXPECT_TRUE(e2e::Logged(outcome, "Not enough blocks on SKT 3 \n"));
  EXPECT_FALSE(outcome.sockets[1].failures.empty());
  for (const auto& page : session.programmer().Device(1)->NonErasedPages()) {
    EXPECT_TRUE(page.block == 20 || page.block == 24 || page.block == 25) << "the rejected socket wrote " << page.block;
  }
  for (int dut : {0, 2, 3}) {
    EXPECT_TRUE(outcome.sockets[dut].failures.empty()) << dut;
    ExpectSocket(session, dut);
  }
}

TEST(MtkV310Job, AnImageOfAnotherPageSizeIsRefused) {
  nandjob::Job job = V310Job();
  // The device is changed after the image was built, so the image still describes its own page
  // size.
  job.device.mainBytes = 2048;
  job.device.spareBytes = 64;
  nandjob::JobSession session(job);
  const nandjob::JobOutcome outcome = session.Run(false);
  EXPECT_FALSE(outcome.Succeeded());
  // The text is matched as a substring of the summary, with the wording exactly as the program
  // prints it.
  EXPECT_NE(nandjob::SummaryText(outcome).find("IM File is unmatch with device"), std::string::npos)
      << nandjob::SummaryText(outcome);
}

}  // namespace
