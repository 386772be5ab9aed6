// The Harman V2 partitions: from partition 5 on a valid page count ends the partition's data inside its last
// data block, and the pages past it are left unprogrammed on every socket.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "PartitionLayout.h"
#include "schemes/partition/BBMgr_HarmanMPF_V2.h"

namespace {
using parttest::Partition;
using rig::BlockSet;
using rig::DutBlocks;

class ValidPageCountTest : public parttest::PartitionRig {
 protected:
  void SetUp() override {
    PartitionRig::SetUp();
    parttest::SetQmpPartitions(host, six);
    host.SetFeature("QMP Partition 5 validpagecnt", 9);
    host.SetFeature("QMP Partition 6 validpagecnt", 12);
  }
  void ExpectRefused(const std::string& message) {
    Construct(BBMgr_HarmanMPF_V2::kId);
    EXPECT_HOST_ERROR(scheme->Initialize(), ALG_ERR_SETTING, message);
  }
  // Four pages a block: partition 5 holds 9 pages, so pages 2 and 3 of its last data block (image block 34)
  // are left out, the count's page itself being written; partition 6 keeps page 0 of image block 47.
  const std::vector<Partition> six = {{2, 7, 4}, {8, 15, 5}, {16, 23, 6}, {24, 31, 5}, {32, 43, 3}, {44, 55, 4}};
  const DutBlocks bad = {BlockSet{}, {33, 45}, {3, 32, 34}, {44, 46, 47}};
};

TEST_F(ValidPageCountTest, ThePagesPastTheCountStayErasedOnEverySocketAndTheRestVerifies) {
  const std::vector<u8> image = rig::PatternImage(geometry, geometry.imgBlocks);
  host.SetImage(image);
  host.SetOperation(HOST_OP_PROGRAM);
  Build(BBMgr_HarmanMPF_V2::kId);
  ASSERT_FALSE(PowerUp(bad));
  Program(7);
  for (int dut = 0; dut < 4; ++dut) {
    rig::DeviceContents expected = parttest::PartitionLayout(geometry, image, six, bad[dut]);
    const u32 last5 = rig::KthGoodBlock(bad[dut], 2, 32);
    const u32 last6 = rig::KthGoodBlock(bad[dut], 3, 44);
    for (u32 page : {2u, 3u}) expected.erase({last5, page});
    for (u32 page : {1u, 2u, 3u}) expected.erase({last6, page});
    EXPECT_EQ(Device(dut), expected) << "DUT " << dut;
  }
  host.SetOperation(HOST_OP_VERIFY);
  EXPECT_TRUE(Verify().empty());
}

TEST_F(ValidPageCountTest, AReadTakesASkippedPageLikeAnyOther) {
  Build(BBMgr_HarmanMPF_V2::kId);
  ASSERT_FALSE(PowerUp({}));
  std::vector<u8> buffer(geometry.BlockBytes(), 0);
  ImagePageInfo window = Window(buffer, geometry, 34, 1);
  u8* dst = nullptr;
  scheme->PageDataGetRead(34, 3, dst, window);
  EXPECT_EQ(dst, buffer.data() + 3 * geometry.PageBytes());
  EXPECT_EQ(PageFor(34, 1, 0), std::vector<u8>(geometry.PageBytes(), kWindowByte));
}

TEST_F(ValidPageCountTest, TheFirstFourPartitionsHaveNoCount) {
  const std::vector<Partition> four(six.begin(), six.begin() + 4);
  parttest::SetQmpPartitions(host, four);
  host.ClearFeature("QMP Partition 5 validpagecnt");
  Build(BBMgr_HarmanMPF_V2::kId);
  ASSERT_FALSE(PowerUp({}));
  // Partition 4's last data block is handed out whole.
  for (u32 page = 0; page < 4; ++page) EXPECT_EQ(PageFor(28, page, 0)[0], kWindowByte) << page;
}

struct Refusal {
  const char* name;
  u32 length5;
  u32 valid5;  // of partition 5; 0xFFFFFFFF: not set
  const char* message;
};

class ValidPageCountRefusalTest : public ValidPageCountTest, public ::testing::WithParamInterface<Refusal> {};

TEST_P(ValidPageCountRefusalTest, ACountThatCannotEndTheDataIsRefused) {
  std::vector<Partition> parts = six;
  parts[4].length = GetParam().length5;
  parttest::SetQmpPartitions(host, parts);
  if (GetParam().valid5 == 0xFFFFFFFFu)
    host.ClearFeature("QMP Partition 5 validpagecnt");
  else
    host.SetFeature("QMP Partition 5 validpagecnt", GetParam().valid5);
  ExpectRefused(GetParam().message);
}

INSTANTIATE_TEST_SUITE_P(
    Counts, ValidPageCountRefusalTest,
    ::testing::Values(Refusal{"BelowTheBlocksBeforeTheLast", 3, 7,
                              "Partition 5 validpagecnt 7 does not reach its last data block."},
                      Refusal{"LengthZero", 0, 4, "Partition 5 has a validpagecnt but a Length of 0."},
                      Refusal{"Missing", 3, 0xFFFFFFFFu, "Missing parameter: QMP Partition 5 validpagecnt"}),
    [](const auto& info) { return std::string(info.param.name); });

// The count's own page is written ("greater than"), and a count at the first page of the last block keeps it.
TEST_F(ValidPageCountTest, TheCountsOwnPageIsWritten) {
  Build(BBMgr_HarmanMPF_V2::kId);
  ASSERT_FALSE(PowerUp({}));
  const std::vector<u8> data(geometry.PageBytes(), kWindowByte);
  EXPECT_EQ(PageFor(34, 1, 0), data);
  EXPECT_EQ(PageFor(47, 0, 0), data);
  for (const auto& blkPage : {std::make_pair(34u, 2u), std::make_pair(47u, 1u)}) {
    std::vector<u8> buffer(geometry.BlockBytes(), kWindowByte);
    ImagePageInfo window = Window(buffer, geometry, blkPage.first, 1);
    BadBlockMgr::DATA_MODE_E mode = BadBlockMgr::DATA_MODE_SET;
    u8* pages[MAX_SOCKET_NUM] = {};
    scheme->PageDataGet(blkPage.first, blkPage.second, mode, pages, window);
    EXPECT_EQ(mode, BadBlockMgr::DATA_MODE_GANG);
    for (u8* page : pages) EXPECT_EQ(page, nullptr) << blkPage.first << "/" << blkPage.second;
  }
}

}  // namespace
