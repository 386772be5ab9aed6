// The DPS scheme through the rig: the data over each socket's good blocks, the four DPS blocks on the highest
// good blocks with page 0 patched per socket (checked field by field against the values the socket's bad
// blocks call for), the refusals.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "SchemeRig.h"
#include "bbm/BbmTestUtil.h"
#include "ecc/Hamming.h"
#include "hw/ByteOrder.h"
#include "schemes/skip/BBMgr_Skip_DPS.h"

namespace {
using rig::BlockSet;
using rig::DutBlocks;

constexpr u32 kEntryAt[] = {104, 152, 200};  // entries 0 to 2
constexpr u32 kTopEntryAt = 840;

// What socket DUT's DPS page must hold where the scheme writes, and where its DPS blocks lie.
struct DpsSocket {
  BlockSet bad;
  u32 bootBlock;      // offset 52
  u32 entries[3];     // E[0] to E[2]; the image's run is 10, 20 and then 5
  u32 topEntry;       // offset 840
  u32 dpsBlocks[4];   // logical blocks 24 to 27
};

// Boot block and entries are the image's logical numbers turned into physical ones: with 15 and 16
// bad, 15 becomes 17 and 20 becomes 22. The 5 ends the ascending run and is left alone, which
// shows on the last socket, where a translated 5 would be 6 because block 2 is bad. The top entry
// equals the third DPS block, and the DPS blocks are the four highest good blocks in ascending
// order.
const DpsSocket kSockets[] = {
    {{}, 15, {10, 20, 5}, 30, {28, 29, 30, 31}},
    {{15, 16}, 17, {10, 22, 5}, 30, {28, 29, 30, 31}},
    {{29, 31}, 15, {10, 20, 5}, 28, {26, 27, 28, 30}},
    {{2, 28, 30, 31}, 16, {11, 21, 5}, 27, {25, 26, 27, 29}},
};

class SkipDpsTest : public rig::SchemeRig {
 protected:
  // 32 blocks of 2 pages of 2,048 + 64 bytes, at most 4 bad blocks: 28 logical blocks, the last four DPS.
  void SetUp() override {
    geometry.devBlocks = 32;
    geometry.imgBlocks = 28;
    geometry.pagesPerBlock = 2;
    geometry.blkBadMax = 4;
    geometry.mainWords = 2048;
    geometry.spareWords = 64;
    image = rig::PatternImage(geometry, geometry.imgBlocks);
    // Page 0 of all four DPS blocks gets the values to be patched. The bad-block count at offset
    // 68 starts as a filler that no socket's count can equal, so a page left unpatched is noticed.
    // The image goes to the host only after this.
    for (u32 blk = 24; blk < 28; ++blk) {
      u8* page = image.data() + std::size_t{blk} * geometry.BlockBytes();
      hw::StoreLE32(page + 52, 15);
      hw::StoreLE32(page + 68, 0xA5A5A5A5);
      const u32 run[] = {10, 20, 5};
      for (u32 j = 0; j < 3; ++j) hw::StoreLE32(page + kEntryAt[j], run[j]);
      hw::StoreLE32(page + kTopEntryAt, 30);
    }
    host.SetImage(image);
  }
  DutBlocks Bad() const {
    DutBlocks bad;
    for (int dut = 0; dut < 4; ++dut) bad[dut] = kSockets[dut].bad;
    return bad;
  }
  // The image's DPS page of `blk` with socket s's fields and the four sections' codes over them.
  std::vector<u8> ExpectedDpsPage(u32 blk, const DpsSocket& s) const {
    // Starts from the image's page so that bytes the scheme should leave alone are compared as
    // well. The fields must be in place before the codes are worked out, because the codes cover
    // them.
    const auto at = image.begin() + static_cast<std::ptrdiff_t>(std::size_t{blk} * geometry.BlockBytes());
    std::vector<u8> page(at, at + geometry.PageBytes());
    hw::StoreLE32(page.data() + 52, s.bootBlock);
    hw::StoreLE32(page.data() + 68, static_cast<u32>(s.bad.size()));
    for (u32 j = 0; j < 3; ++j) hw::StoreLE32(page.data() + kEntryAt[j], s.entries[j]);
    hw::StoreLE32(page.data() + kTopEntryAt, s.topEntry);
    // A section is 512 data bytes plus 16 spare bytes, and 4 * 528 fills the page of 2112. The
    // code covers the data as 256 words, low byte first, and goes to bytes 518 to 520 of the
    // section, also low byte first. Bytes 512 to 517 and 521 to 527 keep the image's values.
    for (u32 sec = 0; sec < 4; ++sec) {
      u8* section = page.data() + 528 * sec;
      u16 words[256];
      for (u32 k = 0; k < 256; ++k) words[k] = static_cast<u16>(section[2 * k] | section[2 * k + 1] << 8);
      const u32 code = ecc::make_ecc_256word(words);
      section[518] = static_cast<u8>(code);
      section[519] = static_cast<u8>(code >> 8);
      section[520] = static_cast<u8>(code >> 16);
    }
    return page;
  }
  std::vector<u8> image;
};

TEST_F(SkipDpsTest, EachSocketHoldsItsDataAndItsPatchedDpsBlocksOnItsHighestGoodBlocks) {
  Build(BBMgr_Skip_DPS::kId);
  EXPECT_EQ(scheme->NumBlocksProgGet(), 28u);
  // Reading stops before the DPS blocks: 28 - 4 = 24.
  EXPECT_EQ(scheme->NumBlocksReadGet(), 24u);
  ASSERT_FALSE(PowerUp(Bad()));
  Program(3);
  for (int dut = 0; dut < 4; ++dut) {
    const DpsSocket& s = kSockets[dut];
    const auto physOf = [&s](u32 logBlk) { return rig::KthGoodBlock(s.bad, logBlk); };
    // The layout covers only the 24 data blocks, which follow the plain skip. The DPS blocks are
    // added below at their own positions, with page 1 straight from the image.
    rig::DeviceContents expected = rig::LinearLayout(geometry, image, 24, physOf, geometry.PageBytes());
    for (u32 k = 0; k < 4; ++k) {
      const u32 blk = 24 + k;
      const auto page1 = image.begin() + static_cast<std::ptrdiff_t>((std::size_t{blk} * 2 + 1) * geometry.PageBytes());
      expected[{s.dpsBlocks[k], 0}] = ExpectedDpsPage(blk, s);
      expected[{s.dpsBlocks[k], 1}] = std::vector<u8>(page1, page1 + geometry.PageBytes());
    }
    EXPECT_EQ(Device(dut), expected) << "DUT " << dut;
  }
  EXPECT_TRUE(Verify().empty());
}

TEST_F(SkipDpsTest, TheRunOfEntriesEndsAt14AndTheFifteenthKeepsTheImagesValue) {
  for (u32 blk = 24; blk < 28; ++blk) {
    u8* page = image.data() + std::size_t{blk} * geometry.BlockBytes();
    // Entries lie 48 bytes apart, with 16 more from entry 9 on to step over the first section's
    // spare bytes: entry 8 is at 488 and entry 9 at 552 instead of 536. The values rise all the
    // way, so only the limit on the run's length can end it.
    for (u32 j = 0; j < 15; ++j) hw::StoreLE32(page + (j <= 8 ? 104 + 48 * j : 120 + 48 * j), 100 + j);
  }
  host.SetImage(image);
  Build(BBMgr_Skip_DPS::kId);
  ASSERT_FALSE(PowerUp({BlockSet{3}, {}, {}, {}}));
  BadBlockMgr::DATA_MODE_E mode{};
  u8* data[MAX_SOCKET_NUM] = {};
  ImagePageInfo window = Window(image, geometry, 0, geometry.imgBlocks);
  scheme->PageDataGet(25, 0, mode, data, window);
  ASSERT_EQ(mode, BadBlockMgr::DATA_MODE_SET);
  // Both reads give 114 for different reasons: entry 13 holds 113 and is moved up one by bad block
  // 3, while entry 14 holds 114 and stays. DUT 1 has no bad block and keeps 113.
  EXPECT_EQ(hw::LoadLE32(data[0] + 120 + 48 * 13), 114u);  // entry 13, in the run: moved
  EXPECT_EQ(hw::LoadLE32(data[0] + 120 + 48 * 14), 114u);  // entry 14: the image's
  EXPECT_EQ(hw::LoadLE32(data[1] + 120 + 48 * 13), 113u);
}

TEST_F(SkipDpsTest, OnlyPage0OfTheDpsBlocksIsPatchedAndAReadGetsTheImagesPage) {
  Build(BBMgr_Skip_DPS::kId);
  ASSERT_FALSE(PowerUp(Bad()));
  BadBlockMgr::DATA_MODE_E mode{};
  u8* data[MAX_SOCKET_NUM] = {};
  ImagePageInfo window = Window(image, geometry, 0, geometry.imgBlocks);
  // These are the neighbours of a patched page: the last data block, and page 1 of the first DPS
  // block. Comparing addresses shows that the image itself is handed out, one page for all
  // sockets, and not a buffer.
  for (const auto& request : {std::pair<u32, u32>{23, 0}, {24, 1}}) {
    scheme->PageDataGet(request.first, request.second, mode, data, window);
    EXPECT_EQ(mode, BadBlockMgr::DATA_MODE_GANG);
    EXPECT_EQ(data[0], image.data() + (std::size_t{request.first} * 2 + request.second) * geometry.PageBytes());
  }
  u8* read = nullptr;
  // A read of page 0 of a DPS block, which programming would patch, also points straight into the
  // image.
  scheme->PageDataGetRead(24, 0, read, window);
  EXPECT_EQ(read, image.data() + std::size_t{24} * geometry.BlockBytes());
}

TEST_F(SkipDpsTest, OnALargeDeviceTheLastFourBlocksGoToTheFourHighestGoodBlocks) {
  geometry.devBlocks = 4096;
  geometry.imgBlocks = 4096;
  geometry.blkBadMax = 80;
  geometry.pagesPerBlock = 1;
  // Only block numbers are asked for here, so no image data is needed.
  host.SetImage({});
  Build(BBMgr_Skip_DPS::kId);
  EXPECT_EQ(scheme->NumBlocksProgGet(), 4016u);
  EXPECT_EQ(scheme->NumBlocksReadGet(), 4012u);
  PowerUp({BlockSet{5, 4095}, {}, {}, {}});
  u32 phys[4] = {};
  const struct {
    u32 logBlk;
    u32 dut0;
    u32 dut1;
  } cases[] = {{4011, 4012, 4011}, {4012, 4091, 4092}, {4014, 4093, 4094}, {4015, 4094, 4095}};
  // 4096 - 80 = 4016 logical blocks, with 4012 to 4015 as the DPS blocks. On DUT 0, bad block 5
  // moves the last data block from 4011 to 4012, and bad block 4095 moves the DPS blocks down to
  // 4091 to 4094. The good blocks between the two groups stay unused.
  for (const auto& c : cases) {
    scheme->BlockNumTranslate(c.logBlk, phys);
    EXPECT_EQ(phys[0], c.dut0) << c.logBlk;
    EXPECT_EQ(phys[1], c.dut1) << c.logBlk;
  }
}

TEST_F(SkipDpsTest, TheMarkTableChecksWords0And53OnAn8BitBus) {
  Build(BBMgr_Skip_DPS::kId);
  ASSERT_TRUE(scheme->HasSpecialBBmark());
  std::vector<u16> expected(56, SPMARK_NO_CHECK);
  expected[0] = expected[53] = SPMARK_BYTE1_FF_GOOD;
  expected[54] = SPMARK_END;
  const u16* table = scheme->GetSpecialBBmark();
  // The comparison reads 56 entries, so the one behind the end mark is checked too.
  EXPECT_EQ(std::vector<u16>(table, table + 56), expected);
}

// --- refusals ---

struct RefusalCase {
  // The geometry of one job, with the error code and message that Initialize must give for it.
  const char* name;
  u8 busWidth;
  u32 mainWords;
  u32 spareWords;
  u32 imgBlocks;
  u32 error;
  const char* message;
};

class SkipDpsRefusalTest : public SkipDpsTest, public ::testing::WithParamInterface<RefusalCase> {};

TEST_P(SkipDpsRefusalTest, AJobTheDpsPageCannotServeIsRefusedAtInitialize) {
  // These values replace the ones from SetUp, which has already built its image; that does not
  // matter, as the job ends in Initialize.
  geometry.busWidth = GetParam().busWidth;
  geometry.mainWords = GetParam().mainWords;
  geometry.spareWords = GetParam().spareWords;
  geometry.imgBlocks = GetParam().imgBlocks;
  Construct(BBMgr_Skip_DPS::kId);
  EXPECT_HOST_ERROR(scheme->Initialize(), GetParam().error, GetParam().message);
  // A refused job must leave no host memory allocated, even before the scheme is deleted.
  EXPECT_EQ(host.MemOutstanding(), 0u);
}

// The rows sit right at the limits: 2048 + 63 = 2111 bytes is one short, and three blocks is one
// fewer than the DPS blocks need. The 16-bit row has 1024 + 32 words, which is again 2112 bytes,
// so the page size passes and the bus width is what gets refused.
INSTANTIATE_TEST_SUITE_P(
    Jobs, SkipDpsRefusalTest,
    ::testing::Values(
        RefusalCase{"SmallPage", 8, 512, 16, 28, ALG_ERR_CONFIG,
                    "A page of 528 bytes cannot hold the DPS page of 2112 bytes"},
        RefusalCase{"PageJustShort", 8, 2048, 63, 28, ALG_ERR_CONFIG,
                    "A page of 2111 bytes cannot hold the DPS page of 2112 bytes"},
        RefusalCase{"ThreeBlocks", 8, 2048, 64, 3, ALG_ERR_CONFIG, "3 blocks to program cannot hold the 4 DPS blocks"},
        RefusalCase{"SixteenBitBus", 16, 1024, 32, 28, ALG_ERR_SETTING,
                    "device data width specified niether 16 nor 8!?"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(SkipDpsTest, AHostWithoutMemoryForThePageBuffersIsRefused) {
  // The limit is below the 2112 bytes of a single DPS page, so a page buffer cannot be had.
  host.SetMemAllocLimit(2000);
  Construct(BBMgr_Skip_DPS::kId);
  EXPECT_HOST_ERROR(scheme->Initialize(), ALG_ERR_SETTING, "Allocation of DPS Failed.");
}

TEST_F(SkipDpsTest, ItsIdentifierBuildsItUnderItsNameAndTheDestructorReturnsItsMemory) {
  Build(BBMgr_Skip_DPS::kId);
  EXPECT_TRUE(bbmtest::HasLine(host.EventLog(), "Bad blocking scheme = Skip with DPS"));
  EXPECT_EQ(host.MemOutstanding(), 5u);
  scheme->DeleteObj();
  scheme = nullptr;
  EXPECT_EQ(host.MemOutstanding(), 0u);
  // The scheme's own destructor has to log before that of its base class, with nothing in between.
  EXPECT_NE(Debug().find("BBMgr_Skip_DPS: dtor\nBadBlockMgr: dtor\n"), std::string::npos);
}

}  // namespace
