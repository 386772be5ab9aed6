// The Voicemate2 schemes end to end on the smallest devices they take: each socket's areas over its own good
// blocks, its management page in page 0 of blocks 0 and 65, and its copies of the address tables moved to
// where the named blocks lie on it.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "E2eJob.h"
#include "SchemeJobs.h"
#include "hw/ByteOrder.h"
#include "schemes/Voicemate2Model.h"
#include "schemes/fs/BBMgr_Voicemate2.h"
#include "schemes/fs/BBMgr_Voicemate2_1.h"

namespace {
constexpr u32 kMain = 512;
constexpr u32 kPageBytes = 512 + 16;
constexpr u32 kPages = 2;
constexpr u32 kBlockBytes = kPageBytes * kPages;
constexpr u32 kAddressUnit = kMain * kPages;

struct Word {
  u32 block, at, target;  // an address of block `target` at byte `at` of table block `block`
};
struct Table {
  u32 block, codes;
  int window;  // every address moves to block 2 of this window; -1: to where its block lies
};

struct JobCase {
  const char* name;
  u32 id;
  u32 blocks;
  u32 languages;
  u32 imageBlocks;  // up to region 0's second table
  u32 unusedFirst, unusedLast;
  std::vector<u32> blank;  // blocks a socket's full area leaves out, blank in the image
  std::vector<Table> tables;
  std::vector<Word> words;
  std::vector<u32> bad[MAX_SOCKET_NUM];
};

void PrintTo(const JobCase& c, std::ostream* os) { *os << c.name; }

voicemate::Shape ShapeOf(const JobCase& c) {
  return {c.id == BBMgr_Voicemate2_1::kId, c.blocks, c.id == BBMgr_Voicemate2_1::kId ? c.languages : 3, kMain,
          kPageBytes, kPages};
}

void FillBlock(std::vector<u8>& image, u32 blk, u8 value) {
  std::fill_n(image.begin() + std::size_t{blk} * kBlockBytes, kBlockBytes, value);
}

nandjob::Job JobOf(const JobCase& c) {
  nandjob::Job job = e2e::SchemeJob(c.id, {kMain, 16, kPages, c.blocks, 80}, c.imageBlocks);
  if (c.id == BBMgr_Voicemate2_1::kId) job.features[BBMgr_Voicemate2_1::m_sLangCnt] = c.languages;
  for (int dut = 0; dut < MAX_SOCKET_NUM; ++dut) job.sockets[dut].badBlocks = c.bad[dut];
  return e2e::WithEditedImage(job, std::string("voicemate2-") + c.name + ".bin", [&c](std::vector<u8>& image) {
    for (u32 b = c.unusedFirst; b <= c.unusedLast && b < c.imageBlocks; ++b) FillBlock(image, b, 0xFF);
    for (u32 b : c.blank) FillBlock(image, b, 0xFF);
    for (const Table& t : c.tables) FillBlock(image, t.block, 0xFF);
    for (const Word& w : c.words)
      hw::StoreBE32(&image[std::size_t{w.block} * kBlockBytes + w.at], w.target * kAddressUnit + w.at);
  });
}

std::vector<u8> BlockOfImage(const std::vector<u8>& image, u32 blk) {
  const auto at = image.begin() + std::size_t{blk} * kBlockBytes;
  return std::vector<u8>(at, at + kBlockBytes);
}

// Every page the socket should hold: the image's blocks where the model puts them, the management pages and
// the socket's tables.
std::map<std::pair<u32, u32>, std::vector<u8>> ExpectedPages(const JobCase& c, const std::vector<u8>& image,
                                                             const voicemate::Socket& model) {
  std::map<u32, std::vector<u8>> blocks;
  for (u32 l = 0; l < c.imageBlocks; ++l)
    if (l < c.unusedFirst || l > c.unusedLast) blocks[l] = BlockOfImage(image, l);
  for (const Table& t : c.tables)
    model.MoveTable(blocks[t.block], blocks[t.codes], t.window < 0 ? voicemate::kNone : model.w[t.window] + 2);
  const std::vector<u8> page = model.ManagementPage();
  for (u32 l : {0u, 65u}) std::copy(page.begin(), page.end(), blocks[l].begin());
  std::map<std::pair<u32, u32>, std::vector<u8>> pages;
  for (const auto& [l, bytes] : blocks) {
    const u32 phys = model.Phys(l);
    if (phys == voicemate::kNone) {
      EXPECT_EQ(bytes, std::vector<u8>(kBlockBytes, 0xFF)) << "the job gives block " << l << " data it cannot hold";
      continue;
    }
    for (u32 p = 0; p < kPages; ++p)
      pages[{phys, p}] = std::vector<u8>(bytes.begin() + p * kPageBytes, bytes.begin() + (p + 1) * kPageBytes);
  }
  return pages;
}

// The event-log line of the socket shown as `shown`.
std::string BadBlockLine(int shown, const std::vector<u32>& bad) {
  std::string line = "Skt" + std::to_string(shown) + " bad blocks= <" + (bad.size() < 10 ? " " : "") +
                     std::to_string(bad.size()) + ">";
  for (u32 b : bad) line += " " + std::to_string(b) + ",";
  return line;
}

class Voicemate2Job : public ::testing::TestWithParam<JobCase> {};

TEST_P(Voicemate2Job, EachSocketHoldsItsAreasItsManagementPageAndItsTables) {
  const JobCase& c = GetParam();
  const nandjob::Job job = JobOf(c);
  nandjob::JobSession session(job);
  const nandjob::JobOutcome outcome = e2e::RunJob(session);
  ASSERT_TRUE(outcome.Succeeded()) << nandjob::SummaryText(outcome);
  const std::vector<u8>& image = session.programmer().host().Image();
  for (int dut = 0; dut < MAX_SOCKET_NUM; ++dut) {
    SCOPED_TRACE("DUT " + std::to_string(dut));
    EXPECT_TRUE(outcome.sockets[dut].failures.empty());
    const std::set<u32> bad(c.bad[dut].begin(), c.bad[dut].end());
    const voicemate::Socket model(ShapeOf(c), bad);
    const auto expected = ExpectedPages(c, image, model);
    const sim::NandPackage& device = *session.programmer().Device(dut);
    for (const auto& [where, bytes] : expected)
      ASSERT_EQ(device.ReadPageRaw(where.first, where.second), bytes) << "block " << where.first << " page " << where.second;
    for (const auto& page : device.NonErasedPages())
      EXPECT_TRUE(expected.count({page.block, page.page}) != 0 || bad.count(page.block) != 0)
          << "block " << page.block << " page " << page.page << " was written";
  }
  EXPECT_TRUE(e2e::Logged(outcome, BadBlockLine(3, c.bad[1])));
}

INSTANTIATE_TEST_SUITE_P(
    Schemes, Voicemate2Job,
    ::testing::Values(
        // Region 0 starts at 513; socket 1's blocks 1-64 and 193-448 and socket 3's 1-64 lose their last blocks,
        // socket 2's pair moves and its first area loses two.
        JobCase{"Voicemate2",
                BBMgr_Voicemate2::kId,
                2037,
                3,
                583,
                82,
                192,
                {63, 64, 448, 512, 579, 580},
                {{79, 80, 7}, {513, 515, -1}, {514, 516, -1}, {581, 582, -1}},
                {{79, 0, 5}, {79, 12, 300}, {513, 4, 300}, {513, 8, 66}, {514, 0, 518}, {581, 20, 520}},
                {{}, {3, 66, 200}, {70, 71, 450, 514}, {10, 64, 600, 2036}}},
        // Region 0 starts at 449.
        JobCase{"Voicemate2_1",
                BBMgr_Voicemate2_1::kId,
                2041,
                4,
                519,
                88,
                128,
                {64, 384, 515, 516},
                {{80, 81, 8}, {84, 85, 9}, {449, 451, -1}, {450, 452, -1}, {517, 518, -1}},
                {{80, 0, 5}, {80, 4, 70}, {84, 8, 300}, {449, 0, 300}, {449, 4, 66}, {450, 12, 454}, {517, 0, 460}},
                {{}, {2, 65}, {81, 300}, {449, 500, 1000}}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Voicemate2RefusalJob, ASocketWhosePageCannotListItsBadBlocksIsTakenOutAndTheOthersAreProgrammed) {
  JobCase c{"Refused", BBMgr_Voicemate2::kId, 2037, 3, 100, 82, 192, {}, {{79, 80, 7}}, {}, {}};
  for (u32 b = 1000; b <= 1064; ++b) c.bad[2].push_back(b);
  const nandjob::Job job = JobOf(c);
  nandjob::JobSession session(job);
  const nandjob::JobOutcome outcome = e2e::RunJob(session);
  EXPECT_TRUE(e2e::Logged(outcome, "65 bad blocks on Skt2, the management page holds 64"));
  ASSERT_FALSE(outcome.sockets[2].failures.empty());
  for (const auto& page : session.programmer().Device(2)->NonErasedPages())
    EXPECT_TRUE(page.block >= 1000 && page.block <= 1064) << "the refused socket wrote block " << page.block;
  for (int dut : {0, 1, 3}) {
    EXPECT_TRUE(outcome.sockets[dut].failures.empty()) << dut;
    EXPECT_EQ(session.programmer().Device(dut)->ReadPageRaw(0, 0),
              voicemate::Socket(ShapeOf(c), {}).ManagementPage());
  }
}

}  // namespace
