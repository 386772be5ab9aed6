// The FlashFX Pro 3.0 block map on the rig: the parity fields and block-size codes, the placement of the map
// pair and the replacements against a model, the map pages decoded against the model's pages, the 16-bit
// byte order and mark table, and the configurations and sockets the reserved area cannot serve.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "FlashFxModel.h"
#include "RegistryRowTest.h"
#include "bbm/BbmTestUtil.h"
#include "ecc/Hamming.h"
#include "ecc/HammingSixByte.h"
#include "hw/ByteOrder.h"
#include "schemes/fs/BBMgrDatalight_v3.h"
#include "schemes/fs/BBMgrDatalight_v33.h"
#include "schemes/fs/BBMgrDatalight_v33_BCM5892.h"
#include "schemes/fs/BBMgrDatalight_v3MVECC.h"
#include "schemes/fs/BBMgrDatalight_v41.h"
#include "schemes/fs/BBMgrDatalight_v41_OMAP.h"
#include "schemes/fs/BBMgr_TI_XL_FFX3.h"
#include "schemes/fs/FlashFxPages.h"

namespace {
using bbmtest::HasLine;
using rig::BlockSet;

// The parity bit is worked out from the other bits and then set or cleared. 4000 is 0xFA0 with six
// one bits, so bit 31 is set; 0x8007 has three without bit 15, so the bit already there is
// cleared. A last argument of 0 asks for an even count: 0x8011 loses the bit, 0x10 gains it.
TEST(FlashFxParity, FieldsHoldAnOddNumberOfOneBits) {
  EXPECT_EQ(flashfx::InsertParityBit(4000, 31, 32, flashfx::kParityOdd), 0x80000FA0u);
  EXPECT_EQ(flashfx::InsertParityBit(96, 15, 16, flashfx::kParityOdd), 0x8060u);
  EXPECT_EQ(flashfx::InsertParityBit(17, 15, 16, flashfx::kParityOdd), 0x8011u);
  EXPECT_EQ(flashfx::InsertParityBit(0x8007, 15, 16, flashfx::kParityOdd), 0x0007u);
  EXPECT_EQ(flashfx::InsertParityBit(0x8011, 15, 16, 0), 0x0011u);
  EXPECT_EQ(flashfx::InsertParityBit(0x10, 15, 16, 0), 0x8010u);
}

// The code is the base-2 logarithm: 32768 gives 15 and 2097152 gives 21. 98304 lies inside the
// range but is no power of two, so it comes back as it is.
TEST(FlashFxParity, BlocksFrom32KiBTo2MiBAreCodedAndOthersKeepTheirSize) {
  const std::vector<std::pair<u32, u32>> cases = {{16384, 16384}, {32768, 15},    {131072, 17},
                                                  {2097152, 21},  {98304, 98304}, {4194304, 4194304}};
  for (const auto& c : cases) EXPECT_EQ(flashfx::BlockSizeCode(c.first), c.second) << c.first;
}

// Holds the rig's geometry and the model's device side by side, so that what the scheme hands out
// can be compared with what ffxmodel derives from the same bad blocks. A test that changes the
// reserve in one must mirror it in the other.
class FlashFxTest : public rig::SchemeRig {
 protected:
  // Sizes come in bytes and are converted to bus words for the geometry, so 2,048 bytes on 16 bits
  // are 1,024 words. The whole device struct is replaced, which drops a reserve set earlier. The
  // image holds 4 blocks, the same 4 that Page puts in its window.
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
  // The first logical block behind the image part, 4096 - 96 = 4000 by default. It and the next
  // one are the logical numbers of the two map copies, not the physical blocks they land on.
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
  using PageModel = std::function<std::vector<u8>(const std::map<u32, u32>& entries, u32 copy)>;
  // Both copies, the map blocks and each bad image block's replacement against the model.
  void ExpectPlacement(int dut, const ffxmodel::Placement& p, const PageModel& pageOf) {
    for (u32 copy = 0; copy < 2; ++copy) {
      EXPECT_EQ(MapPage(copy, dut), pageOf(p.entries, copy)) << "DUT " << dut << " copy " << copy;
      EXPECT_EQ(Phys(MapBlock() + copy, dut), p.upperMapBlock - 1 + copy);
    }
    for (const auto& r : p.replacement) {
      // A replacement listed for a block inside the reserved area is not checked through
      // translation, because the logical numbers from MapBlock on stand for the map copies there.
      if (r.first < MapBlock()) {
        EXPECT_EQ(Phys(r.first, dut), r.second) << "DUT " << dut;
      }
    }
  }
  void ExpectModel(int dut, const BlockSet& bad) {
    ExpectPlacement(dut, ffxmodel::ProPlacement(device, bad),
                    [this](const std::map<u32, u32>& e, u32 copy) { return ffxmodel::BmpPage(device, e, copy); });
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
  // The map wants two neighbouring good blocks near the top. Bad block 4095 puts the pair on 4093
  // and 4094, and 100 goes to 4092. Bad block 4094 puts it on 4092 and 4093, and the single block
  // 4095 left above serves as the replacement for 100.
  const rig::DutBlocks bad = {BlockSet{}, {100, 4095}, {100, 4094}, {7, 9, 4000, 4093}};
  ASSERT_FALSE(PowerUp(bad));
  for (int dut = 0; dut < MAX_SOCKET_NUM; ++dut) ExpectModel(dut, bad[dut]);
  EXPECT_EQ(Phys(100, 1), 4092u);
  EXPECT_EQ(Phys(100, 2), 4095u);
  EXPECT_EQ(Phys(4000, 0), 4094u);
  EXPECT_EQ(Phys(4001, 0), 4095u);
  EXPECT_EQ(Phys(8, 3), 8u);
  // Reserved blocks are logged by their distance from the last block, in hex: 4095 - 4093 = 2 and
  // 4095 - 4000 = 95 = 0x5F.
  EXPECT_TRUE(HasLine(host.EventLog(), "RBA area bad blocks - Skt:3 Index:2"));
  EXPECT_TRUE(HasLine(host.EventLog(), "RBA area bad blocks - Skt:3 Index:5F"));
}

TEST_F(FlashFxTest, TheHeaderCarriesTheReserveAndTheBlockCodeWithTheirParity) {
  Build(BBMgrDatalight_v3::kId);
  ASSERT_FALSE(PowerUp({}));
  const std::vector<u8> page = MapPage(1, 0);
  // Fields are little-endian with odd parity in the top bit: 4000 reads 0x80000FA0, the code 17
  // for blocks of 64 x 2,048 bytes reads 0x8011 and the reserve of 96 reads 0x8060. The two copies
  // are not identical: byte 14 is 0xFF in copy 1 and 0x00 in copy 0, so a page comparison must
  // name its copy.
  EXPECT_EQ(std::vector<u8>(page.begin() + 8, page.begin() + 32),
            (std::vector<u8>{0xA0, 0x0F, 0x00, 0x80, 0x11, 0x80, 0xFF, 0xFF, 0xA0, 0x0F, 0x00, 0x80,
                             0x11, 0x80, 0x00, 0x08, 0xFF, 0xFF, 0x60, 0x80, 0x60, 0x80, 0xFF, 0xFF}));
  EXPECT_EQ(MapPage(0, 0)[14], 0x00);
  EXPECT_TRUE(HasLine(host.EventLog(), "Max user data size = " + std::to_string(4000u * 64 * 2112) + " bytes"));
}

// Programming covers the 4,000 image blocks and both map blocks, reading the 4,000 alone. Logical
// 4002 would be a third copy and trips the assertion. A blank page is the same for all sockets and
// so comes in gang mode.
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
  // The flag is asserted first because the table pointer is null on an 8-bit bus and the
  // comparison reads seven entries through it.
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

// A 512-byte main area holds (512 - 32) / 4 = 120 entries behind the 32-byte header, one fewer
// than 5,163 blocks call for. The 90-block image is smaller than the reserve of 96 that is taken
// off it.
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
  // Even a socket without bad blocks is reported at this size. With the go-on policy PowerUp still
  // returns false, and the missing map shows as an empty page.
  Shape(128 - 1, 512, 16, 4);
  host.SetFailPolicy(sim::FailPolicy::AlwaysGoOn);
  Build(BBMgrDatalight_v3::kId);
  ASSERT_FALSE(PowerUp({}));
  EXPECT_TRUE(HasLine(host.EventLog(), "No two free reserved blocks for the block map on DUT1 \n"));
  EXPECT_TRUE(MapPage(0, 0).empty());
}

TEST_F(FlashFxTest, ASocketBeyondTheReserveIsReportedAndEndsTheOperationWhenLetGoOn) {
  // The fail policy decides which guard answers. If the policy ends the operation, the fail report
  // is the end of it; if it goes on, the five bad blocks reach the map builder, which stops with a
  // host error of its own.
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
  // Bad blocks 255, 253 and 251 leave 254, 252 and 250 without a good neighbour in the reserved
  // area. Three bad blocks are within the count limit, so this failure is separate from a list
  // that is too long.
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
    // The word size tells the code routine the bus order. Four sectors use spare bytes 40 to 63,
    // the last of a 64-byte area. On 16 bits b ^ 1 exchanges neighbours: for sector 0, code byte 0
    // goes to spare byte 41 and code byte 1 to spare byte 40.
    ecc::ECC_Monahans_6BYTE(&page[512 * sector], code, static_cast<u8>(d.wordBytes));
    for (u32 b = 0; b < 6; ++b) page[d.mainBytes + 40 + 6 * sector + (d.wordBytes == 2 ? b ^ 1u : b)] = code[b];
  }
  return page;
}

