#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "NandApiFixture.h"
#include "alg/LM_Phapi.h"

namespace {

struct VersionCase {
  const char* name;
  u32 versionReg;
  std::vector<std::string> log;  // event log after the version line
  u32 error;                     // 0: none
  const char* message;
  bool speedUp;
  u8 revision;
};

class Identification : public NandApiFixture, public ::testing::WithParamInterface<VersionCase> {};

TEST_P(Identification, LogsTheFpgaAndAcceptsOrRejectsIt) {
  const VersionCase& c = GetParam();
  sim::FpgaConfig fpga;
  fpga.version = static_cast<u16>(c.versionReg);
  fpga.revision = static_cast<u8>(c.versionReg >> 24);
  board.SetFpga(fpga);
  Register();
  if (c.error != 0) {
    EXPECT_HOST_ERROR(api->Initialize(&host, false), c.error, c.message);
  } else {
    EXPECT_EQ(api->Initialize(&host, false), 0);
  }
  ASSERT_FALSE(host.EventLog().empty());
  const std::vector<std::string> after(host.EventLog().begin() + 1, host.EventLog().end());
  EXPECT_EQ(after, c.log);
  EXPECT_EQ(api->SpeedUpInstalled(), c.speedUp);
  EXPECT_EQ(api->m_ucRevision, c.revision);
  const bool selfTested = Debug().find("FPGARegisterTest\n") != std::string::npos;
  EXPECT_EQ(selfTested, c.speedUp && c.error == 0);
}

INSTANTIATE_TEST_SUITE_P(
    Versions, Identification,
    ::testing::Values(
        VersionCase{"below8", 0x00000007,
                    {"I expect to see a standard FPGA version 8 or higher, but this is version 0x7"},
                    ALG_ERR_SETTING, "wrong FPGA version", false, 0},
        VersionCase{"standard", 0x00000010, {"Using standard FPGA (0x10)"}, 0, "", false, 0},
        VersionCase{"tsop16", 0x0000F019, {"Using Nandx16 TSOP FPGA (0xF019)"}, 0, "", false, 0},
        VersionCase{"acceleratedRev2", 0x0200F111, {"Using Nand accelerated FPGA (0xF111; revision 2)"},
                    ALG_ERR_ASSERT, "obsolete FPGA revision 0x2", false, 2},
        VersionCase{"acceleratedRev3", 0x0300F110, {"Using Nand accelerated FPGA (0xF110; revision 3)"}, 0, "",
                    true, 3},
        VersionCase{"streamingRev1", 0x0100F112, {"Using Nand-QX FPGA (0xF112; revision 1)"}, ALG_ERR_ASSERT,
                    "obsolete FPGA revision 0x1", true, 0},
        VersionCase{"streamingRev2", 0x0200F112, {"Using Nand-QX FPGA (0xF112; revision 2)"}, 0, "", true, 0},
        VersionCase{"unknownHigh", 0x00002000, {}, 0, "", false, 0}),
    [](const auto& info) { return std::string(info.param.name); });

using NandApiIdentifyTest = NandApiFixture;

TEST_F(NandApiIdentifyTest, VersionLineGoesToDebugAndEventLog) {
  Bind(Accelerated(6));
  EXPECT_EQ(host.EventLog().front(), "FPGA version (0xF111; revision 6)");
  EXPECT_NE(Debug().find("FPGA version (0xF111; revision 6)\n"), std::string::npos);
}

TEST_F(NandApiIdentifyTest, NoHostGivesOneAndTouchesNothing) {
  EXPECT_EQ(api->Initialize(nullptr, false), 1);
  EXPECT_EQ(board.BusAccesses(), 0u);
}

TEST_F(NandApiIdentifyTest, StreamingFpgaQualifiesForStreamingAndMovesItsBlockRams) {
  Bind(Streaming());
  EXPECT_TRUE(api->IsQXSupported());
  EXPECT_FALSE(api->IsDUTSpecificCESupported());
  EXPECT_EQ(api->m_FPGA_BRAM_p.Addr(), sim::FpgaMap::kBase + 0x18000);
  EXPECT_EQ(api->m_FPGA_BRAM3_p.Addr(), sim::FpgaMap::kBase + 0x1A400);
}

TEST_F(NandApiIdentifyTest, PerDutChipEnablesNeedRevisionFive) {
  Bind(Accelerated(4));
  EXPECT_FALSE(api->IsDUTSpecificCESupported());
  Bind(Accelerated(5));
  EXPECT_TRUE(api->IsDUTSpecificCESupported());
}

TEST_F(NandApiIdentifyTest, CreationTakesOnePoolBufferAndDeletionGivesItBack) {
  EXPECT_EQ(LM_Phapi::AlignedBufCount(), 1u);
  NANDHardwareAPI* second = NANDHardwareAPI::CreateObj();
  EXPECT_EQ(LM_Phapi::AlignedBufCount(), 2u);
  second->DeleteObj();
  EXPECT_EQ(LM_Phapi::AlignedBufCount(), 1u);
}

TEST_F(NandApiIdentifyTest, DeletingAnUnboundObjectTouchesNoHardware) {
  NANDHardwareAPI* unbound = NANDHardwareAPI::CreateObj();
  unbound->DeleteObj();
  EXPECT_EQ(board.BusAccesses(), 0u);
}

TEST_F(NandApiIdentifyTest, DeletingAfterAFailedBindingRaisesNothing) {
  board.PokeReg(sim::FpgaMap::kVersion, 0x0200F111);
  Register();
  EXPECT_THROW(api->Initialize(&host, false), sim::HostException);
  NANDHardwareAPI* other = NANDHardwareAPI::CreateObj();
  other->DeleteObj();
  EXPECT_NO_THROW(api->RestoreHWDefaults());
}

TEST_F(NandApiIdentifyTest, DestructorOnAStuckStateMachineRaisesNothingWhileTheExplicitRestoreReports) {
  Bind(Accelerated(6));
  board.SetStateMachineStuckBusy(true);
  EXPECT_HOST_ERROR(api->RestoreHWDefaults(), ALG_ERR_ASSERT, "Clear: SM busy fail");
  EXPECT_NO_THROW(api->~NANDHardwareAPI());
  new (api) NANDHardwareAPI();  // the fixture deletes it again
}

TEST_F(NandApiIdentifyTest, RestoreClearsPerDutModeAndBusSpeed) {
  Bind(Accelerated(6), true);
  api->InitPins(PIN_CE, PIN_A6, PIN_A7, PIN_A5, PIN_A4);
  ASSERT_NE(board.PeekReg(sim::FpgaMap::kNandMode) & 0x110, 0u);
  api->RestoreHWDefaults();
  EXPECT_EQ(board.PeekReg(sim::FpgaMap::kNandMode) & 0x110, 0u);
  const auto& calls = host.CallLog();
  EXPECT_NE(std::find(calls.begin(), calls.end(), "BusSpeedSet(0)"), calls.end());
}

// --- self tests ---

struct SelfTestCase {
  const char* name;
  sim::FpgaConfig fpga;
  u32 stuckAddr;
  u32 stuckMask;
  const char* message;  // empty: passes
};

class SelfTest : public NandApiFixture, public ::testing::WithParamInterface<SelfTestCase> {};

constexpr u32 kBase = sim::FpgaMap::kBase;

TEST_P(SelfTest, ReportsTheFaultCodeAndLeavesRegistersRestoredAndRamsCleared) {
  const SelfTestCase& c = GetParam();
  board.SetFpga(c.fpga);
  board.PokeReg(2, 0x1357);
  board.Poke(sim::FpgaMap::kComparePort, 0x2468);
  board.Poke(kBase + 0x12000 + 4, 0xDEADBEEF);
  board.SetStuckBits(c.stuckAddr, c.stuckMask);
  Register();
  if (std::string(c.message).empty()) {
    EXPECT_EQ(api->Initialize(&host, false), 0);
  } else {
    EXPECT_HOST_ERROR(api->Initialize(&host, false), ALG_ERR_ASSERT, c.message);
  }
  board.SetStuckBits(0, 0);
  EXPECT_EQ(board.PeekReg(2), 0x1357u);
  EXPECT_EQ(board.Peek(sim::FpgaMap::kComparePort), 0x2468u);
  const bool ramsTested = std::string(c.message).find("Register") == std::string::npos;
  EXPECT_EQ(board.Peek(kBase + 0x12000 + 4), ramsTested ? 0u : 0xDEADBEEFu);
  EXPECT_EQ(host.MemOutstanding(), 0u);
}

INSTANTIATE_TEST_SUITE_P(
    Faults, SelfTest,
    ::testing::Values(
        SelfTestCase{"passes", sim::FpgaConfig::Accelerated(6), 0, 0, ""},
        SelfTestCase{"comparePort", sim::FpgaConfig::Accelerated(6), sim::FpgaMap::kComparePort, 0x1,
                     "FPGARegisterTest failed - code 1\n"},
        SelfTestCase{"dutPort3", sim::FpgaConfig::Accelerated(6), sim::FpgaMap::RegAddr(3), 0x8000,
                     "FPGARegisterTest failed - code 5\n"},
        SelfTestCase{"pinCtrl2", sim::FpgaConfig::Accelerated(6), sim::FpgaMap::RegAddr(9), 0x10,
                     "FPGARegisterTest failed - code 7\n"},
        SelfTestCase{"bram0Address", sim::FpgaConfig::Accelerated(6), kBase + 0x10004, 0x1,
                     "Reset to solve: BRAM failed - code 1"},
        SelfTestCase{"bram3Address", sim::FpgaConfig::Accelerated(6), kBase + 0x14004, 0x1,
                     "Reset to solve: BRAM failed - code 2"},
        SelfTestCase{"bram0Data", sim::FpgaConfig::Accelerated(6), kBase + 0x10008, 0x80000000,
                     "Reset to solve: BRAM failed - code 50"},
        SelfTestCase{"addrBlockData", sim::FpgaConfig::Accelerated(6), kBase + 0x12008, 0x80000000,
                     "Reset to solve: BRAM failed - code 51"},
        SelfTestCase{"bram3Data", sim::FpgaConfig::Accelerated(6), kBase + 0x14008, 0x80000000,
                     "Reset to solve: BRAM failed - code 52"},
        SelfTestCase{"rev3HasNoSecondRam", sim::FpgaConfig::Accelerated(3), kBase + 0x14008, 0x80000000, ""},
        SelfTestCase{"pageRamAddress", sim::FpgaConfig::Streaming(2), kBase + 0x18004, 0x1,
                     "Reset to solve: BRAM failed - code 2"},
        SelfTestCase{"pageRamDataPastTheOldPatternEnd", sim::FpgaConfig::Streaming(2), kBase + 0x18000 + 4 * 4602,
                     0x80000000, "Reset to solve: BRAM failed - code 3"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(NandApiIdentifyTest, PatternBufferRefusedByTheHostIsAnError) {
  host.SetMemAllocLimit(0x100);
  board.SetFpga(Accelerated(6));
  Register();
  EXPECT_HOST_ERROR(api->Initialize(&host, false), ALG_ERR_ASSERT, "FPGATest_BRAM: no memory for the patterns");
}

}  // namespace
