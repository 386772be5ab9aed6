// The numbered QMP partitions: partitions named from 0 with a count, an image whose device data begin a whole
// number of blocks in, the one-to-one first partition and the block-7 rule of the NComputing copy.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "PartitionLayout.h"
#include "bbm/BbmTestUtil.h"
#include "schemes/partition/BBMgr_NC_L300_04.h"
#include "schemes/partition/BBMgr_QualcommMPF_21.h"

namespace {
using bbmtest::HasLine;
using parttest::Partition;
using rig::BlockSet;
using rig::DutBlocks;

constexpr u32 kUnused = 0xFFFFFFFFu;

class NumberedQmpTest : public parttest::PartitionRig {
 protected:
  u32 BlockWords() const { return (geometry.mainWords + geometry.spareWords) * geometry.pagesPerBlock; }
  // "QMP Max Partitions" = parts.size(), names from 0, the data offset in blocks.
  void SetPartitions(const std::vector<Partition>& list, u32 offsetBlocks) {
    host.SetFeature("QMP Max Partitions", static_cast<u32>(list.size()));
    host.SetFeature("QMP Data Offset", offsetBlocks * BlockWords());
    for (u32 n = 0; n < list.size(); ++n) {
      const std::string name = "QMP Partition " + std::to_string(n) + " ";
      host.SetFeature(name + "Start", list[n].start);
      host.SetFeature(name + "End", list[n].end);
      host.SetFeature(name + "Length", list[n].length);
    }
  }
  void ExpectRefused(u32 id, const std::string& message) {
    Construct(id);
    EXPECT_HOST_ERROR(scheme->Initialize(), ALG_ERR_SETTING, message);
  }
  static constexpr u32 kOffset = 2;
  const std::vector<Partition> numbered = {{0, 11, 8}, {12, 29, 14}, {30, 50, 15}};
  // Partition 0 of every socket has its bad blocks past its data only, and block 7 is good everywhere.
  const DutBlocks bad = {BlockSet{}, {9, 13, 33}, {12, 14, 28, 32, 34}, {10, 11, 31, 45, 46}};
};

class NumberedQmpSchemeTest : public NumberedQmpTest, public ::testing::WithParamInterface<u32> {};

TEST_P(NumberedQmpSchemeTest, EachSocketHoldsEachPartitionsDataFromTheOffsetOnItsGoodBlocks) {
  const std::vector<u8> image = rig::PatternImage(geometry, geometry.imgBlocks);
  host.SetImage(image);
  host.SetOperation(HOST_OP_PROGRAM);
  SetPartitions(numbered, kOffset);
  Build(GetParam());
  ASSERT_FALSE(PowerUp(bad));
  Program(5);
  for (int dut = 0; dut < 4; ++dut)
    EXPECT_EQ(Device(dut), parttest::PartitionLayout(geometry, image, numbered, bad[dut], kOffset)) << "DUT " << dut;
  EXPECT_TRUE(host.FailReports().empty());
  EXPECT_TRUE(Verify().empty());
}

TEST_P(NumberedQmpSchemeTest, BlocksBelowTheOffsetAndOutsideThePartitionsDataAreTakenOutLowestFirst) {
  SetPartitions(numbered, kOffset);
  Build(GetParam());
  std::vector<u32> expected;
  const BlockSet data = parttest::DataBlocks({{2, 0, 8}, {14, 0, 14}, {32, 0, 15}});
  for (u32 blk = 0; blk < 64; ++blk)
    if (data.count(blk) == 0) expected.push_back(blk);
  EXPECT_EQ(parttest::ProgramTakeOuts(host), expected);
  EXPECT_EQ(host.BlockEnableCommits(), 1u);
}

// An unused entry keeps its Length out of the block selection and the maps.
TEST_P(NumberedQmpSchemeTest, AnUnusedEntryTakesNoPartInTheRanges) {
  std::vector<Partition> list = numbered;
  list.push_back({kUnused, kUnused, 40});
  SetPartitions(list, kOffset);
  Build(GetParam());
  EXPECT_EQ(parttest::ProgramTakeOuts(host).size(), 64u - 8 - 14 - 15);
  ASSERT_FALSE(PowerUp(bad));
}

TEST_P(NumberedQmpSchemeTest, ACountOfZeroIsRefusedBeforeTheOffsetIsRead) {
  host.SetFeature("QMP Max Partitions", 0);
  ExpectRefused(GetParam(), "Image Error: Number of Partitions set to 0.");
}

struct Refusal {
  const char* name;
  std::vector<Partition> parts;
  u32 offsetWords;  // in whole blocks of 80 words unless the case says otherwise
  const char* message;
};

class NumberedQmpRefusalTest : public NumberedQmpTest, public ::testing::WithParamInterface<Refusal> {};

TEST_P(NumberedQmpRefusalTest, TheSettingsAreRefusedWithTheirReason) {
  for (u32 id : {BBMgr_QualcommMPF_21::kId, BBMgr_NC_L300_04::kId}) {
    SetPartitions(GetParam().parts, 0);
    host.SetFeature("QMP Data Offset", GetParam().offsetWords);
    ExpectRefused(id, GetParam().message);
    scheme->DeleteObj();
    scheme = nullptr;
  }
}

const Refusal kRefusals[] = {
    {"OffsetNotAWholeBlock", {{0, 9, 4}}, 81, "This algorithm only supports data beginning at a block offset."},
    {"OffsetPastTheDevice", {{0, 9, 4}}, 64 * 80, "QMP Data Offset of 64 blocks exceeds device size."},
    {"LengthAndOffsetPastThePartition", {{0, 9, 4}, {10, 19, 9}}, 2 * 80,
     "Partition 1 Length plus the data offset exceeds the partition."},
    {"Overlapping", {{0, 9, 4}, {9, 19, 4}}, 0, "Partition 1 does not start behind the end of partition 0."},
    {"OutOfOrder", {{20, 29, 4}, {0, 9, 4}}, 0, "Partition 1 does not start behind the end of partition 0."},
    {"EndBeforeStart", {{9, 0, 0}}, 0, "Partition 0 starts behind its end."},
    {"EndPastTheDevice", {{0, 65, 4}}, 0, "Partition End Address exceeds device size."},
    {"UsedAfterUnused", {{kUnused, kUnused, 0}, {0, 9, 4}}, 0, "Partition 1 is used after an unused partition."},
};

INSTANTIATE_TEST_SUITE_P(Settings, NumberedQmpRefusalTest, ::testing::ValuesIn(kRefusals),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_P(NumberedQmpSchemeTest, MoreEntriesThanTheTableHoldsAreRefused) {
  SetPartitions(numbered, kOffset);
  host.SetFeature("QMP Max Partitions", 65);
  ExpectRefused(GetParam(), "65 partitions asked for, at most 64 supported.");
}

TEST_P(NumberedQmpSchemeTest, AMissingEntryIsNamedFromZero) {
  SetPartitions(numbered, kOffset);
  host.ClearFeature("QMP Partition 2 Length");
  ExpectRefused(GetParam(), "Missing parameter: QMP Partition 2 Length");
}

INSTANTIATE_TEST_SUITE_P(Schemes, NumberedQmpSchemeTest,
                         ::testing::Values(BBMgr_QualcommMPF_21::kId, BBMgr_NC_L300_04::kId),
                         [](const auto& info) { return std::to_string(info.param); });

// --- the walk with a data offset ---

TEST_F(NumberedQmpTest, WithAOneBlockOffsetImageBlocksOneToEightLieOnTheFirstEightGoodBlocks) {
  SetPartitions({{0, 9, 8}}, 1);
  Build(BBMgr_QualcommMPF_21::kId);
  std::vector<u32> expected = {0};
  for (u32 blk = 9; blk < 64; ++blk) expected.push_back(blk);
  EXPECT_EQ(parttest::ProgramTakeOuts(host), expected);
  ASSERT_FALSE(PowerUp({BlockSet{}, {2}, {}, {}}));
  for (u32 k = 0; k < 8; ++k) {
    EXPECT_EQ(Translate(1 + k, 0), k);
    EXPECT_EQ(Translate(1 + k, 1), k < 2 ? k : k + 1);
  }
}

// The whole-list walk would start a block early and push the last data block of partition 1 onto
// partition 2's first data block.
TEST_F(NumberedQmpTest, ABadBlockJustBelowAPartitionDoesNotShiftItsData) {
  const std::vector<u8> image = rig::PatternImage(geometry, geometry.imgBlocks);
  host.SetImage(image);
  SetPartitions(numbered, kOffset);
  Build(BBMgr_NC_L300_04::kId);
  const DutBlocks full = {BlockSet{11, 13, 14, 15, 16}, {}, {}, {}};
  ASSERT_FALSE(PowerUp(full));
  Program();
  EXPECT_EQ(Device(0), parttest::PartitionLayout(geometry, image, numbered, full[0], kOffset));
  EXPECT_TRUE(host.FailReports().empty());
}

// --- the first partition of the NComputing copy ---

TEST_F(NumberedQmpTest, TheFirstPartitionLiesOneToOneAndABadBlockUnderItsDataFailsTheSocket) {
  const std::vector<u8> image = rig::PatternImage(geometry, geometry.imgBlocks);
  host.SetImage(image);
  SetPartitions(numbered, kOffset);
  Build(BBMgr_NC_L300_04::kId);
  const DutBlocks withBad = {BlockSet{}, {3}, {9}, {}};
  ASSERT_FALSE(PowerUp(withBad));
  EXPECT_TRUE(HasLine(host.EventLog(), "Bad block under the data of partition 0 on DUT3 \n"));
  ASSERT_EQ(host.FailReports().size(), 1u);
  EXPECT_EQ(host.FailReports()[0].dutMask, 0x2);
  EXPECT_EQ(host.SocketState(3), SKT_STATE_DISABLED);
  for (u32 k = 0; k < 10; ++k) {
    EXPECT_EQ(Translate(kOffset + k, 0), k);
    EXPECT_EQ(Translate(kOffset + k, 1), k == 3 ? kUnused : k);
    // A bad block past the data does not move them.
    EXPECT_EQ(Translate(kOffset + k, 2), k == 9 ? kUnused : k);
  }
  Program();
  EXPECT_TRUE(Device(1).empty());
  EXPECT_EQ(Device(2), parttest::PartitionLayout(geometry, image, numbered, withBad[2], kOffset));
}

// Kept in the job by the host, the socket gets everything but the block that has no place.
TEST_F(NumberedQmpTest, ASocketKeptInTheJobIsNotWrittenWhereTheDataHaveNoBlock) {
  const std::vector<u8> image = rig::PatternImage(geometry, geometry.imgBlocks);
  host.SetImage(image);
  SetPartitions(numbered, kOffset);
  host.SetFailPolicy(sim::FailPolicy::AlwaysGoOn);
  Build(BBMgr_NC_L300_04::kId);
  const DutBlocks withBad = {BlockSet{}, {3}, {}, {}};
  ASSERT_FALSE(PowerUp(withBad));
  ASSERT_EQ(host.FailReports().size(), 1u);
  Program();
  rig::DeviceContents expected = parttest::PartitionLayout(geometry, image, numbered, {}, kOffset);
  for (u32 page = 0; page < geometry.pagesPerBlock; ++page) expected.erase({3, page});
  EXPECT_EQ(Device(1), expected);
  EXPECT_EQ(Device(0), parttest::PartitionLayout(geometry, image, numbered, {}, kOffset));
  EXPECT_TRUE(Verify().empty());
}

TEST_F(NumberedQmpTest, ABadBlockSevenFailsTheSocketOnceForEveryPartitionBehindTheFirst) {
  SetPartitions(numbered, kOffset);
  Build(BBMgr_NC_L300_04::kId);
  host.SetFailPolicy(sim::FailPolicy::AlwaysGoOn);
  ASSERT_FALSE(PowerUp({BlockSet{}, {}, {7}, {}}));
  std::size_t lines = 0;
  for (const std::string& line : host.EventLog()) lines += line == "Block#7 is bad on DUT2 \n";
  EXPECT_EQ(lines, 2u);
  ASSERT_FALSE(host.FailReports().empty());
  EXPECT_EQ(host.FailReports().back().dutMask, 0x4);
}

TEST_F(NumberedQmpTest, TheSkippingSchemeHasNoBlockSevenRule) {
  SetPartitions(numbered, kOffset);
  Build(BBMgr_QualcommMPF_21::kId);
  ASSERT_FALSE(PowerUp({BlockSet{}, {}, {7}, {}}));
  EXPECT_TRUE(host.FailReports().empty());
  EXPECT_EQ(Translate(kOffset + 7, 2), 8u);
}

// --- the mark-code table ---

struct MarkCase {
  const char* name;
  u32 id;
  u8 busWidth;
  u32 mainWords;
  int position;  // "BB Mark position"; -1: not set
  std::vector<u32> checked;
};

class NumberedQmpMarkTest : public NumberedQmpTest, public ::testing::WithParamInterface<MarkCase> {};

TEST_P(NumberedQmpMarkTest, TheTableChecksTheDefaultAndTheReadPosition) {
  geometry.busWidth = GetParam().busWidth;
  geometry.mainWords = GetParam().mainWords;
  SetPartitions(numbered, 0);
  if (GetParam().position >= 0) host.SetFeature("BB Mark position", static_cast<u32>(GetParam().position));
  Build(GetParam().id);
  ASSERT_TRUE(scheme->HasSpecialBBmark());
  const u16 code = GetParam().busWidth == 8 ? SPMARK_BYTE1_FF_GOOD : SPMARK_WORD_FF_GOOD;
  std::vector<u16> expected(64, SPMARK_NO_CHECK);
  for (u32 entry : GetParam().checked) expected[entry] = code;
  expected[63] = SPMARK_END;
  const u16* table = scheme->GetSpecialBBmark();
  EXPECT_EQ(std::vector<u16>(table, table + 64), expected);
}

INSTANTIATE_TEST_SUITE_P(
    Tables, NumberedQmpMarkTest,
    ::testing::Values(MarkCase{"V21X16BytePosition", BBMgr_QualcommMPF_21::kId, 16, 16, 10, {0, 5}},
                      MarkCase{"L300X16WordPosition", BBMgr_NC_L300_04::kId, 16, 16, 10, {0, 10}},
                      MarkCase{"X8SmallPageDefault", BBMgr_QualcommMPF_21::kId, 8, 512, -1, {5}},
                      MarkCase{"X8SmallPageAndPosition", BBMgr_NC_L300_04::kId, 8, 512, 2, {2, 5}},
                      MarkCase{"X8LargePageDefault", BBMgr_QualcommMPF_21::kId, 8, 2048, -1, {0}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(NumberedQmpTest, APositionAtTheEndMarkIsRefused) {
  SetPartitions(numbered, 0);
  host.SetFeature("BB Mark position", 63);
  ExpectRefused(BBMgr_NC_L300_04::kId, "Bad block mark position 63 is outside the mark table (64 entries)");
}

}  // namespace