class FlashFxMarvellTest : public FlashFxTest {
 protected:
  void ExpectMarvellModel(int dut, const BlockSet& bad) {
    ExpectPlacement(dut, ffxmodel::MarvellPlacement(device, bad),
                    [this](const std::map<u32, u32>& e, u32 copy) { return MarvellPage(device, e, copy); });
  }
};

TEST_F(FlashFxMarvellTest, ThePairSitsBelowTheTopBadBlocksAndTheMapFollowsTheWalk) {
  Build(BBMgrDatalight_v3MVECC::kId);
  // Replacements are taken downward from below the pair. Socket 2 has 4095 bad, the pair on 4093
  // and 4094, and 100 on 4092; socket 3 keeps the pair on the top two blocks and gives 4093 and
  // 4092 to blocks 5 and 6.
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

// The boot chain on 4,096 large-page blocks with the default partitions and a device limit of 20 bad blocks.
class TiXLoaderTest : public FlashFxTest {
 protected:
  // The base SetUp runs Shape, which replaces the device struct, so the reserve must be set after
  // it. The limit of 20 goes to both the geometry and the model and puts the map's logical blocks
  // at 4096 - 20 = 4076 and 4077.
  void SetUp() override {
    FlashFxTest::SetUp();
    geometry.blkBadMax = 20;
    device.reserve = 20;
  }
  // The file system's header: 3,931 blocks, 92 of them its replacement share, 0x20000 words a block.
  ffxmodel::Header FsHeader() const { return {3839, 0, 92}; }
  // A reason longer than an event-log line comes in pieces of 85 characters (it holds no comma).
  bool LoggedInPieces(const std::string& text) const {
    for (std::size_t at = 0; at < text.size(); at += 85)
      if (!HasLine(host.EventLog(), text.substr(at, 85))) return false;
    return true;
  }
  void ExpectFsModel(int dut, const BlockSet& bad) {
    ExpectPlacement(dut, ffxmodel::MarvellPlacement(device, bad, 165), [this](const std::map<u32, u32>& e, u32 copy) {
      return ffxmodel::BmpPage(device, e, copy, FsHeader());
    });
  }
};

// Image 1 fills 0 to 51 and has block 52 as padding; image 2 fills 53 to 108 and has 109 to 164;
// the file system starts at 165. Logical 4076 and 4077 are the map copies, which brings the
// programmed count to 4078.
TEST_F(TiXLoaderTest, TheDefaultPartitionsLeaveTheirPaddingUnselected) {
  Build(BBMgr_TI_XL_FFX3::kId);
  for (u32 blk : {52u, 109u, 140u, 164u}) EXPECT_FALSE(host.BlockEnableGet(BLOCK_OP_PROGRAM, blk)) << blk;
  for (u32 blk : {0u, 51u, 53u, 108u, 165u, 4076u, 4077u})
    EXPECT_TRUE(host.BlockEnableGet(BLOCK_OP_PROGRAM, blk)) << blk;
  EXPECT_TRUE(HasLine(host.EventLog(), "1st ptn, start at blk #0, total #52 blks\n"));
  EXPECT_TRUE(HasLine(host.EventLog(), "2nd ptn, start at blk #53, total #56 blks\n"));
  EXPECT_TRUE(HasLine(host.EventLog(), "FFX ptn, start at blk #165\n"));
  EXPECT_EQ(scheme->NumBlocksProgGet(), 4078u);
  EXPECT_FALSE(scheme->HasSpecialBBmark());
}

TEST_F(TiXLoaderTest, BootImagesSkipTheirBadBlocksAndFileSystemBlocksAreReplaced) {
  Build(BBMgr_TI_XL_FFX3::kId);
  // Two rules meet on one device. A bad block in a boot image moves the rest of that image up into
  // its padding: bad block 10 sends 51 to 52, while image 2 still starts at 53. A bad block in the
  // file system moves no other block and is replaced from the reserved area.
  const rig::DutBlocks bad = {BlockSet{10}, {52, 60}, {53, 165, 170, 172, 4095}, {}};
  ASSERT_FALSE(PowerUp(bad));
  EXPECT_EQ(Phys(9, 0), 9u);
  EXPECT_EQ(Phys(10, 0), 11u);
  EXPECT_EQ(Phys(51, 0), 52u);
  EXPECT_EQ(Phys(53, 0), 53u);
  EXPECT_EQ(Phys(59, 1), 59u);
  EXPECT_EQ(Phys(60, 1), 61u);
  EXPECT_EQ(Phys(53, 2), 54u);
  EXPECT_EQ(Phys(108, 2), 109u);
  for (int dut = 0; dut < MAX_SOCKET_NUM; ++dut) ExpectFsModel(dut, bad[dut]);
  const std::vector<u8> page = MapPage(0, 2);
  // Entries count from the file-system start with odd parity in bit 31: 165 is 0 and gets the bit,
  // 170 is 5 with two one bits and gets it, 172 is 7 with three and does not. Block 4092 is entry
  // 4095 - 4092 = 3.
  EXPECT_EQ(hw::LoadLE32(&page[32 + 4 * 3]), 0x80000000u) << "block 165 replaced by 4092: entry 0";
  EXPECT_EQ(hw::LoadLE32(&page[32 + 4 * 4]), 0x80000005u);
  EXPECT_EQ(hw::LoadLE32(&page[32 + 4 * 5]), 0x00000007u);
  EXPECT_EQ(hw::LoadLE32(&page[8]), 3839u) << "eleven one bits";
  EXPECT_EQ(hw::LoadLE16(&page[12]), 0x8000u);
  EXPECT_EQ(hw::LoadLE16(&page[26]), 0x805Cu);
}

TEST_F(TiXLoaderTest, APaddingTooSmallForItsImagesBadBlocksFailsTheSocket) {
  host.SetFailPolicy(sim::FailPolicy::AlwaysEnd);
  Build(BBMgr_TI_XL_FFX3::kId);
  // Image 1 has one padding block, 52, so two bad blocks are one too many. This scheme's log names
  // sockets from the other end, index 1 as DUT3, whereas the Pro 3.0 scheme calls it DUT2.
  EXPECT_TRUE(PowerUp({BlockSet{}, {10, 20}, {}, {}}));
  EXPECT_TRUE(
      LoggedInPieces("There are too many bad blocks in Image 1 on the device need:2 blocks of padding on DUT3 \n"));
}

TEST_F(TiXLoaderTest, Image2sPaddingCountsTheBadBlocksFromItsStart) {
  // 110 blocks from 53 end at 162 and leave 163 and 164 as padding. Two bad blocks use both, which
  // puts 162 on 164; a third has no room.
  host.SetFeature("TI Partition: 2nd Image Code Size (blocks)", 110);
  host.SetFailPolicy(sim::FailPolicy::AlwaysEnd);
  Build(BBMgr_TI_XL_FFX3::kId);
  ASSERT_FALSE(PowerUp({BlockSet{}, {}, {}, {53, 70}}));
  EXPECT_EQ(Phys(53, 3), 54u);
  EXPECT_EQ(Phys(162, 3), 164u);
  EXPECT_TRUE(PowerUp({BlockSet{}, {}, {}, {53, 70, 80}}));
  EXPECT_TRUE(
      LoggedInPieces("There are too many bad blocks in Image 2 on the device need:3 blocks of padding on DUT1 \n"));
}

TEST_F(TiXLoaderTest, ABadBlockBeforeImage1IsReported) {
  host.SetFeature("TI Parition: 1st Image Start Block", 2);
  host.SetFeature("TI Partition: 1st Image Code Size (blocks)", 50);
  host.SetFailPolicy(sim::FailPolicy::AlwaysEnd);
  Build(BBMgr_TI_XL_FFX3::kId);
  EXPECT_TRUE(PowerUp({BlockSet{1}, {}, {}, {}}));
  EXPECT_TRUE(LoggedInPieces("There are 1 bad blocks before Image 1 on DUT4, which has no padding \n"));
}

struct PartitionRefusal {
  u32 img1Start, img2Start, fsStart, img1Size, img2Size;
  const char* message;
};

class TiXLoaderRefusalTest : public TiXLoaderTest, public ::testing::WithParamInterface<PartitionRefusal> {};

TEST_P(TiXLoaderRefusalTest, PartitionsThatOverlapOrWrapTheirPaddingAreRefused) {
  const PartitionRefusal& c = GetParam();
  host.SetFeature("TI Parition: 1st Image Start Block", c.img1Start);
  host.SetFeature("TI Partition: 2nd Image Start Block", c.img2Start);
  host.SetFeature("TI Partition: FS Image Start Block", c.fsStart);
  host.SetFeature("TI Partition: 1st Image Code Size (blocks)", c.img1Size);
  host.SetFeature("TI Partition: 2nd Image Code Size (blocks)", c.img2Size);
  EXPECT_HOST_ERROR(Build(BBMgr_TI_XL_FFX3::kId), ALG_ERR_SETTING, c.message);
}

// The zero sizes in the first two cases fit the empty gap, which leaves the order of the
// partitions to be refused. The next three pass a limit by one block: 54 against 53, 113 against
// 165 - 53 = 112, and 4077 against 4096 - 20 = 4076.
INSTANTIATE_TEST_SUITE_P(
    Settings, TiXLoaderRefusalTest,
    ::testing::Values(
        PartitionRefusal{53, 53, 165, 0, 56, "Image 1 followed by 2 then File System"},
        PartitionRefusal{0, 53, 53, 52, 0, "Image 1 followed by 2 then File System"},
        PartitionRefusal{0, 53, 165, 54, 56, "Image 1 of 54 blocks does not fit the 53 blocks before image 2"},
        PartitionRefusal{0, 53, 165, 52, 113,
                         "Image 2 of 113 blocks does not fit the 112 blocks before the file system"},
        PartitionRefusal{0, 53, 4077, 52, 56,
                         "The file system start 4077 lies past the 4076 blocks below the reserved area"}));

// The Pro 4.1 code of a sector: bits 14-21, 6-13, then 0-5 above two one bits.
std::vector<u8> Pro41Code(const u8* sector) {
  // The casts keep the low eight bits of each shifted value. A code of 1 gives the bytes 00 00 07,
  // a code of 0x40 gives 00 01 03.
  const u32 e = ecc::DclEccGenerate(sector, 512);
  return {static_cast<u8>(e >> 14), static_cast<u8>(e >> 6), static_cast<u8>((e & 0x3F) << 2 | 3)};
}

class FlashFx41Test : public FlashFxTest {
 protected:
  // The Pro 3.0 page of a socket without bad blocks, as the target reads it.
  std::vector<u8> PlainPage() const {
    return ffxmodel::BmpPage(device, {{0, ffxmodel::kMapBlock}, {1, ffxmodel::kMapBlock}}, 0);
  }
  // Swaps byte pairs on a 16-bit bus and does nothing on 8 bits. It undoes itself, so one helper
  // converts from stored to target order and back.
  std::vector<u8> TargetOrder(std::vector<u8> page) const {
    if (device.wordBytes == 2)
      for (std::size_t k = 0; k + 1 < page.size(); k += 2) std::swap(page[k], page[k + 1]);
    return page;
  }
  // The plain page with the status byte and both copies of each of `sectors` codes.
  std::vector<u8> WithCodes(u32 status, u32 ecc1, u32 ecc2, u32 sectors) const {
    // The codes are worked out over the bytes as the target reads them, so the page is turned to
    // target order first and back afterwards. The status byte is written after the second turn
    // because its offset is meant in stored order.
    std::vector<u8> page = TargetOrder(PlainPage());
    for (u32 k = 0; k < sectors; ++k) {
      const std::vector<u8> code = Pro41Code(&page[512 * k]);
      std::copy(code.begin(), code.end(), page.begin() + 2048 + ecc1 + 3 * k);
      std::copy(code.begin(), code.end(), page.begin() + 2048 + ecc2 + 3 * k);
    }
    page = TargetOrder(page);
    page[2048 + status] = 0x0F;
    return page;
  }
};

// The copies start at 8 and 12, four bytes apart, which leaves room for one 3-byte code before the
// other copy begins, so sector 0 alone is covered. The status byte sits just before the ECC2
// place, at 8 - 1 = 7.
TEST_F(FlashFx41Test, TheDefaultsCoverSectorZeroTwiceBesideTheStatusByte) {
  Build(BBMgrDatalight_v41::kId);
  ASSERT_FALSE(PowerUp({}));
  EXPECT_EQ(MapPage(0, 0), WithCodes(7, 12, 8, 1));
  EXPECT_EQ(MapPage(1, 0)[2048 + 7], 0x0F);
  EXPECT_TRUE(HasLine(host.EventLog(), "Two copies of ECC result stored from #12 and #8 of spare area, 0 based."));
  EXPECT_TRUE(HasLine(host.EventLog(), "Block Status is stored at #7th byte of spare area, 0 based. will be updated"));
  BadBlockMgr::DATA_MODE_E mode;
  EXPECT_EQ(Page(MapBlock(), 1, 0, mode), std::vector<u8>(geometry.PageBytes(), 0xFF));
}

TEST_F(FlashFx41Test, CopiesFarEnoughApartCoverEverySector) {
  // The 24 bytes between the copies have room for the four codes of a 2,048-byte page, 12 bytes in
  // all. The status byte moves along with the ECC2 place to 39.
  host.SetFeature("ECC1 store from", 16);
  host.SetFeature("ECC2 store from", 40);
  Build(BBMgrDatalight_v41::kId);
  ASSERT_FALSE(PowerUp({}));
  EXPECT_EQ(MapPage(0, 2), WithCodes(39, 16, 40, 4));
}

TEST_F(FlashFx41Test, ASixteenBitBusTakesTheCodesInTheTargetsOrder) {
  Shape(4096, 2048, 64, 64, 16);
  host.SetFeature("ECC1 store from", 16);
  host.SetFeature("ECC2 store from", 40);
  Build(BBMgrDatalight_v41::kId);
  ASSERT_FALSE(PowerUp({}));
  EXPECT_EQ(MapPage(0, 1), WithCodes(39, 16, 40, 4));
}

// With hardware ECC a start at 62 is accepted, although a 3-byte code there would run past the 64
// spare bytes, because no code is written. The second half builds again on the same host, whose
// settings persist, so the hardware setting has to be turned off explicitly.
TEST_F(FlashFx41Test, HardwareEccLeavesOnlyTheStatusByteAndNoHeaderEccLeavesThePro30Page) {
  host.SetFeature("Hardware ECC", 1);
  host.SetFeature("ECC1 store from", 62);
  Build(BBMgrDatalight_v41::kId);
  ASSERT_FALSE(PowerUp({}));
  std::vector<u8> expected = PlainPage();
  expected[2048 + 3] = 0x0F;
  EXPECT_EQ(MapPage(0, 3), expected);
  EXPECT_TRUE(HasLine(host.EventLog(), "HW ECC will be used for the header."));
  scheme->DeleteObj();
  scheme = nullptr;
  host.SetFeature("Hardware ECC", 0);
  host.SetFeature("FlashFX: Header ECC", 0);
  Build(BBMgrDatalight_v41::kId);
  ASSERT_FALSE(PowerUp({}));
  EXPECT_EQ(MapPage(0, 3), PlainPage());
}

TEST_F(FlashFx41Test, OmapClearsSpareByteThreeAndExpectsOnChipEccFromItsCount) {
  Build(BBMgrDatalight_v41_OMAP::kId);
  ASSERT_FALSE(PowerUp({}));
  std::vector<u8> expected = PlainPage();
  expected[2048 + 3] = 0x00;
  EXPECT_EQ(MapPage(0, 0), expected);
  EXPECT_EQ(MapPage(1, 0)[2048 + 3], 0x00);
  for (int blk : {0, 3}) EXPECT_EQ(scheme->QueryExpOnChipECCState(blk), 0) << blk;
  for (int blk : {4, 4001}) EXPECT_EQ(scheme->QueryExpOnChipECCState(blk), 15) << blk;
  EXPECT_TRUE(HasLine(host.EventLog(), "OMAP ECC result store from #2 byte of spare area, 0 based.\n"));
}

// Byte 3 in the target's order is stored byte 2 on a 16-bit bus, so the cleared byte moves and
// stored byte 3 stays 0xFF. A place of 52 does not stop the build: a warning is logged and 2 is
// used instead.
TEST_F(FlashFx41Test, OmapOnSixteenBitsClearsTheByteAsTheTargetReadsItAndRefusesAnEccPlacePastTheCodes) {
  Shape(4096, 2048, 64, 64, 16);
  host.SetFeature("OMAP ECC Block Cnt", 10);
  host.SetFeature("ECC store from", 52);
  Build(BBMgrDatalight_v41_OMAP::kId);
  ASSERT_FALSE(PowerUp({}));
  EXPECT_EQ(MapPage(0, 0)[2048 + 2], 0x00);
  EXPECT_EQ(MapPage(0, 0)[2048 + 3], 0xFF);
  EXPECT_EQ(scheme->QueryExpOnChipECCState(9), 0);
  EXPECT_EQ(scheme->QueryExpOnChipECCState(10), 15);
  EXPECT_TRUE(HasLine(host.EventLog(), "WARNNING! The value 52 of [ECC store from] is invalid, max #51 allowed\n"));
  EXPECT_TRUE(HasLine(host.EventLog(), "OMAP ECC result store from #2 byte of spare area, 0 based.\n"));
}

class FlashFxRegistryTest : public regtest::RegistryRowTest {};

TEST_P(FlashFxRegistryTest, TheRowAnswersEveryQueryAndTheObjectEndsWithItsTrace) { ExpectRow(); }

// The traces show the hierarchy: the two 4.1 schemes derive from BBMgrDatalight_v3 and the BCM5892
// one from BBMgrDatalight_v33, while the X-Loader and Marvell schemes stand directly on
// BadBlockMgr. Their first lines differ in wording, Destruct() against dtor, so a new row must
// copy its scheme's own text.
INSTANTIATE_TEST_SUITE_P(
    Rows, FlashFxRegistryTest,
    ::testing::Values(
        regtest::Row{BBMgrDatalight_v3::kId, "Datalight FlashFX Pro 3.0", "BBMgr_Datalight_v3.cpp",
                     "    Datalight FlashFX Pro 3.0     \tID=0x4C  FileName=BBMgr_Datalight_v3.cpp\n",
                     "BBMgrDatalight_v3: dtor\nBadBlockMgr: dtor\n"},
        regtest::Row{BBMgrDatalight_v33::kId, "Datalight FlashFX Pro 3.3", "BBMgr_Datalight_v33.cpp",
                     "    Datalight FlashFX Pro 3.3     \tID=0xCE  FileName=BBMgr_Datalight_v33.cpp\n",
                     "BBMgrDatalight_v33: dtor\nBadBlockMgr: dtor\n"},
        regtest::Row{BBMgrDatalight_v33_BCM5892::kId, "FlashFX Pro 3.3 with BCM5892", "BBMgr_Datalight_v33_BCM5892.cpp",
                     "    FlashFX Pro 3.3 with BCM5892  \tID=0xD0  FileName=BBMgr_Datalight_v33_BCM5892.cpp\n",
                     "BBMgrDatalight_v33_BCM5892 Destruct()\nBBMgrDatalight_v33: dtor\nBadBlockMgr: dtor\n"},
        regtest::Row{BBMgrDatalight_v41::kId, "Datalight FlashFX Pro 4.1", "BBMgr_Datalight_v41.cpp",
                     "    Datalight FlashFX Pro 4.1     \tID=0xD2  FileName=BBMgr_Datalight_v41.cpp\n",
                     "BBMgrDatalight_v41 Destruct()\nBBMgrDatalight_v3: dtor\nBadBlockMgr: dtor\n"},
        regtest::Row{BBMgrDatalight_v41_OMAP::kId, "FlashFX Pro 4.1 with OMAP", "BBMgr_Datalight_v41_OMAP.cpp",
                     "    FlashFX Pro 4.1 with OMAP     \tID=0xD4  FileName=BBMgr_Datalight_v41_OMAP.cpp\n",
                     "BBMgrDatalight_v41_OMAP Destruct()\nBBMgrDatalight_v3: dtor\nBadBlockMgr: dtor\n"},
        regtest::Row{BBMgr_TI_XL_FFX3::kId, "TI X-Loader and FFX3.0", "BBMgr_TI_XL_FFX3.cpp",
                     "    TI X-Loader and FFX3.0        \tID=0x8D  FileName=BBMgr_TI_XL_FFX3.cpp\n",
                     "BBMgr_TI_XL_FFX3: dtor\nBadBlockMgr: dtor\n"},
        regtest::Row{BBMgrDatalight_v3MVECC::kId, "FlashFX Pro 3.0 with MarvelECC", "BBMgr_Datalight_v3_MVECC.cpp",
                     "    FlashFX Pro 3.0 with MarvelECC\tID=0x8E  FileName=BBMgr_Datalight_v3_MVECC.cpp\n",
                     "BBMgrDatalight_v3MVECC: dtor\nBadBlockMgr: dtor\n"}),
    [](const auto& info) { return "Id" + std::to_string(info.param.id); });

}  // namespace
