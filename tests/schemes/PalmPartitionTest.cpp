// Boot-code, tokens and OS image partitions at fixed starts, with reserves at the end of the first two.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "bbm/BbmTestUtil.h"
#include "PartitionLayout.h"
#include "schemes/partition/BBMgr_PalmMP.h"

namespace {
using bbmtest::HasLine;
using rig::BlockSet;

class PalmPartitionTest : public parttest::PartitionRig {
 protected:
  // Boot code 0 to 19 with 4 reserve blocks, tokens 20 to 39 with 2, the OS image from 40.
  void SetUp() override {
    PartitionRig::SetUp();
    host.SetFeature("PMP: BootCode Parition MaxBB", 4);
    host.SetFeature("PMP: Tokens Parition MaxBB", 2);
    host.SetFeature("PMP: Tokens Parition Physical Block starts", 20);
    host.SetFeature("PMP: OS Image Parition Physical Block starts", 40);
  }
};

TEST_F(PalmPartitionTest, TheReservesAreNotProgrammedAndTranslateToTheHighestBlockGoodEverywhere) {
  Build(BBMgr_PalmMP::kId);
  EXPECT_EQ(parttest::ProgramTakeOuts(host), (std::vector<u32>{19, 18, 17, 16, 39, 38}));
  ASSERT_FALSE(PowerUp({BlockSet{63}, {}, {}, {}}));
  for (int dut = 0; dut < 4; ++dut) {
    EXPECT_EQ(Translate(16, dut), 62u);
    EXPECT_EQ(Translate(39, dut), 62u);
  }
  EXPECT_NE(Debug().find("BCPMAXBB=#4, TPMAXBB=#2,TPBS=#20,OPBS=#40\n"), std::string::npos);
}

TEST_F(PalmPartitionTest, EachSocketSkipsItsBadBlocksFromThePartitionsFirstBlock) {
  Build(BBMgr_PalmMP::kId);
  ASSERT_FALSE(PowerUp({BlockSet{3, 5}, {}, {}, {41}}));
  EXPECT_EQ(Translate(3, 0), 4u);
  EXPECT_EQ(Translate(4, 0), 6u);
  EXPECT_EQ(Translate(20, 0), 20u);
  EXPECT_EQ(Translate(40, 3), 40u);
  EXPECT_EQ(Translate(41, 3), 42u);
  EXPECT_EQ(Translate(41, 0), 41u);
}

struct RejectCase {
  const char* name;
  BlockSet bad;  // on DUT 2
  const char* line;
};

class PalmRejectTest : public PalmPartitionTest, public ::testing::WithParamInterface<RejectCase> {};

TEST_P(PalmRejectTest, ASocketItsPartitionsCannotHoldIsReported) {
  host.SetFailPolicy(sim::FailPolicy::AlwaysGoOn);
  Build(BBMgr_PalmMP::kId);
  EXPECT_FALSE(PowerUp({BlockSet{}, {}, GetParam().bad, {}}));
  EXPECT_TRUE(HasLine(host.EventLog(), GetParam().line)) << GetParam().name;
  ASSERT_FALSE(host.FailReports().empty());
  for (const sim::FailReport& report : host.FailReports()) EXPECT_EQ(report.dutMask, 1u << 2);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PalmRejectTest,
    ::testing::Values(
        RejectCase{"FiveInBootCode", {1, 2, 3, 4, 20}, "There are too many bad blocks#5 in bootcode partition on DUT2 \n"},
        RejectCase{"ThreeInTokens", {21, 22, 40}, "There are too many bad blocks#3 in tokens partition on DUT2 \n"},
        // Block 20 is outside the stated count, but the last tokens block would land on block 40.
        RejectCase{"TokensRunIntoTheOsImage", {20, 21, 22}, "There are too many bad blocks#3 in tokens partition on DUT2 \n"},
        // 62 logical blocks: the OS image's 22 data blocks need 22 of its 24 blocks.
        RejectCase{"ThreeInTheOsImage", {41, 50, 60}, "There are too many bad blocks#3 in OS image partition on DUT2 \n"}),
    [](const auto& info) { return std::string(info.param.name); });

// The 62 logical blocks leave no room for a common good block below them.
TEST_F(PalmPartitionTest, AReserveBlockWithoutACommonGoodBlockAboveTheDataIsRefused) {
  Build(BBMgr_PalmMP::kId);
  ASSERT_FALSE(PowerUp({BlockSet{63}, {62}, {}, {}}));
  EXPECT_HOST_ERROR(Translate(17, 0), ALG_ERR_SETTING, "Too many BadBlocks ERROR: Please use another chip to load!");
}

TEST_F(PalmPartitionTest, TheStatedTokensCountTakesInTheOsImagesFirstBlock) {
  host.SetFailPolicy(sim::FailPolicy::AlwaysGoOn);
  Build(BBMgr_PalmMP::kId);
  EXPECT_FALSE(PowerUp({BlockSet{38, 39}, {}, {}, {}}));
  EXPECT_TRUE(host.FailReports().empty());
}

struct SettingCase {
  const char* name;
  const char* feature;
  u32 value;  // kMissing: the feature is left out
  const char* message;
};
constexpr u32 kMissing = 0xFFFFFFFFu;

class PalmSettingTest : public PalmPartitionTest, public ::testing::WithParamInterface<SettingCase> {};

TEST_P(PalmSettingTest, InitializeRefusesTheSetting) {
  if (GetParam().value == kMissing)
    host.ClearFeature(GetParam().feature);
  else
    host.SetFeature(GetParam().feature, GetParam().value);
  Construct(BBMgr_PalmMP::kId);
  EXPECT_HOST_ERROR(scheme->Initialize(), ALG_ERR_SETTING, GetParam().message);
  EXPECT_TRUE(host.BlockEnableChanges(BLOCK_OP_PROGRAM).empty());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PalmSettingTest,
    ::testing::Values(
        SettingCase{"MissingOsStart", "PMP: OS Image Parition Physical Block starts", kMissing,
                    "Missed PMP: OS Image Parition Physical Block starts'"},
        SettingCase{"MissingBootMaxBB", "PMP: BootCode Parition MaxBB", kMissing,
                    "Missed Special Feature 'PMP: BootCode Parition MaxBB'"},
        SettingCase{"BootReserveOverTheTokensStart", "PMP: BootCode Parition MaxBB", 21,
                    "ERROR: m_dwBootCodeMaxBB>m_dwTokensPhyStartBlock"},
        SettingCase{"TokensReserveFillsThePartition", "PMP: Tokens Parition MaxBB", 20,
                    "ERROR: m_dwTokensMaxBB>=m_dwOSImagePhyStartBlock-m_dwTokensPhyStartBlock"},
        SettingCase{"OsImageBelowTheTokens", "PMP: OS Image Parition Physical Block starts", 10,
                    "ERROR: the OS image partition start 10 must lie above the tokens start 20 and below the "
                    "device's 64 blocks"},
        SettingCase{"OsImagePastTheDevice", "PMP: OS Image Parition Physical Block starts", 64,
                    "ERROR: the OS image partition start 64 must lie above the tokens start 20 and below the "
                    "device's 64 blocks"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(PalmPartitionTest, ATranslationPastTheDeviceIsError40) {
  Build(BBMgr_PalmMP::kId);
  ASSERT_FALSE(PowerUp({BlockSet{}, {41}, {}, {}}));
  EXPECT_HOST_ERROR(Translate(63, 0), ALG_ERR_ADDRESS, "");
}

}  // namespace
