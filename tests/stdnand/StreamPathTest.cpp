// Program and verify streamed from the host's mass storage on a streaming FPGA: four sockets with different
// factory bad blocks, a small device whose window is larger than the page RAM, and a test scheme for the
// scheme-dependent cases.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "ImagePageInfo.h"
#include "SmallDeviceRig.h"
#include "alg/LM_Phapi.h"
#include "bbm/BBMgr_Skip.h"
#include "bbm/SchemeRegistration.h"
#include "device/DeviceFile.h"
#include "stdnand/StdNand.h"

namespace {

// What the test scheme changes in the skip layout.
struct StreamSchemeForm {
  bool preProg = false;     // logical block 2 written first, into physical block 15 of every socket
  u32 pageWords = 0;        // not 0: only this many bus words of each page are written
  bool perSocket = false;   // logical block 1 has per-socket data: socket k's first byte changed by k + 1
  bool fillsPseudo = true;  // with perSocket: the scheme writes the page into the one-page window it is given
  bool refusesPseudo = false;  // with perSocket: the scheme answers the one-page window with an error report
  const std::vector<u8>* image = nullptr;
};
StreamSchemeForm g_stream;

class StreamScheme : public BBMgr_Skip {
 public:
  static constexpr u32 kPreProgBlock = 2;
  static constexpr u32 kPreProgPhysical = 15;
  static constexpr u32 kPerSocketBlock = 1;
  using BBMgr_Skip::BBMgr_Skip;
  static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params) { return ConstructInPool<StreamScheme>(params); }
  static u8 FirstByte(u8 imageByte, int dut) { return static_cast<u8>(imageByte ^ (dut + 1)); }

  u32 NumWordsProgPerPageGet(u32 blk, u32 page) override {
    return g_stream.pageWords != 0 ? g_stream.pageWords : BBMgr_Skip::NumWordsProgPerPageGet(blk, page);
  }
  // The one-page window asks for the page's bytes: they come from the image, as a scheme that holds its own
  // copy of the data would give them; the per-socket copies stay those of the first call.
  void PageDataGet(u32 blk, u32 page, DATA_MODE_E& mode, u8* data[MAX_SOCKET_NUM], ImagePageInfo& window) override {
    BBMgr_Skip::PageDataGet(blk, page, mode, data, window);
    if (!g_stream.perSocket || blk != kPerSocketBlock) return;
    mode = DATA_MODE_SET;
    const bool onePage = window.num_blks == 1 && window.data_src == IMAGE_DATA_SRC_BUFFER;
    if (onePage) {
      if (g_stream.refusesPseudo) m_FlashProgAPI_p->ExceptionThrow(ALG_ERR_SETTING, __LINE__, __FILE__, "no page");
      if (g_stream.fillsPseudo) {
        const auto from = g_stream.image->begin() + (blk * m_pages_per_blk + page) * m_page_sz_bytes;
        std::copy(from, from + m_page_sz_bytes, window.beg_data_p);
      }
      return;
    }
    const u8* gang = data[0];
    for (int dut = 0; dut < MAX_SOCKET_NUM; ++dut) {
      m_copies[dut].assign(gang, gang + m_page_sz_bytes);
      m_copies[dut][0] = FirstByte(m_copies[dut][0], dut);
      data[dut] = m_copies[dut].data();
    }
  }
  int GetNumBlocksPreProg() override { return g_stream.preProg ? 1 : 0; }
  u32 GetPreProgBlock(u32, u32 phys[MAX_SOCKET_NUM]) override {
    for (int dut = 0; dut < MAX_SOCKET_NUM; ++dut) phys[dut] = kPreProgPhysical;
    return kPreProgBlock;
  }

 private:
  std::array<std::vector<u8>, MAX_SOCKET_NUM> m_copies;
};

constexpr u32 kStreamSchemeId = 9003;
}  // namespace

BB_SCHEME_REGISTRATION(StreamPathTest, "Stream Path Test", "StreamPathTest.cpp", kStreamSchemeId,
                       StreamScheme::Construct)

