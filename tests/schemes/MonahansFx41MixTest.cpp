/*
 * These tests run a scheme that splits the device into a front area, a FlashFX area behind it and
 * a pool of replacement blocks at the end, and passes each request to the child for its area. The
 * fixture sets geometry, image and pool size first, as Build reads them. A test then powers up
 * with chosen bad blocks and compares translations and pages with separate models. The FlashFX
 * model counts from the start of its own area, so block numbers are shifted by the front area's
 * size on the way in and out.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "FlashFxModel.h"
#include "RelocationTableRig.h"
#include "alg/LM_Phapi.h"
#include "bbm/BbmTestUtil.h"
#include "schemes/table/BBMgr_Monahans_FX41_MIX.h"

namespace {
using bbmtest::HasLine;
using rig::BlockSet;

// Six is also what the scheme takes without its feature, so most tests leave that feature unset.
constexpr u32 kFront = 6;
constexpr u32 kPool = 16;
// These are the first eight spare bytes expected on both map pages, compared apart from the main
// area.
const std::vector<u8> kStamp = {0xFF, 0xFF, 0x8A, 0x0C, 0x13, 0x0F, 0xBB, 0xBB};

class MonahansFx41MixTest : public reltable::RelocationRig {
 protected:
  void SetUp() override { Shape(1024, 1024); }
  // Two pages a block keep the image small; `imageBlocks` of it are in the host's buffer.
  void Shape(u32 blocks, u32 imageBlocks) {
    // The image may be shorter than the device, which keeps the 4096-block case small. A test must
    // then read image pages from the loaded blocks alone.
    geometry.devBlocks = geometry.imgBlocks = blocks;
    geometry.pagesPerBlock = 2;
    geometry.mainWords = 2048;
    geometry.spareWords = 64;
    geometry.blkBadMax = 20;
    host.SetImage(rig::PatternImage(geometry, imageBlocks));
    host.SetFeature("MON: Number of Reserved blocks", kPool);
  }
  // The FlashFX area as its child sees it.
  ffxmodel::Device Fx41Device() const {
    // With 1024 blocks the area has 1024 - 6 - 16 = 1002.
    return {geometry.devBlocks - kFront - kPool, 2048, 64, geometry.pagesPerBlock, 1};
  }
  // This is the image block number of the first map copy, right behind the area's data blocks. The
  // physical place is higher up, at the top of the area when no block is bad.
  u32 MapStart() const { return kFront + Fx41Device().blocks - Fx41Device().Reserve(); }
  std::vector<u8> PageOf(u32 blk, u32 page, int dut) {
    BadBlockMgr::DATA_MODE_E mode;
    const std::vector<const u8*> data = PageData(blk, page, mode);
    return std::vector<u8>(data[dut], data[dut] + geometry.PageBytes());
  }
};

TEST_F(MonahansFx41MixTest, EachAreaIsTranslatedByItsChildAndTheFlashFxAreaIsShiftedBehindTheFrontArea) {
  Build(BBMgr_Monahans_FX41_MIX::kId);
  const rig::DutBlocks bad = {BlockSet{}, {100}, {3, 1020}, {7, 200}};
  ASSERT_FALSE(PowerUp(bad));
  EXPECT_EQ(scheme->NumBlocksProgGet(), MapStart() + 2);
  EXPECT_EQ(scheme->NumBlocksReadGet(), MapStart() + 2);
  // Block 3 is bad on DUT 2 and lies in the front area, so its replacement comes from the top of
  // the device, with the bad pool block 1020 taken into account. DUT 0 keeps block 3.
  EXPECT_EQ(Phys(3, 2), reltable::RankedBlockDown(bad[2], 1, 1024));
  EXPECT_EQ(Phys(3, 0), 3u);
  for (int dut = 0; dut < MAX_SOCKET_NUM; ++dut) {
    BlockSet fxBad;
    // The model gets only bad blocks of its own area, in its own numbers. On DUT 3 blocks 7 and
    // 200 become 1 and 194, while 3 and 1020 on DUT 2 are left out.
    for (u32 blk : bad[dut])
      if (blk >= kFront && blk < 1024 - kPool) fxBad.insert(blk - kFront);
    const ffxmodel::Placement p = ffxmodel::ProPlacement(Fx41Device(), fxBad);
    for (const auto& r : p.replacement) EXPECT_EQ(Phys(r.first + kFront, dut), r.second + kFront) << dut;
    for (u32 copy = 0; copy < 2; ++copy) {
      // The two copies sit next to each other, with the second on the upper map block.
      EXPECT_EQ(Phys(MapStart() + copy, dut), p.upperMapBlock - 1 + copy + kFront) << dut;
      const std::vector<u8> page = PageOf(MapStart() + copy, 0, dut);
      const std::vector<u8> model = ffxmodel::BmpPage(Fx41Device(), p.entries, copy);
      EXPECT_EQ(Part(page, 0, 2048), Part(model, 0, 2048)) << dut;
      EXPECT_EQ(Part(page, 2048, 8), kStamp) << dut;
    }
  }
  EXPECT_EQ(Phys(kFront, 1), kFront);
  // The bad block of the FlashFX area is listed in the front area's table too, with a pool replacement.
  EXPECT_EQ(Part(TablePage(1), 0, 8), Part(reltable::TableBytes({{100, 1023}}, kPool), 0, 8));
}

TEST_F(MonahansFx41MixTest, PagesOutsideTheMapPagesAreTheImagePagesAndTheTablePageIsTheFrontAreas) {
  Build(BBMgr_Monahans_FX41_MIX::kId);
  ASSERT_FALSE(PowerUp({BlockSet{}, {}, {10}, {}}));
  EXPECT_EQ(PageOf(1, 0, 0), ImagePage(1, 0));
  EXPECT_EQ(PageOf(7, 1, 3), ImagePage(7, 1));
  // Block 10 belongs to the FlashFX area, yet the front area's table lists it with the topmost
  // pool block. From byte 68 on, the compared bytes are those of the image, so the table replaces
  // just the start of the page.
  EXPECT_EQ(Part(TablePage(2), 0, 8), Part(reltable::TableBytes({{10, 1023}}, kPool), 0, 8));
  EXPECT_EQ(Part(TablePage(2), 68, 100), Part(ImagePage(0, LastPage()), 68, 100));
  // The map takes page 0 of its block, and page 1 still comes from the image.
  EXPECT_EQ(PageOf(MapStart(), 1, 2), ImagePage(MapStart(), 1));
}

TEST_F(MonahansFx41MixTest, TheFrontAreaIsWrittenWithoutOnChipEccAndTheRestWithIt) {
  Build(BBMgr_Monahans_FX41_MIX::kId);
  for (int blk : {0, 5}) EXPECT_EQ(scheme->QueryExpOnChipECCState(blk), 0) << blk;
  // The number -1 gets the same answer as the blocks behind the front area.
  for (int blk : {6, 1000, -1}) EXPECT_EQ(scheme->QueryExpOnChipECCState(blk), 15) << blk;
}

TEST_F(MonahansFx41MixTest, WithoutItsFeaturesTheAreasAreSixAndFiveAndTheFrontChildStillNeedsItsPool) {
  // SetUp has set this feature, so it must be cleared to see the default sizes.
  host.ClearFeature("MON: Number of Reserved blocks");
  Construct(BBMgr_Monahans_FX41_MIX::kId);
  EXPECT_HOST_ERROR(scheme->Initialize(), ALG_ERR_SETTING, "Missed Special Feature 'MON: Number of Reserved blocks'");
  const std::string line =
      "Monahans Managed Area takes #6 blocks(in the front of the chip) and reserved #5 blocks for BB(at the end of "
      "the chip)\n";
  // The sizes are logged before the front child refuses. The line is longer than one log entry and
  // arrives in two.
  EXPECT_TRUE(HasLine(host.EventLog(), line.substr(0, EVT_LOG_LINE_MAX)));
  EXPECT_TRUE(HasLine(host.EventLog(), line.substr(EVT_LOG_LINE_MAX)));
  EXPECT_TRUE(HasLine(host.EventLog(), "Bad blocking scheme = Monahans BBM"));
}

TEST_F(MonahansFx41MixTest, TheFlashFxChildSeesTheDeviceWithoutTheFrontAreaAndThePool) {
  Shape(4096, 8);
  host.SetFeature("MONFX41_MIX: Monahans blocks", kFront);
  Build(BBMgr_Monahans_FX41_MIX::kId);
  EXPECT_TRUE(HasLine(host.EventLog(), "Bad blocking scheme = Datalight FlashFX Pro 4.1"));
  ASSERT_FALSE(PowerUp({}));
  // 4,074 blocks keep a reserve of 95: the map pair sits at the top of the FlashFX area.
  EXPECT_EQ(Fx41Device().blocks, 4074u);
  EXPECT_EQ(MapStart(), 6u + 4074u - 95u);
  EXPECT_EQ(Phys(kFront, 0), kFront);
  // With no bad blocks the second map copy is the last block below the pool, 4096 - 16 - 1 = 4079,
  // though its image number is 3986.
  EXPECT_EQ(Phys(MapStart() + 1, 0), 4096u - kPool - 1);
}

TEST_F(MonahansFx41MixTest, OperationsBeforeTheChildrenAreBuiltAreRefused) {
  // Without Initialize there are no children. The message shows which child a request would have
  // gone to, and the block count depends on the FlashFX child.
  Construct(BBMgr_Monahans_FX41_MIX::kId);
  u32 phys[MAX_SOCKET_NUM] = {};
  EXPECT_HOST_ERROR(scheme->BlockNumTranslate(0, phys), ALG_ERR_SETTING, "Monahans not contructed");
  EXPECT_HOST_ERROR(scheme->BlockNumTranslate(kFront, phys), ALG_ERR_SETTING, "FX41 not contructed");
  EXPECT_HOST_ERROR(scheme->NumBlocksProgGet(), ALG_ERR_SETTING, "FX41 not contructed");
}

TEST_F(MonahansFx41MixTest, RequestsOutsideTheAreasAreRefused) {
  Build(BBMgr_Monahans_FX41_MIX::kId);
  ASSERT_FALSE(PowerUp({}));
  u32 phys[MAX_SOCKET_NUM] = {};
  // Block 1008 is the first of the pool, which cannot be addressed directly.
  EXPECT_HOST_ERROR(scheme->BlockNumTranslate(1024 - kPool, phys), ALG_ERR_SETTING,
                    "BlockNumTranslate() blk over range!");
  BadBlockMgr::DATA_MODE_E mode;
  // The image ends with the second map copy, and a block has pages 0 and 1, so both requests are
  // one past the end.
  EXPECT_HOST_ERROR(PageData(MapStart() + 2, 0, mode), ALG_ERR_ADDRESS, "");
  EXPECT_HOST_ERROR(PageData(0, geometry.pagesPerBlock, mode), ALG_ERR_ADDRESS, "");
}

TEST_F(MonahansFx41MixTest, RefusedSettings) {
  struct Case {
    u32 mainBytes;
    u32 front;
    const char* message;
  };
  // In the second case 1010 + 16 = 1026 blocks exceed the 1024 of the device.
  for (const Case& c : {Case{512, kFront, "Only 2048 page devices supportted by this BBM now"},
                        Case{2048, 1010, "Monahans Managed Area and reserved blocks over range!"}}) {
    geometry.mainWords = c.mainBytes;
    geometry.spareWords = c.mainBytes / 32;
    host.SetFeature("MONFX41_MIX: Monahans blocks", c.front);
    Construct(BBMgr_Monahans_FX41_MIX::kId);
    EXPECT_HOST_ERROR(scheme->Initialize(), ALG_ERR_SETTING, c.message);
    scheme->DeleteObj();
    scheme = nullptr;
  }
}

TEST_F(MonahansFx41MixTest, AnUnregisteredChildIsRefused) {
  BadBlockMgr::BB_SCHEME_PARAMS params = geometry.Params(&host);
  EXPECT_HOST_ERROR(BBMgr_Monahans_FX41_MIX::Construct(&params, 2), ALG_ERR_SETTING, "Unsupported  ID=0x 2");
}

TEST_F(MonahansFx41MixTest, TheChildrenGoBackToThePoolBeforeTheScheme) {
  const u32 before = LM_Phapi::AlignedBufCount();
  Build(BBMgr_Monahans_FX41_MIX::kId);
  // Three buffers are in use after Build, for the scheme and its two children.
  EXPECT_EQ(LM_Phapi::AlignedBufCount(), before + 3);
  ose::DebugOutputClear();
  scheme->DeleteObj();
  scheme = nullptr;
  EXPECT_EQ(LM_Phapi::AlignedBufCount(), before);
  // The children are destroyed inside the scheme's own destructor, the FlashFX child first, so the
  // scheme's base class reports last.
  EXPECT_EQ(Debug(),
            "BBMgr_Monahans_FX41_MIX: dtor\nBBMgrDatalight_v41 Destruct()\nBBMgrDatalight_v3: dtor\nBadBlockMgr: "
            "dtor\nBBMgr_Monahans: dtor\nBadBlockMgr: dtor\nBadBlockMgr: dtor\n");
}

}  // namespace
