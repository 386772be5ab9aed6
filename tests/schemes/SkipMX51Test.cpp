// The i.MX51 scheme through the rig: the user area over each socket's good blocks, the reserve left out,
// the boot area on the four highest good blocks with each socket's boot pages and bad-block page checked
// against a model of their own fields and codes; the refusals.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "SchemeRig.h"
#include "bbm/BbmTestUtil.h"
#include "ecc/Bch13.h"
#include "hw/ByteOrder.h"
#include "schemes/skip/BBMgr_Skip_MX51.h"

namespace {
using bbmtest::HasLine;
using rig::BlockSet;
using rig::DutBlocks;

constexpr u32 kBlocks = 32;
constexpr u32 kBootBlock = 28;  // the image's first boot-area block
constexpr u32 kLastUser = 24;   // D - M - 4
constexpr u32 kBadtBlock = 20;

// The boot table: page offset of entry j's tag and block.
u32 EntryAt(u32 j) {
  const u32 logical = 96 + 48 * j;
  return logical <= 512 ? logical : logical + 26;
}
struct Entry {
  u32 tag, block;
};
// Entry 4's block 0 after entry 3's block names the bad-block page's block; entries 9 on lie past section 0.
const Entry kEntries[] = {{1, 3}, {2, 10},  {255, 12}, {4, kBadtBlock}, {5, 0},   {6, 6},   {7, 7},   {8, 8},
                          {9, 9}, {10, 11}, {255, 13}, {11, 14},        {12, 15}, {13, 16}, {14, 17}, {15, 18}};

// The 14 check bytes over 524 bytes at `at`.
std::vector<u8> Code(const u8* at) {
  u8 code[16];
  ecc::ECC_Skip_MX51_14BYTE(at, code);
  return std::vector<u8>(code, code + 14);
}

class SkipMX51Test : public rig::SchemeRig {
 protected:
  void SetUp() override {
    geometry.devBlocks = kBlocks;
    geometry.imgBlocks = kBlocks;
    geometry.pagesPerBlock = 6;
    geometry.blkBadMax = 4;
    geometry.mainWords = 4096;
    geometry.spareWords = 224;
    host.SetWorkSpaceSize(5 * BootBytes());
    image = rig::PatternImage(geometry, kBlocks);
    u8* boot = Page(kBootBlock, 0);
    hw::StoreLE32(boot, 0x400DB1B1);
    for (u32 j = 0; j < 16; ++j) {
      hw::StoreLE32(boot + EntryAt(j) + 4, kEntries[j].tag);
      hw::StoreLE32(boot + EntryAt(j) + 8, kEntries[j].block);
    }
    std::memcpy(Page(kBadtBlock, 0), "BADT", 4);
    host.SetImage(image);
  }
  u32 BootBytes() const { return 4 * geometry.PageBytes(); }
  u8* Page(u32 blk, u32 page) {
    return image.data() + (std::size_t{blk} * geometry.pagesPerBlock + page) * geometry.PageBytes();
  }
  std::vector<u8> ImagePage(u32 blk, u32 page) {
    return std::vector<u8>(Page(blk, page), Page(blk, page) + geometry.PageBytes());
  }
  // Logical block k of the boot area: the (D - k)-th good block from the top.
  static u32 BootPhys(const BlockSet& bad, u32 k) {
    u32 phys = kBlocks;
    for (u32 n = kBlocks - k; n > 0;)
      if (bad.count(--phys) == 0) --n;
    return phys;
  }
  std::vector<u8> BootPage0(const BlockSet& bad) {
    std::vector<u8> page = ImagePage(kBootBlock, 0);
    const u8 mark[] = {0x02, 0x00, 0x00, 0xCB};
    std::memcpy(page.data() + 40, mark, 4);
    hw::StoreLE32(page.data() + 52, rig::KthGoodBlock(bad, kLastUser));
    hw::StoreLE32(page.data() + 56, 1);
    hw::StoreLE32(page.data() + 60, 1);
    hw::StoreLE32(page.data() + 68, static_cast<u32>(bad.size()));
    for (u32 j = 0; j < 16; ++j)
      if (kEntries[j].tag != 255)
        hw::StoreLE32(page.data() + EntryAt(j) + 8, rig::KthGoodBlock(bad, kEntries[j].block));
    for (u32 at : {0u, 538u}) {
      const std::vector<u8> code = Code(page.data() + at);
      std::copy(code.begin(), code.end(), page.begin() + at + 524);
    }
    return page;
  }
  std::vector<u8> BadtPage(const BlockSet& bad) {
    std::vector<u8> page = ImagePage(kBadtBlock, 0);
    if (bad.empty()) return page;
    hw::StoreLE32(page.data() + 4, static_cast<u32>(bad.size()));
    u32 i = 0;
    for (u32 blk : bad) hw::StoreLE32(page.data() + 8 + 4 * i++, blk);
    const std::vector<u8> code = Code(page.data());
    std::copy(code.begin(), code.end(), page.begin() + 524);
    return page;
  }
  rig::DeviceContents Layout(const BlockSet& bad) {
    const auto physOf = [&bad](u32 logBlk) { return rig::KthGoodBlock(bad, logBlk); };
    rig::DeviceContents device = rig::LinearLayout(geometry, image, kLastUser + 1, physOf, geometry.PageBytes());
    device[{rig::KthGoodBlock(bad, kBadtBlock), 0}] = BadtPage(bad);
    for (u32 k = kBootBlock; k < kBlocks; ++k)
      for (u32 page = 0; page < geometry.pagesPerBlock; ++page)
        device[{BootPhys(bad, k), page}] = page == 0  ? BootPage0(bad)
                                           : page < 4 ? ImagePage(kBootBlock, page)
                                                      : ImagePage(k, page);
    return device;
  }
  std::vector<u8> image;
  const DutBlocks bad = {BlockSet{}, {5, 31}, {3, 29}, {7, 8, 30}};
};

TEST_F(SkipMX51Test, EachSocketHoldsItsUserAreaItsBootAreaAtTheTopAndItsOwnBootAndBadBlockPages) {
  Build(BBMgr_Skip_MX51::kId);
  EXPECT_EQ(scheme->NumBlocksProgGet(), kBlocks);
  ASSERT_FALSE(PowerUp(bad));
  Program(7);
  for (int dut = 0; dut < 4; ++dut) EXPECT_EQ(Device(dut), Layout(bad[dut])) << "DUT " << dut;
  EXPECT_TRUE(Verify().empty());
}

TEST_F(SkipMX51Test, TheReserveIsTakenOutAndTheTopThreeBlocksPutIn) {
  for (u32 blk = 29; blk < kBlocks; ++blk) host.BlockEnableSet(BLOCK_OP_PROGRAM, blk, 0);
  Build(BBMgr_Skip_MX51::kId);
  for (u32 blk = 0; blk < kBlocks; ++blk) {
    const bool reserve = blk > kLastUser && blk < kBootBlock;
    EXPECT_EQ(host.BlockEnableGet(BLOCK_OP_PROGRAM, blk), !reserve) << blk;
  }
}

TEST_F(SkipMX51Test, EachScanOfNewDevicesStartsTheBootPagesFromTheImageAgain) {
  Build(BBMgr_Skip_MX51::kId);
  ASSERT_FALSE(PowerUp(bad));
  const DutBlocks next = {BlockSet{4}, {}, {}, {9}};
  ASSERT_FALSE(PowerUp(next));
  Program();
  for (int dut = 0; dut < 4; ++dut) EXPECT_EQ(Device(dut), Layout(next[dut])) << "DUT " << dut;
}

TEST_F(SkipMX51Test, ASocketWhoseBootAreaWouldReachItsUserAreaIsReported) {
  Build(BBMgr_Skip_MX51::kId);
  EXPECT_FALSE(PowerUp({BlockSet{}, {}, {7, 8, 9, 30}, {}}));
  EXPECT_TRUE(HasLine(host.EventLog(), "The boot area reaches the user area on Skt2"));
  EXPECT_EQ(host.SocketState(2), SKT_STATE_DISABLED);
}

TEST_F(SkipMX51Test, AWrongBadBlockPageSignatureIsReportedPerSocketWithBadBlocks) {
  std::memcpy(Page(kBadtBlock, 0), "BADX", 4);
  host.SetImage(image);
  Build(BBMgr_Skip_MX51::kId);
  ASSERT_FALSE(PowerUp(bad));
  Program();
  EXPECT_FALSE(HasLine(host.EventLog(), "BBT Signature is not correct in SKT4"));
  for (const char* line : {"BBT Signature is not correct in SKT3", "BBT Signature is not correct in SKT1"})
    EXPECT_TRUE(HasLine(host.EventLog(), line)) << line;
}

TEST_F(SkipMX51Test, TheMarkTableChecksWord0AndTheGivenPosition) {
  host.SetFeature("Special BB Mark Valid", 1);
  host.SetFeature("Bad Block Marker Offset", 198);
  Build(BBMgr_Skip_MX51::kId);
  const u16* table = scheme->GetSpecialBBmark();
  EXPECT_EQ(table[0], SPMARK_BYTE1_FF_GOOD);
  EXPECT_EQ(table[198], SPMARK_BYTE1_FF_GOOD);
  EXPECT_EQ(table[199], SPMARK_END);
  EXPECT_EQ(scheme->GetBadBlockMarkOffset(), 0u);
}

TEST_F(SkipMX51Test, TheMarkOffsetSettingSelectsTheMarkOffset) {
  host.SetFeature("Bad Block Marker Offset", 3);
  Build(BBMgr_Skip_MX51::kId);
  EXPECT_EQ(scheme->GetBadBlockMarkOffset(), 183u);
}

// --- refusals ---

TEST_F(SkipMX51Test, AMarkPositionOnTheEndOfTheTableIsRefused) {
  host.SetFeature("Special BB Mark Valid", 1);
  host.SetFeature("Bad Block Marker Offset", 199);
  Construct(BBMgr_Skip_MX51::kId);
  EXPECT_HOST_ERROR(scheme->Initialize(), ALG_ERR_SETTING,
                    "Bad block mark position 199 is outside the mark table (200 entries)");
}

TEST_F(SkipMX51Test, APageOtherThan4096And224BytesIsRefused) {
  geometry.spareWords = 128;
  Construct(BBMgr_Skip_MX51::kId);
  EXPECT_HOST_ERROR(scheme->Initialize(), ALG_ERR_ADDRESS, "");
  EXPECT_NE(Debug().find("BBM Skip_MX51 only support device with 4096 + 224 bytes page size.\n"), std::string::npos);
}

TEST_F(SkipMX51Test, BootPagesWithoutTheirSignatureAreRefused) {
  Page(kBootBlock, 0)[2] = 0x0E;
  host.SetImage(image);
  Construct(BBMgr_Skip_MX51::kId);
  EXPECT_HOST_ERROR(scheme->Initialize(), ALG_ERR_ADDRESS, "");
  EXPECT_TRUE(HasLine(host.EventLog(), "Wrong DPS Signature in data file"));
}

TEST_F(SkipMX51Test, ABootTableEntryOutsideTheDeviceIsRefused) {
  hw::StoreLE32(Page(kBootBlock, 0) + EntryAt(9) + 8, kBlocks);
  host.SetImage(image);
  Construct(BBMgr_Skip_MX51::kId);
  EXPECT_HOST_ERROR(scheme->Initialize(), ALG_ERR_SETTING, "Boot table entry 9 names block 32, outside the device");
}

struct RefusalCase {
  const char* name;
  u32 workSpace;
  u32 imageBlocks;
  u32 blkBadMax;
  u32 devBlocks;
  u32 error;
  const char* message;
};

class SkipMX51RefusalTest : public SkipMX51Test, public ::testing::WithParamInterface<RefusalCase> {};

TEST_P(SkipMX51RefusalTest, AJobTheSchemeCannotHoldIsRefusedBeforeAnythingIsWritten) {
  host.SetWorkSpaceSize(GetParam().workSpace);
  image.resize(std::size_t{GetParam().imageBlocks} * geometry.BlockBytes());
  host.SetImage(image);
  geometry.blkBadMax = GetParam().blkBadMax;
  geometry.devBlocks = GetParam().devBlocks;
  Construct(BBMgr_Skip_MX51::kId);
  EXPECT_HOST_ERROR(scheme->Initialize(), GetParam().error, GetParam().message);
}

INSTANTIATE_TEST_SUITE_P(
    Jobs, SkipMX51RefusalTest,
    ::testing::Values(RefusalCase{"WorkSpaceShort", 5 * 17280 - 1, kBlocks, 4, kBlocks, ALG_ERR_WORK_SPACE,
                                  "Work Space not large enough, check Database !!!"},
                      RefusalCase{"ImageEndsBeforeTheBootPages", 5 * 17280, kBootBlock, 4, kBlocks, ALG_ERR_SETTING,
                                  "The image ends before the boot pages of block 28"},
                      RefusalCase{"ListPastTheBadBlockPage", 5 * 17280, kBlocks, 130, 200, ALG_ERR_CONFIG,
                                  "The bad-block page lists at most 129 blocks, the bad-block limit is 130"},
                      RefusalCase{"DeviceTooSmall", 5 * 17280, kBlocks, 28, kBlocks, ALG_ERR_CONFIG,
                                  "32 blocks cannot hold a user area, 28 reserve blocks and the boot area"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(SkipMX51Test, ItsIdentifierBuildsItUnderItsNameAndTheDestructorReturnsItsMemory) {
  Build(BBMgr_Skip_MX51::kId);
  EXPECT_TRUE(HasLine(host.EventLog(), "Bad blocking scheme = Skip_MX51"));
  EXPECT_NE(Debug().find("page pattern: 4096 + 224\n"), std::string::npos);
  EXPECT_EQ(host.MemOutstanding(), 9u);
  scheme->DeleteObj();
  scheme = nullptr;
  EXPECT_EQ(host.MemOutstanding(), 0u);
  EXPECT_NE(Debug().find("BBMgr_Skip_MX51: dtor\nBBMgr_Skip: dtor\n"), std::string::npos);
}

}  // namespace
