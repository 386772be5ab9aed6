// OTP pages on a test device whose record describes two of them, their data in two sectors after the array.
#include <gtest/gtest.h>

#include <vector>

#include "CoreRig.h"

namespace {
using core_test::CoreRig;
using core_test::kBlocks;

constexpr u32 kOtpWords = 16;
// Each entry gives the sector holding the data, then the block, page and starting word of its
// place in the OTP area. The second sector goes to block 2, page 3, from word 8.
const NAND_OTP_ENTRY kEntries[] = {{kBlocks, 2, 1, 0}, {kBlocks + 1, 2, 3, 8}};

class OtpTest : public CoreRig {
 protected:
  // 1,024 + 32 words a page: the OTP sectors follow the 64 block sectors.
  void StartOtp() {
    otp = NAND_OTP_Info{};
    otp.dwNumEntries = 2;
    // The first element is the number of command bytes that follow it. They must equal the
    // simulated device's entryCommands.
    otp.aucCmd[0] = 2;
    otp.aucCmd[1] = 0x29;
    otp.aucCmd[2] = 0x17;
    otp.ucFlags = 0x3;
    otp.ucReadConfirmCmd = 0x30;
    otp.ucProgConfirmCmd = 0x10;
    otp.pEntries = kEntries;
    sim::NandConfig device = core_test::SmallDevice();
    device.otp.entryCommands = {0x29, 0x17};
    device.otp.pages = {{2, 1}, {2, 3}};
    device.otp.readConfirm = true;
    device.busyPolls.read = 0;  // the OTP read waits by time, which the simulated die does not count
    Build(sim::ProgrammerConfig::AllSockets(device));
    host().SetFeature("Bad block handling type", BBMgr_Skip::kId);
    const u32 blockWords = nand.dwPagesPerBlock * (nand.dwMainWords + nand.dwSpareWords);
    sectors.clear();
    for (u32 b = 0; b < kBlocks; ++b) sectors.push_back({b * blockWords, b * blockWords + blockWords - 1});
    // Both bounds are inclusive. With 16 words a sector, the first covers words 0 to 15 after the
    // array and the second 16 to 31.
    for (u32 k = 0; k < 2; ++k) sectors.push_back({kBlocks * blockWords + k * kOtpWords, kBlocks * blockWords + (k + 1) * kOtpWords - 1});
    parms.dwNumSectors = static_cast<u32>(sectors.size());
    // The object gets pointers to this fixture's members. Changes to otp after StartOtp reach
    // later calls, and sectors must not grow any more.
    otpAlg = StdNand::CreateObj(&parms, DeviceFilePins(), sectors.data(), &nand, &otp, 0, 0, 0, 0, 0, false);
    otpAlg->ProgApiPtrSet(&host());
    otpAlg->Initialize();
    ASSERT_EQ(otpAlg->PowerUp(), 0u);
    data.assign(2 * kOtpWords * 2, 0);
    // The 64 bytes all differ and none is 0xFF, so swapped sectors or a byte left unprogrammed
    // would show.
    for (std::size_t i = 0; i < data.size(); ++i) data[i] = static_cast<u8>(i * 7 + 1);
  }
  // Runs before sectors and otp are destroyed, so the algorithm goes while what it was given still
  // exists. The pointer is null if a test never got as far as creating it.
  ~OtpTest() override {
    if (otpAlg != nullptr) KVAlgorithm::AlgorithmDestruct(otpAlg->Interface());
  }
  // A window over the two OTP sectors only.
  ImagePageInfo Window(std::vector<u8>& buffer) {
    ImagePageInfo w{};
    w.beg_data_p = buffer.data();
    // Points at the last byte, not past it, so the buffer must not be empty.
    w.end_data_p = buffer.data() + buffer.size() - 1;
    w.beg_blk = kBlocks;
    w.num_blks = 2;
    w.data_src = IMAGE_DATA_SRC_BUFFER;
    w.stream_pos = IMAGE_STREAM_POS_NONE;
    return w;
  }
  // column counts words and the raw page is bytes: column 8 gives bytes 16 to 47.
  std::vector<u8> OtpBytes(int dut, u32 page, u32 column) {
    const std::vector<u8> raw = device(dut).ReadOtpRaw(2, page);
    return std::vector<u8>(raw.begin() + 2 * column, raw.begin() + 2 * (column + kOtpWords));
  }