namespace {

using stdnand_rig::GoodBlock;
using stdnand_rig::kBadPerSocket;
using stdnand_rig::kBlocks;
using stdnand_rig::kImageBlocks;

constexpr u32 kPages = 32;
constexpr u32 kMainBytes = 512;
constexpr u32 kSpareBytes = 16;
constexpr u32 kPageBytes = kMainBytes + kSpareBytes;
constexpr u32 kBlockBytes = kPages * kPageBytes;
// The stream has this much in the page RAM right after a seek.
constexpr u32 kPreloaded = 0x2000;

// The position the host is told after a window of these bytes went through the stream in full.
u64 StreamedThrough(u32 windowBytes) {
  return static_cast<u64>(GetNum512bPages(static_cast<int>(windowBytes - kPreloaded))) * 512;
}

class StreamPathTest : public stdnand_rig::SmallDeviceRig {
 protected:
  // The scheme's bound is kImageBlocks; the image itself holds every block, so that a window can reach past
  // the bound.
  void Start(const stdnand_rig::Faults& faults = {}) {
    stdnand_rig::SmallDevice device;
    device.pagesPerBlock = kPages;
    device.mainBytes = kMainBytes;
    device.spareBytes = kSpareBytes;
    device.fpga = sim::FpgaConfig::Streaming();
    device.faults = faults;
    SmallDeviceRig::Start(device, kBlocks);
    BBSchemeRegister_StreamPathTest();
    host().SetFeature("Bad block handling type", kStreamSchemeId);
    buffer = image;
    g_stream = StreamSchemeForm{};
    g_stream.image = &image;
  }

  void Connect() {
    ASSERT_NO_FATAL_FAILURE(SmallDeviceRig::Connect());
    ASSERT_EQ(alg->Erase(), 0u);
  }

  // A window of the host's buffer; streamable windows are also in mass storage at their image offset.
  ImagePageInfo Window(bool streamable, u32 begBlk = 0, u32 numBlks = kImageBlocks) {
    ImagePageInfo w{};
    w.beg_data_p = buffer.data() + begBlk * kBlockBytes;
    w.end_data_p = w.beg_data_p + numBlks * kBlockBytes - 1;
    w.beg_data_offs_lo = begBlk * kBlockBytes;
    w.beg_blk = begBlk;
    w.num_blks = numBlks;
    w.data_src = streamable ? IMAGE_DATA_SRC_STREAMABLE : IMAGE_DATA_SRC_BUFFER;
    w.stream_pos = IMAGE_STREAM_POS_NONE;
    return w;
  }
  // The host opens the stream where it stands before each operation, as its job runner does.
  u64 StreamPosition() {
    u64 state = 0, position = 0, extra = 0;
    host().MassStorageCtrl(MASS_STORAGE_QUERY, &state, &position, &extra);
    return position;
  }
  u32 Run(bool program, ImagePageInfo window) {
    if (window.data_src == IMAGE_DATA_SRC_STREAMABLE) board().StreamSeek(StreamPosition());
    host().SetOperation(program ? HOST_OP_PROGRAM : HOST_OP_VERIFY);
    return program ? alg->Program(window) : alg->Verify(window);
  }
  u32 Program(bool streamed) { return Run(true, Window(streamed)); }
  u32 Verify(bool streamed) { return Run(false, Window(streamed)); }

  void ExpectNoViolations() {
    for (int dut = 0; dut < MAX_SOCKET_NUM; ++dut)
      EXPECT_EQ(device(dut).ViolationCount(), 0u) << "DUT " << dut << ": " << device(dut).Violations().front();
  }

