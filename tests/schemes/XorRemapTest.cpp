// The XOR-remapped QMP partitions: partitions and image in the target's block order, each socket's bad blocks
// translated into it, the skip there, and every logical block translated back into the device's order.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "PartitionLayout.h"
#include "bbm/BbmTestUtil.h"
#include "schemes/partition/BBMgr_BH200_Broadcom.h"

namespace {
using parttest::Partition;
using rig::BlockSet;
using rig::DutBlocks;

// The target's view, from its definition: byte address XOR 0x1FC00000, less the start offset.
struct TargetWindow {
  u64 blockBytes;
  u64 start;
  u32 Logical(u32 phys) const { return static_cast<u32>((((phys * blockBytes) ^ 0x1FC00000u) - start) / blockBytes); }
  u32 Physical(u32 logBlk) const {
    return static_cast<u32>(((logBlk * blockBytes + start) ^ 0x1FC00000u) / blockBytes);
  }
};

class XorRemapTest : public parttest::PartitionRig {
 protected:
  // blocks of mainBytes x pagesPerBlock on an 8-bit bus.
  void Shape(u32 blocks, u32 mainBytes, u32 pagesPerBlock) {
    geometry.devBlocks = blocks;
    geometry.imgBlocks = blocks;
    geometry.mainWords = mainBytes;
    geometry.spareWords = mainBytes / 32;
    geometry.pagesPerBlock = pagesPerBlock;
  }
  u32 Translate(u32 logBlk, int dut) {
    u32 phys[4] = {};
    scheme->BlockNumTranslate(logBlk, phys);
    return phys[dut];
  }
};

// 4,096 blocks of 64 pages of 2,048 bytes: 512 MiB, no start offset, the XOR flips block bits 5 to 11.
TEST_F(XorRemapTest, OnA512MiBDeviceLogicalBlockZeroIsPhysicalBlock4064) {
  Shape(4096, 2048, 64);
  parttest::SetQmpPartitions(host, {{0, 63, 60}});
  ose::DebugOutputClear();
  Build(BBMgr_BH200_Broadcom::kId);
  EXPECT_NE(Debug().find("m_dev_blocks = 4096, m_dwStartOffset = 0x   0\n"), std::string::npos) << Debug();
  EXPECT_FALSE(scheme->HasSpecialBBmark());
  ASSERT_FALSE(PowerUp({BlockSet{}, {4064}, {}, {}}));
  EXPECT_EQ(Translate(0, 0), 4064u);
  EXPECT_EQ(Translate(31, 0), 4095u);
  EXPECT_EQ(Translate(32, 0), 4032u);
  EXPECT_EQ(Translate(0, 1), 4065u);
}

struct SizeCase {
  const char* name;
  u32 blocks;  // of 64 KiB
  const char* debugLine;
};

class XorRemapSizeTest : public XorRemapTest, public ::testing::WithParamInterface<SizeCase> {};

TEST_P(XorRemapSizeTest, TheStartOffsetFollowsTheDeviceSize) {
  Shape(GetParam().blocks, 2048, 32);
  parttest::SetQmpPartitions(host, {{0, 9, 6}});
  ose::DebugOutputClear();
  Build(BBMgr_BH200_Broadcom::kId);
  EXPECT_NE(Debug().find(GetParam().debugLine), std::string::npos) << Debug();
  ASSERT_FALSE(PowerUp({}));
  const TargetWindow window = {64 * 1024, GetParam().blocks <= 2048 ? 0x18000000u : 0x10000000u};
  for (u32 logBlk = 0; logBlk < 6; ++logBlk) EXPECT_EQ(Translate(logBlk, 2), window.Physical(logBlk)) << logBlk;
}

INSTANTIATE_TEST_SUITE_P(
    Sizes, XorRemapSizeTest,
    ::testing::Values(SizeCase{"Of128MiB", 2048, "m_dev_blocks = 2048, m_dwStartOffset = 0x18000000\n"},
                      SizeCase{"Of256MiB", 4096, "m_dev_blocks = 4096, m_dwStartOffset = 0x10000000\n"}),
    [](const auto& info) { return std::string(info.param.name); });

// Every logical block of a smaller device, or of one between the window's sizes, would lie past the device.
TEST_F(XorRemapTest, ADeviceTheWindowDoesNotMapOntoItselfIsRefused) {
  for (u32 blocks : {1024u, 3072u}) {
    Shape(blocks, 2048, 32);
    parttest::SetQmpPartitions(host, {{0, 9, 6}});
    Construct(BBMgr_BH200_Broadcom::kId);
    EXPECT_HOST_ERROR(scheme->Initialize(), ALG_ERR_CONFIG,
                      "XOR remapping needs a main area of 128 MiB, 256 MiB or a multiple of 512 MiB in blocks of a "
                      "power of two bytes; logical block 0 of this device has no physical block.");
    scheme->DeleteObj();
    scheme = nullptr;
  }
}

// A 128 MiB device of 64 KiB blocks: logical blocks 0 to 63 lie on physical 1984 to 2047, 64 to 127 on 1920
// to 1983, so the physical order of the bad blocks is not the logical one.
TEST_F(XorRemapTest, EachSocketHoldsThePartitionsOnTheGoodBlocksOfTheLogicalOrder) {
  Shape(2048, 2048, 32);
  geometry.imgBlocks = 71;
  const std::vector<Partition> parts = {{0, 9, 6}, {60, 70, 8}};
  parttest::SetQmpPartitions(host, parts);
  const std::vector<u8> image = rig::PatternImage(geometry, geometry.imgBlocks);
  host.SetImage(image);
  const DutBlocks bad = {BlockSet{}, {1985, 2045, 1921}, {1984, 2047, 1920}, {100, 1986, 1987}};
  Build(BBMgr_BH200_Broadcom::kId);
  ASSERT_FALSE(PowerUp(bad));
  Program(8);
  const TargetWindow window = {64 * 1024, 0x18000000};
  for (int dut = 0; dut < 4; ++dut) {
    BlockSet logicalBad;
    for (u32 phys : bad[dut]) logicalBad.insert(window.Logical(phys));
    rig::DeviceContents expected;
    for (const auto& page : parttest::PartitionLayout(geometry, image, parts, logicalBad))
      expected[{window.Physical(page.first.first), page.first.second}] = page.second;
    EXPECT_EQ(Device(dut), expected) << "DUT " << dut;
  }
  EXPECT_TRUE(Verify().empty());
  EXPECT_TRUE(host.FailReports().empty());
}

TEST_F(XorRemapTest, BadBlocksAreCountedInTheLogicalOrder) {
  Shape(2048, 2048, 32);
  parttest::SetQmpPartitions(host, {{0, 9, 8}});
  host.SetFailPolicy(sim::FailPolicy::AlwaysGoOn);
  Build(BBMgr_BH200_Broadcom::kId);
  // Physical 1984 to 1986 are logical 0 to 2; physical 1 to 3 lie far outside the partition.
  ASSERT_FALSE(PowerUp({BlockSet{1, 2, 3}, {1984, 1985, 1986}, {}, {}}));
  ASSERT_EQ(host.FailReports().size(), 1u);
  EXPECT_EQ(host.FailReports()[0].dutMask, 0x2);
  EXPECT_TRUE(bbmtest::HasLine(host.EventLog(), "Not enough blocks in partition 0 on DUT3 \n"));
}

}  // namespace
