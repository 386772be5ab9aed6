// The three-strategy partitions: good blocks kept in place, good pairs kept in place, and bad blocks
// skipped inside the partition, chosen by the partition's number.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "PartitionLayout.h"
#include "RegistryRowTest.h"
#include "schemes/partition/BBMgr_MBBS_MPF.h"

namespace {
using regtest::Row;
using rig::BlockSet;
using rig::DutBlocks;

class MbbsRegistryTest : public regtest::RegistryRowTest {};

TEST_P(MbbsRegistryTest, TheRowAnswersEveryQueryAndTheObjectEndsWithItsTrace) { ExpectRow(); }

// The last text is the destructor trace, from the scheme itself down to BadBlockMgr, so a change
// in the chain of base classes shows up here.
INSTANTIATE_TEST_SUITE_P(
    Rows, MbbsRegistryTest,
    ::testing::Values(Row{BBMgr_MBBS_MPF::kId, "Multi bad block scheme multi partition style", "BBMgr_MBBS_MPF.cpp",
                          "    Multi bad block scheme multi partition style\tID=0xF3  FileName=BBMgr_MBBS_MPF.cpp  \n",
                          "BBMgr_MBBS_MPF: dtor\nBBMgr_Qualcomm: dtor\nBBMgr_Skip: dtor\nBadBlockMgr: dtor\n"}));

constexpr u32 kNone = 0xFFFFFFFFu;

// Size is the room in blocks and length the data in it. The values are given in this order, while
// PartitionLayout takes start, last block and length.
struct MbbsPartition {
  u32 start, size, length;
};

class MbbsMpfTest : public parttest::PartitionRig {
 protected:
  // The position in the list becomes the partition's number, and the number decides the strategy,
  // so reordering a list changes what a test covers.
  void SetPartitions(const std::vector<MbbsPartition>& list) {
    for (u32 n = 0; n < list.size(); ++n) {
      const std::string name = "ALG_MBBS: Partition " + std::to_string(n) + " ";
      host.SetFeature(name + "Start", list[n].start);
      host.SetFeature(name + "Length", list[n].length);
      host.SetFeature(name + "Size", list[n].size);
    }
  }
  // Both ends are included.
  std::vector<u32> Translated(u32 first, u32 last, int dut) {
    std::vector<u32> phys;
    for (u32 blk = first; blk <= last; ++blk) phys.push_back(Translate(blk, dut));
    return phys;
  }
  std::string Log() const {
    std::string log;
    for (const std::string& line : host.EventLog()) log += line;
    return log;
  }
  // Partition 0 keeps single blocks, partition 1 keeps pairs, and 2 and 3 skip. The last two have
  // fewer data blocks than room, which leaves spare blocks to skip into; blocks 60 to 63 belong to
  // none.
  const std::vector<MbbsPartition> layout = {{0, 10, 10}, {10, 10, 10}, {20, 20, 16}, {40, 20, 12}};
};

TEST_F(MbbsMpfTest, WithoutRangeSettingsPartitionZeroKeepsBlocksOnePairsAndTheRestSkip) {
  SetPartitions(layout);
  Build(BBMgr_MBBS_MPF::kId);
  ASSERT_FALSE(PowerUp({BlockSet{}, {4, 13, 25}, {}, {}}));
  EXPECT_EQ(Translated(3, 5, 1), (std::vector<u32>{3, kNone, 5}));
  // Block 13 takes its good partner 12 down with it, while 11 and 14 belong to other pairs. In the
  // skipping partition below, the bad block 25 moves 25 to 26 and 26 to 27 instead.
  EXPECT_EQ(Translated(11, 14, 1), (std::vector<u32>{11, kNone, kNone, 14}));
  EXPECT_EQ(Translated(24, 26, 1), (std::vector<u32>{24, 26, 27}));
  EXPECT_EQ(Translated(3, 5, 0), (std::vector<u32>{3, 4, 5}));
  EXPECT_TRUE(scheme->BBMDisturbBlankCheck());
}

TEST_F(MbbsMpfTest, ASocketWithoutABlockGetsNoDataForItsPagesAndTheOthersWriteIt) {
  SetPartitions(layout);
  Build(BBMgr_MBBS_MPF::kId);
  ASSERT_FALSE(PowerUp({BlockSet{}, {4}, {}, {}}));
  std::vector<u8> buffer(geometry.BlockBytes(), kWindowByte);
  ImagePageInfo window = Window(buffer, geometry, 4, 1);
  // Starting from the gang mode shows that the scheme switches to separate pointers for the
  // sockets, which it must do as soon as one of them gets no data.
  BadBlockMgr::DATA_MODE_E mode = BadBlockMgr::DATA_MODE_GANG;
  u8* data[MAX_SOCKET_NUM] = {};
  scheme->PageDataGet(4, 0, mode, data, window);
  EXPECT_EQ(mode, BadBlockMgr::DATA_MODE_SET);
  EXPECT_EQ(data[1], nullptr);
  for (int dut : {0, 2, 3}) EXPECT_EQ(data[dut], buffer.data()) << "DUT " << dut;
}

// The expected contents come from the layout model in two parts: the skipping partitions with the
// socket's bad blocks, and blocks 0 to 19 as if all were good, from which the lost blocks and
// pairs are left out.
TEST_F(MbbsMpfTest, EachSocketHoldsEachPartitionByItsStrategy) {
  SetPartitions(layout);
  const std::vector<u8> image = rig::PatternImage(geometry, 64);
  host.SetImage(image);
  Build(BBMgr_MBBS_MPF::kId);
  const DutBlocks bad = {BlockSet{}, {4, 13, 25}, {11, 41, 42}, {1, 2, 18, 59}};
  ASSERT_FALSE(PowerUp(bad));
  Program();
  for (int dut = 0; dut < 4; ++dut) {
    const BlockSet& b = bad[dut];
    // Partitions 2 and 3 as the skip model has them; 0 and 1 in place.
    rig::DeviceContents expected = parttest::PartitionLayout(geometry, image, {{20, 39, 16}, {40, 59, 12}}, b);
    const rig::DeviceContents inPlace = parttest::PartitionLayout(geometry, image, {{0, 19, 20}}, {});
    for (const auto& page : inPlace) {
      const u32 blk = page.first.first;
      // The partner is found by the lowest bit, which holds only because this partition starts on
      // the even block 10: 12 and 13 are a pair, so the bad 13 drops both. Below block 10 just the
      // bad block itself is left out.
      const bool pairBad = blk >= 10 && (b.count(blk & ~1u) != 0 || b.count(blk | 1u) != 0);
      if (b.count(blk) == 0 && !pairBad) expected.insert(page);
    }
    EXPECT_EQ(Device(dut), expected) << "DUT " << dut;
  }
}

TEST_F(MbbsMpfTest, APartitionWithoutAGoodBlockFailsTheSocketButNotTheResult) {
  SetPartitions({{2, 2, 2}, {10, 10, 10}});
  host.SetFailPolicy(sim::FailPolicy::AlwaysEnd);
  Build(BBMgr_MBBS_MPF::kId);
  // DUT 0 loses both blocks of partition 0 and gets the one report. DUT 2 loses the pairs from 10
  // to 17 but keeps 18 and 19, which is enough. The result stays false even though the host
  // answers to end.
  EXPECT_FALSE(PowerUp({BlockSet{2, 3}, {}, {10, 13, 14, 17}, {}}));
  EXPECT_NE(Log().find("Not enough blocks in partition 0 on SKT 4 \n"), std::string::npos) << Log();
  EXPECT_EQ(Log().find("partition 1 on SKT 2"), std::string::npos) << "a good pair is left: 18 and 19";
  ASSERT_EQ(host.FailReports().size(), 1u);
  EXPECT_EQ(host.FailReports()[0].dutMask, 1u);
}

TEST_F(MbbsMpfTest, ANoPairPartitionFailsTheSocket) {
  SetPartitions({{0, 2, 2}, {2, 4, 4}});
  Build(BBMgr_MBBS_MPF::kId);
  // Partition 1 has the pairs 2/3 and 4/5. One bad block in each spoils both, although blocks 2
  // and 5 are good.
  EXPECT_FALSE(PowerUp({BlockSet{}, {}, {3, 4}, {}}));
  EXPECT_NE(Log().find("Not enough blocks in partition 1 on SKT 2 \n"), std::string::npos) << Log();
}

TEST_F(MbbsMpfTest, OnlyTheDataOfTheDefinedPartitionsStaysSelected) {
  SetPartitions({{0, 10, 8}, {10, 10, 6}});
  Build(BBMgr_MBBS_MPF::kId);
  BlockSet out;
  // Data fills blocks 0 to 7 and 10 to 15, so the rest of each partition and everything from block
  // 20 on are taken out. Each change must be a deselection; none may switch a block on.
  for (const auto& change : host.BlockEnableChanges(BLOCK_OP_PROGRAM)) {
    EXPECT_EQ(change.second, 0u);
    out.insert(change.first);
  }
  BlockSet expected = {8, 9};
  for (u32 blk = 16; blk < 64; ++blk) expected.insert(blk);
  EXPECT_EQ(out, expected);
}

// A pair partition of odd size ending on the device's last block: its last block is a pair of its own.
TEST_F(MbbsMpfTest, AnOddPairPartitionAtTheDeviceEndStaysInsideTheDevice) {
  SetPartitions({{0, 55, 55}, {55, 9, 9}});
  Build(BBMgr_MBBS_MPF::kId);
  ASSERT_FALSE(PowerUp({BlockSet{}, {62}, {}, {}}));
  EXPECT_EQ(Translated(61, 63, 1), (std::vector<u32>{kNone, kNone, 63}));
  EXPECT_EQ(Translated(61, 63, 0), (std::vector<u32>{61, 62, 63}));
}

struct RefusalCase {
  const char* name;
  std::vector<MbbsPartition> parts;
  u32 bbs0, bbs1;
  u32 code;
  const char* message;
};

// The two range settings are partition numbers: they must differ, and 16 is already too high for
// either. In the overlap case block 9 belongs to both partitions, and in the last one 11 blocks of
// data meet room for 10.
class MbbsRefusalTest : public MbbsMpfTest, public ::testing::WithParamInterface<RefusalCase> {};

TEST_P(MbbsRefusalTest, InitializeRefusesTheSettings) {
  const RefusalCase& c = GetParam();
  SetPartitions(c.parts);
  host.SetFeature("ALG_MBBS: BBS 0 partition", c.bbs0);
  host.SetFeature("ALG_MBBS: BBS 1 partition", c.bbs1);
  Construct(BBMgr_MBBS_MPF::kId);
  scheme->GetBadBlockMarkOffset();
  EXPECT_HOST_ERROR(scheme->Initialize(), c.code, c.message);
}

INSTANTIATE_TEST_SUITE_P(
    Settings, MbbsRefusalTest,
    ::testing::Values(
        RefusalCase{"SameRanges", {{0, 10, 10}}, 3, 3, ALG_ERR_SETTING, "BBS Partition index error."},
        RefusalCase{"SecondRangePastTheTable", {{0, 10, 10}}, 0, 16, ALG_ERR_SETTING, "BBS Partition index error."},
        RefusalCase{"FirstRangePastTheTable", {{0, 10, 10}}, 16, 17, ALG_ERR_SETTING, "BBS Partition index error."},
        RefusalCase{"Overlap", {{0, 10, 10}, {9, 10, 10}}, 0, 1, ALG_ERR_SETTING, "Partition overlap."},
        RefusalCase{"TooMuchData", {{0, 10, 11}}, 0, 1, ALG_ERR_SETTING, "Partition size too small for data."}),
    [](const auto& info) { return std::string(info.param.name); });

// Partition 0 is left without settings, and a defined partition behind it is refused with the same
// text as a real overlap, so partitions have to be numbered from 0 without a gap.
TEST_F(MbbsMpfTest, APartitionAfterAnUndefinedOneIsAnOverlap) {
  host.SetFeature("ALG_MBBS: Partition 1 Start", 10);
  host.SetFeature("ALG_MBBS: Partition 1 Length", 10);
  host.SetFeature("ALG_MBBS: Partition 1 Size", 10);
  Construct(BBMgr_MBBS_MPF::kId);
  scheme->GetBadBlockMarkOffset();
  EXPECT_HOST_ERROR(scheme->Initialize(), ALG_ERR_SETTING, "Partition overlap.");
}

TEST_F(MbbsMpfTest, AnInPlacePartitionPastTheDeviceEndIsAnAssertion) {
  SetPartitions({{60, 8, 4}});
  // The settings pass here, since the 4 data blocks still fit into 60 to 63. The partition's room
  // ends at block 67, past the last block 63, and that is caught only when PowerUp works out the
  // good blocks.
  Build(BBMgr_MBBS_MPF::kId);
  EXPECT_HOST_ERROR(PowerUp({}), ALG_ERR_ASSERT, "assert failed: endPart<m_dev_blocks");
}

}  // namespace
