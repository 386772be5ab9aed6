// Construction, job settings and the small pieces of the bus machinery.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "CoreRig.h"
#include "bbm/BBMgr_None.h"
#include "device/AlgoCreate.h"
#include "device/ModuleConfig.h"

namespace core_test {
namespace {

using sim::FailPolicy;

// --- construction ---

struct MarkDefaultCase {
  const char* name;
  u8 width;
  // Bit 15 says that the position is explicit and the lower bits are the offset: 0x8000 | 7 gives
  // 7. A value of 0 asks for the default that follows from bus width and mark style.
  u32 markPos;
  bool use8BitMarks;
  u32 offset;
  // Expected m_BusCompMask: 0xFF00 on an 8-bit bus and 0 on a 16-bit bus, whatever the mark
  // position.
  u16 mask;
};

// The defaults are offset 5 for an 8-bit bus, 2 for a 16-bit bus with byte marks and 0 for a
// 16-bit bus with word marks. The constructor keeps even 0x1234, far past a 32-word spare area;
// the range check applies to the "BB: mark position" setting read by Initialize.
const MarkDefaultCase kMarkDefaults[] = {
    {"EightBitBus", 8, 0, false, 5, 0xFF00},
    {"SixteenBitWithByteMarks", 16, 0, true, 2, 0},
    {"SixteenBit", 16, 0, false, 0, 0},
    {"ExplicitBeyondTheSpareAreaIsKept", 16, 0x8000 | 0x1234, true, 0x1234, 0},
    {"ExplicitOnEightBitBus", 8, 0x8000 | 7, false, 7, 0xFF00},
};

// This does not use CoreRig: the cases look only at what the constructor derives from the records,
// so no programmer is built.
class MarkDefaults : public ::testing::TestWithParam<MarkDefaultCase> {};

TEST_P(MarkDefaults, FollowTheDeviceRecords) {
  DEVPARMS parms = DeviceFileParms();
  StdNandParamsPins nand = DeviceFileNandParams();
  parms.ucDataWidth = GetParam().width;
  parms.dwBBMarkPos = GetParam().markPos;
  TestNand alg(&parms, &nand, GetParam().use8BitMarks);
  EXPECT_EQ(alg.m_BadBlkmarkOffset, GetParam().offset);
  EXPECT_EQ(alg.m_BusCompMask, GetParam().mask);
  EXPECT_EQ(alg.AlgoTypeGet(), 5u);
  EXPECT_EQ(alg.m_VerifyStep, 1);
}

// gtest builds the test names from these strings, so each must be unique within its table and
// contain only letters, digits and underscores. The other tables with a name field follow the same
// rule.
INSTANTIATE_TEST_SUITE_P(Table, MarkDefaults, ::testing::ValuesIn(kMarkDefaults),
                         [](const auto& info) { return std::string(info.param.name); });

class Construction : public CoreRig {};

TEST_F(Construction, AlgoCreateBuildsTheNandAlgorithmInThePool) {
  Build(sim::ProgrammerConfig::AllSockets(SmallDevice()));
  // AlgoCreate is called directly instead of Start, so the rig's alg stays null and its destructor
  // cleans up nothing. The test must destroy the object itself, which also brings the pool count
  // from 1 back to 0.
  KVAlgorithm* interface = AlgoCreate();
  ASSERT_NE(interface, nullptr);
  EXPECT_EQ(interface->AlgoTypeGet(), 5u);
  EXPECT_EQ(LM_Phapi::AlignedBufCount(), 1u);
  EXPECT_NE(dynamic_cast<StdNand*>(FlashAlg64::FromInterface(interface)), nullptr);
  EXPECT_NE(Debug().find("StdNand CtorInit\n"), std::string::npos);
  KVAlgorithm::AlgorithmDestruct(interface);
  EXPECT_EQ(LM_Phapi::AlignedBufCount(), 0u);
  EXPECT_NE(Debug().find("StdNand dtor\n"), std::string::npos);
}

TEST_F(Construction, TheOlderFormNeedsAPerSocketChipEnableAdapter) {
  Build(sim::ProgrammerConfig::AllSockets(SmallDevice()));
  // Start normally hands the host over through ProgApiPtrSet. No algorithm object exists yet here,
  // so the host is registered directly for the error that CreateObj raises.
  LM_Phapi::LMRegisterAPI(&host());
  EXPECT_HOST_ERROR(StdNand::CreateObj(&parms, DeviceFilePins(), DeviceFileSectors(), &nand, false), ALG_ERR_CONFIG,
                    "Obsolete ctor used; please use Parameterset with Pins");
  // The refused creation must not leave a buffer taken from the aligned pool.
  EXPECT_EQ(LM_Phapi::AlignedBufCount(), 0u);

  parms.dwAdapter = ADAPTERS_PER_SOCKET_CE[3];
  // The cast picks the constructor for the older record. Without it &nand would match the overload
  // taking StdNandParamsPins exactly, and the older form would not be tested.
  TestNand older(&parms, static_cast<StdNandParams*>(&nand));
  EXPECT_TRUE(older.m_bPerDutCE);
  EXPECT_EQ(older.AlgoTypeGet(), 5u);
  // The older form is given no pin numbers, so these five are the constructor's own values.
  EXPECT_EQ((std::vector<u32>{older.m_pinALE, older.m_pinCLE, older.m_pinSE, older.m_pinWE, older.m_pinOE}),
            (std::vector<u32>{165, 164, 169, 166, 167}));
}

TEST_F(Construction, TheSEAdapterWantsPinA9) {
  Build(sim::ProgrammerConfig::AllSockets(SmallDevice()));
  LM_Phapi::LMRegisterAPI(&host());
  parms.dwAdapter = ADAPTER_SE_A9;
  // Only the SE pin changes between the two attempts: 170 is refused and 169 accepted, so the
  // error cannot come from another field.
  nand.dwPinSE = 170;
  EXPECT_HOST_ERROR(StdNand::CreateObj(&parms, DeviceFilePins(), DeviceFileSectors(), &nand, 0, 0, 0, 0, 0, false),
                    ALG_ERR_CONFIG, "m_pinSE must be pin A9 (169) on this adapter");
  nand.dwPinSE = 169;
  StdNand* ok = StdNand::CreateObj(&parms, DeviceFilePins(), DeviceFileSectors(), &nand, 0, 0, 0, 0, 0, false);
  ASSERT_NE(ok, nullptr);
  // The rig does not know this object, so it has to be destroyed here, through its interface like
  // the others.
  KVAlgorithm::AlgorithmDestruct(ok->Interface());
}

TEST_F(Construction, StreamingQueryNeedsTheHardwareInterfaceAndHonoursTheSwitch) {
  TestNand& nandAlg = StartAll();
  EXPECT_TRUE(nandAlg.IsSupported(AlgorithmTypes::ALG_SUPPORT_QUERY_IMAGE_PAGING, nullptr));
  // Before Initialize there is no hardware interface, so this query raises a configuration error
  // while the image paging query above already works.
  EXPECT_HOST_ERROR(nandAlg.IsSupported(AlgorithmTypes::ALG_SUPPORT_QUERY_QUORILEX, nullptr), ALG_ERR_CONFIG, "");
  // With the switch set, the query after Initialize answers false instead of raising an error, and
  // the log names the feature as the reason.
  host().SetFeature("Disable Quorilex", 1);
  nandAlg.Initialize();
  EXPECT_FALSE(nandAlg.IsSupported(AlgorithmTypes::ALG_SUPPORT_QUERY_QUORILEX, nullptr));
  EXPECT_TRUE(EventLogHas("Disable QX as special feature disabled it"));
}

TEST_F(Construction, DestructionGivesBackEveryHostBlockAndInitializeTwiceTakesNothingMore) {
  TestNand& nandAlg = StartAll();
  // This setting accounts for the two free-page tables among the five host blocks counted below.
  host().SetFeature("Skip Free Pages", 1);
  nandAlg.Initialize();
  const std::size_t held = host().MemOutstanding();
  EXPECT_EQ(held, 5u);  // two info arrays, the mark page, two free-page tables
  // A second Initialize must reuse what the first one allocated; the count of host blocks would
  // grow if it took new ones.
  nandAlg.Initialize();
  EXPECT_EQ(host().MemOutstanding(), held);
  EXPECT_EQ(LM_Phapi::AlignedBufCount(), 3u);  // algorithm, hardware interface, scheme
  KVAlgorithm::AlgorithmDestruct(nandAlg.Interface());
  // The rig's destructor destroys alg when it is not null, so the pointer is cleared to avoid
  // destroying the object twice.
  alg = nullptr;
  EXPECT_EQ(host().MemOutstanding(), 0u);
  EXPECT_EQ(LM_Phapi::AlignedBufCount(), 0u);
}

// --- job settings ---

struct SettingCase {
  const char* name;
  const char* feature;
  u32 value;
  u32 code;  // 0: accepted
  const char* message;
};

// Each row sets one feature before Initialize. The pair 14 and 15 pins the limit of the error bits
// from both sides, and the scheme number 250 appears in its message in hex, as 0xFA.
const SettingCase kSettingErrors[] = {
    {"VerifyLevel20", "Verify Level", 20, ALG_ERR_SETTING, "Unexpected setting for Verify Level"},
    {"VerifyAfterProgramming2", "Verify After Programming", 2, ALG_ERR_SETTING,
     "Unexpected setting for Verify After Programming"},
    {"ErrorBits15", "Error bits allowed in one page", 15, ALG_ERR_SETTING,
     "Error bits allowed in one page exceeds maximum of 14"},
    {"ErrorBits14", "Error bits allowed in one page", 14, 0, ""},
    {"UnknownScheme", "Bad block handling type", 250, ALG_ERR_SETTING, "Unsupported Bad block handling type ID=0xFA"},
};

// CoreRig already derives from gtest's Test class, so only the parameter interface is added;
// TestWithParam would bring in a second Test base.
class SettingErrors : public CoreRig, public ::testing::WithParamInterface<SettingCase> {};

TEST_P(SettingErrors, AreReportedThroughTheHost) {
  TestNand& nandAlg = StartAll();
  host().SetFeature(GetParam().feature, GetParam().value);
  // An accepted row is checked against m_ErrBitsAllowed, so a row with code 0 must be one for the
  // error bits setting.
  if (GetParam().code == 0) {
    nandAlg.Initialize();
    EXPECT_EQ(nandAlg.m_ErrBitsAllowed, GetParam().value);
    return;
  }
  EXPECT_HOST_ERROR(nandAlg.Initialize(), GetParam().code, GetParam().message);
}

INSTANTIATE_TEST_SUITE_P(Table, SettingErrors, ::testing::ValuesIn(kSettingErrors),
                         [](const auto& info) { return std::string(info.param.name); });

class Settings : public CoreRig {};

TEST_F(Settings, LimitsAtTheirEdges) {
  TestNand& nandAlg = StartAll();
  // A limit equal to the block count is out of range and is ignored without an error, so the 8
  // from the rig's record stays. One less, 63, is taken.
  host().SetFeature("BB: max allowed", kBlocks);
  host().SetFeature("BB: mark position", 32);  // the spare area has 32 words
  nandAlg.Initialize();
  EXPECT_EQ(nandAlg.m_BlkBadMax, 8u);
  EXPECT_EQ(nandAlg.m_BadBlkmarkOffset, 0u);
  host().SetFeature("BB: max allowed", kBlocks - 1);
  // Word offsets run from 0 to 31 in a 32-word spare area. Position 32 left the default 0 in
  // place, while 31 is taken when Initialize reads the settings again.
  host().SetFeature("BB: mark position", 31);
  nandAlg.Initialize();
  EXPECT_EQ(nandAlg.m_BlkBadMax, kBlocks - 1);
  EXPECT_EQ(nandAlg.m_BadBlkmarkOffset, 31u);
}

TEST_F(Settings, VerifyLevelsAndTheirSteps) {
  TestNand& nandAlg = StartAll();
  // The step is 100 divided by the level: 25 percent gives 4 and 10 percent gives 10. The same
  // object is initialized four times, so each level must replace the one before.
  for (auto [level, step] : {std::pair<u32, u8>{100, 1}, {50, 2}, {25, 4}, {10, 10}}) {
    host().SetFeature("Verify Level", level);
    nandAlg.Initialize();
    EXPECT_EQ(nandAlg.m_VerifyStep, step) << level;
  }
  EXPECT_TRUE(EventLogHas("Verify Level=10"));
}

TEST_F(Settings, MarkMaskCountsOnlyOnSixteenBitWordMarks) {
  TestNand& nandAlg = StartAll();
  // 0xFFFF covers the whole word and ends up as 0, the value for no mask. 0xFF00 selects one byte
  // and is kept as it is.
  host().SetFeature("BB: mark mask", 0xFFFF);
  nandAlg.Initialize();
  EXPECT_EQ(nandAlg.m_BBMarkCompMask, 0u);
  host().SetFeature("BB: mark mask", 0xFF00);
  nandAlg.Initialize();
  EXPECT_EQ(nandAlg.m_BBMarkCompMask, 0xFF00u);
}

TEST_F(Settings, SmallPageMarkPositionLeavesOneComparedEntryAndTheMaskRecodesIt) {
  // The record is changed before StartAll because the algorithm is constructed from it there. 256
  // main and 8 spare words make this a small-page device.
  nand.dwMainWords = 256;
  nand.dwSpareWords = 8;
  TestNand& nandAlg = StartAll();
  host().SetFeature("BB: mark position", 3);
  nandAlg.Initialize();
  const u16* table = StdNand::default_BBmark_16bitsmallpage;
  // The initial table checks word 0. Position 3 must move that check: entry 3 alone carries the
  // bad code, the other 31 entries become no-check, and the end code sits at index 32.
  for (int i = 0; i < 32; ++i) EXPECT_EQ(table[i], i == 3 ? SPMARK_WORD_NOTFF_BAD : SPMARK_NO_CHECK) << i;
  EXPECT_EQ(table[32], SPMARK_END);
  // The pointer refers to the static table itself, so it shows the second Initialize too. Position
  // 3 is still set, and the mask 0xFF00 narrows its entry from the whole word to byte 1.
  host().SetFeature("BB: mark mask", 0xFF00);
  nandAlg.Initialize();
  EXPECT_EQ(table[3], SPMARK_BYTE1_NOTFF_BAD);
}

TEST_F(Settings, ExtraIdsUpToTenAreLoggedAndElevenMeansNone) {
  TestNand& nandAlg = StartAll();
  // Two IDs are asked for but only the first has a value, so the second is logged as 0xFFFF.
  host().SetFeature("extra ID: check extra IDs", 2);
  host().SetFeature("extra ID: 1th ID value", 0x10);
  nandAlg.Initialize();
  EXPECT_EQ(nandAlg.m_NumExtraIDs, 2u);
  EXPECT_TRUE(EventLogHas("check #2 extra IDs: _0x10_0xFFFF"));
  // 11 is over the limit of ten. The count falls to 0 instead of being cut to ten, so no extra ID
  // is compared.
  host().SetFeature("extra ID: check extra IDs", 11);
  nandAlg.Initialize();
  EXPECT_EQ(nandAlg.m_NumExtraIDs, 0u);
}

TEST_F(Settings, FillWithZerosOnlyInAProgramJob) {
  TestNand& nandAlg = StartAll();
  host().SetFeature("Fill00 to Initial BB", 1);
  // The job type is set before Initialize, which refuses the combination with this setting.
  host().SetJobType(2);
  EXPECT_HOST_ERROR(nandAlg.Initialize(), ALG_ERR_SETTING, "\"Fill00 to Initial BB\" can only be used in Program Job");
}

TEST_F(Settings, ASecondInitializeKeepsTheSchemeButReadsItsNumberAgain) {
  TestNand& nandAlg = StartAll();
  nandAlg.Initialize();
  BadBlockMgr* scheme = nandAlg.Scheme();
  // After the second Initialize m_BBSchemeId follows the new setting while Scheme() still returns
  // the first object. The number alone therefore does not tell which scheme object is in use.
  host().SetFeature("Bad block handling type", BBMgr_None::kId);
  nandAlg.Initialize();
  EXPECT_EQ(nandAlg.Scheme(), scheme);
  EXPECT_EQ(nandAlg.m_BBSchemeId, BBMgr_None::kId);
}

TEST_F(Settings, SeveralDiesNeedADieTable) {
  // This flag bit makes the device count as having more than one die. The rig passes no die table,
  // so Initialize stops with the error.
  parms.dwDevFlags = 1u << 8;
  TestNand& nandAlg = StartAll();
  EXPECT_HOST_ERROR(nandAlg.Initialize(), ALG_ERR_SETTING, "Error: No die info while die numbers > 1");
}

struct ApiParmsCase {
  u32 aleStyle;
  u32 addrBytes;
};

class ApiParms : public CoreRig, public ::testing::WithParamInterface<ApiParmsCase> {};

// InitAPIParams needs no Initialize before it. The page size is in words, 1024 main plus 32 spare
// = 1056, and does not depend on the address style, unlike the number of address bytes.
TEST_P(ApiParms, AddressBytesPerStyle) {
  nand.dwAleStyle = GetParam().aleStyle;
  TestNand& nandAlg = StartAll();
  NAND_API_PARMS p{};
  nandAlg.InitAPIParams(&p);
  EXPECT_EQ(p.NumAddrBytes, GetParam().addrBytes);
  EXPECT_EQ(p.PageSize, 1056u);
  EXPECT_EQ(p.DataWidth, 16u);
  EXPECT_EQ(p.TwoByteReadCmd, 1);
}

// Styles 0, 1 and 3 give 3, 4 and 5 address bytes; 2 and 4 also give 4, and 7 gives 5. Style 8,
// the first invalid one, has its own test below.
INSTANTIATE_TEST_SUITE_P(Table, ApiParms,
                         ::testing::Values(ApiParmsCase{0, 3}, ApiParmsCase{1, 4}, ApiParmsCase{2, 4},
                                           ApiParmsCase{3, 5}, ApiParmsCase{4, 4}, ApiParmsCase{7, 5}));

TEST_F(Settings, AnAddressStyleAboveSevenIsAConfigurationError) {
  nand.dwAleStyle = 8;
  TestNand& nandAlg = StartAll();
  NAND_API_PARMS p{};
  EXPECT_HOST_ERROR(nandAlg.InitAPIParams(&p), ALG_ERR_CONFIG, "m_AleStyle invalid");
}

// --- addresses, sockets, failures ---

struct DevAddrCase {
  u32 aleStyle;
  // All five words are compared, including those that the call is expected to leave alone.
  std::vector<u32> words;
};

class DevAddr : public CoreRig, public ::testing::WithParamInterface<DevAddrCase> {};

TEST_P(DevAddr, PacksOneRowByteOfEachSocketPerWord) {
  nand.dwAleStyle = GetParam().aleStyle;
  TestNand& nandAlg = StartAll();
  // A row is block * 64 + page, so 0x300 gives 0xC000 + 3. Word by word, the lowest byte belongs
  // to DUT 0: the low row bytes 0x43, 0x83, 0x03 and 0x03 pack into 0x03038343, and the next bytes
  // into 0x01C00000.
  const u32 blocks[4] = {1, 2, 0x300, 4};  // rows 0x43, 0x83, 0xC003, 0x103
  // The filler shows which words are written: styles 0 and 3 replace all five, while style 8
  // leaves the buffer untouched.
  std::vector<u32> words(5, 0xDEAD);
  nandAlg.GenerateDevAddr(blocks, 3, words.data());
  EXPECT_EQ(words, GetParam().words);
}

// Style 0 puts one zero word before the row words and style 3 puts two, so the same row data moves
// up by one place.
INSTANTIATE_TEST_SUITE_P(Table, DevAddr,
                         ::testing::Values(DevAddrCase{0, {0, 0x03038343, 0x01C00000, 0x00000000, 0}},
                                           DevAddrCase{3, {0, 0, 0x03038343, 0x01C00000, 0x00000000}},
                                           DevAddrCase{8, {0xDEAD, 0xDEAD, 0xDEAD, 0xDEAD, 0xDEAD}}));

// 5 << 12 | 3 is 0x5003. Failure reports use the same form, for instance 0x4001 for block 4, page
// 1.
TEST(DeviceAddress, BlockAboveBitTwelvePageBelow) { EXPECT_EQ(StdNand::DeviceAddrCompute(5, 3), 0x5003u); }

TEST(SocketEnum, ZeroToFourStayAndLargerBecomeZero) {
  EXPECT_EQ(StdNand::GetSocketEnumFromWord(4), 4u);
  EXPECT_EQ(StdNand::GetSocketEnumFromWord(0), 0u);
  EXPECT_EQ(StdNand::GetSocketEnumFromWord(5), 0u);
}

class Sockets : public CoreRig {};

TEST_F(Sockets, MisCompareFollowsTheHostEvenWithSocketsSwitchedOff) {
  TestNand& nandAlg = StartAll();
  nandAlg.Initialize();
  host().SetFailPolicy(FailPolicy::AlwaysEnd);
  // The mask is set by hand, without switching a socket on the board, to show that sockets marked
  // as switched off do not override a host that ends the operation.
  nandAlg.m_SwitchedOffDuts = 0x2;
  EXPECT_FALSE(nandAlg.MisCompare(AlgorithmTypes::DEV_OP_PROGRAM, 0x1, 0x5003, 0x12));
  AlgorithmTypes::DEV_OP_E op;
  u64 addr;
  theLM_Phapi.SocketFailStatusGet(0, op, addr);
  EXPECT_EQ(op, AlgorithmTypes::DEV_OP_PROGRAM);
  EXPECT_EQ(addr, 0x5003u);
  ASSERT_EQ(host().FailReports().size(), 1u);
  EXPECT_EQ(host().FailReports()[0].data, 0x12);
  // Nothing to report: nothing ends.
  EXPECT_TRUE(nandAlg.MisCompare(AlgorithmTypes::DEV_OP_PROGRAM, 0, 0, 0));
  // With a zero failure mask the result depends on the switched-off mask: true while a socket is
  // switched off, false under AlwaysEnd when none is. Neither call adds a report, so the count
  // stays at 1.
  nandAlg.m_SwitchedOffDuts = 0;
  EXPECT_FALSE(nandAlg.MisCompare(AlgorithmTypes::DEV_OP_PROGRAM, 0, 0, 0));
  EXPECT_EQ(host().FailReports().size(), 1u);
}

// The host's "go on while a socket is left" must count the sockets switched off only for a die or a page.
TEST_F(Sockets, TheHostJudgesAFailureWithTheSocketsSwitchedOffForAWhileStillInTheJob) {
  TestNand& nandAlg = StartAll();
  nandAlg.Initialize();
  ASSERT_TRUE(nandAlg.SetDutsState(0x1));
  // DUT 0 is the only active socket and it fails, yet the operation may go on because DUTs 1 to 3
  // are only switched off for the moment. The host must see them as still in the job when it
  // decides.
  EXPECT_TRUE(nandAlg.MisCompare(AlgorithmTypes::DEV_OP_PROGRAM, 0x1, 0x1F002, 0xC0));
  EXPECT_EQ(host().SocketState(4), SKT_STATE_DISABLED);
  EXPECT_EQ(board().ActiveDuts(), 0u);
  EXPECT_EQ(nandAlg.m_SwitchedOffDuts, 0xEu);
  EXPECT_TRUE(nandAlg.SetDutsState(0xFF));
  // 0xFF asks for all sockets, but DUT 0 was disabled by its failure, so only the three in
  // m_SwitchedOffDuts return.
  EXPECT_EQ(board().ActiveDuts(), 0xEu);
  // The last socket of the job failing ends the operation.
  host().SocketStateSet(SKT_STATE_DISABLED, 1);
  host().SocketStateSet(SKT_STATE_DISABLED, 2);
  // Sockets 1 and 2 are DUTs 3 and 2, and DUT 0 failed earlier, so DUT 1 is the last one in the
  // job. Its failure leaves nobody to go on with.
  ASSERT_TRUE(nandAlg.SetDutsState(0x2));
  EXPECT_FALSE(nandAlg.MisCompare(AlgorithmTypes::DEV_OP_PROGRAM, 0x2, 0, 0xC0));
}

TEST_F(Sockets, SetDutsStateBringsBackOnlyWhatItTookOut) {
  TestNand& nandAlg = StartAll();
  nandAlg.Initialize();
  host().SocketStateSet(SKT_STATE_DISABLED, 1);  // DUT 3, by the host
  // False means that no socket is left active. The switched-off mask is 0x7 and not 0xF, because
  // DUT 3 was already out by the host's choice and must not be recorded as taken out here.
  EXPECT_FALSE(nandAlg.SetDutsState(0));
  EXPECT_EQ(nandAlg.m_SwitchedOffDuts, 0x7u);
  EXPECT_EQ(board().ActiveDuts(), 0u);
  // Bringing back all sockets restores just the recorded 0x7 and empties the mask, so DUT 3 stays
  // disabled.
  EXPECT_TRUE(nandAlg.SetDutsState(0xFF));
  EXPECT_EQ(board().ActiveDuts(), 0x7u);
  EXPECT_EQ(nandAlg.m_SwitchedOffDuts, 0u);
  EXPECT_EQ(host().SocketState(1), SKT_STATE_DISABLED);
}

TEST_F(Sockets, OneDieNeedsNoSwitching) {
  TestNand& nandAlg = StartAll();
  nandAlg.Initialize();
  host().CallLogClear();
  const u32 dieIdx[4] = {1, 1, 1, 1};
  // On a device with one die both calls return true and make no host call, even though die index 1
  // is passed for each DUT.
  EXPECT_TRUE(nandAlg.SwitchToDie(0, dieIdx));
  EXPECT_TRUE(nandAlg.CheckDieExist(3, dieIdx));
  EXPECT_TRUE(host().CallLog().empty());
}

struct DutlifeCase {
  const char* name;
  BadBlockMgr::DATA_MODE_E mode;
  // Bit n set means that the data pointer of DUT n is not null.
  u8 present;  // entries given
  u8 expected;
};

// 0xFF means that no socket needs to be left out. Gang mode looks at entry 0 only, so 0xE gives 0.
// In set mode 0x5 leaves out DUT 1, which is active but has no data, while 0x7 lacks only the
// empty DUT 3 and still gives 0xFF.
const DutlifeCase kDutlife[] = {
    {"GangWithData", BadBlockMgr::DATA_MODE_GANG, 0x1, 0xFF},
    {"GangWithout", BadBlockMgr::DATA_MODE_GANG, 0xE, 0},
    {"SetAll", BadBlockMgr::DATA_MODE_SET, 0xF, 0xFF},
    {"SetNone", BadBlockMgr::DATA_MODE_SET, 0, 0},
    {"SetSome", BadBlockMgr::DATA_MODE_SET, 0x5, 0x5},
    {"SetMissingOnlyWhereInactive", BadBlockMgr::DATA_MODE_SET, 0x7, 0xFF},
};

class Dutlife : public CoreRig, public ::testing::WithParamInterface<DutlifeCase> {};

TEST_P(Dutlife, LeavesOutActiveSocketsWithoutData) {
  // The configuration is built by a lambda called on the spot, so that socket 3 can be emptied
  // before Start builds the programmer.
  TestNand& nandAlg = Start([] {
    sim::ProgrammerConfig config = sim::ProgrammerConfig::AllSockets(SmallDevice());
    config.sockets[3].reset();  // DUT 3 empty, not active
    return config;
  }());
  // The cases differ only in which pointers are null; the entries that are present share this
  // buffer.
  u8 page[2] = {};
  u8* data[4] = {};
  for (int dut = 0; dut < 4; ++dut)
    if (GetParam().present & (1u << dut)) data[dut] = page;
  EXPECT_EQ(nandAlg.CheckDutlife(GetParam().mode, data), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Table, Dutlife, ::testing::ValuesIn(kDutlife),
                         [](const auto& info) { return std::string(info.param.name); });

// --- mark pages and the info arrays ---

struct MarkPagesCase {
  u32 devFlags;
  std::vector<int> pages;
};

class MarkPages : public CoreRig, public ::testing::WithParamInterface<MarkPagesCase> {};

// s_nBBMarkPages is static, so the rig puts it back to -1 for each case and no count carries over
// from the previous flags.
TEST_P(MarkPages, FromTheDeviceFlags) {
  parms.dwDevFlags = GetParam().devFlags;
  TestNand& nandAlg = StartAll();
  std::vector<int> pages;
  for (int n = 0; n < nandAlg.GetBBMarkPages(0); ++n) pages.push_back(nandAlg.GetRealBBMarkPage(0, n));
  EXPECT_EQ(pages, GetParam().pages);
}

// With 64 pages per block, 0x40 selects page 0, 0x20 page 62 and 0x10 page 63: 0x50 gives 0 and
// 63. With none of these bits set, pages 0 and 1 are used.
INSTANTIATE_TEST_SUITE_P(Table, MarkPages,
                         ::testing::Values(MarkPagesCase{0, {0, 1}}, MarkPagesCase{0x70, {0, 62, 63}},
                                           MarkPagesCase{0x50, {0, 63}}, MarkPagesCase{0x30, {62, 63}},
                                           MarkPagesCase{0x40, {0}}));

class BadBlockInfo : public CoreRig {};

TEST_F(BadBlockInfo, IsBlockBadStopsAtTheDeviceEnd) {
  TestNand& nandAlg = StartAll();
  nandAlg.Initialize();
  // Block numbers start at 0, so 63 is the last valid one and 64 raises the assertion.
  EXPECT_FALSE(nandAlg.IsBlockBad(0, kBlocks - 1));
  EXPECT_HOST_ERROR(nandAlg.IsBlockBad(0, kBlocks), ALG_ERR_ASSERT, "assert failed: nBlockNum<m_DevBlocks");
}

TEST_F(BadBlockInfo, SchemeBlocksPastTheDeviceAreRefused) {
  TestNand& nandAlg = StartAll();
  nandAlg.Initialize();
  u32 list[2] = {3, kBlocks};
  nandAlg.m_BlocksToMark[1] = list;
  // A count of 1 hides the second entry, so only block 3 is added, as bit 0x2 for DUT 1. With a
  // count of 2 the walk reaches block 64 and stops. The message counts DUTs from 1, so index 1 is
  // reported as DUT2.
  nandAlg.m_NumBlocksToMark[1] = 1;
  std::vector<u8> info(kBlocks, 0);
  nandAlg.AddNewBadBlocksToTable(info.data());
  EXPECT_EQ(info[3], 0x2);
  nandAlg.m_NumBlocksToMark[1] = 2;
  EXPECT_HOST_ERROR(nandAlg.AddNewBadBlocksToTable(info.data()), ALG_ERR_ASSERT,
                    "assert failed: block to mark 64 on DUT2 < m_DevBlocks 64");
  // The list is a local array, so the algorithm must not keep pointing at it once the test body
  // ends.
  nandAlg.m_NumBlocksToMark[1] = 0;
  nandAlg.m_BlocksToMark[1] = nullptr;
}

// --- the image's marks ---

class ImageMarks : public CoreRig {
 protected:
  // The records are changed before StartAll, which constructs the algorithm from them. On an 8-bit
  // bus a word is one byte, so the page is 2048 + 64 = 2112 bytes, filled with 0xFF as on an
  // erased page.
  TestNand& Eight() {
    parms.ucDataWidth = 8;
    parms.dwBBMarkPos = 0;  // the 8-bit default, byte 5
    nand.dwMainWords = 2048;
    nand.dwSpareWords = 64;
    TestNand& nandAlg = StartAll();
    nandAlg.Initialize();
    page.assign(2112, 0xFF);
    return nandAlg;
  }
  // This is a member so that pointers to its data stay valid after Eight() returns.
  std::vector<u8> page;
};

TEST_F(ImageMarks, AMarkAtTheOffsetOfAnEightBitDeviceIsRefused) {
  TestNand& nandAlg = Eight();
  u8* data[4] = {page.data(), page.data(), page.data(), page.data()};
  nandAlg.CheckImageBadBlkmark(2112, data, BadBlockMgr::DATA_MODE_GANG, 2, 0, nullptr);
  // The first spare byte follows the 2048 main bytes, so the default offset 5 is byte 2053 of the
  // page. The call before this line passes with the same page unmarked.
  page[2048 + 5] = 0x00;
  EXPECT_HOST_ERROR(nandAlg.CheckImageBadBlkmark(2112, data, BadBlockMgr::DATA_MODE_GANG, 2, 0, nullptr),
                    ALG_ERR_SETTING,
                    "m_DataWidth = 8, m_bUse8BitBadBlockMarking = 0, adjustedBBMarkOffset = 0, m_BadBlkmarkOffset = 5\n");
  EXPECT_TRUE(EventLogHas("Datafile has invalid bad block mark: blk=2, page=0"));
  // The mark is still in the buffer, but a length of 2048 ends before the spare area, so there is
  // nothing to examine.
  nandAlg.CheckImageBadBlkmark(2048, data, BadBlockMgr::DATA_MODE_GANG, 2, 0, nullptr);  // no spare data
}

TEST_F(ImageMarks, GangModeExaminesTheBufferTheSocketsGet) {
  TestNand& nandAlg = Eight();
  std::vector<u8> marked(page);
  marked[2048 + 5] = 0;
  // Only the entry of DUT 3 carries a mark. Gang mode takes entry 0 for all sockets and passes;
  // set mode examines each DUT's own buffer and refuses the page. The two null entries do no harm
  // in either mode.
  u8* data[4] = {page.data(), nullptr, nullptr, marked.data()};
  nandAlg.CheckImageBadBlkmark(2112, data, BadBlockMgr::DATA_MODE_GANG, 0, 0, nullptr);
  EXPECT_HOST_ERROR(nandAlg.CheckImageBadBlkmark(2112, data, BadBlockMgr::DATA_MODE_SET, 0, 1, nullptr),
                    ALG_ERR_SETTING,
                    "m_DataWidth = 8, m_bUse8BitBadBlockMarking = 0, adjustedBBMarkOffset = 0, m_BadBlkmarkOffset = 5\n");
}

struct TableCase {
  const char* name;
  std::vector<u16> table;
  std::vector<u8> spare;  // the first spare bytes; the rest stay 0xFF
  int failIndex;          // entry the walk stopped at; -1: accepted
};

// Entry n judges spare word n, so in BadCodeOnMark entry 1 sees bytes 2 and 3. A good code that
// does not match leaves the decision open, and reaching the end code undecided fails only in that
// case: byte 0x12 gives index 1. The 40-entry table stops at 8, the number of spare words.
const TableCase kTables[] = {
    {"GoodCodeOnErasedWord", {SPMARK_WORD_FF_GOOD, SPMARK_END}, {}, -1},
    {"BadCodeOnErasedWordEndsUndecidedAndPasses", {SPMARK_WORD_NOTFF_BAD, SPMARK_END}, {}, -1},
    {"BadCodeOnMark", {SPMARK_NO_CHECK, SPMARK_WORD_NOTFF_BAD, SPMARK_END}, {0xFF, 0xFF, 0x00}, 1},
    {"GoodCodeFailingWithNoBadCode", {SPMARK_BYTE0_FF_GOOD, SPMARK_END}, {0x12}, 1},
    {"SecondByteOnly", {SPMARK_BYTE1_NOTFF_BAD, SPMARK_END}, {0x00}, -1},
    {"TableLongerThanTheSpareAreaStopsAtItsEnd", std::vector<u16>(40, SPMARK_WORD_FF_GOOD), std::vector<u8>(16, 0),
     8},
};

class ImageMarkTables : public CoreRig, public ::testing::WithParamInterface<TableCase> {};

TEST_P(ImageMarkTables, WalkTheCodesFromSpareWordZero) {
  nand.dwMainWords = 256;
  nand.dwSpareWords = 8;
  TestNand& nandAlg = StartAll();
  nandAlg.Initialize();
  // 256 main and 8 spare words are 264 words or 528 bytes, so the spare area starts at byte 512,
  // where the bytes of the case are copied in.
  std::vector<u8> page(528, 0xFF);
  std::copy(GetParam().spare.begin(), GetParam().spare.end(), page.begin() + 512);
  u8* data[4] = {page.data(), nullptr, nullptr, nullptr};
  const auto check = [&] {
    // The table is passed as a plain pointer without a length, so the walk is bounded by an end
    // code or by the spare area.
    nandAlg.CheckImageBadBlkmark(264, data, BadBlockMgr::DATA_MODE_GANG, 1, 63, GetParam().table.data());
  };
  // For an accepted case it is enough that check() returns without raising a host error.
  if (GetParam().failIndex < 0) {
    check();
    return;
  }
  EXPECT_HOST_ERROR(check(), ALG_ERR_SETTING,
                    "Datafile has invalid bad block mark: blk=1, page=63 BBmark != NULL i =  " +
                        std::to_string(GetParam().failIndex) + "\n");
}

INSTANTIATE_TEST_SUITE_P(Table, ImageMarkTables, ::testing::ValuesIn(kTables),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace core_test
