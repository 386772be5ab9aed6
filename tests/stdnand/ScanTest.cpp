// The bad-block scan with the scheme-defined detection, the writes into bad blocks at power-up and on the
// first Program, and the power cycle's refusals, through a probe scheme on the simulated programmer.
#include <gtest/gtest.h>

#include <array>
#include <map>
#include <vector>

#include "CoreRig.h"
#include "SmallDeviceRig.h"
#include "bbm/BBMgr_Skip.h"
#include "bbm/SchemeRegistration.h"

namespace {

// What the probe answers; each test sets what it needs.
struct ProbeForm {
  int style = BBMARK_DEFAULT;
  bool acceptInfo = true;  // BB_GetBadBlockInfo takes what the pass found
  // Counted from 0 over both kinds of analysis together. The default of -1 never equals a count,
  // so nothing is raised.
  int failAnalysis = -1;   // this analysis call raises the scheme's own error
  // BBMARK_TABLE: the pages the table has, and how many the scheme says it has.
  std::vector<std::pair<int, int>> tablePages;
  // May be larger than tablePages. With 3 here and two pages there, BB_TableQueryPage answers 0
  // for index 2 and no third analysis takes place.
  int tablePageCount = 0;
  // Compared with the page index plus one, so 1 ends the pass at the first analysis. The default
  // of -1 can't match.
  int tableAnalysesWanted = -1;  // the analysis answers 0 (no more) at this many; else 1
  // BBMARK_PAGECHECK: the block whose analysis ends the pass; word 0 is left out of every compare.
  int endPassAtBlock = -1;
  // Blocks to mark: the answer, each socket's list and how many pages get the mark page.
  int markResult = 2;
  // GetBlocksToMarkBad hands out pointers into these vectors, so a test must not resize them while
  // the algorithm still holds the lists.
  std::array<std::vector<u32>, MAX_SOCKET_NUM> toMark;
  int markPages = 0;
  int fillZeros = 0;
  int eraseBeforeFill = 0;
  int reportFailBlock = -1;
  bool readNotifyFails = false;
};

// The record the probe keeps while the algorithm calls it. It only grows during a test, so the
// counts cover each power-up and power-down since the fixture was built.
struct ProbeSeen {
  int styleQueries = 0;
  std::vector<std::array<std::vector<u16>, MAX_SOCKET_NUM>> tablePages;  // as each analysis got them
  std::vector<int> checkedBlocks;
  std::map<int, std::vector<u16>> checkResults;  // page-check results of each block's first page
  // Bit n stands for socket n: 0x5 means the block was found bad on sockets 0 and 2.
  std::map<int, u8> found;                       // block -> sockets the pass found it bad on
};

// Scheme objects are built through the registered Construct function, which takes nothing but the
// scheme parameters, so the tests steer and watch the probe through these globals. They outlive a
// test, which is why both fixtures reset them in their constructors.
ProbeForm g_probe;
ProbeSeen g_seen;

// Whatever is not overridden here behaves as in BBMgr_Skip, so image data still skips the bad
// blocks. The overrides take their answers from g_probe and note what they were given in g_seen.
class ProbeScheme : public BBMgr_Skip {
 public:
  using BBMgr_Skip::BBMgr_Skip;
  static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params) { return ConstructInPool<ProbeScheme>(params); }

  int BB_QueryStyle() override {
    ++g_seen.styleQueries;
    return g_probe.style;
  }
  int BB_TableGetNumPages() override { return g_probe.tablePageCount; }
  int BB_TableQueryPage(int i, int& blk, int& page) override {
    // The index may run past the list, since the page count is set apart from it. The 0 says there
    // is no such page and leaves blk and page unset.
    if (i >= static_cast<int>(g_probe.tablePages.size())) return 0;
    blk = g_probe.tablePages[i].first;
    page = g_probe.tablePages[i].second;
    return 1;
  }
  // Word 0 of each socket's table page names a block bad on that socket.
  int BB_TableAnalyzeResult(int i, u16* buf[MAX_SOCKET_NUM]) override {
    // Comes before anything is recorded: Analysis counts the finished calls, and a call that
    // raises the error must leave no trace in g_seen.
    Analysis();
    std::array<std::vector<u16>, MAX_SOCKET_NUM> pages;
    for (int dut = 0; dut < MAX_SOCKET_NUM; ++dut) {
      pages[dut].assign(buf[dut], buf[dut] + m_page_sz_words);
      // The bits are gathered, not overwritten. If sockets 0 and 2 both name block 9, its entry
      // becomes 0x1 | 0x4 = 0x5.
      g_seen.found[buf[dut][0]] |= static_cast<u8>(1u << dut);
    }
    g_seen.tablePages.push_back(pages);
    return i + 1 == g_probe.tableAnalysesWanted ? 0 : 1;
  }
  int BB_MarkGetNumPages(int) override { return 1; }
  // The compare expects an erased page, 0xFFFF in each word. A mask of 0xFFFF takes a word out of
  // the compare and 0 leaves all its bits in, so only word 0 may differ without being noticed.
  int BB_MarkQueryPage(int j, int, int& page, u16* compData, u16* compMask) override {
    page = j;
    for (u32 k = 0; k < m_page_sz_words; ++k) {
      compData[k] = 0xFFFF;
      compMask[k] = k == 0 ? 0xFFFF : 0;
    }
    return 1;
  }
  // The low four bits of each result word say which sockets differed there. A block counts as bad
  // on a socket if any word of the page differed on it.
  u16 BB_MarkAnalyzePageResult(int, int blk, u16* result) override {
    Analysis();
    g_seen.checkedBlocks.push_back(blk);
    g_seen.checkResults[blk].assign(result, result + m_page_sz_words);
    u16 bad = 0;
    for (u32 k = 0; k < m_page_sz_words; ++k) bad |= result[k] & 0xF;
    if (bad != 0) g_seen.found[blk] |= static_cast<u8>(bad);
    // The low nibble carries the bad sockets and 0x0F00 asks for the end of the pass. Block 7 bad
    // on socket 2 with the end set there gives 0x0004 | 0x0F00 = 0x0F04.
    return static_cast<u16>(bad | (blk == g_probe.endPassAtBlock ? 0x0F00 : 0));
  }
  // Writes only the blocks that were found and leaves the other entries as the caller set them.
  // The block number is the index, so whatever a table page names in word 0 must be below the
  // device's block count.
  bool BB_GetBadBlockInfo(u8* info) override {
    if (!g_probe.acceptInfo) return false;
    for (const auto& [block, duts] : g_seen.found) info[block] = duts;
    return true;
  }

