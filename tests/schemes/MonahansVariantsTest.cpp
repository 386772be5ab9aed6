/*
 * Checks how the relatives of the Monahans scheme differ from it, mainly in what they write to the
 * spare area of the table page. The shared fixture builds a scheme by its id, powers it up with
 * blocks 10 and 300 bad on socket 1 and returns that socket's table page, which the tests compare
 * with the image's spare bytes and with codes computed again from the page. The boot ROM tests use
 * their own settings for the reserved area, which by default is used upward. Host features last
 * from one scheme to the next within a test, so a loop has to set or clear them for each case and
 * drop the old scheme.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "RelocationTableRig.h"
#include "ecc/Bch15.h"
#include "ecc/Hamming.h"
#include "ecc/HammingSixByte.h"
#include "schemes/table/BBMgr_BootRom.h"
#include "schemes/table/BBMgr_Monahans.h"
#include "schemes/table/BBMgr_Monahans_AtmelECC.h"
#include "schemes/table/BBMgr_Monahans_InternalECC.h"
#include "schemes/table/BBMgr_Monahans_InternalECC_V2.h"
#include "schemes/table/BBMgr_Monahans_with_BCH_ECC.h"

namespace {
using reltable::Entry;
using reltable::kNoReplacement;
using rig::BlockSet;

// Main area size in bytes, which is also the offset of the first spare byte in a page. It is the
// same on both bus widths.
constexpr u32 kMain = 2048;

class MonahansVariantsTest : public reltable::RelocationRig {
 protected:
  // The pool size is required by the Monahans family; the boot ROM scheme reads other settings,
  // which its tests add.
  void SetUp() override {
    LargePage(4096, 2);
    host.SetFeature("MON: Number of Reserved blocks", 16);
  }
  // The table page of DUT 1 with bad blocks 10 and 300.
  std::vector<u8> BuiltTable(u32 id) {
    // EXPECT is used here since a fatal gtest assertion can stand only in a function that returns
    // void.
    Build(id);
    EXPECT_FALSE(PowerUp({BlockSet{}, {10, 300}, {}, {}}));
    return TablePage(1);
  }
  std::vector<u8> ImageSpare() const { return Part(ImagePage(0, LastPage()), kMain, 64); }
  // Computes the code over the start of the table page and reverses its 30 bytes, the order in
  // which the page carries them. On a 16-bit bus the caller still has to exchange the pairs.
  static std::vector<u8> BootRomCode(const std::vector<u8>& table) {
    std::vector<u8> code(30);
    ecc::CalBootRomEcc(table.data(), code.data());
    std::reverse(code.begin(), code.end());
    return code;
  }
  // Ends the current scheme so that another can be built in the same test, and clears the pointer
  // so that nothing keeps referring to the released object.
  void Drop() {
    scheme->DeleteObj();
    scheme = nullptr;
  }
};

// The byte order depends on the bus and the swap setting together. On 16 bits without the setting
// spare byte 40 holds code byte 1 and 41 holds code byte 0; the other two cases keep the computed
// order.
TEST_F(MonahansVariantsTest, AtmelEccPutsTwoThreeByteCodesPerSectorExchangedUnlessSwapIsEnabled) {
  const struct {
    u8 bus;
    bool swap;
    std::vector<int> order;  // code byte at each spare byte 40 + 6k + i
  } cases[] = {
      {16, false, {1, 0, 3, 2, 5, 4}},
      {16, true, {0, 1, 2, 3, 4, 5}},
      {8, false, {0, 1, 2, 3, 4, 5}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.bus) + (c.swap ? " swap" : ""));
    LargePage(4096, 2, c.bus);
    host.SetFeature("Spare area", 1);
    // The setting of the previous case would otherwise remain on the host, and the 8-bit case
    // would run with the swap enabled.
    host.ClearFeature("ECC Byte Swap Enable");
    if (c.swap) host.SetFeature("ECC Byte Swap Enable", 1);
    const std::vector<u8> table = BuiltTable(BBMgr_Monahans_AtmelECC::kId);
    EXPECT_EQ(Part(table, kMain, 40), Part(ImageSpare(), 0, 40));
    for (u32 k = 0; k < 4; ++k) {
      u8 code[6];
      ecc::ECC_Monahans_2_3BByte(&table[512 * k], code);
      for (u32 i = 0; i < 6; ++i) EXPECT_EQ(table[kMain + 40 + 6 * k + i], code[c.order[i]]) << k << " " << i;
    }
    Drop();
  }
}

// The spare area counts as four groups of 16 bytes, one per sector. The last 8 bytes of each
// group, 8 to 15 in the first, stay FF, and the rest is the image's.
TEST_F(MonahansVariantsTest, InternalEccLeavesEachSectorsEccFieldErasedAndAsksForOnChipEccEverywhere) {
  host.SetFeature("Spare area", 1);
  const std::vector<u8> table = BuiltTable(BBMgr_Monahans_InternalECC::kId);
  std::vector<u8> expected = ImageSpare();
  for (u32 k = 0; k < 4; ++k) std::fill_n(expected.begin() + 16 * k + 8, 8, 0xFF);
  EXPECT_EQ(Part(table, kMain, 64), expected);
  // Two entries make 4 + 2 * 4 = 12 bytes, the part of the table that is in use.
  EXPECT_EQ(Part(table, 0, 12), reltable::TableBytes({{10, 4095}, {300, 4094}}, 2));
  // The answer does not depend on the block: 0 holds the table, 1 is the image's last block and
  // 2000 lies far outside it.
  for (int blk : {0, 1, 2000}) EXPECT_EQ(scheme->QueryExpOnChipECCState(blk), 15) << blk;
}

TEST_F(MonahansVariantsTest, InternalEccWithoutTheSpareSettingKeepsTheImagesSpareArea) {
  const std::vector<u8> table = BuiltTable(BBMgr_Monahans_InternalECC::kId);
  EXPECT_EQ(Part(table, kMain, 64), ImageSpare());
}

// The block count decides which code the table page gets. By default block 0 lies below the
// on-chip blocks and needs the software code, while block 1 already reports 15. A count of 0
// brings block 0 under on-chip ECC, and the page's ECC fields are then left erased.
TEST_F(MonahansVariantsTest, InternalEccV2WritesTheSoftwareCodeWhileTheTableBlockIsBelowTheOnChipBlocks) {
  host.SetFeature("Spare area", 1);
  std::vector<u8> table = BuiltTable(BBMgr_Monahans_InternalECC_V2::kId);
  EXPECT_EQ(scheme->QueryExpOnChipECCState(0), 0);
  EXPECT_EQ(scheme->QueryExpOnChipECCState(1), 15);
  for (u32 k = 0; k < 4; ++k) {
    std::vector<u8> code(6);
    ecc::ECC_Monahans_6BYTE(&table[512 * k], code.data(), 1);
    EXPECT_EQ(Part(table, kMain + 40 + 6 * k, 6), code) << k;
  }
  Drop();

  host.SetFeature("OMAP ECC Block Cnt", 0);
  table = BuiltTable(BBMgr_Monahans_InternalECC_V2::kId);
  EXPECT_EQ(scheme->QueryExpOnChipECCState(0), 15);
  std::vector<u8> expected = ImageSpare();
  for (u32 k = 0; k < 4; ++k) std::fill_n(expected.begin() + 16 * k + 8, 8, 0xFF);
  EXPECT_EQ(Part(table, kMain, 64), expected);
  Drop();

  // With the top bit set the count does not place block 0 below the limit. An unsigned comparison
  // would find 0 smaller and answer 0, so the expected 15 matches a count taken as negative.
  host.SetFeature("OMAP ECC Block Cnt", 0x80000000u);
  Build(BBMgr_Monahans_InternalECC_V2::kId);
  EXPECT_EQ(scheme->QueryExpOnChipECCState(0), 15);
}

TEST_F(MonahansVariantsTest, TheBchVariantCarriesTheBootRomCodeOnlyWithTheSpareSetting) {
  std::vector<u8> table = BuiltTable(BBMgr_Monahans_with_BCH_ECC::kId);
  EXPECT_EQ(Part(table, kMain, 64), ImageSpare());
  // This variant goes through the base scheme's Initialize, so the trace carries the base name.
  EXPECT_NE(Debug().find("BBMgr_Monahans::Initialize () m_dev_word_size = #1Byte\n"), std::string::npos);
  Drop();
  host.SetFeature("Spare area", 1);
  table = BuiltTable(BBMgr_Monahans_with_BCH_ECC::kId);
  // The 30 code bytes occupy spare bytes 32 to 61, which leaves the first 32 and the last 2 to the
  // image.
  EXPECT_EQ(Part(table, kMain + 32, 30), BootRomCode(table));
  EXPECT_EQ(Part(table, kMain, 32), Part(ImageSpare(), 0, 32));
  EXPECT_EQ(Part(table, kMain + 62, 2), Part(ImageSpare(), 62, 2));
}

TEST_F(MonahansVariantsTest, TheVariantsKeepTheForcedFFPagesAndTheBootRomDoesNot) {
  host.SetFeature("MON: Force filling FF to reserved bad block tables", 1);
  // Needed by the boot ROM scheme alone, but set for the whole loop so that the five ids can be
  // built in the same way.
  host.SetFeature("RBA area: Number of blocks", 16);
  host.SetFeature("RBA area: Start block", 4080);
  for (u32 id : {BBMgr_Monahans_AtmelECC::kId, BBMgr_Monahans_InternalECC::kId, BBMgr_Monahans_InternalECC_V2::kId,
                 BBMgr_Monahans_with_BCH_ECC::kId, BBMgr_BootRom::kId}) {
    SCOPED_TRACE(id);
    Build(id);
    PowerUp({});
    BadBlockMgr::DATA_MODE_E mode;
    // Page 50 lies within the range the setting leaves erased. The boot ROM scheme does not follow
    // it and still delivers data there.
    EXPECT_EQ(PageData(0, 50, mode)[0] == nullptr, id != BBMgr_BootRom::kId);
    Drop();
  }
}

TEST_F(MonahansVariantsTest, OnABusOfOtherThanEightOrSixteenBitsOnlyTheBootRomRefusesToWriteTheTable) {
  geometry.busWidth = 32;
  // 512 and 16 words of 4 bytes give the usual page of 2048 + 64 bytes, so the bus width is the
  // one thing out of the ordinary.
  geometry.mainWords = 512;
  geometry.spareWords = 16;
  host.SetImage(rig::PatternImage(geometry, 2));
  host.SetFeature("RBA area: Number of blocks", 16);
  host.SetFeature("RBA area: Start block", 4080);
  Build(BBMgr_Monahans::kId);
  ASSERT_FALSE(PowerUp({BlockSet{}, {10}, {}, {}}));
  // The Monahans scheme reports the width in its log and goes on: the table area stays erased even
  // though block 10 is bad. The boot ROM scheme raises an error at power-up instead.
  EXPECT_EQ(Part(TablePage(1), 0, 68), std::vector<u8>(68, 0xFF));
  EXPECT_NE(Debug().find("Not Supportted A\n"), std::string::npos);
  Drop();
  Build(BBMgr_BootRom::kId);
  EXPECT_HOST_ERROR(PowerUp({BlockSet{}, {10}, {}, {}}), ALG_ERR_SETTING, "Not Supportted A\n");
}

// Replaces the inherited SetUp without calling it, so the Monahans pool size is not set. The
// area's start is left out on purpose, because the tests differ in it and one depends on its
// absence.
class BootRomTest : public MonahansVariantsTest {
 protected:
  void SetUp() override {
    LargePage(4096, 2);
    host.SetFeature("RBA area: Number of blocks", 16);
  }
};

// Block 10 takes the area's first block, 4080. Block 4081 has rank 2, for which the model gives
// 4082, but it lies inside the area and so is entered without a replacement.
TEST_F(BootRomTest, WithoutADirectionTheReplacementsAreTakenUpwardFromTheAreasStart) {
  host.SetFeature("RBA area: Start block", 4080);
  Build(BBMgr_BootRom::kId);
  ASSERT_FALSE(PowerUp({BlockSet{}, {10, 4081}, {}, {}}));
  EXPECT_EQ(Phys(10, 1), 4080u);
  EXPECT_EQ(reltable::RankedBlockUp({10, 4081}, 2, 4080, 4096), 4082u);
  const std::vector<u8> table = TablePage(1);
  EXPECT_EQ(Part(table, 0, 68), reltable::TableBytes({{10, 4080}, {4081, kNoReplacement}}, 16));
  EXPECT_NE(Debug().find("m_usBadBlkFound[skt] 2"), std::string::npos);
  EXPECT_NE(Debug().find("BBMgr_BootRom::Initialize () m_dev_word_size = #1Byte\n"), std::string::npos);
}

// With direction 1 the start block has no effect. A start of 4090 is accepted here, although an
// upward area of 16 blocks from there would pass the device end.
TEST_F(BootRomTest, DirectionOneWalksDownFromTheDeviceEnd) {
  for (u32 start : {4080u, 4090u}) {
    SCOPED_TRACE(start);
    host.SetFeature("RBA area: Start block", start);
    host.SetFeature("Reserved block direction", 1);
    Build(BBMgr_BootRom::kId);
    ASSERT_FALSE(PowerUp({BlockSet{}, {10, 4081}, {}, {}}));
    EXPECT_EQ(Phys(10, 1), 4095u);
    // Reads 10 to 4095 (0x0FFF), then 4081 (0x0FF1) with FFFF for no replacement.
    EXPECT_EQ(Part(TablePage(1), 4, 8), (std::vector<u8>{10, 0, 0xFF, 0x0F, 0xF1, 0x0F, 0xFF, 0xFF}));
    Drop();
  }
}

// The area would run to 4090 + 16 - 1 = 4105, while the last block of the device is 4095.
TEST_F(BootRomTest, AnUpwardAreaPastTheDeviceEndIsRefused) {
  host.SetFeature("RBA area: Start block", 4090);
  Construct(BBMgr_BootRom::kId);
  EXPECT_HOST_ERROR(scheme->Initialize(), ALG_ERR_SETTING,
                    "'RBA area: Start block' = 4090: the reserved blocks 4090 to 4105 lie outside the device's 4096 "
                    "blocks");
}

// Two percent of 4096 is 81 in whole blocks, so the area starts at 4096 - 81 = 4015. The blocks
// taken out of programming are still the device's top 16, from 4080, and not the area itself. An
// image that fills the device therefore reaches into 4015 to 4030 and is refused.
TEST_F(BootRomTest, WithoutAStartTheAreaBeginsTwoPercentBelowTheEndAndMustStayClearOfTheImage) {
  Build(BBMgr_BootRom::kId);
  ASSERT_FALSE(PowerUp({BlockSet{}, {}, {}, {10}}));
  EXPECT_EQ(Phys(10, 3), 4015u);
  const auto& changes = host.BlockEnableChanges(BLOCK_OP_PROGRAM);
  ASSERT_EQ(changes.size(), 16u);
  EXPECT_EQ(std::min_element(changes.begin(), changes.end())->first, 4080u);
  Drop();
  geometry.imgBlocks = 4096;
  Construct(BBMgr_BootRom::kId);
  EXPECT_HOST_ERROR(scheme->Initialize(), ALG_ERR_SETTING,
                    "'RBA area: Start block' = 4015: the reserved blocks 4015 to 4030 overlap the 4080 blocks the "
                    "image is programmed into");
}

// The "Spare area" setting is not given here, unlike for the BCH variant, and the code is written
// all the same.
TEST_F(BootRomTest, TheTablePageAlwaysCarriesTheReversedBootRomCode) {
  for (u8 bus : {8, 16}) {
    SCOPED_TRACE(bus);
    LargePage(4096, 2, bus);
    host.SetFeature("RBA area: Start block", 4080);
    const std::vector<u8> table = BuiltTable(BBMgr_BootRom::kId);
    const std::vector<u8> code = BootRomCode(table);
    EXPECT_EQ(Part(table, kMain + 32, 30), bus == 16 ? reltable::Exchanged(code) : code);
    EXPECT_EQ(Part(table, kMain, 32), Part(ImageSpare(), 0, 32));
    Drop();
  }
}

TEST_F(BootRomTest, SettingsAndGeometriesItCannotServeAreRefused) {
  const struct {
    const char* name;
    u32 reserved;  // 0: not given
    u32 mainWords;
    u32 code;
    std::string message;
  } cases[] = {
      {"no area size", 0, 2048, ALG_ERR_SETTING, "Missed Special Feature 'RBA area: Number of blocks'"},
      {"area past the device", 4097, 2048, ALG_ERR_SETTING, "the value of 'RBA area: Number of blocks' is over range!"},
      {"table past the main area", 600, 2048, ALG_ERR_SETTING, "No Enough space for the BB table\n"},
      {"main area the code does not cover", 16, 512, ALG_ERR_CONFIG,
       "The table page's spare-area code does not fit a page of 512 + 64 bytes"},
  };
  // Low enough that an area of 600 blocks still ends inside the device. That case then fails on
  // its table, which needs 4 + 600 * 4 = 2404 bytes of a 2048-byte main area.
  host.SetFeature("RBA area: Start block", 3000);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    geometry.mainWords = c.mainWords;
    host.ClearFeature("RBA area: Number of blocks");
    if (c.reserved != 0) host.SetFeature("RBA area: Number of blocks", c.reserved);
    Construct(BBMgr_BootRom::kId);
    EXPECT_HOST_ERROR(scheme->Initialize(), c.code, c.message);
    Drop();
  }
}

}  // namespace