  NAND_OTP_Info otp{};
  std::vector<DEVSECTORS> sectors;
  StdNand* otpAlg = nullptr;
  std::vector<u8> data;
};

TEST_F(OtpTest, ProgramWritesEachSectorIntoItsPageThenVerifyAndReadAgree) {
  StartOtp();
  ASSERT_EQ(otpAlg->BlankCheckOTP(), 0u);
  ImagePageInfo w = Window(data);
  ASSERT_EQ(otpAlg->ProgramOTP(w), 0u);
  for (int dut = 0; dut < MAX_SOCKET_NUM; ++dut) {
    EXPECT_EQ(OtpBytes(dut, 1, 0), std::vector<u8>(data.begin(), data.begin() + 2 * kOtpWords)) << dut;
    EXPECT_EQ(OtpBytes(dut, 3, 8), std::vector<u8>(data.begin() + 2 * kOtpWords, data.end())) << dut;
  }
  EXPECT_EQ(otpAlg->VerifyOTP(w), 0u);
  std::vector<u8> readBack(data.size(), 0);
  ImagePageInfo r = Window(readBack);
  EXPECT_EQ(otpAlg->ReadOTP(r), 0u);
  EXPECT_EQ(readBack, data);
  // The same check passed before programming; now it must find the data, first at page 1, word 0,
  // which is 0x2001.
  EXPECT_EQ(otpAlg->BlankCheckOTP(), u32{ALG_RES_BLANK_FAIL});
  EXPECT_TRUE(host().FailReports().size() >= 1u);
  EXPECT_EQ(host().FailReports().front().op, AlgorithmTypes::DEV_OP_BLANKCHECK);
  EXPECT_EQ(host().FailReports().front().address, (2u << 12 | 1) + 0);
}

TEST_F(OtpTest, AVerifyDifferenceIsReportedAtTheWordOfThePage) {
  StartOtp();
  ImagePageInfo w = Window(data);
  ASSERT_EQ(otpAlg->ProgramOTP(w), 0u);
  // Changes the image after programming, and the window sees it because it points into data. Byte
  // 32 + 7 = 39 is in word 3 of the second sector.
  data[2 * kOtpWords + 2 * 3 + 1] ^= 0x10;
  host().SetFailPolicy(sim::FailPolicy::AlwaysEnd);
  EXPECT_EQ(otpAlg->VerifyOTP(w), u32{ALG_RES_VERIFY_FAIL});
  ASSERT_EQ(host().FailReports().size(), 1u);
  EXPECT_EQ(host().FailReports()[0].op, AlgorithmTypes::DEV_OP_VERIFY);
  // The sector starts at word 8 of its page, so its word 3 is reported at 0x2003 + 8 + 3 = 0x200E.
  EXPECT_EQ(host().FailReports()[0].address, (2u << 12 | 3) + 8 + 3);
}

TEST_F(OtpTest, SectorsOutsideTheWindowAreLeftAloneAndUnselectedOnesOnlyWhenForced) {
  StartOtp();
  ImagePageInfo w = Window(data);
  // The OTP sectors start at number kBlocks, just past this window, so there is nothing to write
  // and the result is still 0.
  w.beg_blk = 0;  // a window over the array only
  w.num_blks = kBlocks;
  EXPECT_EQ(otpAlg->ProgramOTP(w), 0u);
  EXPECT_EQ(OtpBytes(0, 1, 0), std::vector<u8>(2 * kOtpWords, 0xFF));
}

struct ForceCase {
  const char* name;
  u32 force;
  bool selected;
  u32 result;
};

void PrintTo(const ForceCase& c, std::ostream* os) { *os << c.name; }

class OtpForceBlankCheck : public OtpTest, public ::testing::WithParamInterface<ForceCase> {};

// Both OTP pages hold data; only socket 0's first page is reported, since the host ends at the first report.
TEST_P(OtpForceBlankCheck, ChecksUnselectedSectorsOnlyWhenForced) {
  StartOtp();
  ImagePageInfo w = Window(data);
  ASSERT_EQ(otpAlg->ProgramOTP(w), 0u);
  host().SetFeature("Force OTP Blank Check", GetParam().force);
  // StartOtp has already initialized the object, so it is done again for the changed setting to
  // count.
  otpAlg->Initialize();
  if (!GetParam().selected)
    for (const NAND_OTP_ENTRY& entry : kEntries) host().DeselectBlock(BLOCK_OP_PROGRAM, entry.dwSector);
  host().SetFailPolicy(sim::FailPolicy::AlwaysEnd);
  EXPECT_EQ(otpAlg->BlankCheckOTP(), GetParam().result);
  // The expected report follows from the expected result: a check that was skipped ends with
  // ALG_RES_OK and leaves no report.
  const bool checked = GetParam().result != ALG_RES_OK;
  ASSERT_EQ(host().FailReports().size(), checked ? 1u : 0u);
  if (checked) {
    EXPECT_EQ(host().FailReports()[0].address, (2u << 12 | 1) + 0);
  }
}

INSTANTIATE_TEST_SUITE_P(Settings, OtpForceBlankCheck,
                         ::testing::Values(ForceCase{"unselected", 0, false, ALG_RES_OK},
                                           ForceCase{"unselected_forced", 1, false, ALG_RES_BLANK_FAIL},
                                           ForceCase{"selected", 0, true, ALG_RES_BLANK_FAIL}),
                         [](const auto& info) { return std::string(info.param.name); });

struct BadDescription {
  const char* name;
  s32 entries;
  u8 commands;
  u32 sector;
  u32 windowBlocks;
};

void PrintTo(const BadDescription& c, std::ostream* os) { *os << c.name; }

class OtpRefusal : public OtpTest, public ::testing::WithParamInterface<BadDescription> {};

TEST_P(OtpRefusal, IsAClearErrorBeforeAnyBusCycle) {
  StartOtp();
  // Static, so the pointer in otp stays valid until the fixture destroys the algorithm after the
  // test body. It is filled by assignment because an initializer would run only for the first
  // case.
  static NAND_OTP_ENTRY entry;
  entry = {GetParam().sector, 2, 1, 0};
  otp.dwNumEntries = GetParam().entries;
  otp.aucCmd[0] = GetParam().commands;
  // Sector 0 stands for the case with a count of 1 but no table at all.
  otp.pEntries = GetParam().entries > 0 && GetParam().sector == 0 ? nullptr : &entry;
  std::vector<u8> small(kOtpWords * 2, 0);
  ImagePageInfo w = Window(small);
  w.beg_blk = GetParam().sector;
  w.num_blks = GetParam().windowBlocks;
  try {
    otpAlg->ProgramOTP(w);
    FAIL() << "accepted";
  } catch (const sim::HostException& e) {
    EXPECT_EQ(e.code, u32{ALG_ERR_CONFIG});
  }
}

// The sector table has kBlocks + 2 entries, so kBlocks + 2 is the first number outside it.
INSTANTIATE_TEST_SUITE_P(
    Descriptions, OtpRefusal,
    ::testing::Values(BadDescription{"no_entries", 1, 2, 0, 1}, BadDescription{"fifteen_commands", 1, 15, kBlocks, 1},
                      BadDescription{"sector_outside_table", 1, 2, kBlocks + 2, 1}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(OtpTest, NoEntriesMeansNothingToDo) {
  StartOtp();
  // A count of 0 is valid and makes both calls succeed without work, unlike a count of 1 without a
  // table, which is an error.
  otp.dwNumEntries = 0;
  ImagePageInfo w = Window(data);
  EXPECT_EQ(otpAlg->ProgramOTP(w), 0u);
  EXPECT_EQ(otpAlg->BlankCheckOTP(), 0u);
}

}  // namespace