  // With 2 there is nothing to mark and no output is touched. With 0 the first Program writes the
  // mark page into the blocks; with 1 they count as bad but are not written. The lists stay owned
  // by g_probe.
  int GetBlocksToMarkBad(int* counts, u32** lists, u8* markPage, int* markPageCount) override {
    if (g_probe.markResult == 2) return 2;
    for (int dut = 0; dut < MAX_SOCKET_NUM; ++dut) {
      counts[dut] = static_cast<int>(g_probe.toMark[dut].size());
      lists[dut] = g_probe.toMark[dut].data();
    }
    // Only this byte is set. The rest of the page stays as the caller filled it, and the tests
    // expect 0xFF there.
    markPage[m_mainarea_sz_bytes] = 0x00;  // the first spare byte: a mark on either bus
    *markPageCount = g_probe.markPages;
    return g_probe.markResult;
  }
  // The lists point into g_probe's vectors and were not allocated, so they are only forgotten
  // here. Freeing them would break the vectors.
  void CleanUpGetBlocksToMarkBad(int* counts, u32** lists) override {
    for (int dut = 0; dut < MAX_SOCKET_NUM; ++dut) {
      counts[dut] = 0;
      lists[dut] = nullptr;
    }
  }
  int FillBadBlocksWithZeros() override { return g_probe.fillZeros; }
  int EraseBadBlockBeforeFillWithZeros() override { return g_probe.eraseBeforeFill; }
  // A refused block never reaches BBMgr_Skip, so the base class does not learn of it; other blocks
  // are passed on with its answer.
  int ReportBadBlock(u16 dutMask, u32 blk) override {
    if (static_cast<int>(blk) == g_probe.reportFailBlock) return 1;
    return BBMgr_Skip::ReportBadBlock(dutMask, blk);
  }
  bool BadBlocksReadNotify() override { return g_probe.readNotifyFails || BBMgr_Skip::BadBlocksReadNotify(); }

 private:
  // The sum of both records is the number of analyses already finished, because each one adds a
  // single entry after this check. With failAnalysis = 1 the first call passes and the second
  // throws.
  void Analysis() {
    if (static_cast<int>(g_seen.tablePages.size() + g_seen.checkedBlocks.size()) == g_probe.failAnalysis)
      m_FlashProgAPI_p->ExceptionThrow(ALG_ERR_SETTING, __LINE__, "probe", "scheme table unreadable");
  }
};

constexpr u32 kProbeSchemeId = 9101;
// The probe can also take the identifier of an existing scheme, to reach the marking that StdNand
// does for that identifier alone.
constexpr u32 kMarkBadBlockSchemeId = StdNand::kMarkBadBlockScheme;
}  // namespace

namespace probe {
BB_SCHEME_REGISTRATION(ScanProbe, "Scan Probe", "ScanTest.cpp", kProbeSchemeId, ProbeScheme::Construct)
}
namespace probe88 {
BB_SCHEME_REGISTRATION(ScanProbe88, "Scan Probe 88", "ScanTest.cpp", kMarkBadBlockSchemeId, ProbeScheme::Construct)
}

