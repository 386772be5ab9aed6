// The ICERA schemes: header copies patched per socket, bad-block bitmaps read back, boot copies over a spare
// pool, file-system partitions each skipped from its start, and the two sector codes.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "SchemeRig.h"
#include "ecc/Bch4.h"
#include "ecc/Crc.h"
#include "ecc/HammingWords.h"
#include "hw/ByteOrder.h"
#include "schemes/table/BBMgr_ICERA.h"
#include "schemes/table/BBMgr_ICERA_4bitECC.h"

namespace {
using rig::BlockSet;
using rig::DutBlocks;

constexpr u32 kMain = 512;
constexpr u32 kPage = 528;
constexpr u8 kWindowByte = 0x5A;

class IceraTest : public rig::SchemeRig {
 protected:
  IceraTest() {
    geometry.devBlocks = 64;
    geometry.imgBlocks = 64;
    geometry.blkBadMax = 8;
    geometry.mainWords = kMain;
    geometry.spareWords = 16;
    geometry.pagesPerBlock = 4;
  }
  u32 Translate(u32 logBlk, int dut) {
    u32 phys[4] = {};
    scheme->BlockNumTranslate(logBlk, phys);
    return phys[dut];
  }
  // Socket dut's data for the page (null: skipped), the window holding kWindowByte except its first bytes.
  const u8* Data(u32 blk, u32 page, int dut) {
    window = std::vector<u8>(geometry.BlockBytes(), kWindowByte);
    for (u32 i = 0; i < 64; ++i) window[page * geometry.PageBytes() + i] = static_cast<u8>(i);
    ImagePageInfo info = Window(window, geometry, blk, 1);
    BadBlockMgr::DATA_MODE_E mode = BadBlockMgr::DATA_MODE_GANG;
    u8* data[MAX_SOCKET_NUM] = {};
    scheme->PageDataGet(blk, page, mode, data, info);
    return mode == BadBlockMgr::DATA_MODE_SET ? data[dut] : data[0];
  }
  std::vector<u8> PageFor(u32 blk, u32 page, int dut) {
    const u8* data = Data(blk, page, dut);
    return std::vector<u8>(data, data + geometry.PageBytes());
  }
  std::vector<u8> window;
  std::vector<u8> image;
};

// The header the model expects of image page `image`: device size, copy, boot blocks, checksum.
std::vector<u8> HeaderModel(std::vector<u8> image, u32 copy, const std::vector<u32>& boot, u32 devBlocks) {
  hw::StoreLE32(&image[16], devBlocks);
  image[20] = static_cast<u8>(copy);
  image[21] = image[22] = image[23] = 0;
  for (u32 k = 0; k < boot.size(); ++k) hw::StoreLE32(&image[k < 4 ? 24 + 4 * k : 56], boot[k]);
  hw::StoreLE32(&image[0], ecc::CalculateChecksumI4(&image[4], 56));
  return image;
}

std::vector<u8> With14BitCode(std::vector<u8> page) {
  page[kMain + 8] = page[kMain + 9] = 0;
  hw::StoreLE16(&page[kMain + 8], static_cast<u16>(ecc::mphalnand_ECCCalculate(page.data(), kPage)));
  return page;
}

std::vector<u8> WithBchCode(std::vector<u8> page) {
  u8 chunk[520];
  for (u32 k = 0; k < 520; ++k) chunk[k ^ 3u] = page[k];  // the parity takes big-endian words from bit 0
  u32 parity[2];
  ecc::CalculateParity(chunk, 520, parity);
  hw::StoreLE32(&page[kMain + 8], parity[0]);
  hw::StoreLE32(&page[kMain + 12], parity[1]);
  return page;
}

std::vector<u8> ImageModel(u32 page) {
  std::vector<u8> image(kPage, kWindowByte);
  for (u32 i = 0; i < 64; ++i) image[i] = static_cast<u8>(i);
  (void)page;
  return image;
}

std::vector<u8> BitmapModel(const BlockSet& bad) {
  std::vector<u8> page(kPage, 0xFF);
  std::fill_n(page.begin(), kMain, 0x00);
  for (u32 blk : bad) page[blk / 8] = static_cast<u8>(page[blk / 8] | 1u << (blk % 8));
  return page;
}

TEST_F(IceraTest, DefaultsPutHeadersBootCopiesAndTheirSparesBeforeTheFileSystem) {
  Build(BBMgr_ICERA::kId);
  std::vector<std::pair<u32, u32>> out;
  for (u32 blk = 8; blk < 16; ++blk) out.push_back({blk, 0});
  EXPECT_EQ(host.BlockEnableChanges(BLOCK_OP_PROGRAM), out);
  EXPECT_EQ(host.BlockEnableCommits(), 1u);
  EXPECT_EQ(scheme->NumBlocksProgGet(), 56u);
  EXPECT_EQ(scheme->BB_QueryStyle(), BBMARK_TABLE);
  EXPECT_FALSE(scheme->BBMDisturbBlankCheck());
  ASSERT_FALSE(PowerUp({BlockSet{2}, {5}, {20}, {}}));
  EXPECT_EQ(Translate(2, 0), 2u);
  EXPECT_EQ(Translate(5, 1), 6u);
  EXPECT_EQ(Translate(20, 2), 21u);
  EXPECT_EQ(Translate(55, 2), 56u);
}

TEST_F(IceraTest, TheHeaderNamesTheDeviceTheCopyAndEachSocketsBootBlocks) {
  Build(BBMgr_ICERA::kId);
  ASSERT_FALSE(PowerUp({BlockSet{}, {5}, {}, {}}));
  EXPECT_EQ(PageFor(2, 0, 0), With14BitCode(HeaderModel(ImageModel(0), 2, {4, 5, 6, 7}, 64)));
  EXPECT_EQ(PageFor(3, 0, 1), With14BitCode(HeaderModel(ImageModel(0), 3, {4, 6, 7, 8}, 64)));
  const std::vector<u8> header = PageFor(0, 0, 1);
  EXPECT_EQ(hw::LoadLE32(&header[0]), ecc::CalculateChecksumI4(&header[4], 56));
  EXPECT_EQ(hw::LoadLE32(&header[0]) >> 16, 0xFFFFu);
  EXPECT_EQ(hw::LoadLE32(&header[16]), 64u);
}

TEST_F(IceraTest, TheBitmapSetsABitForEachListedBlock) {
  Build(BBMgr_ICERA::kId);
  ASSERT_FALSE(PowerUp({BlockSet{}, {5, 20, 63}, {}, {}}));
  EXPECT_EQ(PageFor(1, 1, 1), With14BitCode(BitmapModel({5, 20, 63})));
  EXPECT_EQ(PageFor(1, 1, 0), With14BitCode(BitmapModel({})));
  EXPECT_EQ(PageFor(1, 2, 0), ImageModel(2));
  EXPECT_EQ(PageFor(20, 0, 0), ImageModel(0));
}

TEST_F(IceraTest, TheBchVariantNamesTheLastBlockOfTheFourthBootCopy) {
  host.SetFeature("ICERA: Boot Code Blocks", 2);
  host.SetFeature("ICERA: Filesystem Start Block", 20);
  Build(BBMgr_ICERA_4bitECC::kId);
  ASSERT_FALSE(PowerUp({BlockSet{}, {9}, {}, {}}));
  EXPECT_EQ(PageFor(0, 0, 0), WithBchCode(HeaderModel(ImageModel(0), 0, {4, 6, 8, 10, 11}, 64)));
  EXPECT_EQ(PageFor(0, 0, 1), WithBchCode(HeaderModel(ImageModel(0), 0, {4, 6, 8, 11, 12}, 64)));
  EXPECT_EQ(PageFor(0, 1, 1), WithBchCode(BitmapModel({9})));
}

TEST_F(IceraTest, TheBchVariantWithDefaultsNamesBlockSeven) {
  Build(BBMgr_ICERA_4bitECC::kId);
  ASSERT_FALSE(PowerUp({}));
  EXPECT_EQ(hw::LoadLE32(&PageFor(0, 0, 0)[56]), 7u);
}

TEST_F(IceraTest, AllowedHeaderBadBlocksLeaveThatCopyOutOnTheSocket) {
  host.SetFeature("ICERA: Max BB in Header Area", 1);
  Build(BBMgr_ICERA::kId);
  EXPECT_TRUE(scheme->BBMDisturbBlankCheck());
  ASSERT_FALSE(PowerUp({BlockSet{}, {2}, {}, {}}));
  for (u32 page = 0; page < 4; ++page) {
    EXPECT_EQ(Data(2, page, 1), nullptr) << page;
    EXPECT_NE(Data(2, page, 0), nullptr) << page;
  }
}

TEST_F(IceraTest, AreaLimitsFailTheSocketWithTheirMessages) {
  host.SetFailPolicy(sim::FailPolicy::AlwaysEnd);
  host.SetFeature("ICERA: Filesystem 2nd Partition Start Block", 40);
  host.SetFeature("ICERA: Filesystem 1st Partition Blocks", 20);
  Build(BBMgr_ICERA::kId);
  EXPECT_TRUE(PowerUp({BlockSet{}, {2}, {}, {}}));
  EXPECT_EQ(host.EventLog().back(),
            "There are too many bad blocks(1) within header copy area on DUT3, only #0 BB allowed\n");
  EXPECT_TRUE(PowerUp({BlockSet{}, {}, {}, {16, 20, 30, 35, 36}}));
  EXPECT_EQ(host.EventLog().back(),
            "There are too many bad blocks(5) within FS partition(0) on DUT1, only #4 BB allowed\n");
}

TEST_F(IceraTest, BootAreaBadBlocksBeyondItsSparesFailTheSocket) {
  host.SetFailPolicy(sim::FailPolicy::AlwaysEnd);
  host.SetFeature("ICERA: Filesystem Start Block", 12);
  Build(BBMgr_ICERA::kId);
  EXPECT_TRUE(PowerUp({BlockSet{}, {}, {4, 5, 6, 9, 11}, {}}));
  // Longer than an event-log line: posted in two pieces, cut after the last comma.
  const auto& log = host.EventLog();
  ASSERT_GE(log.size(), 2u);
  EXPECT_EQ(log[log.size() - 2] + log.back(),
            "There are too many bad blocks(5) within boot code copy area on DUT2, only #4 BB allowed\n");
  ASSERT_EQ(host.FailReports().size(), 1u);
  EXPECT_EQ(host.FailReports()[0].dutMask, 0x4);
}

TEST_F(IceraTest, ASecondStartAtOrBelowTheFirstLeavesThePartitionUnused) {
  host.SetFeature("ICERA: Filesystem 2nd Partition Start Block", 16);
  Build(BBMgr_ICERA::kId);
  EXPECT_EQ(scheme->NumBlocksProgGet(), 56u);
  EXPECT_TRUE(host.BlockEnableChanges(BLOCK_OP_PROGRAM).size() == 8u);
  auto* icera = static_cast<BBMgr_ICERA*>(scheme);
  EXPECT_EQ(icera->FindFSPartition(55), 0);
}

TEST_F(IceraTest, BlocksBetweenPartitionsAreNotProgrammedAndEachPartitionSkipsFromItsStart) {
  host.SetFeature("ICERA: Filesystem 1st Partition Blocks", 10);
  host.SetFeature("ICERA: Filesystem 2nd Partition Start Block", 40);
  Build(BBMgr_ICERA::kId);
  const auto& changes = host.BlockEnableChanges(BLOCK_OP_PROGRAM);
  ASSERT_EQ(changes.size(), 8u + 14u);
  EXPECT_EQ(changes[8], (std::pair<u32, u32>{26, 0}));
  EXPECT_EQ(changes.back(), (std::pair<u32, u32>{39, 0}));
  ASSERT_FALSE(PowerUp({BlockSet{16, 40}, {}, {}, {}}));
  EXPECT_EQ(Translate(16, 0), 17u);
  EXPECT_EQ(Translate(40, 0), 41u);
}

TEST_F(IceraTest, TheBitmapsReadBackAreTheScanOfAUsedDevice) {
  detection = true;
  image = rig::PatternImage(geometry, 56);
  host.SetImage(image);
  Build(BBMgr_ICERA::kId);
  const DutBlocks bad = {BlockSet{}, {5}, {20, 63}, {30}};
  ASSERT_FALSE(PowerUp(bad));
  EXPECT_FALSE(schemeScanAccepted);  // blank devices carry no bitmap
  Program();
  ASSERT_FALSE(PowerUp({}));
  EXPECT_TRUE(schemeScanAccepted);
  EXPECT_EQ(badBlocks, bad);
  std::vector<u8> corrupt = Device(2).at({3, 1});
  corrupt[100] ^= 0x10;
  Preload(2, 3, 1, corrupt);
  ASSERT_FALSE(PowerUp(bad));
  EXPECT_FALSE(schemeScanAccepted);
  const auto& log = host.EventLog();
  EXPECT_NE(std::find(log.begin(), log.end(), "BB_TableAnalyzeResult ECC mismatch!\n"), log.end());
}

TEST_F(IceraTest, TheBchVariantRefusesABitmapWithOneFlippedBit) {
  detection = true;
  image = rig::PatternImage(geometry, 56);
  host.SetImage(image);
  Build(BBMgr_ICERA_4bitECC::kId);
  ASSERT_FALSE(PowerUp({BlockSet{}, {5}, {}, {}}));
  Program();
  ASSERT_FALSE(PowerUp({}));
  EXPECT_TRUE(schemeScanAccepted);
  std::vector<u8> corrupt = Device(1).at({0, 1});
  corrupt[3] ^= 0x01;
  Preload(1, 0, 1, corrupt);
  ASSERT_FALSE(PowerUp({}));
  EXPECT_FALSE(schemeScanAccepted);
}

// A 16-bit page in bus byte order: bits 7-0 of each bus word first.
std::vector<u8> BusOrder(std::vector<u8> page) {
  for (std::size_t i = 0; i + 1 < page.size(); i += 2) std::swap(page[i], page[i + 1]);
  return page;
}

TEST_F(IceraTest, OnASixteenBitBusThePagesAreBuiltInBusByteOrderAndReadBackSo) {
  geometry.busWidth = 16;
  geometry.mainWords = 1024;
  geometry.spareWords = 32;
  detection = true;
  image = rig::PatternImage(geometry, 56);
  host.SetImage(image);
  Build(BBMgr_ICERA::kId);
  const DutBlocks bad = {BlockSet{}, {5}, {}, {9, 40}};
  ASSERT_FALSE(PowerUp(bad));
  const std::vector<u8> header = BusOrder(PageFor(0, 0, 1));
  EXPECT_EQ(hw::LoadLE32(&header[16]), 64u);
  EXPECT_EQ(hw::LoadLE32(&header[28]), 6u);
  EXPECT_EQ(hw::LoadLE32(&header[0]), ecc::CalculateChecksumI4(&header[4], 56));
  for (u32 k = 0; k < 4; ++k) {
    std::vector<u8> sector = header;
    sector[2048 + 16 * k + 8] = sector[2048 + 16 * k + 9] = 0;
    EXPECT_EQ(hw::LoadLE16(&header[2048 + 16 * k + 8]), ecc::mphalnand_ECCCalculate(&sector[528 * k], 528)) << k;
  }
  const std::vector<u8> bitmap = BusOrder(PageFor(0, 1, 3));
  EXPECT_EQ(bitmap[1], 0x02);
  EXPECT_EQ(bitmap[5], 0x01);
  Program();
  ASSERT_FALSE(PowerUp({}));
  EXPECT_TRUE(schemeScanAccepted);
  EXPECT_EQ(badBlocks, bad);
}

struct Refusal {
  const char* name;
  std::vector<std::pair<const char*, u32>> features;
  u32 spareWords;
  u32 devBlocks;
  u32 code;
  const char* message;
};

class IceraRefusalTest : public IceraTest, public ::testing::WithParamInterface<Refusal> {};

TEST_P(IceraRefusalTest, IsRefusedAtTheStart) {
  const Refusal& r = GetParam();
  for (const auto& [name, value] : r.features) host.SetFeature(name, value);
  geometry.spareWords = r.spareWords;
  geometry.devBlocks = r.devBlocks;
  geometry.imgBlocks = r.devBlocks;
  for (u32 id : {BBMgr_ICERA::kId, BBMgr_ICERA_4bitECC::kId}) {
    Construct(id);
    EXPECT_HOST_ERROR(scheme->Initialize(), r.code, r.message);
    scheme->DeleteObj();
    scheme = nullptr;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, IceraRefusalTest,
    ::testing::Values(
        Refusal{"HeaderAllowanceOfAllButOne", {{"ICERA: Max BB in Header Area", 3}}, 16, 64, ALG_ERR_SETTING,
                "Too many BB allowed in header area!"},
        Refusal{"FileSystemInsideTheBootCopies", {{"ICERA: Filesystem Start Block", 7}}, 16, 64, ALG_ERR_SETTING,
                "Filesystem start block error"},
        Refusal{"FileSystemPastTheDevice", {{"ICERA: Filesystem Start Block", 65}}, 16, 64, ALG_ERR_SETTING,
                "\"ICERA: Filesystem Start Block\" 65 lies past the device's 64 blocks."},
        Refusal{"OverlappingPartitions",
                {{"ICERA: Filesystem 1st Partition Blocks", 100}, {"ICERA: Filesystem 2nd Partition Start Block", 110}},
                16, 256, ALG_ERR_SETTING, "FS partition settings overlapped!"},
        Refusal{"PageOfNoWholeSectors", {}, 32, 64, ALG_ERR_CONFIG,
                "ICERA needs pages of whole 528-byte sectors, the device has 512 + 32 bytes."},
        Refusal{"MoreBlocksThanTheBitmapHolds", {}, 16, 4097, ALG_ERR_CONFIG,
                "The ICERA bitmap holds 4096 blocks, the device has 4097."}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
