#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "RelocationTableRig.h"
#include "bbm/BbmTestUtil.h"
#include "ecc/Hamming.h"
#include "schemes/table/BBMgrHYUNDAI.h"

namespace {
using bbmtest::HasLine;
using rig::BlockSet;

class HyundaiTest : public reltable::RelocationRig {
 protected:
  // A whole-device image on small pages (512 + 16 bytes, two a block).
  void SetUp() override { SmallPage(4096); }
  void SmallPage(u32 blocks, u32 mainBytes = 512, u32 spareBytes = 16) {
    geometry.devBlocks = blocks;
    geometry.imgBlocks = blocks;
    geometry.pagesPerBlock = 2;
    geometry.mainWords = mainBytes;
    geometry.spareWords = spareBytes;
    geometry.blkBadMax = 100;
    host.SetImage(rig::PatternImage(geometry, blocks));
  }
  std::vector<u8> TablePage(u32 blk, int dut) {
    BadBlockMgr::DATA_MODE_E mode;
    const std::vector<const u8*> data = PageData(blk, 0, mode);
    EXPECT_EQ(mode, BadBlockMgr::DATA_MODE_SET);
    return std::vector<u8>(data[dut], data[dut] + geometry.PageBytes());
  }
  // The spare area the table page must carry: erased but the main area's ECC at bytes 6-8.
  static std::vector<u8> TableSpare(const std::vector<u8>& page, u32 spareBytes) {
    std::vector<u8> spare(spareBytes, 0xFF);
    ecc::Calculate_ECC(page.data(), &spare[6]);
    return spare;
  }
};

TEST_F(HyundaiTest, TwentyBlocksPer1024AreReservedBelowTheTwoTableBlocks) {
  Build(BBMgrHYUNDAI::kId);
  EXPECT_TRUE(HasLine(host.EventLog(), "Device Total Blocks=4096, Reserved Area Blocks = 80"));
  EXPECT_TRUE(HasLine(host.EventLog(), "User Block Start=0"));
  EXPECT_EQ(scheme->NumBlocksProgGet(), 4096u);
  const std::vector<std::pair<u32, u32>>& changes = host.BlockEnableChanges(BLOCK_OP_PROGRAM);
  ASSERT_EQ(changes.size(), 82u);
  EXPECT_EQ(changes[0], std::make_pair(4094u, 1u));
  EXPECT_EQ(changes[1], std::make_pair(4095u, 1u));
  for (u32 i = 0; i < 80; ++i) EXPECT_EQ(changes[2 + i], std::make_pair(4093u - i, 0u));
}

struct TableCase {
  BlockSet bad;
  std::vector<u8> head;  // the page's first bytes
  std::vector<std::pair<u32, u32>> translated;
};

class HyundaiTableTest : public HyundaiTest, public ::testing::WithParamInterface<TableCase> {};

TEST_P(HyundaiTableTest, BothTableBlocksCarryTheSocketsTableAndTheMapFollowsIt) {
  const TableCase& c = GetParam();
  Build(BBMgrHYUNDAI::kId);
  host.SetFailPolicy(sim::FailPolicy::AlwaysGoOn);
  ASSERT_FALSE(PowerUp({BlockSet{}, {}, c.bad, {}}));
  for (u32 blk : {4094u, 4095u}) {
    const std::vector<u8> page = TablePage(blk, 2);
    EXPECT_EQ(Part(page, 0, c.head.size()), c.head);
    EXPECT_EQ(Part(page, c.head.size(), 512 - c.head.size()), std::vector<u8>(512 - c.head.size(), 0xFF));
    EXPECT_EQ(Part(page, 512, 16), TableSpare(page, 16));
    EXPECT_EQ(Part(TablePage(blk, 0), 0, 6), (std::vector<u8>{0x81, 0x7E, 0x00, 0x00, 0xFF, 0xFF}));
  }
  for (const auto& t : c.translated) EXPECT_EQ(Phys(t.first, 2), t.second) << t.first;
}

INSTANTIATE_TEST_SUITE_P(
    On4096Blocks, HyundaiTableTest,
    ::testing::Values(TableCase{{7}, {0x81, 0x7E, 0x01, 0x00, 0x07, 0x00, 0xFD, 0x0F}, {{7, 4093}, {8, 8}}},
                      TableCase{{7, 4093},
                                {0x81, 0x7E, 0x02, 0x00, 0x07, 0x00, 0xFC, 0x0F, 0xFD, 0x0F, 0x00, 0x00},
                                {{7, 4092}, {4093, 4093}}},
                      TableCase{{7, 4094}, {0x81, 0x7E, 0x01, 0x00, 0x07, 0x00, 0xFD, 0x0F}, {{4094, 4094}}}));

TEST_F(HyundaiTest, ABadTableBlockIsReportedAndLeftOutOfTheEntries) {
  Build(BBMgrHYUNDAI::kId);
  host.SetFailPolicy(sim::FailPolicy::AlwaysGoOn);
  ASSERT_FALSE(PowerUp({BlockSet{}, {4094}, {}, {}}));
  EXPECT_TRUE(HasLine(host.EventLog(), "Not enough blocks for bad block table area 4094 on DUT3 \n"));
  ASSERT_FALSE(host.FailReports().empty());
  EXPECT_EQ(host.FailReports().back().dutMask, 2u);
}

TEST_F(HyundaiTest, OnlyPageZeroOfATableBlockIsTheTable) {
  Build(BBMgrHYUNDAI::kId);
  ASSERT_FALSE(PowerUp({}));
  BadBlockMgr::DATA_MODE_E mode;
  const std::vector<const u8*> data = PageData(4094, 1, mode);
  EXPECT_EQ(mode, BadBlockMgr::DATA_MODE_GANG);
  EXPECT_EQ(std::vector<u8>(data[0], data[0] + geometry.PageBytes()), ImagePage(4094, 1));
}

TEST_F(HyundaiTest, ALargePageTakesTheWholeSpareImage) {
  SmallPage(1024, 2048, 64);
  Build(BBMgrHYUNDAI::kId);
  ASSERT_FALSE(PowerUp({BlockSet{}, {9}, {}, {}}));
  const std::vector<u8> page = TablePage(1022, 1);
  EXPECT_EQ(Part(page, 0, 8), (std::vector<u8>{0x81, 0x7E, 0x01, 0x00, 0x09, 0x00, 0xFD, 0x03}));
  EXPECT_EQ(Part(page, 2048, 64), TableSpare(page, 64));
}

// The walk never takes the area's first block, so a full list leaves one user-area bad block unserved.
TEST_F(HyundaiTest, AUserBadBlockWithoutReplacementRefusesTheSocketAndIsNeverMappedToBlockZero) {
  SmallPage(1024);
  Build(BBMgrHYUNDAI::kId);
  BlockSet bad;
  for (u32 blk = 1; blk <= 20; ++blk) bad.insert(blk * 10);
  host.SetFailPolicy(sim::FailPolicy::AlwaysEnd);
  EXPECT_TRUE(PowerUp({BlockSet{}, {}, {}, bad}));
  EXPECT_TRUE(HasLine(host.EventLog(), "Not enough blocks for reserved 20 on DUT1 \n"));
  EXPECT_EQ(Phys(190, 3), 1003u);
  EXPECT_EQ(Phys(200, 3), 200u);
}

TEST_F(HyundaiTest, AnImageThatEndsBeforeTheLastTableBlockIsRefused) {
  SmallPage(1024);
  host.Image().resize(1023 * 2 * 528);
  Construct(BBMgrHYUNDAI::kId);
  EXPECT_HOST_ERROR(scheme->Initialize(), ALG_ERR_SETTING,
                    "Image of 1080288 bytes ends before the bad block table blocks 1022 and 1023");
}

TEST_F(HyundaiTest, TranslationRefusesBlocksPastTheDevice) {
  Build(BBMgrHYUNDAI::kId);
  ASSERT_FALSE(PowerUp({}));
  u32 phys[MAX_SOCKET_NUM] = {};
  EXPECT_HOST_ERROR(scheme->BlockNumTranslate(4096, phys), ALG_ERR_ADDRESS, "");
}

struct RefusalCase {
  u32 devBlocks;
  u32 imgBlocks;
  u32 mainBytes;
  u32 spareBytes;
  u32 code;
  std::string message;
};

class HyundaiRefusalTest : public HyundaiTest, public ::testing::WithParamInterface<RefusalCase> {};

TEST_P(HyundaiRefusalTest, WhatTheDeviceCannotHoldIsRefused) {
  const RefusalCase& c = GetParam();
  geometry.devBlocks = c.devBlocks;
  geometry.imgBlocks = c.imgBlocks;
  geometry.mainWords = c.mainBytes;
  geometry.spareWords = c.spareBytes;
  geometry.blkBadMax = 200;
  host.SetImage(rig::PatternImage(geometry, c.imgBlocks));
  Construct(BBMgrHYUNDAI::kId);
  EXPECT_HOST_ERROR(scheme->Initialize(), c.code, c.message);
}

INSTANTIATE_TEST_SUITE_P(
    Settings, HyundaiRefusalTest,
    ::testing::Values(
        RefusalCase{1024, 1025, 512, 16, ALG_ERR_SETTING, "Image blks exceed device blks"},
        RefusalCase{2, 2, 512, 16, ALG_ERR_SETTING, "UBA start block is in RBA area."},
        RefusalCase{1024, 1024, 256, 8, ALG_ERR_CONFIG,
                    "A table of 20 entries and its ECC do not fit a page of 256 + 8 bytes"},
        RefusalCase{1024, 1024, 512, 8, ALG_ERR_CONFIG,
                    "A table of 20 entries and its ECC do not fit a page of 512 + 8 bytes"},
        RefusalCase{7168, 7168, 512, 16, ALG_ERR_CONFIG,
                    "A table of 140 entries and its ECC do not fit a page of 512 + 16 bytes"}));

}  // namespace