namespace core_test {
namespace {

using sim::FailPolicy;

// Raw pages are written as bytes with the high byte of each word first: 0x1234 becomes 0x12, 0x34.
// The words the probe gets back then equal the ones the test built.
std::vector<u8> BigEndianBytes(const std::vector<u16>& words) {
  std::vector<u8> bytes;
  for (u16 word : words) {
    bytes.push_back(static_cast<u8>(word >> 8));
    bytes.push_back(static_cast<u8>(word));
  }
  return bytes;
}

// The CoreRig device (16-bit, 1,024 + 32 words) with its factory bad blocks marked in the first spare word of
// page 0 only, so that whatever is written into a bad block shows.
class Scan : public CoreRig {
 protected:
  // Runs before the test body, so a test can set g_probe at any point after this without meeting
  // leftovers from the test before it.
  Scan() {
    g_probe = ProbeForm{};
    g_seen = ProbeSeen{};
  }
  // One list of bad blocks for each DUT, and all MAX_SOCKET_NUM lists must be there because they
  // are indexed by DUT. The default makes block 5 bad on DUTs 0 and 2 (0x5) and block 7 on DUT 2
  // (0x4). Initialize is left to the test, which first sets its own features.
  TestNand& StartProbe(const std::vector<std::vector<u32>>& bad = {{5}, {}, {7, 5}, {}}) {
    sim::NandConfig device = SmallDevice();
    device.badMark = sim::BadBlockMark::InSpare(0, 2);
    device.programsPerPage = 4;
    sim::ProgrammerConfig config = sim::ProgrammerConfig::AllSockets(device);
    for (int dut = 0; dut < MAX_SOCKET_NUM; ++dut) config.sockets[dut]->factoryBadBlocks = bad[dut];
    TestNand& nandAlg = Start(config);
    probe::BBSchemeRegister_ScanProbe();
    host().SetFeature("Bad block handling type", kProbeSchemeId);
    return nandAlg;
  }
  // A copy of the table, one byte per block with one bit per DUT. It needs a started algorithm.
  std::vector<u8> Info() const { return {alg->PrimaryBadBlockInfo(), alg->PrimaryBadBlockInfo() + kBlocks}; }
  // Blocks not listed are expected to be 0, so a comparison with Info() also catches blocks
  // wrongly taken for bad.
  static std::vector<u8> InfoWith(const std::map<u32, u8>& bad) {
    std::vector<u8> info(kBlocks, 0);
    for (const auto& [block, duts] : bad) info[block] = duts;
    return info;
  }
  void ExpectNoViolations() {
    // The streamed text is evaluated only when the comparison fails, so Violations()[0] is not
    // read from an empty list.
    for (int dut = 0; dut < MAX_SOCKET_NUM; ++dut)
      EXPECT_EQ(device(dut).ViolationCount(), 0u) << device(dut).Violations()[0];
  }
};

// --- the position of the mark in the default 16-bit small-page table ---

class SmallPageMarks : public Scan {
 protected:
  // The small-page device of a wide spare area: 256 + 64 words, 32 pages a block.
  TestNand& StartSmallPage(const std::vector<std::vector<u32>>& bad, sim::BadBlockMark mark) {
    // The algorithm's parameters and the simulated device must describe the same page: 256 words
    // are 512 bytes and 64 spare words are 128 bytes. Both are set before Start takes them over.
    nand.dwMainWords = 256;
    nand.dwSpareWords = 64;
    nand.dwPagesPerBlock = 32;
    sim::NandConfig device = SmallDevice();
    device.geometry.mainBytes = 512;
    device.geometry.spareBytes = 128;
    device.geometry.pagesPerBlock = 32;
    device.badMark = mark;
    sim::ProgrammerConfig config = sim::ProgrammerConfig::AllSockets(device);
    for (int dut = 0; dut < MAX_SOCKET_NUM; ++dut) config.sockets[dut]->factoryBadBlocks = bad[dut];
    return Start(config);
  }
};

// 32 is the first position outside the table and 63 the last word of this device's spare area.
// Fitting the device is therefore not enough; the position must also fit the table.
TEST_F(SmallPageMarks, APositionPastTheTablesThirtyTwoWordsIsRefused) {
  TestNand& nandAlg = StartSmallPage({{}, {}, {}, {}}, sim::BadBlockMark{});
  for (u32 position : {32u, 40u, 63u}) {
    host().SetFeature("BB: mark position", position);
    EXPECT_HOST_ERROR(nandAlg.Initialize(), ALG_ERR_SETTING,
                      "\"BB: mark position\" " + std::to_string(position) +
                          " beyond the 32 words of the default bad block mark table");
    // A refused position must leave the table and the offset as they were by default, or the next
    // Initialize in this loop would start from a half-changed table.
    EXPECT_EQ(StdNand::default_BBmark_16bitsmallpage[0], SPMARK_WORD_NOTFF_BAD) << position;
    EXPECT_EQ(StdNand::default_BBmark_16bitsmallpage[6], SPMARK_END) << position;
    EXPECT_EQ(nandAlg.m_BadBlkmarkOffset, 0u) << position;
  }
}

// Covers the upper edge: position 31 is accepted, and the mark in bytes 62 and 63 is word 62 / 2 =
// 31. DUT 2 alone has it, hence 0x4.
TEST_F(SmallPageMarks, TheLastPositionTheTableHoldsFindsTheMarkThere) {
  // The mark word at spare word 31 (bytes 62-63) on DUT 2 only.
  TestNand& nandAlg = StartSmallPage({{}, {}, {9}, {}}, sim::BadBlockMark::InSpare(62, 2));
  host().SetFeature("BB: mark position", 31);
  nandAlg.Initialize();
  ASSERT_EQ(nandAlg.PowerUp(), 0u);
  EXPECT_EQ(Info(), InfoWith({{9, 0x4}}));
  // The end code must still follow the last word, at index 32. A mark written one entry too far
  // would overwrite it.
  EXPECT_EQ(StdNand::default_BBmark_16bitsmallpage[32], SPMARK_END);
  ExpectNoViolations();
}

// A device class may rewrite the public table; a walk still ends where the table does.
TEST_F(SmallPageMarks, AWalkEndsAtTheTablesLastEntryEvenWithoutTheEndCode) {
  TestNand& nandAlg = StartSmallPage({{}, {}, {}, {}}, sim::BadBlockMark{});
  nandAlg.Initialize();
  // Takes away the end code along with the check, so nothing in the table's content can stop the
  // walk. As no entry asks for a check, no block may come out bad.
  std::fill(std::begin(StdNand::default_BBmark_16bitsmallpage), std::end(StdNand::default_BBmark_16bitsmallpage),
            u16{SPMARK_NO_CHECK});
  ASSERT_EQ(nandAlg.PowerUp(), 0u);
  EXPECT_EQ(Info(), InfoWith({}));
}

// --- the scheme-defined detection ---

TEST_F(Scan, TheTablePassHandsTheSchemeEachSocketsPagesUntilItHasNoMore) {
  TestNand& nandAlg = StartProbe();
  g_probe.style = BBMARK_TABLE;
  g_probe.tablePages = {{2, 0}, {2, 1}};
  g_probe.tablePageCount = 3;  // the scheme answers 1 for two pages only
  std::array<std::array<std::vector<u16>, MAX_SOCKET_NUM>, 2> written;
  for (int page = 0; page < 2; ++page)
    for (int dut = 0; dut < MAX_SOCKET_NUM; ++dut) {
      std::vector<u16> words(1056);
      for (u32 w = 0; w < words.size(); ++w) words[w] = static_cast<u16>(page << 12 | dut << 11 | w);
      // Word 0 names the bad block, a different one for each page and DUT. Page 1 on DUT 2 gives 8
      // + 4 + 2 = 14, which the table must then show as block 14 with 0x4.
      words[0] = static_cast<u16>(8 + 4 * page + dut);
      device(dut).WritePageRaw(2, static_cast<u32>(page), BigEndianBytes(words));
      written[page][dut] = words;
    }
  host().SetFeature("bad block detection", 1);
  nandAlg.Initialize();
  ASSERT_EQ(nandAlg.PowerUp(), 0u);
  // The count allows three pages, but the query for index 2 answers 0, so only two analyses may
  // have run.
  ASSERT_EQ(g_seen.tablePages.size(), 2u);
  for (int page = 0; page < 2; ++page)
    for (int dut = 0; dut < MAX_SOCKET_NUM; ++dut)
      EXPECT_EQ(g_seen.tablePages[page][dut], written[page][dut]) << "page " << page << " DUT " << dut;
  // The scheme's table, not the factory marks of blocks 5 and 7.
  EXPECT_EQ(Info(), InfoWith({{8, 0x1}, {9, 0x2}, {10, 0x4}, {11, 0x8}, {12, 0x1}, {13, 0x2}, {14, 0x4}, {15, 0x8}}));
  EXPECT_TRUE(EventLogHas("BBM Use BBMARK_TABLE BB mark style"));
  EXPECT_TRUE(host().FailReports().empty());
}

TEST_F(Scan, ThePageCheckPassComparesWhatTheSchemeAsksUntilItEndsThePass) {
  TestNand& nandAlg = StartProbe({{5}, {}, {7, 5}, {20}});
  g_probe.style = BBMARK_PAGECHECK;
  g_probe.endPassAtBlock = 7;
  host().SetFeature("bad block detection", 1);
  nandAlg.Initialize();
  device(1).WritePageRaw(4, 0, std::vector<u8>(2, 0x00));  // only word 0, which the scheme leaves out
  ASSERT_EQ(nandAlg.PowerUp(), 0u);
  // The block that ends the pass is still analysed itself; block 8 and those after it are not.
  EXPECT_EQ(g_seen.checkedBlocks, (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7}));
  // The mark word differs on the bad sockets; the rest of the page is erased.
  std::vector<u16> expected(1056, 0);
  // Word 1024 is the first spare word, where the factory mark lies. Block 5 is bad on DUTs 0 and
  // 2, so the result word is 0x1 | 0x4 = 0x5.
  expected[1024] = 0x5;
  EXPECT_EQ(g_seen.checkResults[5], expected);
  EXPECT_EQ(g_seen.checkResults[4], std::vector<u16>(1056, 0));
  // Block 20 lies past the end of the pass; the scheme's answer stands.
  EXPECT_EQ(Info(), InfoWith({{5, 0x5}, {7, 0x4}}));
}

TEST_F(Scan, ASchemeThatCannotConfirmFailsEverySocketWithDetectionOne) {
  TestNand& nandAlg = StartProbe();
  g_probe.style = BBMARK_PAGECHECK;
  g_probe.acceptInfo = false;
  host().SetFeature("bad block detection", 1);
  nandAlg.Initialize();
  EXPECT_HOST_ERROR(nandAlg.PowerUp(), ALG_ERR_SETTING, "Unknown error calling BadBlockMemUpdate");
  EXPECT_TRUE(EventLogHas("BB mark style As error met"));
  ASSERT_EQ(host().FailReports().size(), 1u);
  EXPECT_EQ(host().FailReports()[0].op, AlgorithmTypes::DEV_OP_BAD_BLOCK);
  // The scheme has no answer for any socket, so the failure is reported for all four and not just
  // for those with bad blocks.
  EXPECT_EQ(host().FailReports()[0].dutMask, 0xF);
}

// Where detection 1 ends in an error, detection 2 goes back to the factory marks. The expected
// table is therefore that of blocks 5 and 7, not the blocks named by the table page.
TEST_F(Scan, ASchemeThatCannotConfirmLeavesTheDefaultMarksWithDetectionTwo) {
  TestNand& nandAlg = StartProbe();
  g_probe.style = BBMARK_TABLE;
  g_probe.tablePages = {{2, 0}, {2, 1}};
  g_probe.tablePageCount = 2;
  // The first analysis already answers that no more is needed, so the second page, though counted,
  // is not analysed.
  g_probe.tableAnalysesWanted = 1;
  g_probe.acceptInfo = false;
  host().SetFeature("bad block detection", 2);
  nandAlg.Initialize();
  ASSERT_EQ(nandAlg.PowerUp(), 0u);
  EXPECT_EQ(g_seen.tablePages.size(), 1u);
  EXPECT_TRUE(EventLogHas("Use BBMARK_DEFAULT BB mark style As error met"));
  EXPECT_EQ(Info(), InfoWith({{5, 0x5}, {7, 0x4}}));
  EXPECT_TRUE(host().FailReports().empty());
}

TEST_F(Scan, AnUnknownStyleIsRefusedAndNoDetectionAsksForNone) {
  TestNand& nandAlg = StartProbe();
  g_probe.style = 3;
  // Without the detection feature the scheme is not asked for its style, so the unknown value 3
  // does no harm. Once the feature is set, the second Initialize asks once and refuses, before any
  // power-up.
  nandAlg.Initialize();
  EXPECT_EQ(g_seen.styleQueries, 0);
  host().SetFeature("bad block detection", 1);
  EXPECT_HOST_ERROR(nandAlg.Initialize(), ALG_ERR_SETTING, "Error: Unknown BB MARK STYLE");
  EXPECT_EQ(g_seen.styleQueries, 1);
}

struct PassErrorCase {
  const char* name;
  int style;
};

class SchemePassErrors : public Scan, public ::testing::WithParamInterface<PassErrorCase> {};

TEST_P(SchemePassErrors, GiveBackTheScanBuffers) {
  TestNand& nandAlg = StartProbe();
  g_probe.style = GetParam().style;
  g_probe.tablePages = {{2, 0}, {2, 1}};
  g_probe.tablePageCount = 2;
  // Lets the first analysis pass and raises the error in the second, when the pass is under way
  // and holds its buffers. The table pages set above play no part in the page-check case.
  g_probe.failAnalysis = 1;
  host().SetFeature("bad block detection", 1);
  nandAlg.Initialize();
  // Taken after Initialize, so the comparison covers only what the failing PowerUp allocates.
  const std::size_t memory = host().MemOutstanding();
  EXPECT_HOST_ERROR(nandAlg.PowerUp(), ALG_ERR_SETTING, "scheme table unreadable");
  EXPECT_EQ(host().MemOutstanding(), memory);
}

INSTANTIATE_TEST_SUITE_P(Table, SchemePassErrors,
                         ::testing::Values(PassErrorCase{"Table", BBMARK_TABLE},
                                           PassErrorCase{"PageCheck", BBMARK_PAGECHECK}),
                         [](const auto& info) { return std::string(info.param.name); });

// --- the zero fill of the scan ---

TEST_F(Scan, FillWithZerosWritesEachMarkPageOfABadBlockOnItsBadSocketsAtEveryScan) {
  TestNand& nandAlg = StartProbe({{}, {6}, {}, {6, 40}});
  host().SetFeature("Fill00 to Initial BB", 1);
  nandAlg.Initialize();
  ASSERT_EQ(nandAlg.PowerUp(), 0u);
  const std::vector<u8> zeros(2112, 0x00);
  for (int dut : {1, 3}) {
    EXPECT_EQ(device(dut).ReadPageRaw(6, 0), zeros) << dut;
    EXPECT_EQ(device(dut).ReadPageRaw(6, 1), zeros) << dut;
    // Only the two mark pages are filled; the page after them must stay erased.
    EXPECT_TRUE(device(dut).IsPageErased(6, 2)) << dut;
  }
  EXPECT_EQ(device(3).ReadPageRaw(40, 1), zeros);
  // The fill must select sockets block by block. Block 6 is filled on DUTs 1 and 3 and stays
  // erased on DUT 0; block 40 is filled on DUT 3 but not on DUT 1.
  EXPECT_TRUE(device(0).IsBlockErased(6));
  EXPECT_TRUE(device(1).IsBlockErased(40));
  EXPECT_EQ(Info(), InfoWith({{6, 0xA}, {40, 0x8}}));
  // After filling on single sockets, all four must be active again, or later operations would miss
  // some.
  EXPECT_EQ(board().ActiveDuts(), 0xFu);
  // The re-scan at power-down meets pages that are now all zeros. They still count as marked, so
  // no change may be reported.
  nandAlg.PowerDown();
  EXPECT_TRUE(host().FailReports().empty());
  ExpectNoViolations();
}

// --- power-up refusals ---

struct PowerUpRefusal {
  const char* name;
  ProbeForm form;
  u32 detection;  // "bad block detection"
  bool stuckReset;
  bool twice;  // a second power-up without power-down
  const char* message;
};

// With 1 the block is never written, so the scheme's list is still held after the first power-up.
// The second power-up without a power-down then runs into it.
ProbeForm MarksWithoutWriting() {
  ProbeForm form;
  form.markResult = 1;
  form.toMark[0] = {9};
  return form;
}
ProbeForm RefusesToConfirm() {
  ProbeForm form;
  form.style = BBMARK_PAGECHECK;
  form.acceptInfo = false;
  return form;
}
// Block 7 is bad on DUT 2 in the test's device list, so the scan is bound to report it and meet
// the refusal.
ProbeForm RefusesReport() {
  ProbeForm form;
  form.reportFailBlock = 7;
  return form;
}
ProbeForm RefusesTheBadBlocks() {
  ProbeForm form;
  form.readNotifyFails = true;
  return form;
}

const PowerUpRefusal kPowerUpRefusals[] = {
    {"ResetNeverEnds", ProbeForm{}, 0, true, false, "Unknown error calling ResetDie"},
    {"ScanFails", RefusesToConfirm(), 1, false, false, "Unknown error calling BadBlockMemUpdate"},
    {"SchemeRefusesAReport", RefusesReport(), 0, false, false, "Unknown error calling ReportBadBlock"},
    {"SchemeRefusesTheBadBlocks", RefusesTheBadBlocks(), 0, false, false,
     "unexpected number or position of bad blocks see eventlog"},
    {"SchemeBlocksStillPending", MarksWithoutWriting(), 0, false, true, "Memory Leak Detected"},
};

class PowerUpRefusals : public Scan, public ::testing::WithParamInterface<PowerUpRefusal> {};

TEST_P(PowerUpRefusals, AreErrorsThatKeepNoHostMemory) {
  const PowerUpRefusal& c = GetParam();
  std::vector<std::vector<u32>> bad = {{5}, {}, {7, 5}, {}};
  sim::NandConfig device = SmallDevice();
  // Only the device put into socket 2 gets the fault, so a single socket whose reset never ends is
  // enough to refuse the power-up.
  if (c.stuckReset) device.faults.stuckBusy = {{0, sim::NandOp::Reset}};
  sim::ProgrammerConfig config = sim::ProgrammerConfig::AllSockets(SmallDevice());
  config.sockets[2] = device;
  for (int dut = 0; dut < MAX_SOCKET_NUM; ++dut) config.sockets[dut]->factoryBadBlocks = bad[dut];
  TestNand& nandAlg = Start(config);
  probe::BBSchemeRegister_ScanProbe();
  host().SetFeature("Bad block handling type", kProbeSchemeId);
  host().SetFailPolicy(FailPolicy::AlwaysEnd);
  g_probe = c.form;
  host().SetFeature("bad block detection", c.detection);
  nandAlg.Initialize();
  // Taken before the first power-up even in the case that powers up twice. The failing second one
  // must therefore also release what the first one held.
  const std::size_t memory = host().MemOutstanding();
  if (c.twice) {
    ASSERT_EQ(nandAlg.PowerUp(), 0u);
  }
  EXPECT_HOST_ERROR(nandAlg.PowerUp(), ALG_ERR_SETTING, c.message);
  EXPECT_EQ(host().MemOutstanding(), memory);
}

INSTANTIATE_TEST_SUITE_P(Table, PowerUpRefusals, ::testing::ValuesIn(kPowerUpRefusals),
                         [](const auto& info) { return std::string(info.param.name); });

// --- power-down ---

TEST_F(Scan, AStopRequestSkipsTheReScanButNotThePowerOff) {
  TestNand& nandAlg = StartProbe();
  nandAlg.Initialize();
  ASSERT_EQ(nandAlg.PowerUp(), 0u);
  // A block that turns bad after power-up. A re-scan would find it and report the difference, so
  // silence at power-down shows that the re-scan was skipped.
  device(2).MarkBlockBad(9);
  host().SetStopAfterChecks(1);
  // Cleared after power-up, so that the log holds only the calls of the power-down.
  host().CallLogClear();
  nandAlg.PowerDown();
  EXPECT_TRUE(host().FailReports().empty());
  for (const std::string& line : host().EventLog()) EXPECT_EQ(line.find("Inconsistent"), std::string::npos) << line;
  const auto& calls = host().CallLog();
  EXPECT_EQ(std::count(calls.begin(), calls.end(), "BBScanNotify(0)"), 0);
  ASSERT_GE(calls.size(), 3u);
  // Whatever was skipped before, the last three calls must still switch the supplies. The size
  // check above keeps the iterator inside the log.
  EXPECT_EQ(std::vector<std::string>(calls.end() - 3, calls.end()),
            (std::vector<std::string>{"Supply1Set(0,0)", "Supply2Set(0,0)", "Supply3Set(0,1)"}));
  // Blocks 5 and 7 were in the table after power-up, so an empty table shows that power-down
  // clears it despite the stop request.
  EXPECT_EQ(Info(), InfoWith({}));
}

}  // namespace
}  // namespace core_test

