// The GBBM2 and GBBM v2.2 schemes end to end: each socket's devices must hold the image in the user blocks and
// the structure blocks the model builds, on each page geometry and with the host's byte-order option either way.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "E2eJob.h"
#include "JobFile.h"
#include "JobRunner.h"
#include "schemes/XsrModel.h"
#include "schemes/xsr/BBMgr_GBBM2.h"
#include "schemes/xsr/BBMgr_GBBM22_AMAX.h"
#include "schemes/xsr/BBMgr_GBBM22_SMDImageFormat.h"
#include "schemes/xsr/BBMgr_GBBM2_UPCB.h"

namespace {
using Bytes = std::vector<u8>;

constexpr u32 kBlocks = 64;
// The reserved area holds just the structure blocks: the job tool refuses an image longer than the blocks a
// scheme programs, and these schemes program the reserved area's blocks beyond them from no image block.
constexpr u32 kRbaStart = kBlocks - 3;
constexpr u32 kUnlockedStart = 20;

struct Geometry {
  const char* name;
  u32 busWidth, mainBytes, spareBytes, pagesPerBlock;
};

struct JobCase {
  u32 scheme;
  Geometry g;
  bool wordOrderOption;
};

nandjob::Job GbbmJob(const JobCase& c) {
  nandjob::Job job = nandjob::DefaultJob();
  job.device.busWidth = c.g.busWidth;
  job.device.mainBytes = c.g.mainBytes;
  job.device.spareBytes = c.g.spareBytes;
  job.device.pagesPerBlock = c.g.pagesPerBlock;
  job.device.blocks = kBlocks;
  job.generatedImageBlocks = kBlocks;
  for (auto& socket : job.sockets) socket.badBlocks = {};
  job.features["Bad block handling type"] = c.scheme;
  job.features["RBA area: Start block"] = kRbaStart;
  job.features["RBA area: Number of blocks"] = kBlocks - kRbaStart;
  job.features["UBA area: Start block"] = 0;
  job.features["Unlocked area: Start block"] = kUnlockedStart;
  job.features["OS: Start block"] = 0;
  job.features["OS: Number of blocks"] = 0;
  job.features["LPCB location in image file"] = 0;
  job.options[OPTION_WORD_BYTE_ORDER] = c.wordOrderOption;
  // 8-bit small-page devices carry their bad-block mark in spare byte 5, which the headers leave 0xFF; on a
  // 16-bit bus the small-page spare holds the page address where the mark words would be.
  const bool smallPage = c.g.mainBytes / (c.g.busWidth / 8) == 512;
  if (smallPage && c.g.busWidth == 8) job.features["BB: mark position"] = 5;
  if (smallPage && c.g.busWidth == 16) job.features["Check BB Marker In DataFile"] = 0;
  return job;
}

class XsrJob : public ::testing::TestWithParam<JobCase> {
 protected:
  Bytes ImagePage(nandjob::JobSession& session, u32 block, u32 page) const {
    const Geometry& g = GetParam().g;
    const std::size_t bytes = g.mainBytes + g.spareBytes;
    const auto at = session.programmer().host().Image().begin() +
                    static_cast<std::ptrdiff_t>((std::size_t{block} * g.pagesPerBlock + page) * bytes);
    return Bytes(at, at + static_cast<std::ptrdiff_t>(bytes));
  }
  // The structure page the model expects at that block and page.
  Bytes Expected(nandjob::JobSession& session, const xsrmodel::Layout& l, u32 block, u32 page) const {
    const JobCase& c = GetParam();
    const bool upcb = c.scheme == BBMgr_GBBM2_UPCB::kId;
    const bool large = c.g.mainBytes == 2048;
    const xsrmodel::Device d{c.g.mainBytes, c.g.spareBytes, c.g.pagesPerBlock, kBlocks, kRbaStart,
                             c.g.busWidth == 16 && !c.wordOrderOption,
                             !large && (c.g.busWidth == 8 || upcb), large};
    const Bytes ff(c.g.mainBytes + c.g.spareBytes, 0xFF);
    const bool lpcb = block == l.lpcb, second = block == l.upcb2;
    const Bytes header = lpcb ? xsrmodel::HeaderPage(d, "LOCKPCHD", l.lpcb, 2)
                              : xsrmodel::HeaderPage(d, "ULOCKPCH", second ? l.upcb1 : l.upcb2, 0);
    const Bytes map = xsrmodel::MapPage(d, l, kUnlockedStart, lpcb ? 4 : 3);
    if (!large) {
      if (second) return ff;
      if (page >= 4) return map;
      if (page >= 2) return lpcb ? ImagePage(session, block, page) : ff;
      return header;
    }
    if (page >= 2 || (second && !upcb)) return ff;
    if (page == 1) return xsrmodel::MapComposed(map);
    return xsrmodel::HeaderComposed(header, upcb || lpcb ? ImagePage(session, block, 0) : ff);
  }
};

TEST_P(XsrJob, EachSocketHoldsTheImageAndTheModelsStructureBlocks) {
  const JobCase& c = GetParam();
  const nandjob::Job job = GbbmJob(c);
  nandjob::JobSession session(job);
  const nandjob::JobOutcome outcome = e2e::RunJob(session);
  ASSERT_TRUE(outcome.Succeeded()) << nandjob::SummaryText(outcome);
  const auto logged = [&outcome](const std::string& line) {
    return std::find(outcome.eventLog.begin(), outcome.eventLog.end(), line) != outcome.eventLog.end();
  };
  EXPECT_TRUE(logged("m_usRBAStartNo=61, m_usRBABlkAmount=3"));
  EXPECT_TRUE(logged("m_UnlockedAreaStartBlk=20"));
  for (int dut = 0; dut < 4; ++dut) {
    SCOPED_TRACE(dut);
    const sim::NandPackage& device = *session.programmer().Device(dut);
    const xsrmodel::Layout l = xsrmodel::GbbmLayout({}, kBlocks, kRbaStart, kUnlockedStart);
    for (u32 block = 0; block < kBlocks; ++block)
      for (u32 page = 0; page < c.g.pagesPerBlock; ++page)
        ASSERT_EQ(device.ReadPageRaw(block, page),
                  block < kRbaStart ? ImagePage(session, block, page) : Expected(session, l, block, page))
            << "block " << block << " page " << page;
  }
}

const Geometry kSmall8 = {"small8", 8, 512, 16, 8};
const Geometry kSmall16 = {"small16", 16, 1024, 32, 8};
const Geometry kLarge16 = {"large16", 16, 2048, 64, 4};
const Geometry kLarge8 = {"large8", 8, 2048, 64, 4};

INSTANTIATE_TEST_SUITE_P(
    Geometries, XsrJob,
    ::testing::Values(JobCase{BBMgr_GBBM2::kId, kSmall8, false}, JobCase{BBMgr_GBBM2::kId, kSmall16, false},
                      JobCase{BBMgr_GBBM2::kId, kSmall16, true}, JobCase{BBMgr_GBBM2::kId, kLarge16, false},
                      JobCase{BBMgr_GBBM2::kId, kLarge16, true}, JobCase{BBMgr_GBBM2_UPCB::kId, kSmall16, false},
                      JobCase{BBMgr_GBBM2_UPCB::kId, kLarge16, false}, JobCase{BBMgr_GBBM2_UPCB::kId, kLarge16, true},
                      JobCase{BBMgr_GBBM2_UPCB::kId, kLarge8, false}),
    [](const ::testing::TestParamInfo<JobCase>& info) {
      return std::string(info.param.scheme == BBMgr_GBBM2::kId ? "GBBM2_" : "UPCB_") + info.param.g.name +
             (info.param.wordOrderOption ? "_DeviceOrder" : "");
    });

TEST(XsrJobRefusal, ASocketWithABadBlockTheReservedAreaCannotReplaceIsTakenOut) {
  nandjob::Job job = GbbmJob({BBMgr_GBBM2::kId, kSmall8, false});
  job.sockets[1].badBlocks = {7};
  nandjob::JobSession session(job);
  const nandjob::JobOutcome outcome = e2e::RunJob(session);
  EXPECT_FALSE(outcome.sockets[1].failures.empty());
  EXPECT_NE(std::find(outcome.eventLog.begin(), outcome.eventLog.end(), "To many bad blocks on Skt3, need:2 blocks"),
            outcome.eventLog.end());
  for (int dut : {0, 2, 3}) EXPECT_TRUE(outcome.sockets[dut].failures.empty()) << dut;
}

// GBBM v2.2 on an 8-bit small-page device whose reserved area holds just the six structure blocks: two blank
// reserved blocks, the first UPCB, a blank second UPCB, a blank second LPCB below the first LPCB at the end.
class Xsr22Job : public ::testing::TestWithParam<u32> {};

TEST_P(Xsr22Job, EachSocketHoldsTheImageAndTheModelsStructureBlocks) {
  constexpr u32 kRba22 = kBlocks - 6;
  nandjob::Job job = GbbmJob({GetParam(), kSmall8, false});
  job.features["RBA area: Start block"] = kRba22;
  job.features["RBA area: Number of blocks"] = 6;
  job.features["NumOfPartEntry"] = 1;
  job.features["Partition 1 ID"] = 7;
  job.features["Partition 1 Attribute"] = 1;
  job.features["Partition 1 Start"] = 0;
  job.features["Partition 1 Length"] = kRba22;
  job.features["EPIAID"] = 1;
  job.features["EPIASize"] = 512;
  nandjob::JobSession session(job);
  const nandjob::JobOutcome outcome = e2e::RunJob(session);
  ASSERT_TRUE(outcome.Succeeded()) << nandjob::SummaryText(outcome);
  const Geometry& g = kSmall8;
  const xsrmodel::Device d{g.mainBytes, g.spareBytes, g.pagesPerBlock, kBlocks, kRba22, false, true, false};
  const xsrmodel::Layout none;
  const Bytes ff(g.mainBytes + g.spareBytes, 0xFF);
  const Bytes upcb = xsrmodel::HeaderPage(d, "ULOCKPCH", kRba22 + 3, 0);
  const Bytes lpcb = xsrmodel::HeaderPage(d, "LOCKPCHD", kBlocks - 2, 2);
  const Bytes partition = xsrmodel::PartitionPage(g.mainBytes + g.spareBytes, {{7, 1, 0, kRba22}});
  const Bytes ubmp = xsrmodel::MapPage(d, none, kUnlockedStart, 3), lbmp = xsrmodel::MapPage(d, none, kUnlockedStart, 4);
  const auto expected = [&](u32 block, u32 page) {
    if (block == kRba22 + 2) return page < 2 ? upcb : page < 4 ? ff : ubmp;
    if (block == kBlocks - 1) return page < 2 ? lpcb : page < 4 ? partition : lbmp;
    return ff;
  };
  const std::size_t bytes = g.mainBytes + g.spareBytes;
  const Bytes& image = session.programmer().host().Image();
  for (int dut = 0; dut < 4; ++dut) {
    SCOPED_TRACE(dut);
    const sim::NandPackage& device = *session.programmer().Device(dut);
    for (u32 block = 0; block < kBlocks; ++block)
      for (u32 page = 0; page < g.pagesPerBlock; ++page) {
        const auto at = image.begin() + static_cast<std::ptrdiff_t>((std::size_t{block} * g.pagesPerBlock + page) * bytes);
        ASSERT_EQ(device.ReadPageRaw(block, page),
                  block < kRba22 ? Bytes(at, at + static_cast<std::ptrdiff_t>(bytes)) : expected(block, page))
            << "block " << block << " page " << page;
      }
  }
}

INSTANTIATE_TEST_SUITE_P(Schemes, Xsr22Job,
                         ::testing::Values(BBMgr_GBBM22_SMDImageFormat::kId, BBMgr_GBBM22_AMAX::kId));

}  // namespace