  std::vector<u8> buffer;  // the host's copy of the image the windows point into
};

// --- a streamed program is verified by any later verify ---

struct LaterVerifyCase {
  const char* name;
  bool programStreamed;
  bool verifyStreamed;
};

void PrintTo(const LaterVerifyCase& c, std::ostream* os) { *os << c.name; }

class LaterVerifyTest : public StreamPathTest, public ::testing::WithParamInterface<LaterVerifyCase> {};

// With "Verify After Programming" the state machine's verify is left out only for blocks an interleaved
// verify compared; a streamed program compares nothing, and a streamed verify always compares.
TEST_P(LaterVerifyTest, FindsABitThatOnlyAVerifyCanSee) {
  std::array<sim::NandFaults, MAX_SOCKET_NUM> faults{};
  const u32 logical = 6, page = 4;
  faults[0].bitFlips.push_back({GoodBlock(kBadPerSocket[0], logical), page, 5, 0});
  Start(faults);
  host().SetFeature("Verify After Programming", 1);
  host().SetFailPolicy(sim::FailPolicy::AlwaysGoOn);
  Connect();
  ASSERT_EQ(Program(GetParam().programStreamed), 0u);
  ASSERT_EQ(Verify(GetParam().verifyStreamed), 0u);
  EXPECT_EQ(AddressesOf(AlgorithmTypes::DEV_OP_VERIFY), (std::vector<u32>{logical << 12 | page}));
  EXPECT_EQ(Debug().find("Skip separate Verify"), std::string::npos);
  for (int dut : {1, 2, 3})
    for (u32 block = 0; block < kImageBlocks; ++block) ExpectBlockLaidOut(dut, block);
}

INSTANTIATE_TEST_SUITE_P(Paths, LaterVerifyTest,
                         ::testing::Values(LaterVerifyCase{"streamed_then_state_machine", true, false},
                                           LaterVerifyCase{"streamed_then_streamed", true, true},
                                           LaterVerifyCase{"state_machine_then_streamed", false, true}),
                         [](const auto& info) { return std::string(info.param.name); });

// --- no block is programmed twice ---

TEST_F(StreamPathTest, PreProgrammedAndDeselectedBlocksAreNotStreamedAgainAndTheLaterBlocksKeepTheirData) {
  Start();
  g_stream.preProg = true;
  Connect();
  const u32 deselected = 4;
  host().DeselectBlock(BLOCK_OP_PROGRAM, deselected);
  ASSERT_EQ(Program(true), 0u);
  EXPECT_TRUE(host().FailReports().empty());
  ExpectNoViolations();
  for (int dut = 0; dut < MAX_SOCKET_NUM; ++dut) {
    for (u32 page = 0; page < kPages; ++page)
      ASSERT_EQ(device(dut).ReadPageRaw(StreamScheme::kPreProgPhysical, page),
                ImagePage(StreamScheme::kPreProgBlock, page));
    for (u32 logical : {StreamScheme::kPreProgBlock, deselected})
      EXPECT_TRUE(device(dut).IsBlockErased(GoodBlock(kBadPerSocket[dut], logical))) << dut << " " << logical;
    for (u32 logical = 0; logical < kImageBlocks; ++logical)
      if (logical != StreamScheme::kPreProgBlock && logical != deselected) ExpectBlockLaidOut(dut, logical);
  }
  EXPECT_EQ(Verify(true), 0u);
  EXPECT_TRUE(host().FailReports().empty());
}

// --- the same window twice ---

struct SecondPassCase {
  const char* name;
  bool program;
  u32 result;
};

void PrintTo(const SecondPassCase& c, std::ostream* os) { *os << c.name; }

class SecondPassTest : public StreamPathTest, public ::testing::WithParamInterface<SecondPassCase> {};

// The first stream of a window carries the check code and goes to the window's end whatever the host
// answers; the same window again has no check code and ends where the host says.
TEST_P(SecondPassTest, IsNoCheckCodePassAndEndsOnTheFailure) {
  std::array<sim::NandFaults, MAX_SOCKET_NUM> faults{};
  const u32 logical = 3, page = 9;
  if (GetParam().program)
    faults[2].programFails.push_back({GoodBlock(kBadPerSocket[2], logical), page});
  else
    faults[2].bitFlips.push_back({GoodBlock(kBadPerSocket[2], logical), page, 7, 3});
  Start(faults);
  host().SetFailPolicy(sim::FailPolicy::AlwaysEnd);
  Connect();
  ASSERT_EQ(Program(true), 0u);
  const u32 firstReports = static_cast<u32>(host().FailReports().size());
  const u64 firstAdvance = StreamPosition();
  EXPECT_EQ(firstAdvance, StreamedThrough(kImageBlocks * kBlockBytes));
  if (GetParam().program) {
    EXPECT_EQ(firstReports, 1u);
    for (int dut : {0, 1, 3}) ExpectBlockLaidOut(dut, kImageBlocks - 1);
    ASSERT_EQ(alg->Erase(), 0u);
  }
  EXPECT_EQ(Run(GetParam().program, Window(true)), GetParam().result);
  const AlgorithmTypes::DEV_OP_E op =
      GetParam().program ? AlgorithmTypes::DEV_OP_PROGRAM : AlgorithmTypes::DEV_OP_VERIFY;
  EXPECT_EQ(AddressesOf(op).back(), logical << 12 | page);
  EXPECT_EQ(Debug().find("Calc CRC"), std::string::npos);
  if (GetParam().program) {
    EXPECT_TRUE(device(0).IsBlockErased(GoodBlock(kBadPerSocket[0], kImageBlocks - 1)));
  }
  EXPECT_LT(StreamPosition(), StreamedThrough(kImageBlocks * kBlockBytes));
}

INSTANTIATE_TEST_SUITE_P(Operations, SecondPassTest,
                         ::testing::Values(SecondPassCase{"program", true, ALG_RES_PROG_FAIL},
                                           SecondPassCase{"verify", false, ALG_RES_VERIFY_FAIL}),
                         [](const auto& info) { return std::string(info.param.name); });

// --- failures ---

struct RecordedCase {
  const char* name;
  bool program;
  AlgorithmTypes::DEV_OP_E op;
};

void PrintTo(const RecordedCase& c, std::ostream* os) { *os << c.name; }

class RecordedFailureTest : public StreamPathTest, public ::testing::WithParamInterface<RecordedCase> {};

// The host reads a socket's failure back from the module's record, as after any other path.
TEST_P(RecordedFailureTest, IsTheSocketsRecordedFailure) {
  std::array<sim::NandFaults, MAX_SOCKET_NUM> faults{};
  const int dut = 2;
  const u32 logical = 3, page = 9;
  if (GetParam().program)
    faults[dut].programFails.push_back({GoodBlock(kBadPerSocket[dut], logical), page});
  else
    faults[dut].bitFlips.push_back({GoodBlock(kBadPerSocket[dut], logical), page, 7, 3});
  Start(faults);
  Connect();
  ASSERT_EQ(Program(true), 0u);
  ASSERT_EQ(GetParam().program ? 0u : Verify(true), 0u);
  ASSERT_EQ(AddressesOf(GetParam().op), (std::vector<u32>{logical << 12 | page}));
  AlgorithmTypes::DEV_OP_E op = AlgorithmTypes::DEV_OP_NONE;
  u64 address = 0;
  LM_Phapi::Ready().SocketFailStatusGet(dut, op, address);
  EXPECT_EQ(op, GetParam().op);
  EXPECT_EQ(address, u64{logical << 12 | page});
  LM_Phapi::Ready().SocketFailStatusGet(1, op, address);
  EXPECT_EQ(op, AlgorithmTypes::DEV_OP_NONE);
}

INSTANTIATE_TEST_SUITE_P(Operations, RecordedFailureTest,
                         ::testing::Values(RecordedCase{"program", true, AlgorithmTypes::DEV_OP_PROGRAM},
                                           RecordedCase{"verify", false, AlgorithmTypes::DEV_OP_VERIFY}),
                         [](const auto& info) { return std::string(info.param.name); });

// --- the window and the stream ---

TEST_F(StreamPathTest, BlocksPastTheBoundAreNotProgrammedButPassThroughTheCheckCode) {
  Start();
  Connect();
  ASSERT_EQ(Run(true, Window(true, 0, kBlocks)), 0u);
  EXPECT_EQ(StreamPosition(), StreamedThrough(kBlocks * kBlockBytes));
  EXPECT_NE(Debug().find("StdNand::Program_QX() blk 12 to 15 - Calc CRC"), std::string::npos);
  for (u32 logical = 0; logical < kImageBlocks; ++logical) ExpectBlockLaidOut(2, logical);
  for (u32 physical = kImageBlocks; physical < kBlocks; ++physical) EXPECT_TRUE(device(2).IsBlockErased(physical));
  ExpectNoViolations();
}

TEST_F(StreamPathTest, AStopBeforeTheFirstBlockProgramsNothingAndStillStreamsTheWholeWindow) {
  Start();
  Connect();
  host().SetStopAfterChecks(1);
  EXPECT_EQ(Program(true), u32{ALG_RES_ABORT});
  EXPECT_EQ(StreamPosition(), StreamedThrough(kImageBlocks * kBlockBytes));
  EXPECT_NE(Debug().find("StdNand::Program_QX() blk 0 to 11 - Calc CRC"), std::string::npos);
  for (int dut = 0; dut < MAX_SOCKET_NUM; ++dut)
    EXPECT_TRUE(device(dut).IsBlockErased(GoodBlock(kBadPerSocket[dut], 0))) << dut;
}

// --- schemes ---

TEST_F(StreamPathTest, PerSocketPagesAreWrittenAndComparedByTheProcessorBetweenStreamedPages) {
  std::array<sim::NandFaults, MAX_SOCKET_NUM> faults{};
  const u32 page = 5, word = 9;
  faults[3].bitFlips.push_back({GoodBlock(kBadPerSocket[3], StreamScheme::kPerSocketBlock), page, 2 * word + 1, 6});
  Start(faults);
  g_stream.perSocket = true;
  host().SetFailPolicy(sim::FailPolicy::AlwaysGoOn);
  Connect();
  const std::size_t memory = host().MemOutstanding();
  ASSERT_EQ(Program(true), 0u);
  ASSERT_EQ(Verify(true), 0u);
  EXPECT_EQ(AddressesOf(AlgorithmTypes::DEV_OP_VERIFY),
            (std::vector<u32>{(StreamScheme::kPerSocketBlock << 12 | page) + word}));
  EXPECT_EQ(host().MemOutstanding(), memory);
  ExpectNoViolations();
  for (int dut = 0; dut < MAX_SOCKET_NUM; ++dut) {
    for (u32 p = 0; p < kPages; ++p) {
      std::vector<u8> expected = ImagePage(StreamScheme::kPerSocketBlock, p);
      expected[0] = StreamScheme::FirstByte(expected[0], dut);
      ASSERT_EQ(device(dut).ReadPageRaw(GoodBlock(kBadPerSocket[dut], StreamScheme::kPerSocketBlock), p), expected)
          << dut << " " << p;
    }
    for (u32 logical : {0u, 2u, kImageBlocks - 1}) ExpectBlockLaidOut(dut, logical);
  }
}

// The processor writes per-socket pages between the runs, streamed or not, and reads their status.
class PerSocketProgramFailureTest : public StreamPathTest, public ::testing::WithParamInterface<bool> {};

TEST_P(PerSocketProgramFailureTest, IsReportedAtItsPage) {
  std::array<sim::NandFaults, MAX_SOCKET_NUM> faults{};
  const u32 page = 6;
  faults[3].programFails.push_back({GoodBlock(kBadPerSocket[3], StreamScheme::kPerSocketBlock), page});
  Start(faults);
  g_stream.perSocket = true;
  Connect();
  ASSERT_EQ(Program(GetParam()), 0u);
  const auto reports = ReportsOf(AlgorithmTypes::DEV_OP_PROGRAM);
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_EQ(reports[0].dutMask, 1u << 3);
  EXPECT_EQ(reports[0].address, StreamScheme::kPerSocketBlock << 12 | page);
}

INSTANTIATE_TEST_SUITE_P(Paths, PerSocketProgramFailureTest, ::testing::Bool(),
                         [](const auto& info) { return std::string(info.param ? "streamed" : "state_machine"); });

struct RefusalCase {
  const char* name;
  u32 pageWords;
  bool perSocketUnfilled;
  u32 code;
  u32 refusedBlock;  // the first block not written
  bool refusesPseudo = false;
};

void PrintTo(const RefusalCase& c, std::ostream* os) { *os << c.name; }

class SchemeRefusalTest : public StreamPathTest, public ::testing::WithParamInterface<RefusalCase> {};

TEST_P(SchemeRefusalTest, IsAClearErrorBeforeTheSchemeCanMisplaceData) {
  Start();
  g_stream.pageWords = GetParam().pageWords;
  g_stream.perSocket = GetParam().perSocketUnfilled;
  g_stream.fillsPseudo = false;
  g_stream.refusesPseudo = GetParam().refusesPseudo;
  Connect();
  const std::size_t memory = host().MemOutstanding();
  try {
    Program(true);
    FAIL() << "streamed";
  } catch (const sim::HostException& e) {
    EXPECT_EQ(e.code, GetParam().code);
  }
  EXPECT_EQ(host().MemOutstanding(), memory);
  for (int dut = 0; dut < MAX_SOCKET_NUM; ++dut)
    EXPECT_TRUE(device(dut).IsBlockErased(GoodBlock(kBadPerSocket[dut], GetParam().refusedBlock))) << dut;
}

INSTANTIATE_TEST_SUITE_P(
    Schemes, SchemeRefusalTest,
    ::testing::Values(RefusalCase{"partial_page", kMainBytes / 2, false, ALG_ERR_SETTING, 0},
                      RefusalCase{"per_socket_page_left_unfilled", 0, true, ALG_ERR_CONFIG,
                                  StreamScheme::kPerSocketBlock},
                      RefusalCase{"per_socket_page_refused_by_the_scheme", 0, true, ALG_ERR_SETTING,
                                  StreamScheme::kPerSocketBlock, true}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
