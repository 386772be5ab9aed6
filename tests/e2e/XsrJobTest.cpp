// The GBBM2 and GBBM v2.2 schemes end to end: each socket's devices must hold the image in the user blocks and
// the structure blocks the model builds, on each page geometry and with the host's byte-order option either way.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "E2eJob.h"
#include "JobFile.h"
#include "JobRunner.h"
#include "schemes/XsrModel.h"
#include "SchemeJobs.h"
#include "schemes/xsr/BBMgr_ADI_XSR.h"
#include "schemes/xsr/BBMgr_GBBM2.h"
#include "schemes/xsr/BBMgr_GBBM22_AMAX.h"
#include "schemes/xsr/BBMgr_GBBM22_SMDImageFormat.h"
#include "schemes/xsr/BBMgr_GBBM2_PIA_RFS121.h"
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
  EXPECT_TRUE(e2e::Logged(outcome, "m_usRBAStartNo=61, m_usRBABlkAmount=3"));
  EXPECT_TRUE(e2e::Logged(outcome, "m_UnlockedAreaStartBlk=20"));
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
  EXPECT_TRUE(e2e::Logged(outcome, "To many bad blocks on Skt3, need:2 blocks"));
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

// The PIA-file and ADI schemes on a reserved area of eight blocks, room for two replacements per socket; the image
// ends where the reserved area begins, followed by the six blocks the job walks for the structure blocks. The ADI
// scheme's boot loader takes blocks 0 to 3 of the boot area.
struct PiaCase {
  u32 scheme;
  Geometry g;
};

class XsrPiaJob : public ::testing::TestWithParam<PiaCase> {
 protected:
  static constexpr u32 kPiaRba = kBlocks - 8;
  static constexpr u32 kBootLoader = 4;
  bool Adi() const { return GetParam().scheme == BBMgr_ADI_XSR::kId; }
  // The structure page the model expects on a structure block of the socket, or null for the image's.
  Bytes StructurePage(const xsrmodel::Layout22& l, u32 block, u32 page) const {
    const Geometry& g = GetParam().g;
    const bool large = g.mainBytes == 2048;
    xsrmodel::Device d{g.mainBytes, g.spareBytes, g.pagesPerBlock, kBlocks, kPiaRba, g.busWidth == 16, !large, large};
    d.largeEcc = Adi() ? 3 : 4;
    const u32 locked = Adi() ? 8 : 0;
    const Bytes ff(d.PageBytes(), 0xFF);
    if (block != l.blocks[2] && block != l.blocks[4]) return ff;
    const bool upcb = block == l.blocks[2];
    const Bytes header = upcb ? xsrmodel::HeaderPage(d, "ULOCKPCH", l.blocks[3], 0)
                              : xsrmodel::HeaderPage(d, "LOCKPCHD", Adi() ? l.blocks[5] : l.blocks[4], 2);
    const Bytes map = xsrmodel::MapPage(d, l.map, kUnlockedStart, upcb ? 3 : 4, locked);
    const Bytes partition = xsrmodel::Finished(
        d, xsrmodel::PartitionPage(d.PageBytes(), {{7, 1, 0, 20}, {8, 2, 20, 36}}, Adi() ? 0x00010000 : 0x00011000),
        1);
    if (!large) return page < 2 ? header : page >= 4 ? map : upcb ? ff : partition;
    if (page >= 2) return ff;
    if (page == 0) return xsrmodel::SectorsComposed(d.PageBytes(), {&header, &header, upcb ? nullptr : &partition,
                                                                    upcb ? nullptr : &partition});
    if (!Adi()) return xsrmodel::MapComposed(map);
    const Bytes empty = xsrmodel::MapPage(d, {}, kUnlockedStart, 5);
    return xsrmodel::SectorsComposed(d.PageBytes(), {&map, &map, &empty, &empty});
  }
};

