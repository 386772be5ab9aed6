// The PocketMory scheme end to end: each socket holds the image through its own translation of the seven
// areas, the gaps between the areas stay erased, and block 0 page 126 and the context block's page 0 hold
// the socket's context flags and VFL context pages.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "E2eJob.h"
#include "SchemeJobs.h"
#include "schemes/PocketMoryModel.h"
#include "schemes/xsr/BBMgr_SAMSUNG_Pocketmory.h"

namespace {
using Bytes = std::vector<u8>;

constexpr e2e::DeviceShape kShape = {2048, 64, 128, 64, 8};
constexpr u32 kPageBytes = 2048 + 64;
constexpr u32 kImageBlocks = 20;
// Start, end and length of areas 1 to 7: block 0, 3, 6, 7, 18 and 19 are gaps, 14 and 15 the reserve.
constexpr u32 kAreas[7][3] = {{1, 1, 1}, {2, 3, 1}, {4, 7, 2}, {8, 9, 2}, {10, 13, 4}, {14, 15, 2}, {16, 19, 2}};
const std::set<u32> kLeftOut = {3, 6, 7, 18, 19};
const std::set<u32> kReserve = {14, 15};
constexpr u32 kContextBlock = 10;

nandjob::Job PocketMoryJob() {
  nandjob::Job job = e2e::SchemeJob(BBMgr_SAMSUNG_Pocketmory::kId, kShape, kImageBlocks);
  job.features["Check BB Marker In DataFile"] = 0;
  for (u32 n = 0; n < 7; ++n) {
    const std::string area = "PocketMory " + std::to_string(n + 1) + " ";
    job.features[area + "Start"] = kAreas[n][0];
    job.features[area + "End"] = kAreas[n][1];
    job.features[area + "Length"] = kAreas[n][2];
    job.features[area + "Option"] = 0;
  }
  job.sockets[0].badBlocks = {};
  job.sockets[1].badBlocks = {2, 5};
  job.sockets[2].badBlocks = {9};
  job.sockets[3].badBlocks = {17};
  // The reserve holds no image data.
  return e2e::WithEditedImage(job, "pocketmory.img", [](Bytes& image) {
    std::fill(image.begin() + 14 * kShape.pagesPerBlock * kPageBytes,
              image.begin() + 16 * kShape.pagesPerBlock * kPageBytes, 0xFF);
  });
}

// Per socket, the logical blocks that do not stay in place, and the socket's context.
struct SocketModel {
  std::map<u32, u32> moved;
  pmmodel::Context context;
};

std::vector<SocketModel> Models() {
  std::vector<SocketModel> models(MAX_SOCKET_NUM);
  for (auto& m : models) {
    m.context.reserveValue = 16;
    m.context.flags = {0, 0, 0xFF, 0xFF};
  }
  models[1].moved = {{2, 3}, {4, 6}, {5, 7}};  // the TOC block moves up, the next good pair takes the slots
  models[2].moved = {{9, 14}};                  // area 4: the reserve's first block
  models[2].context.bad = models[2].context.planeBad = 1;
  models[2].context.list = {{0, 9}};
  models[2].context.badGroups = {9};
  models[3].moved = {{17, 14}};  // area 7
  models[3].context.bad = models[3].context.planeBad = 1;
  models[3].context.list = {{0, 17}};
  models[3].context.badGroups = {17};
  return models;
}

TEST(PocketMoryJob, EachSocketHoldsTheImageThroughItsAreasAndItsContextPages) {
  const nandjob::Job job = PocketMoryJob();
  nandjob::JobSession session(job);
  const nandjob::JobOutcome outcome = e2e::RunJob(session);
  ASSERT_TRUE(outcome.Succeeded()) << nandjob::SummaryText(outcome);
  const Bytes& image = session.programmer().host().Image();
  const std::vector<SocketModel> models = Models();
  for (int dut = 0; dut < MAX_SOCKET_NUM; ++dut) {
    const SocketModel& model = models[dut];
    const std::set<u32> bad(job.sockets[dut].badBlocks.begin(), job.sockets[dut].badBlocks.end());
    const sim::NandPackage& device = *session.programmer().Device(dut);
    std::set<u32> written;
    for (u32 blk = 0; blk < kImageBlocks; ++blk) {
      // The reserve's erased image pages are not programmed; replaced blocks land there.
      if (kLeftOut.count(blk) != 0 || kReserve.count(blk) != 0) continue;
      const u32 phys = model.moved.count(blk) != 0 ? model.moved.at(blk) : blk;
      written.insert(phys);
      for (u32 p = 0; p < kShape.pagesPerBlock; ++p) {
        Bytes expected = e2e::ImagePage(image, kShape.pagesPerBlock, kPageBytes, blk, p);
        if (blk == 0 && p == 126) expected = pmmodel::FlagsPage(model.context.flags, 2048, 64);
        if (blk == kContextBlock && p == 0) expected = pmmodel::ContextPage(model.context, 2048, 64);
        ASSERT_EQ(device.ReadPageRaw(phys, p), expected) << "DUT " << dut << " block " << blk << " page " << p;
      }
    }
    e2e::ExpectNothingElseWritten(device, written, bad, dut);
  }
}

TEST(PocketMoryJob, ADeviceWithoutPage126IsRefused) {
  nandjob::Job job = PocketMoryJob();
  job.device.pagesPerBlock = 64;
  job.image.clear();
  nandjob::JobSession session(job);
  const nandjob::JobOutcome outcome = e2e::RunJob(session);
  EXPECT_FALSE(outcome.Succeeded());
  EXPECT_NE(nandjob::SummaryText(outcome).find("The context flags page 126 needs 127 pages a block, the device has 64"),
            std::string::npos)
      << nandjob::SummaryText(outcome);
}

}  // namespace
