// The FlashFX Pro 3.3 header scheme on the rig: the header blocks and replacements of each socket, the "dBBM5.00"
// header decoded against a model with its own CRC-32, the selection of the blocks the reserve truncates, the
// 16-bit byte order, and the sockets and settings the reserved area cannot serve.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "FlashFxModel.h"
#include "SchemeRig.h"
#include "bbm/BbmTestUtil.h"
#include "ecc/Crc.h"
#include "hw/ByteOrder.h"
#include "schemes/fs/BBMgrDatalight_v33.h"
#include "schemes/fs/BBMgrDatalight_v33_BCM5892.h"

namespace {
using bbmtest::HasLine;
using rig::BlockSet;

TEST(FlashFxHeaderCrc, TheHeaderCrcIsTheStandardCrc32) {
  const std::string check = "123456789";
  EXPECT_EQ(ecc::CalcCRC32(reinterpret_cast<const u8*>(check.data()), 9), 0xCBF43926u);
  EXPECT_EQ(ffxmodel::Crc32(std::vector<u8>(check.begin(), check.end())), 0xCBF43926u);
}

class FlashFxHeaderTest : public rig::SchemeRig {
 protected:
  void SetUp() override { Shape(4096, 2048, 64, 64); }
  void Shape(u32 blocks, u32 mainBytes, u32 spareBytes, u32 pagesPerBlock, u8 busWidth = 8) {
    geometry.devBlocks = geometry.imgBlocks = blocks;
    geometry.pagesPerBlock = pagesPerBlock;
    geometry.busWidth = busWidth;
    geometry.mainWords = mainBytes * 8 / busWidth;
    geometry.spareWords = spareBytes * 8 / busWidth;
    host.SetImage(rig::PatternImage(geometry, kImageBlocks));
  }
  // The host image stands for the image's first blocks, or for its last two from the header block on.
  static constexpr u32 kImageBlocks = 8;
  u32 WindowStart(u32 blk) const { return blk < kImageBlocks ? 0 : geometry.imgBlocks - 2; }
  u32 MainBytes() const { return geometry.mainWords * geometry.WordBytes(); }
  u32 Phys(u32 logBlk, int dut) {
    u32 phys[MAX_SOCKET_NUM] = {};
    scheme->BlockNumTranslate(logBlk, phys);
    return phys[dut];
  }
  std::vector<u8> Page(u32 blk, u32 page, int dut, BadBlockMgr::DATA_MODE_E& mode) {
    ImagePageInfo window = Window(host.Image(), geometry, WindowStart(blk), blk < kImageBlocks ? kImageBlocks : 2);
    u8* data[MAX_SOCKET_NUM] = {};
    scheme->PageDataGet(blk, page, mode, data, window);
    if (data[dut] == nullptr) return {};
    return std::vector<u8>(data[dut], data[dut] + geometry.PageBytes());
  }
  std::vector<u8> HeaderPage(int dut, u32 page = 0) {
    BadBlockMgr::DATA_MODE_E mode;
    std::vector<u8> bytes = Page(geometry.imgBlocks - 2, page, dut, mode);
    EXPECT_EQ(mode, BadBlockMgr::DATA_MODE_SET);
    return bytes;
  }
  std::vector<u8> ImagePage(u32 blk, u32 page) const {
    const u32 slot = blk - WindowStart(blk);
    const auto at = host.Image().begin() +
                    static_cast<std::ptrdiff_t>((slot * geometry.pagesPerBlock + page) * geometry.PageBytes());
    return std::vector<u8>(at, at + geometry.PageBytes());
  }
  std::vector<u8> ModelHeader(u32 reserve, u32 next, const std::map<u32, u32>& entries, u32 serial = 0) const {
    const ffxmodel::Device d = {geometry.devBlocks, MainBytes(), 0, geometry.pagesPerBlock, geometry.WordBytes()};
    return ffxmodel::Pro33Header(d, reserve, next, entries, serial);
  }
  // The image's page with its main area from the header (0xFF behind it).
  std::vector<u8> ModelPage(const std::vector<u8>& header, u32 page) const {
    std::vector<u8> expected = ImagePage(geometry.imgBlocks - 2, page);
    for (u32 k = 0; k < MainBytes(); ++k) {
      const u32 at = page * MainBytes() + k;
      expected[k] = at < header.size() ? header[at] : 0xFF;
    }
    return expected;
  }
};

TEST_F(FlashFxHeaderTest, EachSocketGetsItsHeaderBlocksReplacementsAndTable) {
  Build(BBMgrDatalight_v33::kId);
  ASSERT_FALSE(PowerUp({BlockSet{}, {4095}, {100}, {7, 4000, 4093, 4094}}));
  EXPECT_EQ(HeaderPage(0), ModelPage(ModelHeader(96, 4095, {{0, 0x10000FFFu}, {1, 0x10000FFEu}}), 0));
  EXPECT_EQ(Phys(4094, 0), 4094u);
  EXPECT_EQ(HeaderPage(1), ModelPage(ModelHeader(96, 4094, {{0, 4095}, {1, 0x10000FFEu}, {2, 0x10000FFDu}}), 0));
  EXPECT_EQ(Phys(4094, 1), 4093u);
  EXPECT_EQ(HeaderPage(2), ModelPage(ModelHeader(96, 4095, {{0, 0x10000FFFu}, {1, 0x10000FFEu}, {2, 100}}), 0));
  EXPECT_EQ(Phys(100, 2), 4093u);
  EXPECT_EQ(Phys(101, 2), 101u);
  // Block 4000 is the reserve's lowest block: like 4093 and 4094 it records itself.
  EXPECT_EQ(
      HeaderPage(3),
      ModelPage(ModelHeader(96, 4095, {{0, 0x10000FFFu}, {1, 4094}, {2, 4093}, {3, 0x10000FFCu}, {4, 7}, {95, 4000}}),
                0));
  EXPECT_EQ(Phys(4094, 3), 4092u);
  EXPECT_EQ(Phys(7, 3), 4091u);
}

TEST_F(FlashFxHeaderTest, TheReserveIsTruncatedFromTheImageButTheHeaderBlock) {
  Build(BBMgrDatalight_v33::kId);
  for (u32 blk : {4000u, 4093u, 4095u}) EXPECT_FALSE(host.BlockEnableGet(BLOCK_OP_PROGRAM, blk)) << blk;
  for (u32 blk : {3999u, 4094u}) EXPECT_TRUE(host.BlockEnableGet(BLOCK_OP_PROGRAM, blk)) << blk;
  EXPECT_EQ(scheme->NumBlocksProgGet(), 4096u);
  const std::string note =
      "Please note the blocks from #4000 to #4095 of data file will be truncated as this is bad block reserved area!\n";
  EXPECT_TRUE(HasLine(host.EventLog(), note.substr(0, 85)));
  EXPECT_TRUE(HasLine(host.EventLog(), note.substr(85)));
  EXPECT_TRUE(HasLine(host.EventLog(), "Please NOTE that LOAD FROM MASTER with this BBM might cannot work!\n"));
}

TEST_F(FlashFxHeaderTest, TheSettingsSizeTheReserveAndNameTheSerialNumber) {
  host.SetFeature("BB: max allowed", 40);
  host.SetFeature("Serial Number", 0x12345678);
  Build(BBMgrDatalight_v33::kId);
  ASSERT_FALSE(PowerUp({}));
  EXPECT_EQ(HeaderPage(0), ModelPage(ModelHeader(40, 4095, {{0, 0x10000FFFu}, {1, 0x10000FFEu}}, 0x12345678), 0));
}

TEST_F(FlashFxHeaderTest, AMaximumOfTheDevicesSizeIsIgnored) {
  host.SetFeature("BB: max allowed", 4096);
  Build(BBMgrDatalight_v33::kId);
  ASSERT_FALSE(PowerUp({}));
  EXPECT_EQ(HeaderPage(0).size(), geometry.PageBytes());
  EXPECT_EQ(hw::LoadLE16(&HeaderPage(0)[20]), 98u);
}

TEST_F(FlashFxHeaderTest, ALongTableSpansPagesAndASixteenBitBusTakesItExchanged) {
  Shape(4096, 512, 16, 32, 16);
  host.SetFeature("BB: max allowed", 200);
  Build(BBMgrDatalight_v33::kId);
  ASSERT_FALSE(PowerUp({BlockSet{}, {9}, {}, {}}));
  std::vector<u8> header = ModelHeader(200, 4095, {{0, 0x10000FFFu}, {1, 0x10000FFEu}, {2, 9}});
  for (std::size_t k = 0; k + 1 < header.size(); k += 2) std::swap(header[k], header[k + 1]);
  for (u32 page = 0; page < 2; ++page) EXPECT_EQ(HeaderPage(1, page), ModelPage(header, page)) << page;
  BadBlockMgr::DATA_MODE_E mode;
  Page(4094, 2, 1, mode);
  EXPECT_EQ(mode, BadBlockMgr::DATA_MODE_GANG);
}

TEST_F(FlashFxHeaderTest, AHeaderLongerThanTheBlockIsRefused) {
  Shape(256, 512, 16, 2);
  host.SetFeature("BB: max allowed", 250);
  EXPECT_HOST_ERROR(Build(BBMgrDatalight_v33::kId), ALG_ERR_SETTING,
                    "The bad block header needs 3 pages, a block has 2");
}

TEST_F(FlashFxHeaderTest, ASocketWithoutHeaderBlocksIsReportedAndSkipsTheHeaderPages) {
  Shape(256, 512, 16, 4);
  host.SetFailPolicy(sim::FailPolicy::AlwaysGoOn);
  Build(BBMgrDatalight_v33::kId);
  ASSERT_FALSE(PowerUp({BlockSet{}, {251, 252, 253, 254, 255}, {}, {}}));
  EXPECT_TRUE(HasLine(host.EventLog(), "FAILED to found m_HeaderPhyBlockNext at dut1"));
  EXPECT_TRUE(HeaderPage(1).empty());
  EXPECT_FALSE(HeaderPage(0).empty());
}

TEST_F(FlashFxHeaderTest, ReplacementsBelowTheReservedAreaEndTheOperation) {
  Shape(256, 512, 16, 4);
  Build(BBMgrDatalight_v33::kId);
  EXPECT_HOST_ERROR(PowerUp({BlockSet{}, {}, {1, 2, 3, 4, 5, 255}, {}}), ALG_ERR_SETTING,
                    "The reserved area cannot hold the replacements of DUT3");
}

std::vector<u8> Exchanged(std::vector<u8> bytes) {
  for (std::size_t k = 0; k + 1 < bytes.size(); k += 2) std::swap(bytes[k], bytes[k + 1]);
  return bytes;
}

TEST_F(FlashFxHeaderTest, Bcm5892LargePagesCarryTheTagTheSectorCodesAndTheTagCode) {
  Build(BBMgrDatalight_v33_BCM5892::kId);
  ASSERT_FALSE(PowerUp({BlockSet{}, {77}, {}, {}}));
  const std::vector<u8> model = ModelPage(ModelHeader(96, 4095, {{0, 0x10000FFFu}, {1, 0x10000FFEu}, {2, 77}}), 0);
  const std::vector<u8> page = HeaderPage(1);
  EXPECT_EQ(page, ffxmodel::WithBcmSpare(model, 2048, 32));
  EXPECT_EQ(std::vector<u8>(page.begin() + 2049, page.begin() + 2054), (std::vector<u8>{0x0F, 0x42, 0x64, 0xD9, 0x12}));
  EXPECT_EQ(std::vector<u8>(page.begin() + 2048 + 46, page.end()),
            std::vector<u8>(model.begin() + 2048 + 46, model.end()));
  EXPECT_TRUE(HasLine(host.EventLog(), "ECC result store from #32 byte of spare area, 0 based.\n"));
  BadBlockMgr::DATA_MODE_E mode;
  EXPECT_EQ(Page(5, 0, 1, mode), ImagePage(5, 0));
}

TEST_F(FlashFxHeaderTest, Bcm5892SmallSixteenBitPagesAreCodedInTheTargetsOrder) {
  Shape(4096, 512, 16, 32, 16);
  Build(BBMgrDatalight_v33_BCM5892::kId);
  ASSERT_FALSE(PowerUp({}));
  const std::vector<u8> header = Exchanged(ModelHeader(96, 4095, {{0, 0x10000FFFu}, {1, 0x10000FFEu}}));
  EXPECT_EQ(HeaderPage(2), Exchanged(ffxmodel::WithBcmSpare(Exchanged(ModelPage(header, 0)), 512, 8)));
}

TEST_F(FlashFxHeaderTest, Bcm5892TakesAnEccPlaceWhoseBytesEndInTheSpareArea) {
  const struct {
    u32 value;
    u32 used;
    const char* warning;
  } cases[] = {{50, 50, nullptr},
               {51, 32, "WARNNING! The value 51 of [ECC store from] is invalid, max #50 allowed\n"},
               {60, 32, "WARNNING! The value 60 of [ECC store from] is invalid, max #50 allowed\n"}};
  for (const auto& c : cases) {
    host.SetFeature("ECC store from", c.value);
    Build(BBMgrDatalight_v33_BCM5892::kId);
    ASSERT_FALSE(PowerUp({}));
    EXPECT_EQ(
        HeaderPage(0),
        ffxmodel::WithBcmSpare(ModelPage(ModelHeader(96, 4095, {{0, 0x10000FFFu}, {1, 0x10000FFEu}}), 0), 2048, c.used))
        << c.value;
    if (c.warning != nullptr) {
      EXPECT_TRUE(HasLine(host.EventLog(), c.warning));
    }
    scheme->DeleteObj();
    scheme = nullptr;
  }
}

TEST_F(FlashFxHeaderTest, Bcm5892RefusesOtherPageSizes) {
  Shape(1024, 4096, 128, 4);
  EXPECT_HOST_ERROR(Build(BBMgrDatalight_v33_BCM5892::kId), ALG_ERR_SETTING, "Page size note supported yet!\n");
}

}  // namespace
