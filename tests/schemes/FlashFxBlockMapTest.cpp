// The FlashFX Pro 3.0 block map on the rig: the parity fields and block-size codes, the placement of the map
// pair and the replacements against a model, the map pages decoded against the model's pages, the 16-bit
// byte order and mark table, and the configurations and sockets the reserved area cannot serve.
#include <gtest/gtest.h>

#include <map>
#include <vector>

#include "hw/ByteOrder.h"

#include "FlashFxModel.h"
#include "RegistryRowTest.h"
#include "bbm/BbmTestUtil.h"
#include "ecc/HammingSixByte.h"
#include "schemes/fs/BBMgrDatalight_v3.h"
#include "schemes/fs/BBMgrDatalight_v3MVECC.h"
#include "schemes/fs/FlashFxPages.h"

namespace {
using bbmtest::HasLine;
using rig::BlockSet;

TEST(FlashFxParity, FieldsHoldAnOddNumberOfOneBits) {
  EXPECT_EQ(flashfx::InsertParityBit(4000, 31, 32, flashfx::kParityOdd), 0x80000FA0u);
  EXPECT_EQ(flashfx::InsertParityBit(96, 15, 16, flashfx::kParityOdd), 0x8060u);
  EXPECT_EQ(flashfx::InsertParityBit(17, 15, 16, flashfx::kParityOdd), 0x8011u);
  EXPECT_EQ(flashfx::InsertParityBit(0x8007, 15, 16, flashfx::kParityOdd), 0x0007u);
  EXPECT_EQ(flashfx::InsertParityBit(0x8011, 15, 16, 0), 0x0011u);
  EXPECT_EQ(flashfx::InsertParityBit(0x10, 15, 16, 0), 0x8010u);
}

TEST(FlashFxParity, BlocksFrom32KiBTo2MiBAreCodedAndOthersKeepTheirSize) {
  const std::vector<std::pair<u32, u32>> cases = {{16384, 16384}, {32768, 15}, {131072, 17},
                                                  {2097152, 21},  {98304, 98304}, {4194304, 4194304}};
  for (const auto& c : cases) EXPECT_EQ(flashfx::BlockSizeCode(c.first), c.second) << c.first;
}

class FlashFxTest : public rig::SchemeRig {
 protected:
  void Shape(u32 blocks, u32 mainBytes, u32 spareBytes, u32 pagesPerBlock, u8 busWidth = 8) {
    geometry.devBlocks = geometry.imgBlocks = blocks;
    geometry.pagesPerBlock = pagesPerBlock;
    geometry.busWidth = busWidth;
    geometry.mainWords = mainBytes * 8 / busWidth;
    geometry.spareWords = spareBytes * 8 / busWidth;
    host.SetImage(rig::PatternImage(geometry, 4));
    device = {blocks, mainBytes, spareBytes, pagesPerBlock, busWidth / 8u};
  }
  void SetUp() override { Shape(4096, 2048, 64, 64); }
  u32 Phys(u32 logBlk, int dut) {
    u32 phys[MAX_SOCKET_NUM] = {};
    scheme->BlockNumTranslate(logBlk, phys);
    return phys[dut];
  }
  u32 MapBlock() const { return device.blocks - device.Reserve(); }
  std::vector<u8> Page(u32 blk, u32 page, int dut, BadBlockMgr::DATA_MODE_E& mode) {
    ImagePageInfo window = Window(host.Image(), geometry, 0, 4);
    u8* data[MAX_SOCKET_NUM] = {};
    scheme->PageDataGet(blk, page, mode, data, window);
    if (data[dut] == nullptr) return {};
    return std::vector<u8>(data[dut], data[dut] + geometry.PageBytes());
  }
  std::vector<u8> MapPage(u32 copy, int dut) {
    BadBlockMgr::DATA_MODE_E mode;
    std::vector<u8> page = Page(MapBlock() + copy, 0, dut, mode);
    EXPECT_EQ(mode, BadBlockMgr::DATA_MODE_SET);
    return page;
  }
  // Both copies, the map blocks and each bad image block's replacement against the model.
  void ExpectModel(int dut, const BlockSet& bad) {
    const ffxmodel::Placement p = ffxmodel::ProPlacement(device, bad);
    for (u32 copy = 0; copy < 2; ++copy) {
      EXPECT_EQ(MapPage(copy, dut), ffxmodel::BmpPage(device, p.entries, copy)) << "DUT " << dut << " copy " << copy;
      EXPECT_EQ(Phys(MapBlock() + copy, dut), p.upperMapBlock - 1 + copy);
    }
    for (const auto& r : p.replacement) EXPECT_EQ(Phys(r.first, dut), r.second) << "DUT " << dut;
  }
  ffxmodel::Device device{};
};

TEST_F(FlashFxTest, AParityPositionOutsideTheFieldIsRefused) {
  for (const auto& c : {std::make_pair(-1, 32), std::make_pair(16, 16), std::make_pair(32, 32)})
    EXPECT_HOST_ERROR(flashfx::InsertParityBit(1, c.first, c.second, flashfx::kParityOdd), ALG_ERR_SETTING,
                      "parity bit location invalid");
}

TEST_F(FlashFxTest, TheMapPairAndTheReplacementsFollowTheModelOnEverySocket) {
  Build(BBMgrDatalight_v3::kId);
  const rig::DutBlocks bad = {BlockSet{}, {100, 4095}, {100, 4094}, {7, 9, 4000, 4093}};
  ASSERT_FALSE(PowerUp(bad));
  for (int dut = 0; dut < MAX_SOCKET_NUM; ++dut) ExpectModel(dut, bad[dut]);
  EXPECT_EQ(Phys(100, 1), 4092u);
  EXPECT_EQ(Phys(100, 2), 4095u);
  EXPECT_EQ(Phys(4000, 0), 4094u);
  EXPECT_EQ(Phys(4001, 0), 4095u);
  EXPECT_EQ(Phys(8, 3), 8u);
  EXPECT_TRUE(HasLine(host.EventLog(), "RBA area bad blocks - Skt:3 Index:2"));
  EXPECT_TRUE(HasLine(host.EventLog(), "RBA area bad blocks - Skt:3 Index:5F"));
}

TEST_F(FlashFxTest, TheHeaderCarriesTheReserveAndTheBlockCodeWithTheirParity) {
  Build(BBMgrDatalight_v3::kId);
  ASSERT_FALSE(PowerUp({}));
  const std::vector<u8> page = MapPage(1, 0);
  EXPECT_EQ(std::vector<u8>(page.begin() + 8, page.begin() + 32),
            (std::vector<u8>{0xA0, 0x0F, 0x00, 0x80, 0x11, 0x80, 0xFF, 0xFF, 0xA0, 0x0F, 0x00, 0x80,
                             0x11, 0x80, 0x00, 0x08, 0xFF, 0xFF, 0x60, 0x80, 0x60, 0x80, 0xFF, 0xFF}));
  EXPECT_EQ(MapPage(0, 0)[14], 0x00);
  EXPECT_TRUE(HasLine(host.EventLog(), "Max user data size = " + std::to_string(4000u * 64 * 2112) + " bytes"));
}

TEST_F(FlashFxTest, TheOtherPagesOfTheMapBlocksAreBlankAndImageBlocksComeFromTheImage) {
  Build(BBMgrDatalight_v3::kId);
  ASSERT_FALSE(PowerUp({}));
  BadBlockMgr::DATA_MODE_E mode;
  EXPECT_EQ(Page(MapBlock() + 1, 3, 2, mode), std::vector<u8>(geometry.PageBytes(), 0xFF));
  EXPECT_EQ(mode, BadBlockMgr::DATA_MODE_GANG);
  Page(2, 1, 0, mode);
  EXPECT_EQ(mode, BadBlockMgr::DATA_MODE_GANG);
  EXPECT_EQ(scheme->NumBlocksProgGet(), 4002u);
  EXPECT_EQ(scheme->NumBlocksReadGet(), 4000u);
  EXPECT_HOST_ERROR(Page(MapBlock() + 2, 0, 0, mode), ALG_ERR_ASSERT, "assert failed: bmp_copy<2 && bmp_copy>=0");
}

TEST_F(FlashFxTest, ASixteenBitBusTakesTheMainAreaExchangedAndGetsAMarkTable) {
  Shape(4096, 2048, 64, 64, 16);
  Build(BBMgrDatalight_v3::kId);
  ASSERT_FALSE(PowerUp({BlockSet{}, {}, {50}, {}}));
  const std::vector<u8> page = MapPage(0, 2);
  EXPECT_EQ(std::vector<u8>(page.begin(), page.begin() + 8),
            (std::vector<u8>{0xC0, 0xDB, 0x77, 0x95, 0x5C, 0x7A, 0x2C, 0xF7}));
  ExpectModel(2, {50});
  ASSERT_TRUE(scheme->HasSpecialBBmark());
  const u16* table = scheme->GetSpecialBBmark();
  EXPECT_EQ(std::vector<u16>(table, table + 7), (std::vector<u16>{3, 0, 3, 0, 0, 0, 15}));
}

TEST_F(FlashFxTest, AnEightBitBusHasNoMarkTable) {
  Build(BBMgrDatalight_v3::kId);
  EXPECT_FALSE(scheme->HasSpecialBBmark());
  EXPECT_EQ(scheme->GetSpecialBBmark(), nullptr);
}

TEST_F(FlashFxTest, SmallPagesWriteA512ByteMapOnTheSmallestDevice) {
  Shape(256, 512, 16, 4);
  Build(BBMgrDatalight_v3::kId);
  const rig::DutBlocks bad = {BlockSet{}, {2}, {1, 255}, {3, 252, 255}};
  ASSERT_FALSE(PowerUp(bad));
  for (int dut = 0; dut < MAX_SOCKET_NUM; ++dut) ExpectModel(dut, bad[dut]);
}

struct Refusal {
  u32 blocks, imgBlocks, mainBytes;
  const char* message;
};

class FlashFxRefusalTest : public FlashFxTest, public ::testing::WithParamInterface<Refusal> {};

TEST_P(FlashFxRefusalTest, AReserveTheImageOrTheMapCannotHoldIsRefused) {
  Shape(GetParam().blocks, GetParam().mainBytes, GetParam().mainBytes / 32, 4);
  geometry.imgBlocks = GetParam().imgBlocks;
  EXPECT_HOST_ERROR(Build(BBMgrDatalight_v3::kId), ALG_ERR_SETTING, GetParam().message);
}

INSTANTIATE_TEST_SUITE_P(
    Configurations, FlashFxRefusalTest,
    ::testing::Values(Refusal{5163, 5163, 512, "The reserved area of 121 blocks exceeds the block map's 120 entries"},
                      Refusal{4096, 90, 2048, "The reserved area of 96 blocks exceeds the image's 90 blocks"},
                      Refusal{4096, 4097, 2048, "Image blks exceed device blks"}));

TEST_F(FlashFxTest, AReserveThatJustFillsTheMapIsTaken) {
  Shape(5120, 512, 16, 4);
  Build(BBMgrDatalight_v3::kId);
  ASSERT_FALSE(PowerUp({BlockSet{}, {5119}, {}, {}}));
  ExpectModel(1, {5119});
}

TEST_F(FlashFxTest, AReserveBelowThreeBlocksHasNoPlaceForTheMapAndIsReported) {
  Shape(128 - 1, 512, 16, 4);
  host.SetFailPolicy(sim::FailPolicy::AlwaysGoOn);
  Build(BBMgrDatalight_v3::kId);
  ASSERT_FALSE(PowerUp({}));
  EXPECT_TRUE(HasLine(host.EventLog(), "No two free reserved blocks for the block map on DUT1 \n"));
  EXPECT_TRUE(MapPage(0, 0).empty());
}

TEST_F(FlashFxTest, ASocketBeyondTheReserveIsReportedAndEndsTheOperationWhenLetGoOn) {
  Shape(256, 512, 16, 4);
  Build(BBMgrDatalight_v3::kId);
  const BlockSet many = {1, 2, 3, 4, 5};
  host.SetFailPolicy(sim::FailPolicy::AlwaysEnd);
  EXPECT_TRUE(PowerUp({BlockSet{}, many, {}, {}}));
  EXPECT_TRUE(HasLine(host.EventLog(), "Reserved block array too small, need:5 blocks on DUT2 \n"));
  host.SetFailPolicy(sim::FailPolicy::AlwaysGoOn);
  EXPECT_HOST_ERROR(PowerUp({BlockSet{}, many, {}, {}}), ALG_ERR_SETTING, "BlockMapGenerate found too many blocks!\n");
}

TEST_F(FlashFxTest, ASocketWithoutAFreePairIsReportedAndSkipsTheMapPages) {
  Shape(256, 512, 16, 4);
  host.SetFailPolicy(sim::FailPolicy::AlwaysGoOn);
  Build(BBMgrDatalight_v3::kId);
  ASSERT_FALSE(PowerUp({BlockSet{}, {}, {255, 253, 251}, {}}));
  EXPECT_TRUE(HasLine(host.EventLog(), "No two free reserved blocks for the block map on DUT3 \n"));
  EXPECT_TRUE(MapPage(0, 2).empty());
  EXPECT_FALSE(MapPage(0, 1).empty());
}

// The model's page with each sector's Monahans code from spare byte 40 on, its pairs exchanged on 16 bits.
std::vector<u8> MarvellPage(const ffxmodel::Device& d, const std::map<u32, u32>& entries, u32 copy) {
  std::vector<u8> page = ffxmodel::BmpPage(d, entries, copy);
  for (u32 sector = 0; sector < d.mainBytes / 512; ++sector) {
    u8 code[6];
    ecc::ECC_Monahans_6BYTE(&page[512 * sector], code, static_cast<u8>(d.wordBytes));
    for (u32 b = 0; b < 6; ++b) page[d.mainBytes + 40 + 6 * sector + (d.wordBytes == 2 ? b ^ 1u : b)] = code[b];
  }
  return page;
}

class FlashFxMarvellTest : public FlashFxTest {
 protected:
  void ExpectMarvellModel(int dut, const BlockSet& bad) {
    const ffxmodel::Placement p = ffxmodel::MarvellPlacement(device, bad);
    for (u32 copy = 0; copy < 2; ++copy) {
      EXPECT_EQ(MapPage(copy, dut), MarvellPage(device, p.entries, copy)) << "DUT " << dut << " copy " << copy;
      EXPECT_EQ(Phys(MapBlock() + copy, dut), p.upperMapBlock - 1 + copy);
    }
    for (const auto& r : p.replacement) {
      if (r.first < MapBlock()) {
        EXPECT_EQ(Phys(r.first, dut), r.second) << "DUT " << dut;
      }
    }
  }
};

TEST_F(FlashFxMarvellTest, ThePairSitsBelowTheTopBadBlocksAndTheMapFollowsTheWalk) {
  Build(BBMgrDatalight_v3MVECC::kId);
  const rig::DutBlocks bad = {BlockSet{}, {4094}, {100, 4095}, {5, 6, 4010, 4090, 4091}};
  ASSERT_FALSE(PowerUp(bad));
  for (int dut = 0; dut < MAX_SOCKET_NUM; ++dut) ExpectMarvellModel(dut, bad[dut]);
  EXPECT_EQ(Phys(MapBlock(), 0), 4094u);
  EXPECT_EQ(Phys(MapBlock(), 1), 4092u);
  EXPECT_EQ(Phys(100, 2), 4092u) << "the fourth block from the top";
  EXPECT_EQ(Phys(5, 3), 4093u);
  EXPECT_EQ(Phys(6, 3), 4092u);
  // The reserved bad block 4010 lies below every replacement: its entry stays free.
  EXPECT_EQ(hw::LoadLE32(&MapPage(0, 3)[32 + 4 * (4095 - 4010)]), ffxmodel::kFree);
}

TEST_F(FlashFxMarvellTest, TheSpareAreaCarriesTheSectorCodesFromByte40) {
  Build(BBMgrDatalight_v3MVECC::kId);
  ASSERT_FALSE(PowerUp({}));
  const std::vector<u8> page = MapPage(0, 0);
  EXPECT_EQ(std::vector<u8>(page.begin() + 2048, page.begin() + 2048 + 40), std::vector<u8>(40, 0xFF));
  u8 code[6];
  ecc::ECC_Monahans_6BYTE(page.data() + 512, code, 1);
  EXPECT_EQ(std::vector<u8>(page.begin() + 2048 + 46, page.begin() + 2048 + 52), std::vector<u8>(code, code + 6));
}

TEST_F(FlashFxMarvellTest, ASixteenBitBusStoresEachCodePairExchanged) {
  Shape(4096, 2048, 64, 64, 16);
  Build(BBMgrDatalight_v3MVECC::kId);
  ASSERT_FALSE(PowerUp({BlockSet{}, {}, {}, {33, 4095}}));
  ExpectMarvellModel(3, {33, 4095});
}

TEST_F(FlashFxMarvellTest, ASpareAreaWithoutRoomForTheCodesIsRefused) {
  Shape(256, 512, 16, 4);
  EXPECT_HOST_ERROR(Build(BBMgrDatalight_v3MVECC::kId), ALG_ERR_SETTING,
                    "The sector ECCs need 46 spare bytes, the device has 16");
}

TEST_F(FlashFxMarvellTest, TheSizeChecksComeBeforeTheWalkAndAWalkBelowTheReserveEndsTheOperation) {
  Shape(256, 2048, 64, 4);
  Build(BBMgrDatalight_v3MVECC::kId);
  host.SetFailPolicy(sim::FailPolicy::AlwaysEnd);
  const BlockSet many = {1, 2, 3, 4, 5};
  EXPECT_TRUE(PowerUp({BlockSet{}, {}, many, {}}));
  EXPECT_TRUE(HasLine(host.EventLog(), "Reserved block array too small, need:5 blocks on DUT3 \n"));
  host.SetFailPolicy(sim::FailPolicy::AlwaysGoOn);
  EXPECT_HOST_ERROR(PowerUp({BlockSet{}, {}, many, {}}), ALG_ERR_SETTING,
                    "The reserved area cannot hold the block map and the replacements of DUT3");
  // Within the limit, but every listed block just below the candidate takes a good block with it.
  EXPECT_HOST_ERROR(PowerUp({BlockSet{}, {254, 252, 250}, {}, {}}), ALG_ERR_SETTING,
                    "The reserved area cannot hold the block map and the replacements of DUT2");
}

class FlashFxRegistryTest : public regtest::RegistryRowTest {};

TEST_P(FlashFxRegistryTest, TheRowAnswersEveryQueryAndTheObjectEndsWithItsTrace) { ExpectRow(); }

INSTANTIATE_TEST_SUITE_P(
    Rows, FlashFxRegistryTest,
    ::testing::Values(regtest::Row{BBMgrDatalight_v3::kId, "Datalight FlashFX Pro 3.0", "BBMgr_Datalight_v3.cpp",
                                   "    Datalight FlashFX Pro 3.0     \tID=0x4C  FileName=BBMgr_Datalight_v3.cpp\n",
                                   "BBMgrDatalight_v3: dtor\nBadBlockMgr: dtor\n"},
                      regtest::Row{BBMgrDatalight_v3MVECC::kId, "FlashFX Pro 3.0 with MarvelECC",
                                   "BBMgr_Datalight_v3_MVECC.cpp",
                                   "    FlashFX Pro 3.0 with MarvelECC\tID=0x8E  FileName=BBMgr_Datalight_v3_MVECC.cpp\n",
                                   "BBMgrDatalight_v3MVECC: dtor\nBadBlockMgr: dtor\n"}),
    [](const auto& info) { return "Id" + std::to_string(info.param.id); });

}  // namespace
