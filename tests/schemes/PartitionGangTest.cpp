// What both partition families share, one table of cases over both: the layout over four sockets with
// different bad blocks against the reference layout, the mark-code table, the refused tables, the destructor.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "PartitionLayout.h"
#include "schemes/partition/BBMgr_QualcommMPF.h"
#include "schemes/partition/BBMgr_SkipMPF.h"

namespace {
using parttest::Partition;
using rig::BlockSet;
using rig::DutBlocks;

struct Family {
  const char* name;
  u32 schemeId;
  void (*setPartitions)(sim::SimHost& host, u32 pagesPerBlock, const std::vector<Partition>& parts);
  const char* dtorTrace;
};

void SetQmp(sim::SimHost& host, u32, const std::vector<Partition>& parts) { parttest::SetQmpPartitions(host, parts); }

const Family kQmp = {"Qmp", BBMgr_QualcommMPF::kId, SetQmp, "BBMgr_QualcommMPF: dtor\nBBMgr_Qualcomm: dtor\n"};
const Family kSmp = {"Smp", BBMgr_SkipMPF::kId, parttest::SetSmpPartitions, "BBMgr_SkipMPF: dtor\nBBMgr_Skip: dtor\n"};

class FamilyRig : public parttest::PartitionRig {
 protected:
  void SetPartitions(const Family& family, const std::vector<Partition>& parts) {
    family.setPartitions(host, geometry.pagesPerBlock, parts);
  }
};

// --- the layout ---

struct GangCase {
  const char* name;
  const Family* family;
  u32 windowBlocks;  // 0: one window over the whole image
};

class PartitionGangTest : public FamilyRig, public ::testing::WithParamInterface<GangCase> {};

TEST_P(PartitionGangTest, EachSocketHoldsEachPartitionsDataOnItsGoodBlocksFromThePartitionStart) {
  const DutBlocks bad = {BlockSet{3, 4, 17, 41}, {}, {13, 38, 39, 40, 42, 50}, {2, 5, 8, 14, 57}};
  const std::vector<u8> image = rig::PatternImage(geometry, geometry.imgBlocks);
  host.SetImage(image);
  SetPartitions(*GetParam().family, parts);
  Build(GetParam().family->schemeId);
  EXPECT_EQ(scheme->NumBlocksProgGet(), 64u);
  EXPECT_EQ(scheme->NumBlocksReadGet(), 64u);
  ASSERT_FALSE(PowerUp(bad));
  EXPECT_TRUE(host.FailReports().empty());
  Program(GetParam().windowBlocks);
  for (int dut = 0; dut < 4; ++dut) {
    EXPECT_EQ(Device(dut), parttest::PartitionLayout(geometry, image, parts, bad[dut])) << "DUT " << dut;
    parttest::ExpectDataReadBack(geometry, image, ReadBack(dut, GetParam().windowBlocks), parttest::DataBlocks(parts),
                                 "DUT " + std::to_string(dut));
  }
}

INSTANTIATE_TEST_SUITE_P(Families, PartitionGangTest,
                         ::testing::Values(GangCase{"QmpOneWindow", &kQmp, 0}, GangCase{"QmpWindowsOf5", &kQmp, 5},
                                           GangCase{"SmpOneWindow", &kSmp, 0}, GangCase{"SmpWindowsOf7", &kSmp, 7}),
                         [](const auto& info) { return std::string(info.param.name); });

// --- the mark-code table ---

struct MarkCase {
  const char* name;
  const Family* family;
  u8 busWidth;
  u32 mainWords;
  u32 spareWords;
  u32 entries;  // QMP: one per spare byte; SMP: always 64
};

class PartitionMarkTableTest : public FamilyRig, public ::testing::WithParamInterface<MarkCase> {
 protected:
  void SetUp() override {
    PartitionRig::SetUp();
    geometry.busWidth = GetParam().busWidth;
    geometry.mainWords = GetParam().mainWords;
    geometry.spareWords = GetParam().spareWords;
    SetPartitions(*GetParam().family, parts);
    host.SetFeature("Special BB Mark Valid", 1);
    host.SetFeature("Bad Block Mark Masks", 2);
  }
};

TEST_P(PartitionMarkTableTest, TheCodeOfTheMaskStandsAtWordZeroAndAtTheOffset) {
  host.SetFeature("Bad Block Marker Offset", 3);
  Build(GetParam().family->schemeId);
  ASSERT_TRUE(scheme->HasSpecialBBmark());
  const u32 entries = GetParam().entries;
  const u16 code = GetParam().busWidth == 16 ? SPMARK_BYTE0_FF_GOOD : SPMARK_BYTE1_FF_GOOD;
  std::vector<u16> expected(entries, SPMARK_NO_CHECK);
  expected[0] = expected[3] = code;
  expected[entries - 1] = SPMARK_END;
  const u16* table = scheme->GetSpecialBBmark();
  EXPECT_EQ(std::vector<u16>(table, table + entries), expected);
}

TEST_P(PartitionMarkTableTest, AnOffsetOnTheEndMarkIsRefused) {
  host.SetFeature("Bad Block Marker Offset", GetParam().entries - 1);
  Construct(GetParam().family->schemeId);
  EXPECT_HOST_ERROR(scheme->Initialize(), ALG_ERR_SETTING,
                    "Bad block mark position " + std::to_string(GetParam().entries - 1) +
                        " is outside the mark table (" + std::to_string(GetParam().entries) + " entries)");
}

INSTANTIATE_TEST_SUITE_P(Families, PartitionMarkTableTest,
                         ::testing::Values(MarkCase{"QmpLargePage", &kQmp, 16, 1024, 32, 64},
                                           MarkCase{"QmpSmallSpare", &kQmp, 8, 16, 8, 8},
                                           MarkCase{"SmpLargePage", &kSmp, 16, 1024, 32, 64},
                                           MarkCase{"SmpSmallSpare", &kSmp, 8, 16, 4, 64}),
                         [](const auto& info) { return std::string(info.param.name); });

// --- settings ---

struct MissingCase {
  const Family* family;
  const char* setting;
};

class PartitionSettingMissingTest : public FamilyRig, public ::testing::WithParamInterface<MissingCase> {};

// QMP reads all 48 values, used partitions or not; SMP only those of the partitions it is given.
TEST_P(PartitionSettingMissingTest, EverySettingTheSchemeReadsIsMandatory) {
  SetPartitions(*GetParam().family, parts);
  host.SetFeature("SMP Partition 4 Start", 0);  // not asked for with three partitions
  host.ClearFeature(GetParam().setting);
  Construct(GetParam().family->schemeId);
  EXPECT_HOST_ERROR(scheme->Initialize(), ALG_ERR_SETTING, std::string("Missing parameter: ") + GetParam().setting);
}

INSTANTIATE_TEST_SUITE_P(Families, PartitionSettingMissingTest,
                         ::testing::Values(MissingCase{&kQmp, "QMP Partition 1 Start"},
                                           MissingCase{&kQmp, "QMP Partition 7 End"},
                                           MissingCase{&kQmp, "QMP Partition 16 Length"},
                                           MissingCase{&kSmp, "SMP Partition Number"},
                                           MissingCase{&kSmp, "SMP Partition 1 Start"},
                                           MissingCase{&kSmp, "SMP Partition 3 Length"}));

// --- refused tables ---

struct BadTable {
  const char* name;
  const Family* family;
  std::vector<Partition> parts;
  const char* message;
};

class PartitionTableRefusalTest : public FamilyRig, public ::testing::WithParamInterface<BadTable> {};

TEST_P(PartitionTableRefusalTest, APartitionTableThatCannotBeWalkedIsRefusedBeforeAnythingIsSelected) {
  SetPartitions(*GetParam().family, GetParam().parts);
  Construct(GetParam().family->schemeId);
  EXPECT_HOST_ERROR(scheme->Initialize(), ALG_ERR_SETTING, GetParam().message);
  EXPECT_TRUE(host.BlockEnableChanges(BLOCK_OP_PROGRAM).empty());
}

std::vector<BadTable> BadTables() {
  std::vector<BadTable> tables;
  for (const Family* family : {&kQmp, &kSmp}) {
    tables.push_back({"MoreDataThanBlocks", family, {{2, 13, 13}}, "Partition 1 holds more data than its blocks."});
    tables.push_back({"StartBehindEnd", family, {{20, 13, 0}}, "Partition 1 starts behind its end."});
    tables.push_back({"Overlapping",
                      family,
                      {{2, 13, 9}, {13, 20, 2}},
                      "Partition 2 does not start behind the end of partition 1."});
    tables.push_back(
        {"Descending", family, {{16, 30, 9}, {2, 13, 2}}, "Partition 2 does not start behind the end of partition 1."});
  }
  tables.push_back({"EndPastTheDevice", &kQmp, {{2, 65, 9}}, "Partition End Address exceeds device size."});
  tables.push_back({"UsedAfterUnused",
                    &kQmp,
                    {{2, 13, 9}, {parttest::kQmpUnused, 0, 0}, {16, 20, 2}},
                    "Partition 3 is used after an unused partition."});
  return tables;
}

INSTANTIATE_TEST_SUITE_P(Families, PartitionTableRefusalTest, ::testing::ValuesIn(BadTables()),
                         [](const auto& info) { return std::string(info.param.family->name) + info.param.name; });

// --- the end ---

class PartitionDestructorTest : public FamilyRig, public ::testing::WithParamInterface<const Family*> {};

TEST_P(PartitionDestructorTest, TheDestructorWritesItsTraceAndTheComponentsReturnTheMapsAndTheTable) {
  SetPartitions(*GetParam(), parts);
  Build(GetParam()->schemeId);
  EXPECT_EQ(host.MemOutstanding(), 5u);
  scheme->DeleteObj();
  scheme = nullptr;
  EXPECT_EQ(host.MemOutstanding(), 0u);
  EXPECT_NE(Debug().find(GetParam()->dtorTrace), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Families, PartitionDestructorTest, ::testing::Values(&kQmp, &kSmp),
                         [](const auto& info) { return std::string(info.param->name); });

}  // namespace