// --- the first Program of a power cycle ---

namespace {

using namespace stdnand_rig;

class FirstProgram : public SmallDeviceRig {
 protected:
  FirstProgram() {
    // StdNand's static state outlives a test just as the probe's globals do, so it is set up here
    // and once more in the destructor for whatever runs next.
    StdNand::StaticInit();
    g_probe = ProbeForm{};
    g_seen = ProbeSeen{};
  }
  ~FirstProgram() override { StdNand::StaticInit(); }
  void UseProbe(u32 id) {
    // The probe stands in for the scheme registered under this identifier.
    if (id == kMarkBadBlockSchemeId) {
      // Clears the whole registry, so afterwards the probe is the only scheme registered by this
      // function. A test that takes this path can't select another scheme.
      BadBlockMgr::RegistryClear();
      probe88::BBSchemeRegister_ScanProbe88();
    } else {
      probe::BBSchemeRegister_ScanProbe();
    }
    host().SetFeature("Bad block handling type", id);
  }
  // All 0xFF but the first spare byte, as the probe marks its blocks.
  std::vector<u8> MarkedPage() const {
    std::vector<u8> page(pageBytes, 0xFF);
    page[mainBytes] = 0x00;
    return page;
  }
  // The factory marks moved out of the main area, so that a fill shows.
  void MarksInTheSpareOnly() {
    // Must run before Connect, so that the scan already meets the new marks. The raw write
    // replaces the factory zeros: the main area reads 0xFF afterwards, which programming alone
    // could not achieve.
    for (int dut = 0; dut < MAX_SOCKET_NUM; ++dut)
      for (u32 block : bad[dut])
        for (u32 page = 0; page < pages; ++page)
          if (FactoryMarkPage(page)) device(dut).WritePageRaw(block, page, MarkedPage());
  }
  // A factory bad block of the simulated device: its first two and last two pages all zeros.
  bool FactoryMarkPage(u32 page) const { return page < 2 || page + 2 >= pages; }
  // Each socket's blocks laid out with the image, the scheme's ones with theirs added to the skipped.
  void ExpectImageOverTheGoodBlocks() {
    for (int dut = 0; dut < MAX_SOCKET_NUM; ++dut) ASSERT_NO_FATAL_FAILURE(ExpectImageLaidOut(dut));
  }
  // Used by MarkedPage for the place of the mark. A test with another page size must set it
  // together with the job's, or the expected mark lies in the wrong place.
  u32 mainBytes = kMainBytes;
};

TEST_F(FirstProgram, FillsTheFirstTwoPagesOfEachInitialBadBlockWithZerosOnce) {
  Start(SmallDevice{});
  MarksInTheSpareOnly();
  host().SetFeature("Fill bad block with zero", 1);
  Connect();
  ASSERT_EQ(Program(), 0u);
  const std::vector<u8> zeros(kPageBytes, 0x00);
  for (int dut = 0; dut < MAX_SOCKET_NUM; ++dut)
    for (u32 block : bad[dut])
      for (u32 page = 0; page < pages; ++page) {
        const std::vector<u8> content = device(dut).ReadPageRaw(block, page);
        // The first two pages hold the fill, the last two still carry only the spare mark, and the
        // pages between stay erased.
        if (page < 2)
          EXPECT_EQ(content, zeros) << "DUT " << dut << " block " << block << " page " << page;
        else
          EXPECT_EQ(content, FactoryMarkPage(page) ? MarkedPage() : std::vector<u8>(kPageBytes, 0xFF))
              << "DUT " << dut << " block " << block << " page " << page;
      }
  ExpectImageOverTheGoodBlocks();
  // Makes room for the same image again without a new power cycle. A repeated fill would add two
  // page programs for each initial bad block to the count below.
  ASSERT_EQ(alg->Erase(), 0u);
  const u64 programs = device(0).Stats().pagePrograms;
  ASSERT_EQ(Program(), 0u);  // the image pages only: the fill is the first Program's
  EXPECT_EQ(device(0).Stats().pagePrograms - programs, u64{imageBlocks} * pages);
}

TEST_F(FirstProgram, TheSchemesFillErasesTheBlockFirstWhenItAsks) {
  Start(SmallDevice{});
  UseProbe(kProbeSchemeId);
  g_probe.fillZeros = 1;
  g_probe.eraseBeforeFill = 1;
  Connect();
  ASSERT_EQ(Program(), 0u);
  const std::vector<u8> zeros(kPageBytes, 0x00);
  for (int dut = 0; dut < MAX_SOCKET_NUM; ++dut)
    for (u32 block : bad[dut]) {
      EXPECT_EQ(device(dut).ReadPageRaw(block, 0), zeros) << dut << " " << block;
      EXPECT_EQ(device(dut).ReadPageRaw(block, 1), zeros) << dut << " " << block;
      // The last two pages of a factory bad block start out as zeros, so finding them erased
      // proves that the block was erased and not merely programmed over.
      for (u32 page = 2; page < pages; ++page) EXPECT_TRUE(device(dut).IsPageErased(block, page)) << dut << " " << block;
    }
  ExpectImageOverTheGoodBlocks();
}

// Scheme 88 on an 8-bit large-page device: the scheme's blocks get its page, then every page of every bad
// block the mark pattern.
TEST_F(FirstProgram, SchemeEightyEightMarksTheSchemesBlocksThenPatternsEveryBadBlock) {
  SmallDevice job;
  job.busWidth = 8;
  job.mainBytes = 2048;
  job.spareBytes = 64;
  mainBytes = job.mainBytes;
  Start(job);
  UseProbe(kMarkBadBlockSchemeId);
  g_probe.markResult = 0;
  g_probe.markPages = 1;
  g_probe.toMark[0] = {9};
  g_probe.toMark[1] = {7, 10};  // 7 is bad already: not written again
  Connect();
  // A copy for the expectations, so they don't depend on what happens to g_probe during Program.
  const std::array<std::vector<u32>, MAX_SOCKET_NUM> schemeBlocks = g_probe.toMark;
  ASSERT_EQ(Program(), 0u);
  std::vector<u8> pattern(pageBytes, 0xFF);
  // Byte 5 of each 16-byte part of the spare area: 2048 + 5 = 2053, then steps of 16 up to 2101.
  // The 64 spare bytes give four such parts.
  for (u32 offset : {2053u, 2069u, 2085u, 2101u}) pattern[offset] = 0x00;
  const std::vector<u8> marked = MarkedPage();
  for (int dut = 0; dut < MAX_SOCKET_NUM; ++dut) {
    std::vector<u32> all = bad[dut];
    for (u32 block : schemeBlocks[dut]) {
      const bool factory = std::find(bad[dut].begin(), bad[dut].end(), block) != bad[dut].end();
      // Block 7 on DUT 1 is in both lists. It enters once, as a factory block, and so is expected
      // without the scheme's mark page.
      if (!factory) all.push_back(block);
    }
    for (u32 block : all) {
      const bool factory = std::find(bad[dut].begin(), bad[dut].end(), block) != bad[dut].end();
      for (u32 page = 0; page < pages; ++page) {
        std::vector<u8> expected = pattern;
        // Programming only clears bits, so the pattern can't show on pages that are already all
        // zeros.
        if (factory && FactoryMarkPage(page)) expected.assign(pageBytes, 0x00);
        // Page 0 of a scheme block is programmed twice, first with the mark page and then with the
        // pattern. The result is the AND of both: zeros at byte 2048 and at the four pattern
        // offsets.
        if (!factory && page == 0)
          for (u32 i = 0; i < pageBytes; ++i) expected[i] &= marked[i];
        EXPECT_EQ(device(dut).ReadPageRaw(block, page), expected)
            << "DUT " << dut << " block " << block << " page " << page;
      }
    }
    // The rig's own lists now include the scheme's blocks, in ascending order, so that the layout
    // check below expects the image to skip them too.
    std::sort(all.begin(), all.end());
    bad[dut] = all;
  }
  ExpectImageOverTheGoodBlocks();
  alg->PowerDown();  // the scheme's blocks now carry marks: nothing changed
  EXPECT_TRUE(host().FailReports().empty());
}

TEST_F(FirstProgram, SchemeEightyEightNeedsALargePageDevice) {
  // The default device is not a large-page one. Connect still succeeds with the scheme, and the
  // refusal comes from Program, where the marking takes place.
  Start(SmallDevice{});
  UseProbe(kMarkBadBlockSchemeId);
  Connect();
  EXPECT_HOST_ERROR(Program(), ALG_ERR_CONFIG, "MarkBadBlock() can only run with large page device!");
}

// --- power-down with the scheme's blocks ---

struct SchemeBlocksCase {
  const char* name;
  int markResult;
  bool program;
  bool read;
  bool reported;  // the scheme's block shows as a change at power-down
};

class SchemeBlocksAtPowerDown : public FirstProgram, public ::testing::WithParamInterface<SchemeBlocksCase> {};

// The power-down scan looks for marks on the device. Block 9 on DUT 2 has one only if Program
// wrote it; without it the block differs from the table. That is reported only if the scheme
// wanted the block written and neither Program nor Read has run.
TEST_P(SchemeBlocksAtPowerDown, CountAsChangedOnlyWhenTheyShouldHaveBeenWritten) {
  const SchemeBlocksCase& c = GetParam();
  Start(SmallDevice{});
  UseProbe(kProbeSchemeId);
  g_probe.markResult = c.markResult;
  g_probe.markPages = 1;
  g_probe.toMark[2] = {9};
  Connect();
  // The scheme's block counts as bad right after power-up, before anything is written and for both
  // answers, 0 and 1.
  EXPECT_EQ(alg->PrimaryBadBlockInfo()[9], 0x4);
  if (c.program) {
    ASSERT_EQ(Program(), 0u);
  }
  if (c.read) {
    std::vector<u8> buffer(image.size());
    ImagePageInfo window = Window(buffer);
    ASSERT_EQ(alg->Read(window), 0u);
  }
  // The page is written only when both conditions hold: a Program ran and the scheme answered 0. A
  // Read must not write the mark.
  EXPECT_EQ(device(2).IsPageErased(9, 0), !(c.program && c.markResult == 0));
  alg->PowerDown();
  // The one report names DUT 2 alone, 1 << 2 = 0x4, as the scheme listed its block only there.
  if (c.reported) {
    ASSERT_EQ(ReportsOf(AlgorithmTypes::DEV_OP_DEVICE).size(), 1u);
    EXPECT_EQ(ReportsOf(AlgorithmTypes::DEV_OP_DEVICE)[0].dutMask, 0x4);
  } else {
    EXPECT_TRUE(host().FailReports().empty());
  }
}

INSTANTIATE_TEST_SUITE_P(Table, SchemeBlocksAtPowerDown,
                         ::testing::Values(SchemeBlocksCase{"BadWithoutWriting", 1, true, false, false},
                                           SchemeBlocksCase{"WrittenByProgram", 0, true, false, false},
                                           SchemeBlocksCase{"ReadInstead", 0, false, true, false},
                                           SchemeBlocksCase{"NeverWritten", 0, false, false, true}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
