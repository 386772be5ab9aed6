#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "SchemeRig.h"
#include "hw/ByteOrder.h"
#include "schemes/Voicemate2Model.h"
#include "schemes/fs/BBMgr_Voicemate2.h"
#include "schemes/fs/BBMgr_Voicemate2_1.h"

namespace {
using rig::BlockSet;
using rig::DutBlocks;

constexpr u32 kMain = 512;
constexpr u32 kSpare = 16;
constexpr u32 kPages = 2;
constexpr u32 kPageBytes = kMain + kSpare;
constexpr u32 kBlockBytes = kPageBytes * kPages;
constexpr u32 kAddressUnit = kMain * kPages;  // main-area bytes a block

class Voicemate2Test : public rig::SchemeRig {
 protected:
  void SetUp() override {
    geometry.mainWords = kMain;
    geometry.spareWords = kSpare;
    geometry.pagesPerBlock = kPages;
    geometry.blkBadMax = 80;
    host.SetWorkSpaceSize(1u << 20);
  }
  // Scheme 51, or 65 with `languages` regions, on `blocks` blocks and an image of imageBlocks blocks whose
  // unused blocks between the windows and the first area are blank.
  void Use(u32 id, u32 blocks, u32 imageBlocks, u32 languages = 4) {
    id_ = id;
    geometry.devBlocks = blocks;
    geometry.imgBlocks = imageBlocks;
    if (id == BBMgr_Voicemate2_1::kId) host.SetFeature(BBMgr_Voicemate2_1::m_sLangCnt, languages);
    shape = {id == BBMgr_Voicemate2_1::kId, blocks, id == BBMgr_Voicemate2_1::kId ? languages : 3, kMain,
             kPageBytes, kPages};
    image = rig::PatternImage(geometry, imageBlocks);
    const u32 unusedFirst = shape.second ? 88 : 82;
    const u32 unusedLast = shape.second ? 128 : 192;
    for (u32 b = unusedFirst; b <= unusedLast && b < imageBlocks; ++b) Fill(b, 0xFF);
    // Tables of no address.
    std::vector<u32> tables = shape.second ? std::vector<u32>{80, 84} : std::vector<u32>{79};
    for (u32 m = 0; m < shape.regions; ++m)
      tables.insert(tables.end(), {shape.RegionStart(m), shape.RegionStart(m) + 1, shape.RegionStart(m) + 68});
    for (u32 b : tables)
      if (b < imageBlocks) Fill(b, 0xFF);
  }
  void Fill(u32 blk, u8 value) {
    std::fill_n(image.begin() + std::size_t{blk} * kBlockBytes, kBlockBytes, value);
  }
  void PutWord(u32 blk, u32 at, u32 word) { hw::StoreBE32(&image[std::size_t{blk} * kBlockBytes + at], word); }
  void Start() {
    host.SetImage(image);
    Build(id_);
  }
  std::vector<u8> PageOf(u32 blk, u32 page, int dut) {
    BadBlockMgr::DATA_MODE_E mode;
    u8* data[MAX_SOCKET_NUM] = {};
    std::vector<u8> buffer = image;
    ImagePageInfo window = Window(buffer, geometry, 0, geometry.imgBlocks);
    scheme->PageDataGet(blk, page, mode, data, window);
    if (mode == BadBlockMgr::DATA_MODE_GANG) dut = 0;
    if (data[dut] == nullptr) return {};
    return std::vector<u8>(data[dut], data[dut] + kPageBytes);
  }
  std::vector<u8> BlockOf(u32 blk, int dut) {
    std::vector<u8> bytes;
    for (u32 p = 0; p < kPages; ++p) {
      const std::vector<u8> page = PageOf(blk, p, dut);
      bytes.insert(bytes.end(), page.begin(), page.end());
    }
    return bytes;
  }
  std::vector<u8> ImageBlock(u32 blk) const {
    const auto at = image.begin() + std::size_t{blk} * kBlockBytes;
    return std::vector<u8>(at, at + kBlockBytes);
  }
  u32 Translate(u32 logBlk, int dut) {
    u32 phys[MAX_SOCKET_NUM] = {};
    scheme->BlockNumTranslate(logBlk, phys);
    return phys[dut];
  }
  u32 EntryBlock(int dut, u32 at) {
    const std::vector<u8> page = PageOf(0, 0, dut);
    return hw::LoadBE32(&page[at]) / kAddressUnit;
  }

