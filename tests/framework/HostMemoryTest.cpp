/*
 * Checks that HostMem owns a block of host memory: it gives the block back at the end of its
 * scope, hands it on when moved and tests false when it got none. The host's count of outstanding
 * blocks is the measure throughout.
 */
#include <gtest/gtest.h>

#include <stdexcept>
#include <type_traits>
#include <utility>

#include "HostFixture.h"
#include "HostMemory.h"

namespace {

static_assert(!std::is_copy_constructible<HostMem<u8>>::value && !std::is_copy_assignable<HostMem<u8>>::value,
              "host memory has one owner");
static_assert(std::is_nothrow_move_constructible<HostMem<u8>>::value, "host memory is handed on by moving");

class HostMemoryTest : public HostFixture {};

TEST_F(HostMemoryTest, TheMemoryGoesBackOnEveryWayOutOfItsScope) {
  {
    HostMem<u32> words(&host, 8);
    ASSERT_TRUE(words);
    words[7] = 0xA5A5A5A5u;
    EXPECT_EQ(host.MemOutstanding(), 1u);
  }
  EXPECT_EQ(host.MemOutstanding(), 0u);
  try {
    HostMem<u8> bytes(&host, 16);
    throw std::runtime_error("an error on the way");
  } catch (const std::runtime_error&) {
  }
  EXPECT_EQ(host.MemOutstanding(), 0u);
}

TEST_F(HostMemoryTest, MovingHandsTheMemoryOnAndAnAssignmentFreesWhatWasHeld) {
  HostMem<u16> first(&host, 4);
  u16* block = first.Get();
  HostMem<u16> second(std::move(first));
  EXPECT_EQ(first.Get(), nullptr);
  EXPECT_EQ(second.Get(), block);
  second = HostMem<u16>(&host, 2);
  EXPECT_NE(second.Get(), block);
  // The first block was freed by the assignment, so only the new one is still out.
  EXPECT_EQ(host.MemOutstanding(), 1u);
  second.Reset();
  EXPECT_FALSE(second);
  EXPECT_EQ(host.MemOutstanding(), 0u);
}

TEST_F(HostMemoryTest, AnExhaustedHostOrASizeBeyondItsRangeGivesNothing) {
  // Four words need 16 bytes and exceed the limit of 15, while three need 12 and fit.
  host.SetMemAllocLimit(15);
  EXPECT_FALSE(HostMem<u32>(&host, 4));
  EXPECT_TRUE(HostMem<u32>(&host, 3));
  host.SetMemAllocLimit(0xFFFFFFFFu);
  // 0x40000001 words would wrap to 4 bytes.
  EXPECT_FALSE(HostMem<u32>(&host, 0x40000001u));
  // The temporaries above are destroyed at the end of their own statements, so nothing is left.
  EXPECT_EQ(host.MemOutstanding(), 0u);
}

}  // namespace
