// The re-mark block scheme and its plain variant through the rig: the data over each socket's good blocks,
// the re-mark block's pages on the last block against a model of their own, the refusals, the traces.
#include <gtest/gtest.h>

#include <string>
#include <typeinfo>
#include <vector>

#include "SchemeRig.h"
#include "bbm/BbmTestUtil.h"
#include "hw/ByteOrder.h"
#include "schemes/skip/BBMgr_MTK6516.h"
#include "schemes/skip/BBMgr_Skip_With_ReedSolomonECC.h"

namespace {
using bbmtest::HasLine;
using rig::BlockSet;
using rig::DutBlocks;

const std::string kText = "LRE-MARK BAD BLOCK MECHANISM IS ENABLED!!";

class ReMarkTest : public rig::SchemeRig {
 protected:
  // 32 blocks of 8 pages of 2,048 + 64 bytes, at most 4 bad blocks: 27 data blocks and the re-mark block.
  void SetUp() override {
    geometry.devBlocks = 32;
    geometry.imgBlocks = 28;
    geometry.pagesPerBlock = 8;
    geometry.blkBadMax = 4;
    geometry.mainWords = 2048;
    geometry.spareWords = 64;
    host.SetImage(rig::PatternImage(geometry, geometry.imgBlocks));
  }
  u32 Last() const { return geometry.devBlocks - 1; }
  std::vector<u8> MarkPage(u32 markByte) const {
    std::vector<u8> page(geometry.PageBytes(), 0xFF);
    std::copy(kText.begin(), kText.end(), page.begin());
    page[markByte] = 0x00;
    return page;
  }
  std::vector<u8> ListPage(const BlockSet& bad) const {
    std::vector<u8> page(geometry.PageBytes(), 0x00);
    u32 at = 0;
    for (u32 blk : bad) hw::StoreBE32(page.data() + 4 * at++, blk);
    return page;
  }
  // Logical blocks [0, count) over each socket's good blocks from block 0, then what `extra` adds.
  rig::DeviceContents DataLayout(const BlockSet& bad, u32 count) const {
    const auto physOf = [&bad](u32 logBlk) { return rig::KthGoodBlock(bad, logBlk); };
    return rig::LinearLayout(geometry, host.Image(), count, physOf, geometry.PageBytes());
  }
  rig::DeviceContents ReMarkLayout(const BlockSet& bad, u32 markByte) const {
    rig::DeviceContents device = DataLayout(bad, geometry.imgBlocks - 1);
    const u32 pages = geometry.pagesPerBlock;
    for (u32 page = 0; page + 1 < pages; ++page) {
      const bool text = page == 0 || page == 1 || page == pages - 4 || page == pages - 2;
      device[{Last(), page}] = text ? MarkPage(markByte) : std::vector<u8>(geometry.PageBytes(), 0xFF);
    }
    device[{Last(), pages - 1}] = ListPage(bad);
    return device;
  }
  // The re-mark block's last page as the scheme hands it out over a window on `image`.
  void ListPageGet(std::vector<u8>& image, BadBlockMgr::DATA_MODE_E& mode, u8* data[MAX_SOCKET_NUM]) {
    ImagePageInfo window = Window(image, geometry, 0, geometry.imgBlocks);
    scheme->PageDataGet(geometry.imgBlocks - 1, geometry.pagesPerBlock - 1, mode, data, window);
  }
  const DutBlocks bad = {BlockSet{}, {3, 17}, {2, 5, 6, 30}, {9, 28}};
};

// --- the layouts ---

TEST_F(ReMarkTest, EachSocketHoldsItsDataAndTheReMarkBlockOnItsLastBlockEvenAtItsLimit) {
  host.SetFeature("BB: mark position", 0x0FFFFFFF);
  Build(BBMgr_MTK6516::kId);
  EXPECT_EQ(scheme->NumBlocksProgGet(), 28u);
  EXPECT_EQ(scheme->NumBlocksReadGet(), 28u);
  ASSERT_FALSE(PowerUp(bad));
  Program(5);
  for (int dut = 0; dut < 4; ++dut) EXPECT_EQ(Device(dut), ReMarkLayout(bad[dut], 2048 + 48)) << "DUT " << dut;
  EXPECT_TRUE(Verify().empty());
}

TEST_F(ReMarkTest, ThePlainVariantSkipsItsExtraBlockLikeTheOthersAndASocketAtItsLimitHoldsIt) {
  Build(BBMgr_Skip_With_ReedSolomonECC::kId);
  EXPECT_EQ(scheme->NumBlocksProgGet(), 28u);
  ASSERT_FALSE(PowerUp(bad));
  Program();
  for (int dut = 0; dut < 4; ++dut) EXPECT_EQ(Device(dut), DataLayout(bad[dut], 28)) << "DUT " << dut;
}

TEST_F(ReMarkTest, OnALargeDeviceTheReMarkBlockFollowsDataBlocksThatLeaveOneGoodBlockOver) {
  geometry.devBlocks = 4096;
  geometry.imgBlocks = 4096;
  geometry.blkBadMax = 80;
  geometry.pagesPerBlock = 1;
  geometry.mainWords = 512;
  geometry.spareWords = 16;
  for (u32 id : {BBMgr_MTK6516::kId, BBMgr_Skip_With_ReedSolomonECC::kId}) {
    Build(id);
    EXPECT_EQ(scheme->NumBlocksProgGet(), 4016u) << id;
    BlockSet atLimit;
    for (u32 blk = 1; blk <= 80; ++blk) atLimit.insert(blk);
    PowerUp({atLimit, {}, {}, {}});
    u32 phys[4] = {};
    scheme->BlockNumTranslate(4014, phys);
    EXPECT_EQ(phys[0], 4094u) << id;
    scheme->BlockNumTranslate(4015, phys);
    EXPECT_EQ(phys[0], 4095u) << id;
    EXPECT_EQ(phys[1], id == BBMgr_MTK6516::kId ? 4095u : 4015u) << id;
    scheme->DeleteObj();
    scheme = nullptr;
  }
}

TEST_F(ReMarkTest, TheReMarkBlockIsErasedOnEverySocket) {
  Build(BBMgr_MTK6516::kId);
  PowerUp(bad);
  const DutBlocks erased = Erase();
  for (int dut = 0; dut < 4; ++dut) EXPECT_EQ(erased[dut].count(Last()), 1u) << "DUT " << dut;
}

TEST_F(ReMarkTest, TheReMarkBlockIsProgrammedWhateverTheHostSelected) {
  host.BlockEnableSet(BLOCK_OP_PROGRAM, 27, 0);
  Build(BBMgr_MTK6516::kId);
  EXPECT_TRUE(host.BlockEnableGet(BLOCK_OP_PROGRAM, 27));
  EXPECT_GE(host.BlockEnableCommits(), 1u);
}

// --- the pages ---

struct MarkByteCase {
  const char* name;
  bool given;
  u32 position;
  u32 markByte;
};

class ReMarkByteTest : public ReMarkTest, public ::testing::WithParamInterface<MarkByteCase> {};

TEST_P(ReMarkByteTest, TheMarkByteFollowsTheMainAreaAndThePosition) {
  if (GetParam().given) host.SetFeature("BB: mark position", GetParam().position);
  Build(BBMgr_MTK6516::kId);
  ASSERT_FALSE(PowerUp(bad));
  Program();
  EXPECT_EQ(Device(0).at({Last(), 0}), MarkPage(GetParam().markByte));
}

INSTANTIATE_TEST_SUITE_P(Positions, ReMarkByteTest,
                         ::testing::Values(MarkByteCase{"Absent", false, 0, 2048},
                                           MarkByteCase{"Default", true, 0x0FFFFFFF, 2096},
                                           MarkByteCase{"LastWord", true, 31, 2110}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ReMarkTest, OnA16BitBusTheTextIsStoredInBytePairs) {
  geometry.busWidth = 16;
  geometry.mainWords = 1024;
  geometry.spareWords = 32;
  host.SetImage(rig::PatternImage(geometry, geometry.imgBlocks));
  Build(BBMgr_MTK6516::kId);
  ASSERT_FALSE(PowerUp(bad));
  Program();
  std::vector<u8> expected = MarkPage(2048);
  for (u32 i = 0; i < 42; i += 2) std::swap(expected[i], expected[i + 1]);
  EXPECT_EQ(expected[40], 0xFF);
  EXPECT_EQ(expected[41], '!');
  EXPECT_EQ(Device(3).at({Last(), 1}), expected);
}

TEST_F(ReMarkTest, ASecondSetOfDevicesWithFewerBadBlocksGetsZerosAfterItsOwnList) {
  Build(BBMgr_MTK6516::kId);
  ASSERT_FALSE(PowerUp(bad));
  const DutBlocks fewer = {BlockSet{12}, {3}, {}, {9}};
  ASSERT_FALSE(PowerUp(fewer));
  BadBlockMgr::DATA_MODE_E mode{};
  u8* data[MAX_SOCKET_NUM] = {};
  std::vector<u8> image = host.Image();
  ListPageGet(image, mode, data);
  EXPECT_EQ(mode, BadBlockMgr::DATA_MODE_SET);
  for (int dut = 0; dut < 4; ++dut)
    EXPECT_EQ(std::vector<u8>(data[dut], data[dut] + geometry.PageBytes()), ListPage(fewer[dut])) << "DUT " << dut;
}

TEST_F(ReMarkTest, BeforeAnyScanTheListPageIsTheImagesPage) {
  Build(BBMgr_MTK6516::kId);
  BadBlockMgr::DATA_MODE_E mode{};
  u8* data[MAX_SOCKET_NUM] = {};
  std::vector<u8> image = host.Image();
  ListPageGet(image, mode, data);
  EXPECT_EQ(mode, BadBlockMgr::DATA_MODE_GANG);
  const std::size_t at = (std::size_t{27} * geometry.pagesPerBlock + 7) * geometry.PageBytes();
  EXPECT_EQ(data[0], image.data() + at);
}

// --- refusals ---

TEST_F(ReMarkTest, AMarkPositionPastThePageIsRefused) {
  host.SetFeature("BB: mark position", 32);
  Construct(BBMgr_MTK6516::kId);
  EXPECT_HOST_ERROR(scheme->Initialize(), ALG_ERR_SETTING,
                    "BB: mark position 32 puts the mark at byte 2112, outside the page of 2112 bytes");
  host.SetFeature("BB: mark position", 0xFFFFFFF0u);
  EXPECT_HOST_ERROR(scheme->Initialize(), ALG_ERR_SETTING,
                    "BB: mark position 4294967280 puts the mark at byte 8589936608, outside the page of 2112 bytes");
}

TEST_F(ReMarkTest, ABadBlockLimitWhoseListDoesNotFitAPageIsRefused) {
  geometry.blkBadMax = 529;
  geometry.devBlocks = 1024;
  Construct(BBMgr_MTK6516::kId);
  EXPECT_HOST_ERROR(scheme->Initialize(), ALG_ERR_CONFIG,
                    "A list of 529 bad blocks does not fit the re-mark block's page of 2112 bytes");
}

TEST_F(ReMarkTest, ASocketWhoseLastBlockIsBadIsReportedAndLeftOut) {
  Build(BBMgr_MTK6516::kId);
  DutBlocks withLastBad = bad;
  withLastBad[1] = {3, Last()};
  EXPECT_FALSE(PowerUp(withLastBad));
  EXPECT_TRUE(HasLine(host.EventLog(), "Re-mark block 31 is bad on Skt3"));
  EXPECT_EQ(host.SocketState(3), SKT_STATE_DISABLED);
  Program();
  EXPECT_TRUE(Device(1).empty());
}

// --- traces ---

struct TraceCase {
  u32 id;
  const std::type_info& type;
  const char* displayName;
  const char* initializeTrace;
  const char* notifyTrace;
};

class ReMarkTraceTest : public ReMarkTest, public ::testing::WithParamInterface<TraceCase> {};

TEST_P(ReMarkTraceTest, TheSchemeIsBuiltUnderItsNameAndTracesItsSteps) {
  ose::DebugOutputClear();
  Build(GetParam().id);
  EXPECT_EQ(typeid(*scheme), GetParam().type);
  EXPECT_TRUE(HasLine(host.EventLog(), std::string("Bad blocking scheme = ") + GetParam().displayName));
  PowerUp(bad);
  const std::size_t buffers = GetParam().id == BBMgr_MTK6516::kId ? 6 : 0;
  EXPECT_EQ(host.MemOutstanding(), buffers);
  scheme->DeleteObj();
  scheme = nullptr;
  EXPECT_EQ(host.MemOutstanding(), 0u);
  const std::string trace = Debug();
  EXPECT_NE(trace.find(GetParam().initializeTrace), std::string::npos);
  EXPECT_NE(trace.find(GetParam().notifyTrace), std::string::npos);
  EXPECT_NE(trace.find("BBMgr_MTK6516: dtor\nBBMgr_Skip: dtor\n"), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(
    Schemes, ReMarkTraceTest,
    ::testing::Values(TraceCase{BBMgr_MTK6516::kId, typeid(BBMgr_MTK6516), "MTK Android Nand Writer 6516",
                                "BBMgr_MTK6516::Initialize\n",
                                "MARK = LRE-MARK BAD BLOCK MECHANISM IS ENABLED!!\nm_bSetBBTable = 1\n"},
                      TraceCase{BBMgr_Skip_With_ReedSolomonECC::kId, typeid(BBMgr_Skip_With_ReedSolomonECC),
                                "Skip With ReedSolomonECC", "BBMgr_Skip_With_Hamming_ECC::Initialize\n",
                                "m_bSetBBTable = 1\n"}));

}  // namespace
