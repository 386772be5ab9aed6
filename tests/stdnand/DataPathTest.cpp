// Erase, blank check, program, verify and read over processor bus cycles on a small simulated device in four
// sockets with different factory bad blocks, checked against an independent layout of the image: logical
// block i of the "Skip Bad Blocks" scheme is the i-th good block of each socket.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <vector>

#include "AlgErrors.h"
#include "HostFixture.h"
#include "ImagePageInfo.h"
#include "SmallDeviceRig.h"
#include "bbm/BBMgr_None.h"
#include "bbm/BBMgr_Skip.h"
#include "bbm/SchemeRegistration.h"
#include "device/DeviceFile.h"
#include "device/ModuleConfig.h"
#include "stdnand/StdNand.h"

namespace {

// What the test scheme changes in the skip layout; each test sets what it needs.
struct TestSchemeForm {
  bool perSocket = false;   // page data per socket: socket k's copy has its first byte changed by k + 1
  // The default ~0 equals no logical block number, so no page loses its data until a test names
  // one.
  u32 holeBlock = ~u32{0};  // with perSocket: the page for which one socket gets no data
  u32 holePage = 0;
  int holeDut = 0;
  int markedDut = -1;  // with perSocket: this socket's page 0 of logical block 0 has 0x00 in its mark word
  bool preProg = false;  // logical block 2 written first, into physical block 15 of every socket
  u32 offDieBlock = ~u32{0};  // this logical block is translated past the device for offDieDut
  int offDieDut = 0;
  u32 pageWords = 0;     // not 0: only this many bus words of each page are written and compared
};
// Shared between a test and the scheme object, which is built through the registered Construct and
// takes no values from the test. It outlives each test, so UseTestScheme resets it.
TestSchemeForm g_form;

// Changes the skip layout only where g_form asks; with the default form, page size, page data and
// block numbers are those of BBMgr_Skip. The form is read at every call, not when the scheme is
// built.
class TestScheme : public BBMgr_Skip {
 public:
  static constexpr u32 kPreProgBlock = 2;
  // Block numbers on the simulated device run from 0 to 15, so this is its last block. It has to
  // be good in every socket, since the same number is given for all of them.
  static constexpr u32 kPreProgPhysical = 15;
  using BBMgr_Skip::BBMgr_Skip;
  static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params) { return ConstructInPool<TestScheme>(params); }
  // dut + 1 is never 0, so each socket's byte differs from the image and from the other sockets'
  // bytes: 0x10 becomes 0x11, 0x12, 0x13 and 0x14. A page sent to the wrong socket therefore
  // shows.
  static u8 FirstByte(u8 imageByte, int dut) { return static_cast<u8>(imageByte ^ (dut + 1)); }

  u32 NumWordsProgPerPageGet(u32 blk, u32 page) override {
    return g_form.pageWords != 0 ? g_form.pageWords : BBMgr_Skip::NumWordsProgPerPageGet(blk, page);
  }
  // The base call supplies one page for all sockets in data[0]. With perSocket set, that page is
  // copied once per socket, changed, and data[] is pointed at the copies, with the mode switched
  // to DATA_MODE_SET to match.
  void PageDataGet(u32 blk, u32 page, DATA_MODE_E& mode, u8* data[MAX_SOCKET_NUM], ImagePageInfo& window) override {
    BBMgr_Skip::PageDataGet(blk, page, mode, data, window);
    if (!g_form.perSocket) return;
    mode = DATA_MODE_SET;
    // Kept before the loop, because its first pass replaces data[0] with socket 0's changed copy;
    // the later sockets must still start from the common page.
    const u8* gang = data[0];
    for (int dut = 0; dut < MAX_SOCKET_NUM; ++dut) {
      // The copies live in a member because data[] still points at them after the return. The next
      // call overwrites them, so the pointers hold for one page only.
      m_copies[dut].assign(gang, gang + m_page_sz_bytes);
      m_copies[dut][0] = FirstByte(m_copies[dut][0], dut);
      // The mark word is the first word after the main area. It is written after the copy is
      // filled, or the image's own bytes would replace it.
      if (dut == g_form.markedDut && blk == 0 && page == 0) std::fill_n(&m_copies[dut][m_mainarea_sz_bytes], 2, u8{0});
      data[dut] = m_copies[dut].data();
    }
    // A null pointer is how a socket is given no data for the page. This comes last, since the
    // loop sets every entry.
    if (blk == g_form.holeBlock && page == g_form.holePage) data[g_form.holeDut] = nullptr;
  }
  void BlockNumTranslate(u32 blk, u32 phys[MAX_SOCKET_NUM]) override {
    BBMgr_Skip::BlockNumTranslate(blk, phys);
    // m_dev_blocks is one more than the last valid block number, so this is the smallest number
    // that lies past the device.
    if (blk == g_form.offDieBlock) phys[g_form.offDieDut] = m_dev_blocks;
  }
  int GetNumBlocksPreProg() override { return g_form.preProg ? 1 : 0; }
  // The return value is the logical block whose data is written, while phys receives the place for
  // it in each socket. The first argument is ignored, as there is at most one such block.
  u32 GetPreProgBlock(u32, u32 phys[MAX_SOCKET_NUM]) override {
    for (int dut = 0; dut < MAX_SOCKET_NUM; ++dut) phys[dut] = kPreProgPhysical;
    return kPreProgBlock;
  }

