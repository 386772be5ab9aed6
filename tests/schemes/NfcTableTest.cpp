// The generated main and mirror flash bad-block tables of the i.MX controller's sectors: the golden parities,
// the entry positions of both sectors, the 16-bit byte order, the table placement and the refusals.
#include <gtest/gtest.h>

#include <string>
#include <typeinfo>
#include <vector>

#include "PartitionLayout.h"
#include "bbm/BbmTestUtil.h"
#include "schemes/table/BBMgr_GMPF_NFC_IMX35_BBT.h"
#include "schemes/table/BBMgr_MPF_MECC.h"

namespace {
using bbmtest::HasLine;
using parttest::Partition;
using rig::BlockSet;

class NfcTableTest : public parttest::PartitionRig {
 protected:
  void SetUp() override {
    PartitionRig::SetUp();
    geometry.mainWords = 2048;
    geometry.spareWords = 64;
    SetPartitions({{0, 49, 40}, {56, 63, 2}});
  }
  void SetPartitions(const std::vector<Partition>& list) { parttest::SetQmpPartitions(host, list); }
  std::vector<u8> Bytes(const std::vector<u8>& page, u32 from, u32 to) {
    return std::vector<u8>(page.begin() + from, page.begin() + to);
  }
};

TEST_F(NfcTableTest, TheSchemesAreRegisteredUnderTheirNamesAndEndWithTheQualcommTraces) {
  rig::ExpectRegisteredAs(BBMgr_GMPF_NFC_IMX35_BBT::kId, "Generic MPF NFC BBT ECC", "BBMgr_GMPF_NFC_IMX35_BBT.cpp",
                          "    Generic MPF NFC BBT ECC       \tID=0xDC  FileName=BBMgr_GMPF_NFC_IMX35_BBT.cpp\n");
  rig::ExpectRegisteredAs(BBMgr_MPF_MECC::kId, "MPF MECC", "BBMgr_MPF_MECC.cpp",
                          "    MPF MECC                      \tID=0xEA  FileName=BBMgr_MPF_MECC.cpp  \n");
  Construct(BBMgr_MPF_MECC::kId);
  EXPECT_EQ(typeid(*scheme), typeid(BBMgr_MPF_MECC));
  ose::DebugOutputClear();
  scheme->DeleteObj();
  scheme = nullptr;
  EXPECT_EQ(Debug(), "BBMgr_Qualcomm: dtor\nBBMgr_Skip: dtor\nBadBlockMgr: dtor\n");
}

TEST_F(NfcTableTest, AnErasedSectorCarriesTheGoldenParityOfEachPattern) {
  Build(BBMgr_GMPF_NFC_IMX35_BBT::kId);
  PowerUp({});
  const std::vector<u8> main = PageFor(63, 0, 0);
  const std::vector<u8> mirror = PageFor(62, 0, 0);
  EXPECT_EQ(Bytes(main, 512, 528), (std::vector<u8>{'B', 'b', 't', '0', 0x01, 0xFF, 0xFF, 0xC8, 0x7C, 0xA1, 0xAC,
                                                    0xF5, 0xD9, 0x62, 0xB7, 0xEB}));
  EXPECT_EQ(Bytes(mirror, 512, 528), (std::vector<u8>{'1', 't', 'b', 'B', 0x01, 0xFF, 0xFF, 0xC8, 0x2B, 0x8B, 0xC6,
                                                      0x30, 0x9A, 0xEB, 0x9B, 0x35}));
  EXPECT_EQ(Bytes(main, 0, 512), std::vector<u8>(512, 0xFF));
  EXPECT_EQ(Bytes(main, 1056, main.size()), std::vector<u8>(main.size() - 1056, 0xFF));
  EXPECT_EQ(PageFor(63, 1, 0), std::vector<u8>(geometry.PageBytes(), kWindowByte));
}

TEST_F(NfcTableTest, TheMeccTablesKeepThePresetsBehindTheirFourParityBytes) {
  Build(BBMgr_MPF_MECC::kId);
  PowerUp({});
  const std::vector<u8> main = PageFor(63, 0, 0);
  EXPECT_EQ(Bytes(main, 519, 528), (std::vector<u8>{0xFF, 0xFF, 0xFF, 0xFF, 0xF5, 0xD9, 0x62, 0xB7, 0xEB}));
  EXPECT_EQ(Bytes(main, 1047, 1056), std::vector<u8>(9, 0xFF));
  EXPECT_EQ(Bytes(PageFor(62, 0, 0), 523, 528), (std::vector<u8>{0x30, 0x9A, 0xEB, 0x9B, 0x35}));
}

TEST_F(NfcTableTest, BlocksFrom2048OnFillTheSecondSector) {
  geometry.devBlocks = geometry.imgBlocks = 4096;
  SetPartitions({{0, 3999, 3900}, {4088, 4095, 2}});
  Build(BBMgr_GMPF_NFC_IMX35_BBT::kId);
  PowerUp({BlockSet{1, 2, 3, 2047, 2048, 4095}, {}, {}, {}});
  const std::vector<u8> page = PageFor(4095, 0, 0);
  EXPECT_EQ(page[0], 0x03);
  EXPECT_EQ(page[511], 0x3F);
  EXPECT_EQ(page[528], 0xFC);
  EXPECT_EQ(page[1039], 0x3F);
  EXPECT_EQ(Translate(4095, 0), 4094u);
}

TEST_F(NfcTableTest, OnA16BitBusThePageGoesOutWithItsBytePairsExchanged) {
  geometry.busWidth = 16;
  geometry.mainWords = 1024;
  geometry.spareWords = 32;
  Build(BBMgr_GMPF_NFC_IMX35_BBT::kId);
  PowerUp({BlockSet{1}, {}, {}, {}});
  const std::vector<u8> page = PageFor(63, 0, 0);
  EXPECT_EQ(Bytes(page, 512, 518), (std::vector<u8>{0x62, 0x42, 0x30, 0x74, 0xFF, 0x01}));
  EXPECT_EQ(page[0], 0xFF);
  EXPECT_EQ(page[1], 0xF3);
}

TEST_F(NfcTableTest, WithTheTablesSwitchedOffEveryPartitionIsSkipMappedAndThePagesComeFromTheImage) {
  host.SetFeature("BBT Enabled", 1);
  SetPartitions({{0, 49, 40}, {56, 63, 6}});
  Build(BBMgr_GMPF_NFC_IMX35_BBT::kId);
  PowerUp({BlockSet{56}, {}, {}, {}});
  EXPECT_EQ(PageFor(63, 0, 0), std::vector<u8>(geometry.PageBytes(), kWindowByte));
  EXPECT_EQ(Translate(56, 0), 57u);
}

TEST_F(NfcTableTest, TheMirrorGoesBelowTheMainTableWhenTheMainTableTookItsBlock) {
  Build(BBMgr_GMPF_NFC_IMX35_BBT::kId);
  EXPECT_FALSE(PowerUp({BlockSet{63}, {62}, {62, 63}, {}}));
  EXPECT_EQ(Translate(63, 0), 62u);
  EXPECT_EQ(Translate(62, 0), 61u);
  EXPECT_EQ(Translate(63, 1), 63u);
  EXPECT_EQ(Translate(62, 1), 61u);
  EXPECT_EQ(Translate(63, 2), 61u);
  EXPECT_EQ(Translate(62, 2), 60u);
  EXPECT_EQ(Translate(63, 3), 63u);
  EXPECT_EQ(Translate(62, 3), 62u);
  EXPECT_TRUE(HasLine(host.EventLog(), "Mapped socket: 4  BB/PP-table blocks to: 62 "));
  Program();
}

TEST_F(NfcTableTest, AStoredTableOnSomeSocketsOnlyReportsTheFreshOnes) {
  Build(BBMgr_GMPF_NFC_IMX35_BBT::kId);
  PowerUp({BlockSet{7}, {}, {}, {}});
  std::vector<u8> table = PageFor(63, 0, 0);
  Preload(0, 63, 0, table);
  detection = true;
  markStyle = BBMARK_TABLE;
  PowerUp({});
  EXPECT_TRUE(schemeScanAccepted);
  EXPECT_EQ(badBlocks[0], BlockSet{7});
  EXPECT_TRUE(HasLine(host.EventLog(), "Fresh and Reprogram devices are mixed 3"));
}

TEST_F(NfcTableTest, A16BitTableReadBackGivesTheBadBlocksItWasBuiltFrom) {
  geometry.busWidth = 16;
  geometry.mainWords = 1024;
  geometry.spareWords = 32;
  Build(BBMgr_MPF_MECC::kId);
  const rig::DutBlocks bad = {BlockSet{1, 30}, {2, 40}, {}, {61}};
  PowerUp(bad);
  for (int dut = 0; dut < 4; ++dut) Preload(dut, Translate(63, dut), 0, PageFor(63, 0, dut));
  detection = true;
  markStyle = BBMARK_TABLE;
  PowerUp({});
  EXPECT_TRUE(schemeScanAccepted);
  for (int dut = 0; dut < 4; ++dut) EXPECT_EQ(badBlocks[dut], bad[dut]) << "DUT " << dut;
}

struct Refusal {
  const char* name;
  std::vector<Partition> parts;
  u32 devBlocks;
  u32 code;
  const char* text;
};
class NfcTableRefusal : public NfcTableTest, public ::testing::WithParamInterface<Refusal> {};

TEST_P(NfcTableRefusal, IsRefusedAtInitialize) {
  geometry.devBlocks = geometry.imgBlocks = GetParam().devBlocks;
  SetPartitions(GetParam().parts);
  Construct(BBMgr_GMPF_NFC_IMX35_BBT::kId);
  EXPECT_HOST_ERROR(scheme->Initialize(), GetParam().code, GetParam().text);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, NfcTableRefusal,
    ::testing::Values(
        Refusal{"EndOnTheBlockCount", {{0, 64, 4}}, 64, ALG_ERR_SETTING, "Partition End Address exceeds device size."},
        Refusal{"EndBelowStart", {{10, 5, 1}}, 64, ALG_ERR_SETTING, "Partition Start address exceeds end address."},
        Refusal{"LengthAboveSize", {{0, 9, 11}}, 64, ALG_ERR_SETTING, "Partition length exceeds partition size."},
        Refusal{"Overlap", {{0, 9, 4}, {9, 20, 4}}, 64, ALG_ERR_SETTING, "Partition overlap."},
        // 4,097 blocks would put entries onto the parity of the second sector.
        Refusal{"MoreBlocksThanTheTablesHold", {{0, 9, 4}}, 4097, ALG_ERR_CONFIG,
                "The bad-block tables need pages of 1056 bytes at least and 4 to 4096 blocks; the device has 2112 "
                "bytes and 4097 blocks."}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