TEST_P(XsrPiaJob, EachSocketHoldsTheImageAndTheModelsStructureBlocks) {
  const PiaCase& c = GetParam();
  nandjob::Job job = GbbmJob({c.scheme, c.g, false});
  job.features["RBA area: Start block"] = kPiaRba;
  job.features["RBA area: Number of blocks"] = kBlocks - kPiaRba;
  job.features["BootCode SizeBlock"] = kBootLoader;
  job.features["Partition Table Format start size"] = 0;
  const u32 parts[2][4] = {{7, 1, 0, 20}, {8, 2, 20, 36}};
  for (u32 n = 0; n < 2; ++n) {
    const std::string name = "Partition " + std::to_string(n + 1) + " ";
    job.features[name + "ID"] = parts[n][0];
    job.features[name + "Attribute"] = parts[n][1];
    job.features[name + "Start"] = parts[n][2];
    job.features[name + "Length"] = parts[n][3];
  }
  job.generatedImageBlocks = kPiaRba + 6;
  const std::vector<std::set<u32>> bad = Adi() ? std::vector<std::set<u32>>{{2, 9}, {30, 58}, {}, {12, 63}}
                                               : std::vector<std::set<u32>>{{5, 30}, {57}, {}, {3, 63}};
  for (int dut = 0; dut < 4; ++dut) job.sockets[dut].badBlocks.assign(bad[dut].begin(), bad[dut].end());
  nandjob::JobSession session(job);
  const nandjob::JobOutcome outcome = e2e::RunJob(session);
  ASSERT_TRUE(outcome.Succeeded()) << nandjob::SummaryText(outcome);
  EXPECT_TRUE(e2e::Logged(outcome, "Partition info number is 2 \n"));
  EXPECT_TRUE(e2e::Logged(outcome, Adi() ? "m_usRBAStartNo=56, m_usRBABlkAmount=8 m_dwBootLoaderBlks = 4"
                                         : "m_usRBAStartNo=56, m_usRBABlkAmount=8"));
  for (const auto& socket : outcome.sockets) EXPECT_TRUE(socket.failures.empty()) << socket.dut;
  const Geometry& g = c.g;
  const Bytes& image = session.programmer().host().Image();
  const u32 pageBytes = g.mainBytes + g.spareBytes;
  for (int dut = 0; dut < 4; ++dut) {
    SCOPED_TRACE(dut);
    const sim::NandPackage& device = *session.programmer().Device(dut);
    const xsrmodel::Layout22 l = xsrmodel::SixBlockLayout(bad[dut], kBlocks, kPiaRba, kUnlockedStart, Adi() ? 8 : 0);
    std::map<u32, u32> imageAt;  // physical block -> image block
    for (u32 b = 0; b < kPiaRba; ++b) {
      if (Adi() && b >= kBootLoader && b < 8) continue;
      const u32 phys = Adi() && b < kBootLoader ? e2e::GoodBlock(bad[dut], b)
                       : l.map.replacement.count(b) != 0 ? l.map.replacement.at(b) : b;
      imageAt[phys] = b;
    }
    for (u32 block = 0; block < kBlocks; ++block) {
      if (bad[dut].count(block) != 0) continue;
      for (u32 page = 0; page < g.pagesPerBlock; ++page) {
        const auto at = imageAt.find(block);
        const Bytes expected = at != imageAt.end() ? e2e::ImagePage(image, g.pagesPerBlock, pageBytes, at->second, page)
                                                   : StructurePage(l, block, page);
        ASSERT_EQ(device.ReadPageRaw(block, page), expected) << "block " << block << " page " << page;
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Geometries, XsrPiaJob,
                         ::testing::Values(PiaCase{BBMgr_GBBM2_PIA_RFS121::kId, kSmall8},
                                           PiaCase{BBMgr_GBBM2_PIA_RFS121::kId, kLarge16},
                                           PiaCase{BBMgr_ADI_XSR::kId, kSmall8}, PiaCase{BBMgr_ADI_XSR::kId, kLarge8},
                                           PiaCase{BBMgr_ADI_XSR::kId, kLarge16}),
                         [](const ::testing::TestParamInfo<PiaCase>& info) {
                           return std::string(info.param.scheme == BBMgr_ADI_XSR::kId ? "ADI_" : "PIA_") +
                                  info.param.g.name;
                         });

TEST(XsrPiaJobRefusal, AnUnlockedAreaInsideTheBootAreaEndsTheJobAtItsStart) {
  nandjob::Job job = GbbmJob({BBMgr_ADI_XSR::kId, kSmall8, false});
  job.features["RBA area: Start block"] = kBlocks - 8;
  job.features["RBA area: Number of blocks"] = 8;
  job.features["BootCode SizeBlock"] = 4;
  job.features["Unlocked area: Start block"] = 7;
  job.generatedImageBlocks = kBlocks - 2;
  nandjob::JobSession session(job);
  const nandjob::JobOutcome outcome = e2e::RunJob(session);
  ASSERT_FALSE(outcome.operations.empty());
  const nandjob::OperationOutcome& first = outcome.operations.front();
  EXPECT_TRUE(first.error);
  EXPECT_EQ(first.errorCode, static_cast<u32>(ALG_ERR_SETTING));
  EXPECT_NE(first.errorText.find("Start of second partition is below UBA start"), std::string::npos) << first.errorText;
  EXPECT_EQ(outcome.operations.size(), 1u);
}

}  // namespace
