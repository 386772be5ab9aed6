// The streaming path's small pieces: the 512-byte unit count and the one-page pseudo window.
#include <gtest/gtest.h>

#include "CoreRig.h"

namespace {
using core_test::CoreRig;
using core_test::TestNand;

struct UnitCase {
  int bytes;
  int units;
};

class UnitCount : public ::testing::TestWithParam<UnitCase> {};

TEST_P(UnitCount, RoundsUpToWholeUnits) { EXPECT_EQ(GetNum512bPages(GetParam().bytes), GetParam().units); }

INSTANTIATE_TEST_SUITE_P(Bytes, UnitCount,
                         ::testing::Values(UnitCase{0, 0}, UnitCase{1, 1}, UnitCase{512, 1}, UnitCase{513, 2},
                                           UnitCase{2112, 5}, UnitCase{16896, 33}));

class PseudoWindowTest : public CoreRig {};

TEST_F(PseudoWindowTest, CoversExactlyOnePageAndAnUnfilledPageIsRefused) {
  TestNand& n = StartAll();
  n.Initialize();
  const std::size_t memory = host().MemOutstanding();
  ImagePageInfo window{};
  ASSERT_EQ(n.CreatePseudoImagePageInfo(window, 3, 5), 1u);
  const u32 pageBytes = (nand.dwMainWords + nand.dwSpareWords) * 2;
  const u64 offset = u64{pageBytes} * (3 * nand.dwPagesPerBlock + 5);
  EXPECT_EQ(window.beg_data_offs_lo, static_cast<u32>(offset));
  EXPECT_EQ(window.stream_pos, offset);
  EXPECT_EQ(window.end_data_p - window.beg_data_p + 1, static_cast<long>(pageBytes));
  EXPECT_EQ(window.num_blks, 1u);
  EXPECT_EQ(window.beg_data_p[0], 0xDE);
  try {
    n.DestroyPseudoImagePageInfo(window);
    FAIL() << "an unfilled pseudo page passed";
  } catch (const sim::HostException& e) {
    EXPECT_EQ(e.code, u32{ALG_ERR_CONFIG});
  }
  EXPECT_EQ(window.beg_data_p, nullptr);
  EXPECT_EQ(host().MemOutstanding(), memory);
}

}  // namespace
