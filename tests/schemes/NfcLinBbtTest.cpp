// The QMP scheme whose last partition carries each socket's flash bad-block table in page 0 of its blocks: the
// golden parity, the entry bits, the 16-bit pattern bytes, where the table goes, the selection and the refusals.
#include <gtest/gtest.h>

#include <string>
#include <typeinfo>
#include <utility>
#include <vector>

#include "PartitionLayout.h"
#include "bbm/BbmTestUtil.h"
#include "schemes/partition/BBMgr_NFC_GMPF_LinBBT.h"

namespace {
using bbmtest::HasLine;
using parttest::Partition;
using rig::BlockSet;

class NfcLinBbtTest : public parttest::PartitionRig {
 protected:
  void SetUp() override {
    PartitionRig::SetUp();
    geometry.mainWords = 512;
    geometry.spareWords = 16;
    SetPartitions(parts);
  }
  void SetPartitions(const std::vector<Partition>& list) { parttest::SetQmpPartitions(host, list); }
  static std::vector<u8> Bytes(const std::vector<u8>& page, u32 from, u32 to) {
    return std::vector<u8>(page.begin() + from, page.begin() + to);
  }
};

TEST_F(NfcLinBbtTest, ItsIdentifierBuildsItsClassUnderItsName) {
  rig::ExpectRegisteredAs(BBMgr_NFC_GMPF_LinBBT::kId, "Multi-Partition w NFC an BBT", "BBMgr_NFC_GMPF_LinBBT.cpp",
                          "    Multi-Partition w NFC an BBT  \tID=0xA0  FileName=BBMgr_NFC_GMPF_LinBBT.cpp\n");
  Construct(BBMgr_NFC_GMPF_LinBBT::kId);
  EXPECT_EQ(typeid(*scheme), typeid(BBMgr_NFC_GMPF_LinBBT));
  ose::DebugOutputClear();
  scheme->DeleteObj();
  scheme = nullptr;
  EXPECT_EQ(Debug(), "BBMgr_NFC_GMPF_LinBBT: dtor\nBBMgr_Qualcomm: dtor\nBBMgr_Skip: dtor\nBadBlockMgr: dtor\n");
}

TEST_F(NfcLinBbtTest, ASocketWithoutBadBlocksGetsTheGoldenParity) {
  Build(BBMgr_NFC_GMPF_LinBBT::kId);
  PowerUp({});
  const std::vector<u8> page = PageFor(40, 0, 0);
  EXPECT_EQ(Bytes(page, 0, 512), std::vector<u8>(512, 0xFF));
  EXPECT_EQ(Bytes(page, 512, 528), (std::vector<u8>{'B', 'b', 't', '0', 0x01, 0xFF, 0xFF, 0xC8, 0x7C, 0xA1, 0xAC,
                                                    0xF5, 0xD9, 0x62, 0xB7, 0xEB}));
  EXPECT_EQ(scheme->FillBadBlocksWithZeros(), 1);
}

TEST_F(NfcLinBbtTest, EachBadBlockClearsItsBitPair) {
  Build(BBMgr_NFC_GMPF_LinBBT::kId);
  PowerUp({BlockSet{1, 2, 3}, {4}, {}, {}});
  EXPECT_EQ(PageFor(40, 0, 0)[0], 0x03);
  EXPECT_EQ(Bytes(PageFor(40, 0, 1), 0, 2), (std::vector<u8>{0xFF, 0xFC}));
}

TEST_F(NfcLinBbtTest, OnA16BitBusThePatternAndVersionGoOutAsLittleEndianWords) {
  geometry.busWidth = 16;
  geometry.mainWords = 256;
  geometry.spareWords = 8;
  Build(BBMgr_NFC_GMPF_LinBBT::kId);
  PowerUp({BlockSet{5}, {}, {}, {}});
  const std::vector<u8> page = PageFor(40, 0, 0);
  EXPECT_EQ(Bytes(page, 512, 518), (std::vector<u8>{0x62, 0x42, 0x30, 0x74, 0xFF, 0x01}));
  EXPECT_EQ(page[1], 0xF3);
}

TEST_F(NfcLinBbtTest, PageZeroOfEveryBlockOfTheLastPartitionCarriesTheTable) {
  Build(BBMgr_NFC_GMPF_LinBBT::kId);
  PowerUp({});
  EXPECT_EQ(Bytes(PageFor(40, 0, 0), 512, 516), (std::vector<u8>{'B', 'b', 't', '0'}));
  EXPECT_EQ(Bytes(PageFor(51, 0, 2), 512, 516), (std::vector<u8>{'B', 'b', 't', '0'}));
  EXPECT_EQ(PageFor(40, 1, 0), std::vector<u8>(geometry.PageBytes(), kWindowByte));
  EXPECT_EQ(PageFor(39, 0, 0), std::vector<u8>(geometry.PageBytes(), kWindowByte));
}

TEST_F(NfcLinBbtTest, WithOnlyTheFirstPartitionUsedNoPageCarriesATable) {
  SetPartitions({{2, 13, 9}});
  Build(BBMgr_NFC_GMPF_LinBBT::kId);
  PowerUp({});
  for (u32 blk : {2u, 10u, 63u}) EXPECT_EQ(PageFor(blk, 0, 0), std::vector<u8>(geometry.PageBytes(), kWindowByte));
}

TEST_F(NfcLinBbtTest, EveryBlockIsTakenOutThenTheDataBlocksBackInWithACommit) {
  Build(BBMgr_NFC_GMPF_LinBBT::kId);
  std::vector<std::pair<u32, u32>> expected;
  for (u32 blk = 0; blk < 64; ++blk) expected.push_back({blk, 0});
  for (const Partition& p : parts)
    for (u32 i = 0; i < p.length; ++i) expected.push_back({p.start + i, 1});
  EXPECT_EQ(host.BlockEnableChanges(BLOCK_OP_PROGRAM), expected);
  EXPECT_EQ(host.BlockEnableCommits(), 1u);
}

TEST_F(NfcLinBbtTest, APartitionWithoutSpareMapsItsLastBlockBehindItsEnd) {
  SetPartitions({{2, 13, 12}, {16, 39, 20}});
  Build(BBMgr_NFC_GMPF_LinBBT::kId);
  PowerUp({BlockSet{5}, {}, {}, {}});
  EXPECT_TRUE(HasLine(host.EventLog(), "Not enough blocks in partition 0 on DUT4 \n"));
  EXPECT_EQ(Translate(13, 0), 14u);
  EXPECT_HOST_ERROR(Translate(0, 0), ALG_ERR_ADDRESS, "");
}

TEST_F(NfcLinBbtTest, ADeviceOfMoreBlocksThanTheTableHoldsIsRefused) {
  geometry.devBlocks = geometry.imgBlocks = 2049;
  Construct(BBMgr_NFC_GMPF_LinBBT::kId);
  EXPECT_HOST_ERROR(scheme->Initialize(), ALG_ERR_CONFIG,
                    "The bad-block table holds 2048 blocks in a page of 528 bytes at least; the device has 2049 "
                    "blocks and pages of 528 bytes.");
}

TEST_F(NfcLinBbtTest, ATableOf2048BlocksIsAccepted) {
  geometry.devBlocks = geometry.imgBlocks = 2048;
  Build(BBMgr_NFC_GMPF_LinBBT::kId);
  PowerUp({BlockSet{2047}, {}, {}, {}});
  EXPECT_EQ(PageFor(40, 0, 0)[511], 0x3F);
}

}  // namespace
