// The bad-block table taken from the image: the patched page on both bus widths, the selection, the table
// block's placement, the stored tables read back at power-up and the refusals.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "PartitionLayout.h"
#include "bbm/BbmTestUtil.h"
#include "ecc/Hamming.h"
#include "schemes/table/BBMgr_GMPF_NFC_IMX_ECC_BBT.h"

namespace {
using bbmtest::HasLine;
using parttest::Partition;
using rig::BlockSet;

constexpr u32 kId = BBMgr_GMPF_NFC_IMX_ECC_BBT::kId;
const std::vector<u8> kSignature = {'B', 'b', 't', '0', 0x01, 0xFF};

class NfcImageTableTest : public parttest::PartitionRig {
 protected:
  void SetUp() override {
    PartitionRig::SetUp();
    geometry.mainWords = 512;
    geometry.spareWords = 16;
    SetPartitions({{0, 49, 40}, {56, 63, 2}});
  }
  void SetPartitions(const std::vector<Partition>& list) { parttest::SetQmpPartitions(host, list); }
  static std::vector<u8> Bytes(const std::vector<u8>& page, u32 from, u32 to) {
    return std::vector<u8>(page.begin() + from, page.begin() + to);
  }
  // What PageDataGet hands socket dut for page 0 of the last block, the image page beginning with the pattern.
  std::vector<u8> TablePageFor(int dut) {
    std::vector<u8> buffer(geometry.BlockBytes(), kWindowByte);
    std::memcpy(buffer.data(), kSignature.data(), kSignature.size());
    const u32 last = geometry.devBlocks - 1;
    ImagePageInfo window = Window(buffer, geometry, last, 1);
    BadBlockMgr::DATA_MODE_E mode = BadBlockMgr::DATA_MODE_GANG;
    u8* data[MAX_SOCKET_NUM] = {};
    scheme->PageDataGet(last, 0, mode, data, window);
    EXPECT_EQ(mode, BadBlockMgr::DATA_MODE_SET);
    return std::vector<u8>(data[dut], data[dut] + geometry.PageBytes());
  }
  // Each socket's table page where the scheme put it, as a job before the next one left it.
  void StoreTables(const rig::DutBlocks& bad) {
    PowerUp(bad);
    for (int dut = 0; dut < 4; ++dut) Preload(dut, Translate(63, dut), 0, TablePageFor(dut));
  }
  void PowerUpReadingTables() {
    detection = true;
    markStyle = BBMARK_TABLE;
    PowerUp({});
  }
};

TEST_F(NfcImageTableTest, TheSchemeIsRegisteredUnderItsName) {
  rig::ExpectRegisteredAs(kId, "Generic MPF NFC_IMX_ECC & BBT", "BBMgr_GMPF_NFC_IMX_ECC_BBT.cpp",
                          "    Generic MPF NFC_IMX_ECC & BBT \tID=0xAD  FileName=BBMgr_GMPF_NFC_IMX_ECC_BBT.cpp\n");
}

// 512-byte pages: q = 128, the entries of 512 blocks before the pattern.
TEST_F(NfcImageTableTest, TheImagePageGetsTheSocketsEntriesThePatternAndBothParities) {
  Build(kId);
  PowerUp({BlockSet{1, 7, 62}, {}, {}, {}});
  const std::vector<u8> page = TablePageFor(0);
  std::vector<u8> entries(128, 0xFF);
  entries[0] = 0xF3;
  entries[1] = 0x3F;
  entries[15] = 0xCF;
  EXPECT_EQ(Bytes(page, 0, 128), entries);
  EXPECT_EQ(Bytes(page, 128, 134), kSignature);
  std::vector<u8> covered = page;
  std::fill(covered.begin() + 134, covered.begin() + 139, kWindowByte);
  const u32 pageParity = ecc::make_ecc_512byte(covered.data());
  const u32 patternParity = ecc::make_ecc_3byte(page.data() + 128);
  EXPECT_EQ(Bytes(page, 134, 139), (std::vector<u8>{static_cast<u8>(pageParity), static_cast<u8>(pageParity >> 8),
                                                    static_cast<u8>(pageParity >> 16), static_cast<u8>(patternParity),
                                                    static_cast<u8>(patternParity >> 8)}));
  EXPECT_EQ(Bytes(page, 139, page.size()), std::vector<u8>(page.size() - 139, kWindowByte));
  EXPECT_EQ(Bytes(TablePageFor(1), 0, 128), std::vector<u8>(128, 0xFF));
  EXPECT_EQ(PageFor(63, 1, 0), std::vector<u8>(geometry.PageBytes(), kWindowByte));
  EXPECT_EQ(PageFor(62, 0, 0), std::vector<u8>(geometry.PageBytes(), kWindowByte));
}

// 1,024-word pages: q = 256; the page goes out with its byte pairs exchanged.
TEST_F(NfcImageTableTest, OnA16BitBusThePatternSitsAtAQuarterOfThePageWordsSwapped) {
  geometry.busWidth = 16;
  geometry.mainWords = 1024;
  geometry.spareWords = 32;
  Build(kId);
  PowerUp({BlockSet{1}, {}, {}, {}});
  const std::vector<u8> page = TablePageFor(0);
  EXPECT_EQ(Bytes(page, 256, 262), (std::vector<u8>{'b', 'B', '0', 't', 0xFF, 0x01}));
  EXPECT_EQ(page[0], 0xFF);
  EXPECT_EQ(page[1], 0xF3);
  const u32 patternParity = ecc::make_ecc_3byte(page.data() + 256);
  EXPECT_EQ(page[265], static_cast<u8>(patternParity));
  EXPECT_EQ(page[266], static_cast<u8>(patternParity >> 8));
}

TEST_F(NfcImageTableTest, AnImageWithoutThePatternIsRefused) {
  Build(kId);
  PowerUp({});
  EXPECT_HOST_ERROR(PageFor(63, 0, 0), ALG_ERR_CONFIG, "Bbt0 Signature not found in image.bin");
  EXPECT_TRUE(HasLine(host.EventLog(), "BB-TABLE not found in image.bin - 0"));
}

TEST_F(NfcImageTableTest, EveryPartitionIsSelectedFromItsStartAndTheTableBlockGoesBelowBadTopBlocks) {
  SetPartitions({{0, 49, 40}, {56, 63, 2}});
  Build(kId);
  EXPECT_TRUE(host.BlockEnableGet(BLOCK_OP_PROGRAM, 56));
  EXPECT_TRUE(host.BlockEnableGet(BLOCK_OP_PROGRAM, 57));
  EXPECT_FALSE(host.BlockEnableGet(BLOCK_OP_PROGRAM, 58));
  EXPECT_FALSE(host.BlockEnableGet(BLOCK_OP_PROGRAM, 50));
  EXPECT_FALSE(PowerUp({BlockSet{}, {63, 62}, {}, {}}));
  EXPECT_EQ(Translate(63, 1), 61u);
  EXPECT_EQ(Translate(62, 1), 62u);
  EXPECT_EQ(Translate(63, 0), 63u);
  EXPECT_TRUE(HasLine(host.EventLog(), "Mapped socket: 3  BB/PP-table blocks to: 61 "));
  u32 phys[4] = {};
  EXPECT_EQ(scheme->GetPreProgBlock(0, phys), 63u);
  EXPECT_EQ(phys[1], 61u);
  EXPECT_TRUE(HasLine(host.EventLog(), "GMPF_NFC_IMX_ECC- PreProgram (BB-table) Block # 63 "));
  EXPECT_TRUE(host.FailReports().empty());
}

// The table block is written only when selected, so the table partition is selected whole; its other blocks
// take their image blocks unmapped, and a bad block among them leaves the socket without room.
TEST_F(NfcImageTableTest, ABadBlockInATablePartitionSelectedWholeFailsTheSocket) {
  SetPartitions({{0, 49, 40}, {60, 63, 4}});
  Build(kId);
  PowerUp({BlockSet{}, {63}, {}, {}});
  EXPECT_TRUE(HasLine(host.EventLog(), "Not enough blocks in partition 1 on DUT3 \n"));
  ASSERT_EQ(host.FailReports().size(), 1u);
  EXPECT_EQ(host.FailReports()[0].dutMask, 1u << 1);
}

TEST_F(NfcImageTableTest, ThePartitionReportsWaitForTheDebugSetting) {
  Build(kId);
  PowerUp({BlockSet{3}, {}, {}, {}});
  EXPECT_FALSE(HasLine(host.EventLog(), "Skt P StartB EndB Size BB"));
  host.SetFeature("Debug Messages in Eventlog", 1);
  PowerUp({BlockSet{3}, {}, {}, {}});
  EXPECT_TRUE(HasLine(host.EventLog(), "Skt P StartB EndB Size BB"));
  EXPECT_TRUE(HasLine(host.EventLog(), "  4 0    0   49   40    1"));
  EXPECT_TRUE(HasLine(host.EventLog(), "SKT:4, Blocks mapped 3 --> 4"));
}

TEST_F(NfcImageTableTest, TheStoredTablesGiveTheBadBlocksTheyWereBuiltFrom) {
  Build(kId);
  const rig::DutBlocks bad = {BlockSet{1, 30}, {2, 40, 63}, {}, {61}};
  StoreTables(bad);
  PowerUpReadingTables();
  EXPECT_TRUE(schemeScanAccepted);
  for (int dut = 0; dut < 4; ++dut) EXPECT_EQ(badBlocks[dut], bad[dut]) << "DUT " << dut;
  EXPECT_TRUE(HasLine(host.EventLog(), "GMPF_NFC_IMX_ECC- Searching BBTABLE pageindex:#0 200"));
}

TEST_F(NfcImageTableTest, TablesInTwoOfTheSearchedBlocksAreCombined) {
  Build(kId);
  PowerUp({BlockSet{5}, {}, {}, {}});
  Preload(0, 60, 0, TablePageFor(0));
  PowerUp({BlockSet{9}, {}, {}, {}});
  Preload(0, 63, 0, TablePageFor(0));
  PowerUpReadingTables();
  EXPECT_EQ(badBlocks[0], (BlockSet{5, 9}));
}

TEST_F(NfcImageTableTest, WithoutAnyStoredTableTheMarkScanRuns) {
  Build(kId);
  detection = true;
  markStyle = BBMARK_TABLE;
  PowerUp({BlockSet{4}, {}, {}, {}});
  EXPECT_FALSE(schemeScanAccepted);
  EXPECT_EQ(badBlocks[0], BlockSet{4});
}

// A device exchanged between two power-ups has no table of its own, whatever the one before it had.
TEST_F(NfcImageTableTest, ASocketWhoseDeviceLostItsTableIsReportedAtTheNextPowerUp) {
  Build(kId);
  StoreTables({BlockSet{7}, {8}, {}, {}});
  PowerUpReadingTables();
  EXPECT_TRUE(host.FailReports().empty());
  Preload(1, 63, 0, std::vector<u8>(geometry.PageBytes(), 0xFF));
  PowerUpReadingTables();
  EXPECT_TRUE(HasLine(host.EventLog(), "Fresh and Reprogram devices are mixed 3"));
  ASSERT_EQ(host.FailReports().size(), 1u);
  EXPECT_EQ(host.FailReports()[0].dutMask, 1u << 1);
}

// The table lists the block it was read from: the block is never taken as bad; the debug setting decides the
// table block's program enable.
struct OwnBlockCase {
  const char* name;
  u32 debug;
  const char* line;
  bool enabled;
};
class NfcImageTableOwnBlock : public NfcImageTableTest, public ::testing::WithParamInterface<OwnBlockCase> {};

TEST_P(NfcImageTableOwnBlock, IsLeftOutOfTheBadBlocks) {
  Build(kId);
  StoreTables({BlockSet{63}, {}, {}, {}});
  const std::vector<u8> listingItsOwnBlock = TablePageFor(0);
  Preload(0, 62, 0, std::vector<u8>(geometry.PageBytes(), 0xFF));
  Preload(0, 63, 0, listingItsOwnBlock);
  host.SetFeature("Debug Messages in Eventlog", GetParam().debug);
  PowerUpReadingTables();
  EXPECT_TRUE(schemeScanAccepted);
  EXPECT_EQ(badBlocks[0], BlockSet{});
  if (GetParam().line != nullptr) {
    EXPECT_TRUE(HasLine(host.EventLog(), GetParam().line));
  }
  EXPECT_EQ(host.BlockEnableGet(BLOCK_OP_PROGRAM, 63), GetParam().enabled);
}

INSTANTIATE_TEST_SUITE_P(
    Debug, NfcImageTableOwnBlock,
    ::testing::Values(OwnBlockCase{"Off", 0, nullptr, false},
                      OwnBlockCase{"Reports", 1,
                                   "BBmark found: s:0 b:63 i:3, Disabling Erase & Program for BBTABLE block.", false},
                      OwnBlockCase{"Traces", 2,
                                   "BBmark found: s:0 b:63 i:3, Enabling Erase & Program for BBTABLE block.", true}),
    [](const auto& info) { return std::string(info.param.name); });

struct Refusal {
  const char* name;
  std::vector<Partition> parts;
  u32 busWidth, mainWords, spareWords, devBlocks;
  u32 code;
  const char* text;
};
class NfcImageTableRefusal : public NfcImageTableTest, public ::testing::WithParamInterface<Refusal> {};

TEST_P(NfcImageTableRefusal, IsRefusedAtInitialize) {
  geometry.busWidth = GetParam().busWidth;
  geometry.mainWords = GetParam().mainWords;
  geometry.spareWords = GetParam().spareWords;
  geometry.devBlocks = geometry.imgBlocks = GetParam().devBlocks;
  SetPartitions(GetParam().parts);
  Construct(kId);
  EXPECT_HOST_ERROR(scheme->Initialize(), GetParam().code, GetParam().text);
}

constexpr u32 kUnused = 0xFFFFFFFFu;
INSTANTIATE_TEST_SUITE_P(
    Cases, NfcImageTableRefusal,
    ::testing::Values(
        Refusal{"EndOnTheBlockCount", {{0, 64, 4}}, 8, 512, 16, 64, ALG_ERR_SETTING,
                "Partition End Address exceeds device size."},
        Refusal{"AnUnusedPartitionBeforeAUsedOne",
                {{0, 9, 4}, {kUnused, kUnused, 0}, {20, 30, 4}},
                8,
                512,
                16,
                64,
                ALG_ERR_SETTING,
                "Partition overlap."},
        // q = 256: 1,024 blocks before the pattern.
        Refusal{"MoreBlocksThanTheTableHolds", {{0, 9, 4}}, 16, 1024, 32, 4096, ALG_ERR_CONFIG,
                "The bad-block table needs pages of 512 bytes at least and 4 to 1024 blocks; the device has 2112 "
                "bytes and 4096 blocks."},
        Refusal{"PagesBelowTheParitysBytes", {{0, 9, 4}}, 8, 256, 8, 64, ALG_ERR_CONFIG,
                "The bad-block table needs pages of 512 bytes at least and 4 to 256 blocks; the device has 264 "
                "bytes and 64 blocks."}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