  u32 id_ = 0;
  voicemate::Shape shape{};
  std::vector<u8> image;
};

// --- worked layouts ---

TEST_F(Voicemate2Test, ASocketWithoutBadBlocksGetsTheFixedLayout) {
  Use(BBMgr_Voicemate2::kId, 4096, 200);
  Start();
  ASSERT_FALSE(PowerUp(DutBlocks{}));
  const std::vector<u8> page = PageOf(0, 0, 0);
  EXPECT_EQ(std::string(page.begin(), page.begin() + 10), "Voicemate2");
  for (u32 j = 0; j < 7; ++j) EXPECT_EQ(EntryBlock(0, 10 + 4 * (2 + 2 * j)), 65 + 2 * j);
  EXPECT_EQ(EntryBlock(0, 10 + 4 * 16), 79u);
  const u32 regionEntries[] = {2572, 2574, 2640, 2640, 2641, 2970};
  for (u32 k = 0; k < 6; ++k) EXPECT_EQ(EntryBlock(0, 128 + 4 * k), regionEntries[k]) << k;
  EXPECT_EQ(EntryBlock(0, 128 + 4 * 6), 2970u);
  EXPECT_EQ(EntryBlock(0, 128 + 4 * 12), 3368u);
  EXPECT_EQ(page, voicemate::Socket(shape, {}).ManagementPage());
  for (int dut = 1; dut < 4; ++dut) EXPECT_EQ(PageOf(65, 0, dut), page);
}

TEST_F(Voicemate2Test, OnASixteenBitBusThePageKeepsItsByteOrder) {
  geometry.busWidth = 16;
  geometry.mainWords = kMain / 2;
  geometry.spareWords = kSpare / 2;
  Use(BBMgr_Voicemate2::kId, 2037, 100);
  Start();
  ASSERT_FALSE(PowerUp(DutBlocks{BlockSet{}, BlockSet{7}, BlockSet{}, BlockSet{}}));
  EXPECT_EQ(PageOf(0, 0, 1), voicemate::Socket(shape, {7}).ManagementPage());
}

TEST_F(Voicemate2Test, FiveLanguagesPutTheRegionsBehindEachOtherUpToTheDeviceEnd) {
  Use(BBMgr_Voicemate2_1::kId, 4096, 200, 5);
  Start();
  ASSERT_FALSE(PowerUp(DutBlocks{}));
  const u32 starts[] = {2106, 2504, 2902, 3300, 3698};
  for (u32 m = 0; m < 5; ++m) EXPECT_EQ(EntryBlock(0, 128 + 4 * 6 * m), starts[m]) << m;
  EXPECT_EQ(PageOf(0, 0, 3), voicemate::Socket(shape, {}).ManagementPage());
}

TEST_F(Voicemate2Test, ABadBlockInTheFirstWindowMovesItAndTheWindowsBehindIt) {
  Use(BBMgr_Voicemate2::kId, 2037, 100);
  Start();
  ASSERT_FALSE(PowerUp(DutBlocks{BlockSet{}, BlockSet{66}, BlockSet{}, BlockSet{}}));
  EXPECT_EQ(Translate(65, 1), 67u);
  EXPECT_EQ(Translate(66, 1), 68u);
  EXPECT_EQ(Translate(67, 1), 69u);
  EXPECT_EQ(EntryBlock(1, 10 + 4 * 2), 67u);
}

TEST_F(Voicemate2Test, ABadBlockInARegionsFirstPairMovesThePairAndItsBlocks) {
  Use(BBMgr_Voicemate2::kId, 2037, 100);
  const u32 r1 = 513 + 398;
  Start();
  ASSERT_FALSE(PowerUp(DutBlocks{BlockSet{}, BlockSet{}, BlockSet{r1 + 1}, BlockSet{}}));
  EXPECT_EQ(EntryBlock(2, 128 + 4 * 6), r1 + 2);
  EXPECT_EQ(EntryBlock(2, 128 + 4 * 7), r1 + 4);
  EXPECT_EQ(Translate(r1, 2), r1 + 2);
  EXPECT_EQ(Translate(r1 + 1, 2), r1 + 3);
  EXPECT_EQ(Translate(r1 + 2, 2), r1 + 4);
}

// --- layouts against the model ---

struct Layout {
  u32 id;
  u32 blocks;
  u32 languages;
  DutBlocks bad;
};

class Voicemate2LayoutTest : public Voicemate2Test, public ::testing::WithParamInterface<Layout> {};

TEST_P(Voicemate2LayoutTest, EverySocketsPageAndBlocksFollowItsBadBlocks) {
  const Layout& l = GetParam();
  Use(l.id, l.blocks, 100, l.languages);
  Start();
  ASSERT_FALSE(PowerUp(l.bad));
  for (int dut = 0; dut < MAX_SOCKET_NUM; ++dut) {
    SCOPED_TRACE(dut);
    const voicemate::Socket model(shape, l.bad[dut]);
    ASSERT_TRUE(model.PageBuilt());
    EXPECT_EQ(PageOf(0, 0, dut), model.ManagementPage());
    for (u32 blk = 0; blk < l.blocks; ++blk) {
      const u32 phys = model.Phys(blk);
      if (phys != voicemate::kNone) {
        EXPECT_EQ(Translate(blk, dut), phys) << blk;
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Voicemate2LayoutTest,
    ::testing::Values(
        Layout{BBMgr_Voicemate2::kId, 2037, 3,
               {BlockSet{}, BlockSet{1, 70, 80, 200, 449, 600, 1707},
                BlockSet{64, 65, 66, 513, 514, 516, 911, 912, 1000}, BlockSet{77, 81, 192, 448, 1309, 1310, 1378, 2036}}},
        Layout{BBMgr_Voicemate2_1::kId, 2041, 4,
               {BlockSet{}, BlockSet{2, 65, 66, 129, 449, 450, 517},
                BlockSet{67, 80, 86, 385, 847, 849, 915, 1000}, BlockSet{87, 128, 384, 1643, 1644, 2040}}},
        Layout{BBMgr_Voicemate2_1::kId, 2439, 5,
               {BlockSet{5}, BlockSet{}, BlockSet{1245, 1246, 1313, 2438}, BlockSet{100, 449, 2040, 2041}}}));

// --- the address tables ---

TEST_F(Voicemate2Test, EachSocketsTablesNameWhereTheirBlocksLieWithTheirCodes) {
  Use(BBMgr_Voicemate2::kId, 2037, 583);
  // Block 79's addresses all go to block 2 of the last window; the region's to where their blocks lie.
  PutWord(79, 0, 70 * kAddressUnit + 0x10);
  PutWord(79, 8, 81 * kAddressUnit);
  PutWord(513, 4, 300 * kAddressUnit + 0x123);
  PutWord(514, 0, 66 * kAddressUnit);
  PutWord(581, 12, 600 * kAddressUnit + 7);
  PutWord(581, 16, 20 * kAddressUnit);
  const DutBlocks bad = {BlockSet{}, BlockSet{3, 77, 250}, BlockSet{66, 513, 599}, BlockSet{10, 11, 82, 290}};
  Start();
  ASSERT_FALSE(PowerUp(bad));
  const struct {
    u32 table, codes;
    bool toWindow;
  } kTables[] = {{79, 80, true}, {513, 515, false}, {514, 516, false}, {581, 582, false}};
  for (int dut = 0; dut < MAX_SOCKET_NUM; ++dut) {
    SCOPED_TRACE(dut);
    const voicemate::Socket model(shape, bad[dut]);
    for (const auto& t : kTables) {
      std::vector<u8> table = ImageBlock(t.table);
      std::vector<u8> codes = ImageBlock(t.codes);
      model.MoveTable(table, codes, t.toWindow ? model.w[7] + 2 : voicemate::kNone);
      EXPECT_EQ(BlockOf(t.table, dut), table) << t.table;
      EXPECT_EQ(BlockOf(t.codes, dut), codes) << t.codes;
    }
  }
  // A socket without bad blocks keeps the words whose blocks stay in place.
  EXPECT_EQ(BlockOf(513, 0), ImageBlock(513));
}

TEST_F(Voicemate2Test, TheLanguageSchemesTwoTablesGoToTheirOwnWindows) {
  Use(BBMgr_Voicemate2_1::kId, 2041, 90);
  PutWord(80, 0, 5 * kAddressUnit + 1);
  PutWord(84, 0, 6 * kAddressUnit + 2);
  const DutBlocks bad = {BlockSet{}, BlockSet{81}, BlockSet{66, 67}, BlockSet{86}};
  Start();
  ASSERT_FALSE(PowerUp(bad));
  for (int dut = 0; dut < MAX_SOCKET_NUM; ++dut) {
    SCOPED_TRACE(dut);
    const voicemate::Socket model(shape, bad[dut]);
    for (u32 j : {8u, 9u}) {
      const u32 blk = j == 8 ? 80 : 84;
      std::vector<u8> table = ImageBlock(blk);
      std::vector<u8> codes = ImageBlock(blk + 1);
      model.MoveTable(table, codes, model.w[j] + 2);
      EXPECT_EQ(BlockOf(blk, dut), table);
      EXPECT_EQ(BlockOf(blk + 1, dut), codes);
    }
  }
}

// --- programming ---

TEST_F(Voicemate2Test, TheUnusedBlocksAreNotProgrammedAndBlock65Is) {
  Use(BBMgr_Voicemate2::kId, 2037, 200);
  host.DeselectBlock(BLOCK_OP_PROGRAM, 65);
  Start();
  for (u32 b : {82u, 150u, 192u}) EXPECT_FALSE(host.BlockEnableGet(BLOCK_OP_PROGRAM, b)) << b;
  for (u32 b : {65u, 81u, 193u}) EXPECT_TRUE(host.BlockEnableGet(BLOCK_OP_PROGRAM, b)) << b;
}

TEST_F(Voicemate2Test, ASocketWhoseAreaIsUsedUpSkipsBlankBlocksAndRefusesData) {
  Use(BBMgr_Voicemate2::kId, 2037, 200);
  Fill(64, 0xFF);
  Start();
  ASSERT_FALSE(PowerUp(DutBlocks{BlockSet{}, BlockSet{}, BlockSet{30}, BlockSet{}}));
  // Whatever addresses it anyway, as the blank check does, is given a good block of the area.
  EXPECT_EQ(Translate(64, 2), 64u);
  Program();
  EXPECT_TRUE(Verify().empty());
  // Logical 64 does not fit blocks 1 to 64 of socket 2: its blank pages are left out, block 64 holds 63.
  const std::vector<u8> block63 = ImageBlock(63);
  EXPECT_EQ(Device(2).at({64, 0}), std::vector<u8>(block63.begin(), block63.begin() + kPageBytes));
  EXPECT_EQ(Device(0).at({64, 0}), std::vector<u8>(kPageBytes, 0xFF));
  EXPECT_TRUE(PageOf(64, 0, 2).empty());

  image[std::size_t{64} * kBlockBytes + 5] = 0;
  EXPECT_HOST_ERROR(PageOf(64, 0, 2), ALG_ERR_ADDRESS, "Skt2 has no good block left for logical block 64");
}

// --- refusals ---

struct Refusal {
  u32 id;
  u32 blocks;
  u32 languages;  // 0: the setting is missing
  u32 mainWords;
  u32 workSpace;
  u32 code;
  const char* message;
};

class Voicemate2RefusalTest : public Voicemate2Test, public ::testing::WithParamInterface<Refusal> {};

TEST_P(Voicemate2RefusalTest, InitializeRefuses) {
  const Refusal& r = GetParam();
  Use(r.id, r.blocks, 100, r.languages);
  if (r.languages == 0) host.ClearFeature(BBMgr_Voicemate2_1::m_sLangCnt);
  geometry.mainWords = r.mainWords;
  host.SetWorkSpaceSize(r.workSpace);
  host.SetImage(image);
  Construct(r.id);
  EXPECT_HOST_ERROR(scheme->Initialize(), r.code, r.message);
}

constexpr u32 kWs = 1u << 20;
INSTANTIATE_TEST_SUITE_P(
    Cases, Voicemate2RefusalTest,
    ::testing::Values(
        Refusal{51, 2036, 0, kMain, kWs, ALG_ERR_CONFIG,
                "The device has 2036 blocks, fewer than the 2037 its fixed regions need"},
        Refusal{65, 2040, 4, kMain, kWs, ALG_ERR_CONFIG,
                "The device has 2040 blocks, fewer than the 2041 its fixed regions need"},
        Refusal{65, 2438, 5, kMain, kWs, ALG_ERR_CONFIG,
                "The device has 2438 blocks, fewer than the 2439 its fixed regions need"},
        Refusal{65, 4096, 3, kMain, kWs, ALG_ERR_SETTING, "Parameter out of range: Voicemate2 - language cnt "},
        Refusal{65, 4096, 6, kMain, kWs, ALG_ERR_SETTING, "Parameter out of range: Voicemate2 - language cnt "},
        Refusal{65, 4096, 0, kMain, kWs, ALG_ERR_SETTING, "Missing parameter: Voicemate2 - language cnt"},
        Refusal{51, 2037, 0, 128, kWs, ALG_ERR_CONFIG, "The management page needs a main area of 256 bytes, not 128"},
        Refusal{51, 2037, 0, 1u << 21, kWs, ALG_ERR_CONFIG,
                "The addresses of 2037 blocks of 4194336 bytes do not fit 32 bits"},
        Refusal{51, 2037, 0, kMain, 100 * kBlockBytes - 1, ALG_ERR_WORK_SPACE,
                "Work Space not large enough, check Database !!!"},
        Refusal{65, 2439, 5, kMain, 170 * kBlockBytes - 1, ALG_ERR_WORK_SPACE,
                "Work Space not large enough, check Database !!!"}));

TEST_F(Voicemate2Test, TheWorkSpaceOfExactlyTheTablesIsEnough) {
  Use(BBMgr_Voicemate2_1::kId, 2439, 100, 5);
  host.SetWorkSpaceSize(170 * kBlockBytes);
  Start();
  EXPECT_FALSE(PowerUp(DutBlocks{}));
}

TEST_F(Voicemate2Test, AnAddressPastTheDeviceIsRefused) {
  Use(BBMgr_Voicemate2::kId, 2037, 100);
  PutWord(79, 16, 2037 * kAddressUnit);
  host.SetImage(image);
  Construct(BBMgr_Voicemate2::kId);
  EXPECT_HOST_ERROR(scheme->Initialize(), ALG_ERR_SETTING,
                    "Address 0x001FD400 at byte 16 of image block 79 lies past the device");
}

TEST_F(Voicemate2Test, DataInTheUnusedBlocksIsRefused) {
  Use(BBMgr_Voicemate2_1::kId, 2041, 200);
  image[std::size_t{100} * kBlockBytes + kPageBytes + 3] = 0x12;
  host.SetImage(image);
  Construct(BBMgr_Voicemate2_1::kId);
  EXPECT_HOST_ERROR(scheme->Initialize(), ALG_ERR_SETTING,
                    "Image block 100 holds data, but blocks 88 to 128 are not written");
}

TEST_F(Voicemate2Test, SocketsThatCannotHoldTheirPageOrTablesAreRefused) {
  Use(BBMgr_Voicemate2::kId, 2037, 100);
  Start();
  BlockSet overPage;  // one more than the 64 a page of 512 bytes lists
  for (u32 b = 1000; b <= 1064; ++b) overPage.insert(b);
  BlockSet windowsShort;  // no three good blocks in a row left for the last window
  for (u32 b = 67; b <= 192; b += 3) windowsShort.insert(b);
  const DutBlocks bad = {BlockSet{}, overPage, windowsShort, BlockSet{1000}};
  EXPECT_FALSE(PowerUp(bad));
  ASSERT_EQ(host.FailReports().size(), 2u);
  EXPECT_EQ(host.FailReports()[0].dutMask, 0x2);
  EXPECT_EQ(host.FailReports()[1].dutMask, 0x4);
  const std::vector<std::string>& log = host.EventLog();
  EXPECT_NE(std::find(log.begin(), log.end(), "65 bad blocks on Skt3, the management page holds 64"), log.end());
  EXPECT_NE(std::find(log.begin(), log.end(), "Skt2: blocks 85 to 192 hold too few good blocks"), log.end());
}

TEST_F(Voicemate2Test, ASocketThatCannotHoldABlockATableNamesIsRefused) {
  Use(BBMgr_Voicemate2::kId, 2037, 583);
  PutWord(513, 0, 64 * kAddressUnit);
  Start();
  EXPECT_FALSE(PowerUp(DutBlocks{BlockSet{}, BlockSet{}, BlockSet{}, BlockSet{12}}));
  ASSERT_EQ(host.FailReports().size(), 1u);
  EXPECT_EQ(host.FailReports()[0].dutMask, 0x8);
  const std::vector<std::string>& log = host.EventLog();
  EXPECT_NE(std::find(log.begin(), log.end(), "Skt1 has no good block left for block 64 named in image block 513"),
            log.end());
}

// --- registry ---

struct Row {
  u32 id;
  const char* fileName;
  const char* listing;
  const char* traces;
};

class Voicemate2RegistryTest : public Voicemate2Test, public ::testing::WithParamInterface<Row> {};

TEST_P(Voicemate2RegistryTest, TheSchemeIsFoundByItsIdentifierAndListedAndTracesItsEnd) {
  const Row& row = GetParam();
  rig::ExpectRegisteredAs(row.id, "Voicemate2", row.fileName, row.listing);
  Construct(row.id);
  ose::DebugOutputClear();
  scheme->DeleteObj();
  scheme = nullptr;
  EXPECT_EQ(Debug(), row.traces);
}

INSTANTIATE_TEST_SUITE_P(
    Rows, Voicemate2RegistryTest,
    ::testing::Values(Row{BBMgr_Voicemate2::kId, "BBMgr_Voicemate2.cpp",
                          "\n    Voicemate2                    \tID=0x33  FileName=BBMgr_Voicemate2.cpp\n",
                          "BBMgr_Voicemate2: dtor\nBBMgr_Skip: dtor\nBadBlockMgr: dtor\n"},
                      Row{BBMgr_Voicemate2_1::kId, "BBMgr_Voicemate2_1.cpp",
                          "\n    Voicemate2                    \tID=0x41  FileName=BBMgr_Voicemate2_1.cpp\n",
                          "BBMgr_Voicemate2_1: dtor\nBBMgr_Skip: dtor\nBadBlockMgr: dtor\n"}));

}  // namespace
