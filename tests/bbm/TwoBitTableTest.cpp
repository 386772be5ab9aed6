#include <gtest/gtest.h>

#include "bbm/TwoBitTable.h"

namespace {

struct BlockByte {
  u32 blk;
  u32 byteIndex;
  u8 mask;
};

class TwoBitTableTest : public ::testing::TestWithParam<BlockByte> {};

TEST_P(TwoBitTableTest, EachBlockOwnsOneBitPairOfItsByte) {
  u32 byteIndex = 0;
  u8 mask = 0;
  BadBlockMgr::TwoBitTable::ParseBlockNum(GetParam().blk, byteIndex, mask);
  EXPECT_EQ(byteIndex, GetParam().byteIndex);
  EXPECT_EQ(mask, GetParam().mask);
}

INSTANTIATE_TEST_SUITE_P(Blocks, TwoBitTableTest,
                         ::testing::Values(BlockByte{0, 0, 0xFC}, BlockByte{5, 1, 0xF3}, BlockByte{6, 1, 0xCF},
                                           BlockByte{7, 1, 0x3F}, BlockByte{4000, 1000, 0xFC},
                                           BlockByte{0xFFFFFFFF, 0x3FFFFFFF, 0x3F}));

}  // namespace