 private:
  std::array<std::vector<u8>, MAX_SOCKET_NUM> m_copies;
};

// The registration and the "Bad block handling type" feature must carry the same number, or the
// host setting would not select TestScheme.
constexpr u32 kTestSchemeId = 9001;
}  // namespace

BB_SCHEME_REGISTRATION(DataPathTest, "Data Path Test", "DataPathTest.cpp", kTestSchemeId, TestScheme::Construct)

namespace {

using namespace stdnand_rig;
using Job = SmallDevice;

class DataPathTest : public SmallDeviceRig {
 protected:
  // The skip layout with the changes g_form asks for.
  void UseTestScheme() {
    BBSchemeRegister_DataPathTest();
    host().SetFeature("Bad block handling type", kTestSchemeId);
    // Drops what an earlier test left behind. Tests must therefore change g_form after this call,
    // or their settings are lost.
    g_form = TestSchemeForm{};
  }
};

// --- the whole job ---

class WholeJobTest : public DataPathTest, public ::testing::WithParamInterface<u32> {};

TEST_P(WholeJobTest, EverySocketHoldsTheImageOverItsGoodBlocks) {
  Job job;
  job.busWidth = GetParam();
  Start(job);
  Connect();
  // Taken after Connect, so what the connected algorithm holds is part of the baseline and the
  // last check sees only what the four operations failed to give back.
  const std::size_t memory = host().MemOutstanding();
  ASSERT_EQ(alg->Erase(), 0u);
  ASSERT_EQ(alg->BlankCheck(), 0u);
  ASSERT_EQ(Program(), 0u);
  ASSERT_EQ(Verify(), 0u);
  EXPECT_TRUE(host().FailReports().empty());
  for (int dut = 0; dut < MAX_SOCKET_NUM; ++dut) {
    ExpectImageLaidOut(dut);
    // GoogleTest evaluates the streamed text only when the comparison fails, so front() is not
    // reached on an empty list.
    EXPECT_EQ(device(dut).ViolationCount(), 0u) << device(dut).Violations().front();
  }
  EXPECT_EQ(host().MemOutstanding(), memory);
}

TEST_P(WholeJobTest, ReadOfTheMasterDeviceGivesBackTheImage) {
  Job job;
  job.busWidth = GetParam();
  Start(job);
  Connect();
  ASSERT_EQ(alg->Erase(), 0u);
  ASSERT_EQ(Program(), 0u);
  // Starts as zeros, so a match with the image can only come from bytes that Read delivered.
  std::vector<u8> readBack(image.size(), 0);
  ImagePageInfo window = Window(readBack);
  ASSERT_EQ(alg->Read(window), 0u);
  EXPECT_EQ(readBack, image);
}

INSTANTIATE_TEST_SUITE_P(BusWidths, WholeJobTest, ::testing::Values(16u, 8u));

TEST_F(DataPathTest, ReadComesFromTheSocketTheHostNamesAndFailsWhenItIsOut) {
  Start(Job{});
  Connect();
  ASSERT_EQ(alg->Erase(), 0u);
  ASSERT_EQ(Program(), 0u);
  board().SetReadDut(2);
  std::vector<u8> readBack(image.size(), 0);
  ImagePageInfo window = Window(readBack);
  ASSERT_EQ(alg->Read(window), 0u);
  EXPECT_EQ(readBack, image);
  // Socket numbers count down from 4 while dut counts up from 0, so dut 2 is also socket 2. This
  // takes out the socket that SetReadDut named.
  host().SocketStateSet(SKT_STATE_DISABLED, 2);
  EXPECT_EQ(alg->Read(window), u32{ALG_RES_READ_FAIL});
}

// --- failures on one socket ---

TEST_F(DataPathTest, ProgramFailureIsReportedAtTheFailingPageAndTheOthersFinish) {
  Job job;
  const u32 logical = 4, page = 2;
  // Faults are placed by physical block and reports name the logical one. GoodBlock steps over the
  // socket's bad blocks to turn the one into the other.
  const u32 physical = GoodBlock(job.bad[2], logical);
  job.faults[2].programFails.push_back({physical, page});
  Start(job);
  Connect();
  ASSERT_EQ(alg->Erase(), 0u);
  // A failing socket does not change the result here: under the rig's starting fail policy the
  // failure appears only in the host's reports.
  ASSERT_EQ(Program(), 0u);
  const auto reports = ReportsOf(AlgorithmTypes::DEV_OP_PROGRAM);
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_EQ(reports[0].dutMask, 1u << 2);
  // The shift binds tighter than the or: 4 << 12 | 2 is 0x4002, with the logical block above bit
  // 12 and the page below.
  EXPECT_EQ(reports[0].address, logical << 12 | page);
  for (int dut : {0, 1, 3}) ExpectImageLaidOut(dut);
}

TEST_F(DataPathTest, ProgramFailureOfTheLastPageIsReportedByTheFinalStatusCheckAtThatPage) {
  Job job;
  // No page follows this one, so its status cannot be picked up on the way to a next page and has
  // to come from the check at the end.
  job.faults[1].programFails.push_back({GoodBlock(job.bad[1], kImageBlocks - 1), kPagesPerBlock - 1});
  Start(job);
  Connect();
  ASSERT_EQ(alg->Erase(), 0u);
  ASSERT_EQ(Program(), 0u);
  const auto reports = ReportsOf(AlgorithmTypes::DEV_OP_PROGRAM);
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_EQ(reports[0].dutMask, 1u << 1);
  EXPECT_EQ(reports[0].address, (kImageBlocks - 1) << 12 | (kPagesPerBlock - 1));
}

TEST_F(DataPathTest, EraseFailureIsReportedAtTheBlockAndTheOthersAreErased) {
  Job job;
  const u32 failing = 9;
  job.faults[1].eraseFails.push_back(failing);
  Start(job);
  Connect();
  // Block 10, right after the failing one, gets data in every socket; finding it erased later
  // shows that the erase went on past block 9.
  for (int dut = 0; dut < MAX_SOCKET_NUM; ++dut) device(dut).WritePageRaw(failing + 1, 0, {0x12, 0x34});
  ASSERT_EQ(alg->Erase(), 0u);
  const auto reports = ReportsOf(AlgorithmTypes::DEV_OP_ERASE);
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_EQ(reports[0].dutMask, 1u << 1);
  // An erase report carries the same number the fault was placed with, here 9 << 12 = 0x9000; no
  // logical block is involved.
  EXPECT_EQ(reports[0].address, failing << 12);
  for (int dut : {0, 2, 3}) EXPECT_TRUE(device(dut).IsBlockErased(failing + 1)) << dut;
}

// A block that is bad on one socket sits that socket out; an erase failure on another socket is still
// reported, and even a host that ends the operation does not end the erase there.
TEST_F(DataPathTest, EraseFailureBesideABadBlockIsReportedAndTheEraseGoesOn) {
  Job job;
  // Bad on socket 0 but good on socket 2, which has no bad blocks, so one block number covers both
  // the skipped and the failing socket.
  const u32 block = kBadPerSocket[0][0];
  job.faults[2].eraseFails.push_back(block);
  Start(job);
  host().SetFailPolicy(sim::FailPolicy::AlwaysEnd);
  Connect();
  // The device's last block is erased after all others, so finding it blank in every socket shows
  // that the erase reached its end.
  for (int dut = 0; dut < MAX_SOCKET_NUM; ++dut) device(dut).WritePageRaw(kBlocks - 1, 0, {0x12, 0x34});
  EXPECT_EQ(alg->Erase(), 0u);
  const auto reports = ReportsOf(AlgorithmTypes::DEV_OP_ERASE);
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_EQ(reports[0].dutMask, 1u << 2);
  EXPECT_EQ(reports[0].address, block << 12);
  for (int dut = 0; dut < MAX_SOCKET_NUM; ++dut) {
    EXPECT_TRUE(device(dut).IsBlockErased(kBlocks - 1)) << dut;
    // The host's socket number is 4 - dut: dut 0 is socket 4 and dut 3 is socket 1. Neither the
    // bad block nor the failure may leave a socket out of the job.
    EXPECT_EQ(host().SocketState(4 - dut), SKT_STATE_ACTIVE) << dut;
  }
  EXPECT_FALSE(device(0).IsBlockErased(block));
}

TEST_F(DataPathTest, VerifyBitErrorIsReportedAtItsPageAndTheOthersPass) {
  Job job;
  const u32 logical = 6, page = 5;
  job.faults[3].bitFlips.push_back({GoodBlock(job.bad[3], logical), page, 17, 4});
  Start(job);
  Connect();
  ASSERT_EQ(alg->Erase(), 0u);
  ASSERT_EQ(Program(), 0u);
  ASSERT_EQ(Verify(), 0u);
  const auto reports = ReportsOf(AlgorithmTypes::DEV_OP_VERIFY);
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_EQ(reports[0].dutMask, 1u << 3);
  // With one page shared by all sockets the address stops at the page, 0x6005. With per-socket
  // data the index of the differing word is added to it.
  EXPECT_EQ(reports[0].address, logical << 12 | page);
}

TEST_F(DataPathTest, AnEndingHostEndsTheVerifyWithItsFailure) {
  Job job;
  job.faults[0].bitFlips.push_back({GoodBlock(job.bad[0], 1), 0, 3, 0});
  Start(job);
  Connect();
  ASSERT_EQ(alg->Erase(), 0u);
  ASSERT_EQ(Program(), 0u);
  // Set after Program so that only the verify runs under this policy. Its failure then becomes the
  // return value as well as a report.
  host().SetFailPolicy(sim::FailPolicy::AlwaysEnd);
  EXPECT_EQ(Verify(), u32{ALG_RES_VERIFY_FAIL});
}

// A page fails when flippedBits is greater than allowed; equal counts still pass.
struct AllowanceCase {
  u32 allowed;
  u32 flippedBits;
  bool fails;
};

class AllowanceTest : public DataPathTest, public ::testing::WithParamInterface<AllowanceCase> {};

TEST_P(AllowanceTest, ASocketPassesUpToTheAllowanceAndFailsOneOver) {
  const AllowanceCase c = GetParam();
  Job job;
  const u32 logical = 2, page = 3;
  // Each flip lands in a 16-bit word of its own: byte 4 bit 0, byte 6 bit 1, byte 8 bit 2 and so
  // on. No bit is flipped twice, so the count of wrong bits equals flippedBits.
  for (u32 bit = 0; bit < c.flippedBits; ++bit)
    job.faults[1].bitFlips.push_back({GoodBlock(job.bad[1], logical), page, 4 + 2 * bit, bit % 8});
  Start(job);
  host().SetFeature("Error bits allowed in one page", c.allowed);
  Connect();
  ASSERT_EQ(alg->Erase(), 0u);
  ASSERT_EQ(Program(), 0u);
  ASSERT_EQ(Verify(), 0u);
  const auto reports = ReportsOf(AlgorithmTypes::DEV_OP_VERIFY);
  ASSERT_EQ(reports.size(), c.fails ? 1u : 0u);
  if (c.fails) {
    EXPECT_EQ(reports[0].dutMask, 1u << 1);
    EXPECT_EQ(reports[0].address, logical << 12 | page);
  }
}

// Allowances 2 and 5 are tried at the limit and one over it; an allowance of 0 must fail on a
// single bit.
INSTANTIATE_TEST_SUITE_P(Limits, AllowanceTest,
                         ::testing::Values(AllowanceCase{0, 1, true}, AllowanceCase{2, 2, false},
                                           AllowanceCase{2, 3, true}, AllowanceCase{5, 5, false},
                                           AllowanceCase{5, 6, true}));

// --- blank check ---

TEST_F(DataPathTest, BlankCheckNamesTheFirstWordThatIsNotBlank) {
  Job job;
  Start(job);
  Connect();
  ASSERT_EQ(alg->Erase(), 0u);
  const u32 logical = 3, page = 6, word = 5;
  // Twelve bytes cover words 0 to 5. Only byte 11 differs from 0xFF, and by one bit, so the check
  // must pass over five blank words and half of the sixth.
  std::vector<u8> bytes(2 * word + 2, 0xFF);
  bytes[2 * word + 1] = 0xFE;
  device(2).WritePageRaw(GoodBlock(job.bad[2], logical), page, bytes);
  EXPECT_EQ(alg->BlankCheck(), 0u);
  const auto reports = ReportsOf(AlgorithmTypes::DEV_OP_BLANKCHECK);
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_EQ(reports[0].dutMask, 1u << 2);
  // (3 << 12 | 6) + 5 is 0x3006 + 5 = 0x300B.
  EXPECT_EQ(reports[0].address, (logical << 12 | page) + word);
}

TEST_F(DataPathTest, BlankCheckLooksOnlyAtTheBlocksTheImageWillOccupy) {
  Job job;
  Start(job);
  Connect();
  ASSERT_EQ(alg->Erase(), 0u);
  // Socket 2 has no bad blocks: its blocks past the image are not checked.
  device(2).WritePageRaw(kBlocks - 1, 0, {0x00});
  EXPECT_EQ(alg->BlankCheck(), 0u);
  EXPECT_TRUE(host().FailReports().empty());
}

// --- stop requests ---

struct StopCase {
  const char* operation;
  u32 checks;
};

class StopTest : public DataPathTest, public ::testing::WithParamInterface<StopCase> {};

TEST_P(StopTest, AStopRequestEndsTheOperationWithAbort) {
  Job job;
  Start(job);
  Connect();
  ASSERT_EQ(alg->Erase(), 0u);
  ASSERT_EQ(Program(), 0u);
  // Set only now, so that the stop cannot end the Erase and Program that prepare the devices.
  host().SetStopAfterChecks(GetParam().checks);
  const std::string op = GetParam().operation;
  // Stays 0 if the operation name matches none of the branches, so a misspelt case fails instead
  // of passing unnoticed.
  u32 result = 0;
  if (op == "erase") result = alg->Erase();
  if (op == "blank") result = alg->BlankCheck();
  if (op == "program") result = Program();
  if (op == "verify") result = Verify();
  if (op == "read") {
    std::vector<u8> readBack(image.size());
    ImagePageInfo window = Window(readBack);
    result = alg->Read(window);
  }
  EXPECT_EQ(result, u32{ALG_RES_ABORT});
}

INSTANTIATE_TEST_SUITE_P(Operations, StopTest,
                         ::testing::Values(StopCase{"erase", 3}, StopCase{"blank", 2}, StopCase{"program", 2},
                                           StopCase{"verify", 4}, StopCase{"read", 1}));

// --- free pages ---

struct FreePageCase {
  const char* feature;  // null: neither
  u32 skippedPages;
};

class FreePageTest : public DataPathTest, public ::testing::WithParamInterface<FreePageCase> {};

// Logical block 5 has all-0xFF pages 1 and 7: a free page followed by data, and a trailing free page.
TEST_P(FreePageTest, AllOnesPagesAreLeftOutAsTheSettingSaysAndStillVerify) {
  Job job;
  Start(job);
  const u32 logical = 5;
  for (u32 page : {1u, 7u})
    std::fill_n(image.begin() + (logical * kPagesPerBlock + page) * kPageBytes, kPageBytes, 0xFF);
  // Start has already set up the job with the unchanged image, so the host is given the edited one
  // before Connect.
  host().SetImage(image);
  if (GetParam().feature != nullptr) host().SetFeature(GetParam().feature, 1);
  Connect();
  ASSERT_EQ(alg->Erase(), 0u);
  std::array<u64, MAX_SOCKET_NUM> before{};
  // The device's count runs on across operations; taking it here lets the check below see the
  // pages of this Program alone.
  for (int dut = 0; dut < MAX_SOCKET_NUM; ++dut) before[dut] = device(dut).Stats().pagePrograms;
  ASSERT_EQ(Program(), 0u);
  for (int dut = 0; dut < MAX_SOCKET_NUM; ++dut) {
    EXPECT_EQ(device(dut).Stats().pagePrograms - before[dut], kImageBlocks * kPagesPerBlock - GetParam().skippedPages);
    EXPECT_EQ(device(dut).ViolationCount(), 0u);
  }
  // Pages left out still compare equal, because an erased page reads 0xFF and that is what the
  // image holds there.
  EXPECT_EQ(Verify(), 0u);
  EXPECT_TRUE(host().FailReports().empty());
}

// "Skip Free Pages" leaves out both pages 1 and 7. "Skip Last Free Space" leaves out only page 7,
// since data follows page 1.
INSTANTIATE_TEST_SUITE_P(Settings, FreePageTest,
                         ::testing::Values(FreePageCase{nullptr, 0}, FreePageCase{"Skip Free Pages", 2},
                                           FreePageCase{"Skip Last Free Space", 1}));

// A status read after each page is not read again before the next one.
TEST_F(DataPathTest, AProgramFailureReadAfterItsPageIsReportedOnce) {
  Job job;
  job.faults[3].programFails.push_back({GoodBlock(job.bad[3], 2), 5});
  Start(job);
  parms.dwCmdFlags |= CMDF_STATUS_EACH_PAGE;
  host().SetFailPolicy(sim::FailPolicy::AlwaysGoOn);
  Connect();
  ASSERT_EQ(alg->Erase(), 0u);
  ASSERT_EQ(Program(), 0u);
  // Compares the whole list with one entry, 0x2005, so a second report of the same failure would
  // show even though its address is equal.
  EXPECT_EQ(AddressesOf(AlgorithmTypes::DEV_OP_PROGRAM), std::vector<u32>{2u << 12 | 5});
}

struct OffDieCase {
  const char* name;
  bool socketInJob;
};

// GoogleTest finds this by argument type and prints the case's name in place of its raw bytes.
void PrintTo(const OffDieCase& c, std::ostream* os) { *os << c.name; }

class OffDieTest : public DataPathTest, public ::testing::WithParamInterface<OffDieCase> {};

// A block on no die would reach the device as some other block.
TEST_P(OffDieTest, ASchemeBlockOnNoDieIsAnAddressErrorForASocketInTheJob) {
  Start(Job{});
  UseTestScheme();
  g_form.offDieBlock = 6;
  g_form.offDieDut = 1;
  Connect();
  // Socket 3 is dut 1, the one with the impossible block. Once it is out of the job its block
  // number must no longer matter.
  if (!GetParam().socketInJob) host().SocketStateSet(SKT_STATE_DISABLED, 3);
  ASSERT_EQ(alg->Erase(), 0u);
  if (GetParam().socketInJob) {
    // Block 16 is m_dev_blocks from BlockNumTranslate, and Skt3 is 4 - offDieDut.
    EXPECT_HOST_ERROR(Program(), ALG_ERR_ADDRESS, "blk=6: block 16 of Skt3 is on no die");
    return;
  }
  EXPECT_EQ(Program(), 0u);
  for (int dut : {0, 2, 3}) ExpectImageLaidOut(dut);
}

// GoogleTest accepts only letters, digits and underscores in these names, so the name field has to
// keep to them.
INSTANTIATE_TEST_SUITE_P(Sockets, OffDieTest,
                         ::testing::Values(OffDieCase{"in_the_job", true}, OffDieCase{"taken_out", false}),
                         [](const auto& info) { return std::string(info.param.name); });

// --- per-socket page data ---

class PerSocketDataTest : public DataPathTest {
 protected:
  // perSocket is set after UseTestScheme, which resets the form. A test sets its hole or mark
  // after this call and before Connect.
  void StartPerSocket(const Job& job) {
    Start(job);
    UseTestScheme();
    g_form.perSocket = true;
  }
  std::vector<u8> SocketPage(int dut, u32 block, u32 page) const {
    std::vector<u8> bytes = ImagePage(block, page);
    bytes[0] = TestScheme::FirstByte(bytes[0], dut);
    return bytes;
  }
};

TEST_F(PerSocketDataTest, EachSocketGetsItsOwnPageAndASocketWithoutDataSkipsOnlyThatPage) {
  Job job;
  StartPerSocket(job);
  g_form.holeBlock = 4;
  g_form.holePage = 3;
  g_form.holeDut = 2;
  Connect();
  ASSERT_EQ(alg->Erase(), 0u);
  ASSERT_EQ(Program(), 0u);
  ASSERT_EQ(Verify(), 0u);
  // The missing page is blank in socket 2, yet Verify reports nothing: a socket without data is
  // left out of the compare as well as the program.
  EXPECT_TRUE(host().FailReports().empty());
  for (int dut = 0; dut < MAX_SOCKET_NUM; ++dut) {
    for (u32 block = 0; block < kImageBlocks; ++block) {
      for (u32 page = 0; page < kPagesPerBlock; ++page) {
        const u32 physical = GoodBlock(bad[dut], block);
        if (dut == g_form.holeDut && block == g_form.holeBlock && page == g_form.holePage) {
          EXPECT_TRUE(device(dut).IsPageErased(physical, page));
        } else {
          ASSERT_EQ(device(dut).ReadPageRaw(physical, page), SocketPage(dut, block, page)) << dut << " " << block;
        }
      }
    }
    EXPECT_EQ(host().SocketState(4 - dut), SKT_STATE_ACTIVE);
    EXPECT_EQ(device(dut).ViolationCount(), 0u);
  }
}

// A mark the scheme's own page carries is the scheme's: neither the image's mark check nor the power-down
// re-scan holds it against the block, while a block that goes bad is still found.
TEST_F(PerSocketDataTest, TheReScanPassesOverAMarkInASchemesOwnPageOnlyOnItsSocket) {
  Job job;
  StartPerSocket(job);
  g_form.markedDut = 1;
  Connect();
  ASSERT_EQ(alg->Erase(), 0u);
  ASSERT_EQ(Program(), 0u);
  // Marked after programming, so only the re-scan at power-down can find it. Socket 1's block 0
  // carries the scheme's 0x00 mark at the same time.
  device(2).MarkBlockBad(9);
  alg->PowerDown();
  ASSERT_EQ(ReportsOf(AlgorithmTypes::DEV_OP_DEVICE).size(), 1u);
  // 0x4 is dut 2 alone; holding the scheme's mark against dut 1 would bring in bit 0x2.
  EXPECT_EQ(ReportsOf(AlgorithmTypes::DEV_OP_DEVICE)[0].dutMask, 0x4);
}

TEST_F(PerSocketDataTest, AProgramFailureBeforeAPageASocketSitsOutIsReportedAtItsPage) {
  Job job;
  // Page 2 fails on the very socket that has no data for page 3. The failure must still be
  // reported at 0x4002, neither lost nor moved to the next page the socket takes part in.
  job.faults[2].programFails.push_back({GoodBlock(job.bad[2], 4), 2});
  StartPerSocket(job);
  g_form.holeBlock = 4;
  g_form.holePage = 3;
  g_form.holeDut = 2;
  Connect();
  ASSERT_EQ(alg->Erase(), 0u);
  ASSERT_EQ(Program(), 0u);
  EXPECT_EQ(AddressesOf(AlgorithmTypes::DEV_OP_PROGRAM), std::vector<u32>{4u << 12 | 2});
}

TEST_F(PerSocketDataTest, ADifferingWordIsReportedWithItsIndex) {
  Job job;
  const u32 logical = 7, page = 1, word = 9;
  job.faults[0].bitFlips.push_back({GoodBlock(job.bad[0], logical), page, 2 * word + 1, 6});
  StartPerSocket(job);
  Connect();
  ASSERT_EQ(alg->Erase(), 0u);
  ASSERT_EQ(Program(), 0u);
  ASSERT_EQ(Verify(), 0u);
  const auto reports = ReportsOf(AlgorithmTypes::DEV_OP_VERIFY);
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_EQ(reports[0].dutMask, 1u << 0);
  // Byte 2 * 9 + 1 = 19 lies in word 9, so the address is 0x7001 + 9 = 0x700A.
  EXPECT_EQ(reports[0].address, (logical << 12 | page) + word);
}

class PerSocketAllowanceTest : public PerSocketDataTest, public ::testing::WithParamInterface<AllowanceCase> {};

TEST_P(PerSocketAllowanceTest, TheRunningCountOfThePageDecides) {
  const AllowanceCase c = GetParam();
  Job job;
  const u32 logical = 2, page = 6;
  // The flips sit in consecutive bytes: the first two share word 4 and the third is in word 5.
  // With 2 allowed and 3 flipped no single word exceeds the limit, so the count has to carry over
  // from word to word.
  for (u32 bit = 0; bit < c.flippedBits; ++bit)
    job.faults[3].bitFlips.push_back({GoodBlock(job.bad[3], logical), page, 8 + bit, bit % 8});
  StartPerSocket(job);
  host().SetFeature("Error bits allowed in one page", c.allowed);
  Connect();
  ASSERT_EQ(alg->Erase(), 0u);
  ASSERT_EQ(Program(), 0u);
  ASSERT_EQ(Verify(), 0u);
  const auto reports = ReportsOf(AlgorithmTypes::DEV_OP_VERIFY);
  ASSERT_EQ(reports.size(), c.fails ? 1u : 0u);
  if (c.fails) {
    EXPECT_EQ(reports[0].dutMask, 1u << 3);
  }
}

INSTANTIATE_TEST_SUITE_P(Limits, PerSocketAllowanceTest,
                         ::testing::Values(AllowanceCase{0, 1, true}, AllowanceCase{2, 2, false},
                                           AllowanceCase{2, 3, true}));

// --- pre-programmed blocks ---

class PreProgTest : public DataPathTest {
 protected:
  void StartPreProg(const Job& job) {
    Start(job);
    UseTestScheme();
    g_form.preProg = true;
  }
};

TEST_F(PreProgTest, TheBlockIsWrittenFirstWhereTheSchemeSaysAndLeftOutOfTheImagePass) {
  Job job;
  StartPreProg(job);
  Connect();
  const std::size_t memory = host().MemOutstanding();
  ASSERT_EQ(alg->Erase(), 0u);
  ASSERT_EQ(Program(), 0u);
  EXPECT_EQ(host().MemOutstanding(), memory);
  EXPECT_TRUE(host().FailReports().empty());
  for (int dut = 0; dut < MAX_SOCKET_NUM; ++dut) {
    for (u32 page = 0; page < kPagesPerBlock; ++page) {
      EXPECT_EQ(device(dut).ReadPageRaw(TestScheme::kPreProgPhysical, page),
                ImagePage(TestScheme::kPreProgBlock, page));
      // The place block 2 would have in the plain skip layout stays blank, and block 3 below keeps
      // its own place: leaving a block out does not move the ones after it.
      EXPECT_TRUE(device(dut).IsPageErased(GoodBlock(bad[dut], TestScheme::kPreProgBlock), page));
    }
    EXPECT_EQ(device(dut).ReadPageRaw(GoodBlock(bad[dut], 3), 0), ImagePage(3, 0));
  }
  // Each change is a logical block and its new state: 0 once the block has been written ahead of
  // the image, 1 when PowerUp enables it again.
  const auto changes = host().BlockEnableChanges(BLOCK_OP_PROGRAM);
  ASSERT_EQ(changes.size(), 1u);
  EXPECT_EQ(changes[0], std::make_pair(TestScheme::kPreProgBlock, 0u));
  // A later Program of the same power cycle does not repeat it; the next power-up gives the block back.
  ASSERT_EQ(Program(), 0u);
  EXPECT_EQ(host().BlockEnableChanges(BLOCK_OP_PROGRAM).size(), 1u);
  ASSERT_EQ(alg->PowerUp(), 0u);
  ASSERT_EQ(host().BlockEnableChanges(BLOCK_OP_PROGRAM).size(), 2u);
  EXPECT_EQ(host().BlockEnableChanges(BLOCK_OP_PROGRAM)[1], std::make_pair(TestScheme::kPreProgBlock, 1u));
}

TEST_F(PreProgTest, AShortImageFailsClearlyAndLeavesTheFirstCallWorkPending) {
  Job job;
  StartPreProg(job);
  // Blocks 0 and 1 are complete and block 2 has a single byte, so the image ends inside the block
  // that must be written first.
  image.resize(TestScheme::kPreProgBlock * kPagesPerBlock * kPageBytes + 1);
  host().SetImage(image);
  Connect();
  const std::size_t memory = host().MemOutstanding();
  // The second attempt must fail in the same way. Had the first one marked the early block as
  // done, Program would not ask for its data again.
  for (int attempt = 0; attempt < 2; ++attempt) {
    try {
      ImagePageInfo window = Window(image);
      alg->Program(window);
      ADD_FAILURE() << "no error";
    } catch (const sim::HostException& e) {
      EXPECT_EQ(e.code, u32{ALG_ERR_CONFIG});
      EXPECT_EQ(e.message, "ImageBufGet Failed");
    }
    // Outside the try block, so it checks that buffers are given back on the way out through the
    // exception.
    EXPECT_EQ(host().MemOutstanding(), memory);
  }
}

// --- on-chip ECC and the spare area ---

TEST_F(DataPathTest, WithOnChipEccTheSpareAreaIsNotCompared) {
  Job job;
  const u32 logical = 3, page = 4;
  // The only flipped bit lies past the main bytes, so any report would mean that the spare area
  // was compared.
  job.faults[2].bitFlips.push_back({GoodBlock(job.bad[2], logical), page, kMainBytes + 5, 1});
  Start(job);
  host().SetFeature("Hardware ECC", 1);
  Connect();
  ASSERT_EQ(alg->Erase(), 0u);
  ASSERT_EQ(Program(), 0u);
  EXPECT_EQ(Verify(), 0u);
  EXPECT_TRUE(ReportsOf(AlgorithmTypes::DEV_OP_VERIFY).empty());
}

TEST_F(DataPathTest, APageShorterThanTheSpareAreaLeftOutIsAClearError) {
  Job job;
  Start(job);
  UseTestScheme();
  // Program can write two words, but Verify with on-chip ECC takes the spare area off the page's
  // length, and two words are fewer than that.
  g_form.pageWords = 2;
  host().SetFeature("Hardware ECC", 1);
  Connect();
  ASSERT_EQ(alg->Erase(), 0u);
  ASSERT_EQ(Program(), 0u);
  try {
    Verify();
    ADD_FAILURE() << "no error";
  } catch (const sim::HostException& e) {
    EXPECT_EQ(e.code, u32{ALG_ERR_CONFIG});
    EXPECT_NE(e.message.find("shorter than the"), std::string::npos) << e.message;
  }
  for (int dut = 0; dut < MAX_SOCKET_NUM; ++dut) EXPECT_EQ(host().SocketState(4 - dut), SKT_STATE_ACTIVE);
}

// --- free-page tables ---

struct FreeTableCase {
  u32 block;
  bool skipped;
};

class FreeTableTest : public DataPathTest, public ::testing::WithParamInterface<FreeTableCase> {};

TEST_P(FreeTableTest, OnlyBlocksInsideTheTablesAreEverSkipped) {
  Job job;
  Start(job);
  host().SetFeature("Skip Free Pages", 1);
  Connect();
  const std::vector<u8> blank(kPageBytes, 0xFF);
  // The page counts as free even for a block outside the tables; only the later question whether
  // to skip it differs. Page 0 was never checked, so it must not be skipped.
  EXPECT_EQ(alg->CheckPageFree(blank.data(), GetParam().block, 1, kPageBytes / 2), 1u);
  EXPECT_EQ(alg->SkipPageAsFree(GetParam().block, 1), GetParam().skipped);
  EXPECT_FALSE(alg->SkipPageAsFree(GetParam().block, 0));
}

INSTANTIATE_TEST_SUITE_P(Blocks, FreeTableTest,
                         ::testing::Values(FreeTableCase{0, true}, FreeTableCase{kBlocks - 1, true},
                                           FreeTableCase{kBlocks, false}, FreeTableCase{1000, false}));

// --- which blocks an erase touches ---

struct BadBlockEraseCase {
  u32 scheme;
  bool badBlockErased;
};

class BadBlockEraseTest : public DataPathTest, public ::testing::WithParamInterface<BadBlockEraseCase> {};

TEST_P(BadBlockEraseTest, OnlyTheSchemeWithoutBadBlockHandlingErasesBadBlocks) {
  Job job;
  Start(job);
  host().SetFeature("Bad block handling type", GetParam().scheme);
  Connect();
  ASSERT_EQ(alg->Erase(), 0u);
  // Socket 2 has no bad blocks, so there this block is erased under both schemes, which shows that
  // the erase did reach this block number.
  const u32 badOnDut3 = kBadPerSocket[3][0];
  EXPECT_EQ(device(3).IsBlockErased(badOnDut3), GetParam().badBlockErased);
  EXPECT_TRUE(device(2).IsBlockErased(badOnDut3));
  EXPECT_EQ(host().SocketState(1), SKT_STATE_ACTIVE);
}

INSTANTIATE_TEST_SUITE_P(Schemes, BadBlockEraseTest,
                         ::testing::Values(BadBlockEraseCase{BBMgr_None::kId, true},
                                           BadBlockEraseCase{BBMgr_Skip::kId, false}));

TEST_F(DataPathTest, FullEraseAsksTheHostOnlyForImageBlocks) {
  Job job;
  Start(job);
  // Both blocks are deselected, but only the one inside the image is kept. Without bad blocks on
  // socket 2, logical and physical numbers agree there.
  const u32 deselectedImageBlock = 5, deselectedSpareBlock = kImageBlocks + 1;
  host().DeselectBlock(BLOCK_OP_ERASE, deselectedImageBlock);
  host().DeselectBlock(BLOCK_OP_ERASE, deselectedSpareBlock);
  Connect();
  for (u32 block : {deselectedImageBlock, deselectedSpareBlock}) device(2).WritePageRaw(block, 0, {0x5A});
  ASSERT_EQ(alg->Erase(), 0u);
  EXPECT_FALSE(device(2).IsBlockErased(deselectedImageBlock));
  EXPECT_TRUE(device(2).IsBlockErased(deselectedSpareBlock));
}

TEST_F(DataPathTest, ImageOnlyEraseLeavesBlocksOutsideTheMappingAlone) {
  Job job;
  Start(job);
  parms.dwDevFlags |= DEVF_ERASE_IMAGE_BLOCKS;
  Connect();
  // The good block of the last image block must be erased, while the device's last block, which no
  // image block maps to, must keep its data.
  const u32 outside = kBlocks - 1, inside = GoodBlock(bad[2], kImageBlocks - 1);
  for (u32 block : {outside, inside}) device(2).WritePageRaw(block, 0, {0x5A});
  ASSERT_EQ(alg->Erase(), 0u);
  EXPECT_FALSE(device(2).IsBlockErased(outside));
  EXPECT_TRUE(device(2).IsBlockErased(inside));
}

// --- the data path ---

struct PathCase {
  bool accelerated;
  bool processorFlag;
};

class PathTest : public DataPathTest, public ::testing::WithParamInterface<PathCase> {};

// The processor path where the device record forces it or no accelerated FPGA is fitted, else the state
// machine: each lays the image out the same way.
TEST_P(PathTest, EveryPathTheTableChoosesLaysTheImageOut) {
  Job job;
  if (GetParam().accelerated) job.fpga = sim::FpgaConfig::Accelerated(6);
  Start(job);
  if (GetParam().processorFlag) parms.dwDevFlags |= DEVF_PROCESSOR_PATH;
  Connect();
  ASSERT_EQ(alg->Erase(), 0u);
  EXPECT_EQ(alg->BlankCheck(), 0u);
  EXPECT_EQ(Program(), 0u);
  EXPECT_EQ(Verify(), 0u);
  ExpectImageLaidOut(0);
}

// In order: the processor path for want of an accelerated FPGA, the processor path forced by the
// flag, and the state machine.
INSTANTIATE_TEST_SUITE_P(Fpgas, PathTest,
                         ::testing::Values(PathCase{false, false}, PathCase{true, true}, PathCase{true, false}));

}  // namespace
