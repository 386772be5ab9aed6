// Jobs on a device other than this build's: the bad-block limit fits the device, and an image the scheme
// would not program whole is refused before the job.
#include <gtest/gtest.h>

#include <string>

#include "E2eJob.h"
#include "JobFile.h"
#include "JobRunner.h"
#include "bbm/BBMgr_Skip.h"

namespace {
using nandjob::Job;
using nandjob::JobOutcome;
using nandjob::JobSession;

// The job file's device override alone, every socket filled, the generated 32-block image.
Job DeviceJob(u32 blocks) {
  // For 80 blocks the text is {"device": {"blocks": 80}}, so the rest of the device and all four
  // sockets come from whatever the parser fills in.
  Job job = nandjob::ParseJobText("{\"device\": {\"blocks\": " + std::to_string(blocks) + "}}", "job.json");
  job.features["Bad block handling type"] = BBMgr_Skip::kId;
  return job;
}

// Logical block i on the i-th good block.
void ExpectImageOnGoodBlocks(JobSession& session, int dut, u32 badBlock) {
  const sim::NandPackage& device = *session.programmer().Device(dut);
  const sim::NandGeometry& g = device.Config().geometry;
  const std::vector<u8>& image = session.programmer().host().Image();
  const std::size_t pageBytes = g.PageBytes();
  // A whole number of blocks, counted from the image the host really holds. The assertion after it
  // keeps an empty image from passing without a single page compared.
  const u32 imageBlocks = static_cast<u32>(image.size() / (pageBytes * g.pagesPerBlock));
  ASSERT_GT(imageBlocks, 0u);
  for (u32 i = 0; i < imageBlocks; ++i) {
    // Room for one bad block only: with badBlock 5, image block 4 lies on block 4, block 5 on
    // block 6 and block 31 on block 32. A badBlock past the image's last block means no shift at
    // all.
    const u32 block = i < badBlock ? i : i + 1;
    for (u32 p = 0; p < g.pagesPerBlock; ++p) {
      const auto at = image.begin() + static_cast<std::ptrdiff_t>((std::size_t{i} * g.pagesPerBlock + p) * pageBytes);
      ASSERT_EQ(device.ReadPageRaw(block, p), std::vector<u8>(at, at + static_cast<std::ptrdiff_t>(pageBytes)))
          << "DUT " << dut << " block " << block << " page " << p;
    }
  }
}

TEST(OverriddenDevice, WithoutALimitOfItsOwnGetsOneThatFitsItAndHoldsTheImage) {
  for (u32 blocks : {80u, 64u}) {
    SCOPED_TRACE(blocks);
    Job job = DeviceJob(blocks);
    job.sockets[2].badBlocks = {5};
    JobSession session(job);
    const JobOutcome outcome = e2e::RunJob(session);
    EXPECT_TRUE(outcome.Succeeded()) << nandjob::SummaryText(outcome);
    EXPECT_EQ(outcome.sockets[2].badBlocks, std::vector<u32>{5});
    // Sockets without a bad block pass the device's block count, which no image block reaches, so
    // their blocks are expected unshifted.
    for (int dut = 0; dut < 4; ++dut) ExpectImageOnGoodBlocks(session, dut, dut == 2 ? 5 : blocks);
  }
}

// The JobError may come from building the session or from the run, so both stand inside the try.
// An exception of another type goes through to the test and fails it.
std::string Refusal(const Job& job) {
  try {
    JobSession session(job);
    e2e::RunJob(session);
  } catch (const nandjob::JobError& e) {
    return e.what();
  }
  return "";
}

TEST(OverriddenDevice, AnImageTheSchemeWouldCutIsRefusedNamingBothSizes) {
  struct Case {
    const char* name;
    std::optional<u32> maxBadBlocks;
    u32 imageBlocks;
    std::string message;
  };
  // The second number in a message is the device's blocks less the limit: 64 - 2 = 62 is one short
  // of 63 image blocks, and 64 - 40 = 24 is short of 32. The last case is refused for the limit
  // itself, before the image's size matters.
  const Case cases[] = {
      {"the image past the programmed area", std::nullopt, 63,
       "the image holds 63 blocks; the bad-block scheme programs 62 of the device's 64 blocks with a bad-block "
       "limit of 2"},
      {"a limit that leaves no room for the image", 40, 32,
       "the image holds 32 blocks; the bad-block scheme programs 24 of the device's 64 blocks with a bad-block "
       "limit of 40"},
      {"a limit of the whole device", 64, 32, "\"device.max_bad_blocks\" is 64; the device has only 64 blocks"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Job job = DeviceJob(64);
    job.device.maxBadBlocks = c.maxBadBlocks;
    job.generatedImageBlocks = c.imageBlocks;
    EXPECT_EQ(Refusal(job), c.message);
  }
}

}  // namespace
