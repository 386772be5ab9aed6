/*
 * Drives the building blocks that bad block schemes are composed of, one at a time, through a
 * probe scheme on a simulated four-socket host. A test sets the geometry and host features first,
 * then calls Probe(), which builds, starts and powers up the scheme with one set of bad blocks per
 * socket. After that it calls a component directly and compares physical blocks, mark codes, log
 * lines or host errors with worked values. Socket index 0 is shown as DUT4 and index 3 as DUT1 in
 * reversed messages, while masks use bit 0 for index 0.
 */
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <utility>
#include <vector>

#include "BbmTestUtil.h"
#include "ProbeScheme.h"

namespace {
using bbmtest::HasLine;
using rig::BlockSet;
using rig::DutBlocks;
using rig::SchemeRig;
using Shown = BadBlockMgr::SocketShown;
using Checks = BadBlockMgr::SchemeChecks;
using Mark = BadBlockMgr::MarkCodeTable;
using Translation = BadBlockMgr::Translation;

// Tests that loop over cases delete the scheme at the end of a round and call Probe() again,
// because the bad blocks are handed over at power-up.
class BuildingBlocksTest : public SchemeRig {
 protected:
  // Set `geometry` before this call, since the scheme is built from it here. The position in `bad`
  // is the socket index, and a socket left out has no bad blocks.
  ProbeScheme& Probe(const DutBlocks& bad = {}) {
    probe = MakeScheme<ProbeScheme>();
    Start();
    PowerUp(bad);
    return *probe;
  }
  // Refers to the same object as the rig's `scheme`, so it must not be used after
  // scheme->DeleteObj() until the next Probe().
  ProbeScheme* probe = nullptr;
};

// The list size is fixed from the limit at power-up as limit + 1, here 2 + 1 = 3. Raising
// m_blk_bad_max to 100 afterwards must not let the ten reports run past those three entries; the
// reported count still goes up to 10.
TEST_F(BuildingBlocksTest, TheListsHoldWhatWasAllocatedWhateverTheLimitSaysLater) {
  geometry.blkBadMax = 2;
  Probe();
  probe->m_blk_bad_max = 100;
  for (u32 b = 10; b < 20; ++b) probe->ReportBadBlock(0x1, b);
  EXPECT_EQ(probe->m_usBadBlkFound[0], 3u);
  EXPECT_EQ(probe->m_usBadBlkReported[0], 10u);
}

// An all-ones limit would overflow when one is added, so the list is bounded by the 64 blocks of
// the device plus one. Reports 64 to 69 repeat blocks 0 to 5, and a repeated block takes an entry
// too: 65 are listed and 70 counted.
TEST_F(BuildingBlocksTest, ALimitOfAllOnesListsAtMostEveryBlockOfTheDevice) {
  geometry.blkBadMax = 0xFFFFFFFFu;
  Probe();
  for (u32 b = 0; b < 70; ++b) probe->ReportBadBlock(0x2, b % 64);
  EXPECT_EQ(probe->m_usBadBlkFound[1], 65u);
  EXPECT_EQ(probe->m_usBadBlkReported[1], 70u);
}

// Bad {2, 6} from 0 leaves 0, 1, 3, 4, 5, 7, so logical 5 lands on 7. With {50, 105} from 100,
// block 50 lies below the start and does not count, so 110 moves by one to 111. The case {10} from
// 10 has a bad start block, and in {12} the bad block lies above the result and moves nothing.
TEST_F(BuildingBlocksTest, SkipWalkGivesTheKthGoodBlockFromItsStart) {
  geometry.devBlocks = 256;
  const struct {
    BlockSet bad;
    u32 from, logBlk, phys;
  } cases[] = {
      {{2, 6}, 0, 5, 7},    {{2, 6, 7}, 0, 5, 8}, {{50, 105}, 100, 110, 111}, {{}, 0, 9, 9},
      {{3, 4, 5}, 0, 3, 6}, {{1, 2, 3}, 0, 0, 0}, {{10}, 10, 10, 11},         {{12}, 0, 11, 11},
  };
  for (const auto& c : cases) {
    // Sockets 0 and 2 get the same bad blocks and socket 1 gets none, which shows that each socket
    // is walked with its own list.
    Probe({c.bad, {}, c.bad, {}});
    u32 phys[4] = {};
    Translation::SkipWalk(*probe, c.logBlk, phys, c.from, 0xF);
    EXPECT_EQ(phys[0], c.phys) << "logical " << c.logBlk << " from " << c.from;
    EXPECT_EQ(phys[1], c.logBlk);
    EXPECT_EQ(phys[2], c.phys);
    scheme->DeleteObj();
    scheme = nullptr;
  }
}

// Bad block 15 pushes logical 15 to 16, one past the last block. The last argument is a mask of
// sockets to check: 0xE leaves socket 0 out and the value 16 is simply returned, while 0x1 checks
// it and raises the address error.
TEST_F(BuildingBlocksTest, SkipWalkPastTheDeviceEndIsError40ForTheCheckedSocketsOnly) {
  geometry.devBlocks = 16;
  geometry.imgBlocks = 16;
  Probe({BlockSet{15}, {}, {}, {}});
  u32 phys[4] = {};
  Translation::SkipWalk(*probe, 15, phys, 0, 0xE);
  EXPECT_EQ(phys[0], 16u);
  EXPECT_HOST_ERROR(Translation::SkipWalk(*probe, 15, phys, 0, 0x1), ALG_ERR_ADDRESS, "");
  // BlockNumTranslate_Skip takes its mask from the sockets in use. Host socket 4 is index 0, so
  // leaving it out lets the overrun on that index pass, and adding it brings the error back.
  host.SetSocketsInUse({1, 2, 3});
  probe->BlockNumTranslate_Skip(15, phys, 0);
  EXPECT_EQ(phys[0], 16u);
  host.SetSocketsInUse({1, 2, 3, 4});
  EXPECT_HOST_ERROR(probe->BlockNumTranslate_Skip(15, phys, 0), ALG_ERR_ADDRESS, "");
}

// The model: counted down from `end`, the (end - logBlk + 1)-th block that is not bad; none below block 0.
u32 KthGoodBlockFromTheTop(const BlockSet& bad, u32 logBlk, u32 end) {
  // A logical block above the top of the walk is outside the moved range and keeps its number.
  if (logBlk > end) return logBlk;
  // With end 299, logical 298 wants the second good block from the top. If 299 and 297 are bad,
  // 298 is the first and 296 the second, so the result is 296.
  u32 wanted = end - logBlk + 1;
  // The counter is signed and wider than u32 so that it can go below zero and end the loop; an
  // unsigned one would wrap round at block 0.
  for (s64 blk = end; blk >= 0; --blk)
    if (bad.count(static_cast<u32>(blk)) == 0 && --wanted == 0) return static_cast<u32>(blk);
  return BadBlockMgr::kNoBlock;
}

// Each bad block met on the way down moves the result one lower: 299 passes one bad block and
// gives 298, while 250 passes both and gives 248. Socket 1 has no bad blocks and keeps the logical
// number.
TEST_F(BuildingBlocksTest, ReverseSkipWalkMovesABlockDownPastTheBadBlocksAboveIt) {
  geometry.devBlocks = 300;
  geometry.imgBlocks = 300;
  Probe({BlockSet{299, 297}, {}, {}, {}});
  const std::pair<u32, u32> expected[] = {{299, 298}, {298, 296}, {297, 295}, {296, 294}, {250, 248}};
  for (const auto& e : expected) {
    u32 phys[4] = {};
    Translation::ReverseSkipWalk(*probe, e.first, phys, 299, 0xF);
    EXPECT_EQ(phys[0], e.second) << e.first;
    EXPECT_EQ(phys[1], e.first);
  }
}

// Compares the walk with the simple model above on random bad sets. The fixed seed gives the same
// sets on every run, and twelve draws, fewer when some repeat, stay within the limit of 16.
TEST_F(BuildingBlocksTest, ReverseSkipWalkGivesTheKthGoodBlockFromTheTop) {
  geometry.blkBadMax = 16;
  std::mt19937 rng(156);
  for (int round = 0; round < 20; ++round) {
    BlockSet bad;
    for (int i = 0; i < 12; ++i) bad.insert(static_cast<u32>(rng() % 64));
    // The top lies between 40 and 63, so most rounds also cover logical blocks above it, which
    // must come back unchanged.
    const u32 end = 40 + static_cast<u32>(rng() % 24);
    Probe({bad, {}, {}, {}});
    for (u32 logBlk = 0; logBlk < 64; ++logBlk) {
      const u32 expected = KthGoodBlockFromTheTop(bad, logBlk, end);
      u32 phys[4] = {};
      // Where the model finds no block, socket 0 is taken out of the check mask; otherwise the
      // call would raise an error instead of giving kNoBlock to compare.
      Translation::ReverseSkipWalk(*probe, logBlk, phys, end, expected == BadBlockMgr::kNoBlock ? 0xE : 0xF);
      ASSERT_EQ(phys[0], expected) << "logical " << logBlk << " end " << end << " round " << round;
    }
    scheme->DeleteObj();
    scheme = nullptr;
  }
}

// Logical 0 counted down from 15 needs sixteen good blocks, but socket 1 has only fourteen. Mask
// 0xD leaves socket 1 unchecked and yields kNoBlock there; mask 0x2 checks it and raises the
// error. Socket 0 has all sixteen and reaches block 0.
TEST_F(BuildingBlocksTest, ReverseSkipWalkBelowBlockZeroIsError40ForTheCheckedSocketsOnly) {
  geometry.devBlocks = 16;
  geometry.imgBlocks = 16;
  Probe({BlockSet{}, {0, 12}, {}, {}});
  u32 phys[4] = {};
  Translation::ReverseSkipWalk(*probe, 0, phys, 15, 0xD);
  EXPECT_EQ(phys[1], BadBlockMgr::kNoBlock);
  EXPECT_EQ(phys[0], 0u);
  EXPECT_HOST_ERROR(Translation::ReverseSkipWalk(*probe, 0, phys, 15, 0x2), ALG_ERR_ADDRESS, "");
}

// Runs the partition map on a 128-block device, with one logical-to-physical table per socket.
class PartitionMapTest : public BuildingBlocksTest {
 protected:
  void SetUp() override {
    geometry.devBlocks = 128;
    geometry.imgBlocks = 128;
  }
  // Allocates the tables before filling them, then keeps a pointer to each socket's table for the
  // assertions. In `badCounts` the first index is the socket and the second the partition.
  void Map(const BadBlockMgr::PartitionTable& parts,
           const char* format = "Not enough blocks in partition %d on DUT%d \n", Shown shown = Shown::Reversed) {
    probe->maps.Alloc(*probe);
    probe->maps.PartitionSkipMap(*probe, parts, &badCounts[0][0], 4, format, shown);
    for (int d = 0; d < 4; ++d) maps[d] = probe->maps.Map(d);
  }
  const u32* maps[4] = {};
  u32 badCounts[4][4] = {};
};

// The partition has ten blocks for an image of eight, so its two bad blocks use up the spare ones
// without a reject. Image blocks 100 to 107 end on 109, the last block of the partition. Entries
// 108 and 109 are mapped as well and run past the end to 110 and 111; entries outside the
// partition hold all ones.
TEST_F(PartitionMapTest, APartitionsBlocksMoveUpPastItsBadBlocks) {
  Probe({BlockSet{101, 102}, {}, {}, {}});
  const u32 start[] = {100}, end[] = {109}, length[] = {8};
  Map({start, end, length, 1});
  const std::vector<std::pair<u32, u32>> expected = {{100, 100}, {101, 103}, {102, 104},
                                                     {107, 109}, {108, 110}, {109, 111}};
  for (const auto& e : expected) EXPECT_EQ(maps[0][e.first], e.second) << e.first;
  EXPECT_EQ(maps[1][101], 101u);
  EXPECT_EQ(maps[0][99], 0xFFFFFFFFu);
  EXPECT_EQ(maps[0][110], 0xFFFFFFFFu);
  EXPECT_EQ(badCounts[0][0], 2u);
  EXPECT_TRUE(host.FailReports().empty());
}

// Partition 1 has eight blocks for six, so two spare, and socket 3 has three bad ones there. That
// socket, mask 0x8 and shown as DUT1, is rejected, yet its map is complete: 8 moves to 9, and 9
// skips 10 and 11 to reach 12.
TEST_F(PartitionMapTest, MoreBadBlocksThanSpareBlocksRejectTheSocketAndTheMapIsStillBuilt) {
  Probe({BlockSet{}, {}, {}, {8, 10, 11}});
  const u32 start[] = {0, 8}, end[] = {7, 15}, length[] = {6, 6};
  Map({start, end, length, 2});
  EXPECT_TRUE(HasLine(host.EventLog(), "Not enough blocks in partition 1 on DUT1 \n"));
  ASSERT_EQ(host.FailReports().size(), 1u);
  EXPECT_EQ(host.FailReports()[0].dutMask, 0x8);
  EXPECT_EQ(maps[3][8], 9u);
  EXPECT_EQ(maps[3][9], 12u);
  EXPECT_EQ(badCounts[3][1], 3u);
}

// Both sockets have two spare blocks. Socket 0, shown as SKT 4, has three bad and is reported;
// socket 1 has exactly two and is accepted, because only a bad count above the spare count
// rejects.
TEST_F(PartitionMapTest, TheSmpExampleAndTheQmpMessageForm) {
  Probe({BlockSet{10, 11, 13}, {10, 11}, {}, {}});
  const u32 start[] = {8}, end[] = {15}, length[] = {6};
  Map({start, end, length, 1}, "Not enough blocks in partition %d on SKT %d \n");
  for (u32 l = 8; l <= 9; ++l) EXPECT_EQ(maps[1][l], l);
  for (u32 l = 10; l <= 15; ++l) EXPECT_EQ(maps[1][l], l + 2);
  EXPECT_TRUE(HasLine(host.EventLog(), "Not enough blocks in partition 0 on SKT 4 \n"));
  EXPECT_FALSE(HasLine(host.EventLog(), "Not enough blocks in partition 0 on SKT 3 \n"));
}

// An all-ones start with zero length leaves the map untouched and raises no assertion. An end of
// 128 equals the block count and is one too high. A start of 0x80000000 is negative as a signed
// number, which the second assertion catches.
TEST_F(PartitionMapTest, UnusedPartitionsArePassedOverAndBadBoundsAreAssertions) {
  Probe();
  const u32 start[] = {0xFFFFFFFFu, 20}, end[] = {0, 29}, length[] = {0, 10};
  Map({start, end, length, 2});
  EXPECT_EQ(maps[0][0], 0xFFFFFFFFu);
  EXPECT_EQ(maps[0][20], 20u);
  const u32 pastEnd[] = {128}, from[] = {100}, len[] = {1};
  EXPECT_HOST_ERROR(Map({from, pastEnd, len, 1}), ALG_ERR_ASSERT, "assert failed: endPart<m_dev_blocks");
  const u32 negative[] = {0x80000000u}, endOk[] = {10};
  EXPECT_HOST_ERROR(Map({negative, endOk, len, 1}), ALG_ERR_ASSERT, "assert failed: logBlock>=0");
}

// Rank counts from 1, beginning at `first` itself. With 60 and 61 bad, rank 2 downward from 61
// gives 58, since 59 is the first good block. Rank 0, a first block outside the device (64) and a
// walk that runs out of blocks all give kNoBlock.
TEST_F(BuildingBlocksTest, RankedPoolBlockCountsGoodBlocksFromThePoolsEndAndNeverLeavesTheDevice) {
  using Direction = Translation::PoolDirection;
  const u32 none = BadBlockMgr::kNoBlock;
  const struct {
    BlockSet bad;
    u32 rank, first;
    Direction direction;
    u32 block;
  } cases[] = {
      {{10, 30}, 1, 63, Direction::Downward, 63},   {{10, 30}, 2, 63, Direction::Downward, 62},
      {{10, 63}, 2, 63, Direction::Downward, 61},   {{10, 62, 63}, 1, 63, Direction::Downward, 61},
      {{60, 61}, 2, 61, Direction::Downward, 58},   {{}, 3, 1, Direction::Downward, none},
      {{0, 1}, 1, 1, Direction::Downward, none},    {{}, 1, 64, Direction::Downward, none},
      {{10, 49}, 1, 48, Direction::Upward, 48},     {{10, 49}, 2, 48, Direction::Upward, 50},
      {{48, 49, 50}, 1, 48, Direction::Upward, 51}, {{}, 3, 62, Direction::Upward, none},
      {{62, 63}, 1, 62, Direction::Upward, none},   {{3}, 0, 40, Direction::Upward, none},
  };
  for (const auto& c : cases) {
    Probe({BlockSet{}, c.bad, {}, {}});
    EXPECT_EQ(Translation::RankedPoolBlock(*probe, 1, c.rank, c.first, c.direction), c.block)
        << c.rank << " from " << c.first;
    // Socket 0 has no bad blocks, so block 40 comes back in either direction whatever socket 1 has
    // listed.
    EXPECT_EQ(Translation::RankedPoolBlock(*probe, 0, 1, 40, c.direction), 40u);
    scheme->DeleteObj();
    scheme = nullptr;
  }
}

// The replacement array runs parallel to the bad block list: block 9 is the second listed, so it
// takes the second entry, 61. An unlisted block such as 5 stays where it is, and a replacement of
// 64 lies outside the 64-block device and is an address error.
TEST_F(BuildingBlocksTest, ReplacementLookupTakesTheListedBlocksReplacement) {
  Probe({BlockSet{4, 9}, {}, {}, {}});
  const u32 repl0[] = {60, 61};
  const u32 none[] = {0};
  const u32* const repl[4] = {repl0, none, none, none};
  u32 phys[4] = {};
  Translation::ReplacementLookup(*probe, 9, phys, repl);
  EXPECT_EQ(phys[0], 61u);
  EXPECT_EQ(phys[1], 9u);
  Translation::ReplacementLookup(*probe, 5, phys, repl);
  EXPECT_EQ(phys[0], 5u);
  const u32 outside[] = {64, 64};
  const u32* const bad[4] = {outside, none, none, none};
  EXPECT_HOST_ERROR(Translation::ReplacementLookup(*probe, 4, phys, bad), ALG_ERR_ADDRESS, "");
}

// A replacement may itself be listed as bad, so the lookup repeats until it meets an unlisted
// block. A chain that returns to a block it has passed would never end and is refused as a setting
// error. Socket 3 shows this with two blocks that replace each other.
TEST_F(BuildingBlocksTest, ReplacementChainFollowsListedReplacementsUntilAnUnlistedBlock) {
  Probe({BlockSet{4, 60, 61}, {}, {}, {5, 6}});
  const u32 repl0[] = {61, 60, 59};  // 4 -> 61 -> 59; 60 -> 60 comes straight back
  const u32 repl3[] = {6, 5};        // 5 -> 6 -> 5
  const u32 none[] = {0};
  const u32* const repl[4] = {repl0, none, none, repl3};
  u32 phys[4] = {};
  Translation::ReplacementChain(*probe, 4, phys, repl);
  EXPECT_EQ(phys[0], 59u);
  EXPECT_EQ(phys[1], 4u);
  EXPECT_HOST_ERROR(Translation::ReplacementChain(*probe, 60, phys, repl), ALG_ERR_SETTING,
                    "The replacements of block 60 on DUT4 come back to a block they passed");
  EXPECT_HOST_ERROR(Translation::ReplacementChain(*probe, 5, phys, repl), ALG_ERR_SETTING,
                    "The replacements of block 5 on DUT1 come back to a block they passed");
  // Block 4 now leads straight to 64, past the last block, so this chain ends in an address error,
  // not a loop error.
  const u32 outside[] = {64, 60, 59};
  const u32* const past[4] = {outside, none, none, repl3};
  EXPECT_HOST_ERROR(Translation::ReplacementChain(*probe, 4, phys, past), ALG_ERR_ADDRESS, "");
}

// The return value says whether the run must end, which follows the host's fail policy; `rejected`
// receives the sockets over the limit. Socket 0 has three bad blocks against a limit of 2, so bit
// 0 is set and the earlier 0xFF is overwritten.
TEST_F(BuildingBlocksTest, MaxBadBlocksCheckRunsTheDefaultChecksFirst) {
  Probe({BlockSet{3, 4, 5}, {6}, {}, {}});
  host.SetFailPolicy(sim::FailPolicy::AlwaysGoOn);
  u16 rejected = 0xFF;
  EXPECT_FALSE(Checks::MaxBadBlocksCheck(*probe, 2, "Found too many bad blocks: %d, on DUT%d, max allowed is %d \n",
                                         Shown::Reversed, rejected));
  EXPECT_EQ(rejected, 0x1);
  EXPECT_TRUE(HasLine(host.EventLog(), "Found too many bad blocks: 3, on DUT4, max allowed is 2 \n"));
  host.SetFailPolicy(sim::FailPolicy::AlwaysEnd);
  EXPECT_TRUE(Checks::MaxBadBlocksCheck(*probe, 2, "%d %d %d", Shown::Ordinal, rejected));
  // Socket 0's list is emptied and block 0 of socket 1 is reported bad. Socket 1 now has two bad
  // blocks against a limit of 0, yet `rejected` stays 0 with just one new report: the run ended in
  // the default checks, before the limit was compared.
  probe->m_usBadBlkFound[0] = 0;
  probe->ReportBadBlock(0x2, 0);
  const std::size_t reports = host.FailReports().size();
  EXPECT_TRUE(Checks::MaxBadBlocksCheck(*probe, 0, "%d %d %d", Shown::Ordinal, rejected));
  EXPECT_EQ(host.FailReports().size(), reports + 1);
  EXPECT_EQ(rejected, 0);
}

// The area holds the reserved start and length, the user start and the start of the second
// partition. Several rows break more than one rule, and the expected message shows which is tested
// first: with user start 950 and second partition 960 both lie in the reserved area, but the user
// start is named. Start 0xFFFFFFFF plus 2 would wrap to 1 in 32 bits and must still be refused.
TEST_F(BuildingBlocksTest, TheReservedAndUserAreaChecksInTheirOrder) {
  geometry.devBlocks = 1000;
  geometry.imgBlocks = 900;
  Probe();
  using C = Checks::RBA_UBA_CHECK_E;
  const struct {
    Checks::RbaUbaArea area;
    u32 checks;
    const char* message;
  } cases[] = {
      {{900, 100, 10, 20}, C::RBA_UBA_ALL, nullptr},
      {{900, 100, 1000, 20}, C::RBA_UBA_ALL, "UBA area exceeds device size."},
      {{950, 100, 10, 20}, C::RBA_UBA_ALL, "RBA area exceeds device size."},
      {{0xFFFFFFFFu, 2, 10, 20}, C::RBA_UBA_ALL, "RBA area exceeds device size."},
      {{800, 100, 10, 20}, C::RBA_UBA_ALL, "RBA area is not at the end of the device"},
      {{800, 100, 10, 20}, C::RBA_UBA_IMAGE_IN_DEVICE | C::RBA_UBA_RBA_IN_DEVICE, nullptr},
      {{900, 100, 950, 960}, C::RBA_UBA_ALL, "UBA start block is in RBA area."},
      {{900, 100, 10, 5}, C::RBA_UBA_ALL, "Start of second partition is below UBA start"},
      {{900, 100, 10, 900}, C::RBA_UBA_ALL, "Start of second partition overlaps with RBA area"},
      {{0, 100, 0, 0},
       C::RBA_UBA_IMAGE_IN_DEVICE | C::RBA_UBA_UBA_IN_DEVICE | C::RBA_UBA_RBA_IN_DEVICE | C::RBA_UBA_UBA_OUTSIDE_RBA,
       "UBA start block is in RBA area."},
  };
  for (const auto& c : cases) {
    if (c.message == nullptr)
      Checks::RBA_UBA_Check(*probe, c.area, c.checks);
    else
      EXPECT_HOST_ERROR(Checks::RBA_UBA_Check(*probe, c.area, c.checks), ALG_ERR_SETTING, c.message);
  }
  // The image size belongs to the built scheme, so a new one is needed to test 1001 image blocks
  // against 1000 device blocks.
  scheme->DeleteObj();
  geometry.imgBlocks = 1001;
  Probe();
  EXPECT_HOST_ERROR(Checks::RBA_UBA_Check(*probe, {900, 100, 10, 20}, C::RBA_UBA_ALL), ALG_ERR_SETTING,
                    "Image blks exceed device blks");
}

// On a 16-bit bus 32 spare words are 64 bytes. The same device therefore passes when the spare
// size is counted in bytes and is refused when it is counted in words.
TEST_F(BuildingBlocksTest, LargePageCheckInBytesOrInWords) {
  geometry.busWidth = 16;
  geometry.mainWords = 1024;
  geometry.spareWords = 32;
  Probe();
  Checks::LargePageCheck(*probe, Checks::SpareSizeUnit::Bytes);
  EXPECT_HOST_ERROR(Checks::LargePageCheck(*probe, Checks::SpareSizeUnit::Words), ALG_ERR_SETTING,
                    "Only Large page devices supportted by this BBM now");
}

// A rule pairs a feature value with an offset and applies only if the main area has the required
// size. An absent value or one without a rule changes nothing, even on another page size. A
// matching rule on the wrong page size is an error and leaves the offset at 0, also for the rule
// whose own offset is 0.
TEST_F(BuildingBlocksTest, MarkOffsetOverrideByRuleAndMainArea) {
  const BadBlockMgr::MarkTables::MarkOffsetRule none[] = {{1, 48}};
  const BadBlockMgr::MarkTables::MarkOffsetRule wide[] = {{0, 0}, {2, 96}, {3, 183}};
  const struct {
    const BadBlockMgr::MarkTables::MarkOffsetRule* rules;
    u32 ruleCount, required, mainWords;
    int value;  // -1: absent
    u32 offset;
    bool fails;
  } cases[] = {
      {none, 1, 2048, 2048, 1, 48, false}, {none, 1, 2048, 1024, 1, 0, true},    {none, 1, 2048, 2048, 2, 0, false},
      {none, 1, 2048, 2048, -1, 0, false}, {wide, 3, 4096, 4096, 3, 183, false}, {wide, 3, 4096, 4096, 2, 96, false},
      {wide, 3, 4096, 1024, 1, 0, false},  {wide, 3, 4096, 1024, 0, 0, true},
  };
  for (const auto& c : cases) {
    geometry.mainWords = c.mainWords;
    // The host keeps its features from one case to the next, so the absent case has to clear the
    // value.
    if (c.value < 0)
      host.ClearFeature("Bad Block Marker Offset");
    else
      host.SetFeature("Bad Block Marker Offset", static_cast<u32>(c.value));
    Probe();
    if (c.fails)
      EXPECT_HOST_ERROR(BadBlockMgr::MarkTables::MarkOffsetOverride(*probe, c.required, c.rules, c.ruleCount),
                        ALG_ERR_SETTING, "Invalid setting for \"BB Marker Offset\"");
    else
      BadBlockMgr::MarkTables::MarkOffsetOverride(*probe, c.required, c.rules, c.ruleCount);
    EXPECT_EQ(probe->GetBadBlockMarkOffset(), c.offset);
    scheme->DeleteObj();
    scheme = nullptr;
  }
}

// Builds mark code tables from the host's features and compares them entry by entry.
class MarkTableTest : public BuildingBlocksTest {
 protected:
  // `entries` must be the full length of the table for this form and geometry, since that many
  // codes are copied from the component's memory.
  std::vector<u16> Table(const Mark::SpecialBBmarkForm& form, u32 entries) {
    probe->mark.SpecialBBmarkTable(*probe, form);
    return std::vector<u16>(probe->mark.Codes(), probe->mark.Codes() + entries);
  }
  // Starts from a table without checks that is closed by the end code, then places the expected
  // codes at their positions.
  static std::vector<u16> Expected(u32 entries, std::vector<std::pair<u32, u16>> codes) {
    std::vector<u16> table(entries, SPMARK_NO_CHECK);
    table.back() = SPMARK_END;
    for (const auto& c : codes) table[c.first] = c.second;
    return table;
  }
  void Features(u32 valid, u32 offset, u32 masks) {
    host.SetFeature("Special BB Mark Valid", valid);
    host.SetFeature("Bad Block Marker Offset", offset);
    host.SetFeature("Bad Block Mark Masks", masks);
  }
};

// This form uses offset 3 and mask 2 although the valid flag is 0. A second build leaves the table
// at the same address, so a pointer taken earlier still refers to it.
TEST_F(MarkTableTest, TheSkipBBMarkFormOnASixteenBitBus) {
  geometry.busWidth = 16;
  Features(0, 3, 2);
  Probe();
  EXPECT_EQ(Table(Mark::kMarkTableSkipBBMark, 32),
            Expected(32, {{0, SPMARK_BYTE0_FF_GOOD}, {3, SPMARK_BYTE0_FF_GOOD}, {5, SPMARK_BYTE0_FF_GOOD}}));
  EXPECT_TRUE(probe->mark.Codes() != nullptr);
  u16* first = probe->mark.Codes();
  probe->mark.SpecialBBmarkTable(*probe, Mark::kMarkTableSkipBBMark);
  EXPECT_EQ(probe->mark.Codes(), first);
}

// Only masks 0, 1 and 2 select a check, so 7 is refused. The component is then replaced by a fresh
// one to test the missing offset by itself.
TEST_F(MarkTableTest, TheSkipBBMarkFormRefusesAMaskThatSelectsNoCheckAndNeedsTheOffset) {
  geometry.busWidth = 16;
  Features(0, 3, 7);
  Probe();
  EXPECT_HOST_ERROR(probe->mark.SpecialBBmarkTable(*probe, Mark::kMarkTableSkipBBMark), ALG_ERR_SETTING,
                    "\"Bad Block Mark Masks\" is 7; only 0, 1 and 2 select a mark check");
  probe->mark = Mark{};
  host.ClearFeature("Bad Block Marker Offset");
  EXPECT_HOST_ERROR(probe->mark.SpecialBBmarkTable(*probe, Mark::kMarkTableSkipBBMark), ALG_ERR_SETTING,
                    "Missing parameter: Bad Block Marker Offset");
}

// The table has one entry per spare byte: 32 words of two bytes give 64. Without features, or with
// the valid flag 0, just word 0 is tested for all ones; with the flag 1 the offset adds position 2
// and the mask picks the byte check.
TEST_F(MarkTableTest, ThePerSpareByteFormOfTheQmpSchemes) {
  geometry.busWidth = 16;
  geometry.mainWords = 1024;
  geometry.spareWords = 32;
  Probe();
  EXPECT_EQ(Table(Mark::kMarkTablePerSpareByte, 64), Expected(64, {{0, SPMARK_WORD_FF_GOOD}}));
  probe->mark = Mark{};
  Features(1, 2, 2);
  EXPECT_EQ(Table(Mark::kMarkTablePerSpareByte, 64),
            Expected(64, {{0, SPMARK_BYTE0_FF_GOOD}, {2, SPMARK_BYTE0_FF_GOOD}}));
  probe->mark = Mark{};
  Features(0, 2, 2);
  EXPECT_EQ(Table(Mark::kMarkTablePerSpareByte, 64), Expected(64, {{0, SPMARK_WORD_FF_GOOD}}));
}

// An 8-bit bus has one byte per spare word, so 16 words give 16 entries. Position 5 is tested on
// top of 0 and the configured 7, and mask 2 gives the BYTE1 code here instead of BYTE0.
TEST_F(MarkTableTest, SmallPagesAlsoTestWord5AndAnEightBitBusTheByte) {
  geometry.busWidth = 8;
  geometry.mainWords = 512;
  geometry.spareWords = 16;
  Features(1, 7, 2);
  Probe();
  EXPECT_EQ(Table(Mark::kMarkTablePerSpareByte, 16),
            Expected(16, {{0, SPMARK_BYTE1_FF_GOOD}, {5, SPMARK_BYTE1_FF_GOOD}, {7, SPMARK_BYTE1_FF_GOOD}}));
}

TEST_F(MarkTableTest, TheSixtyFourEntryFormOfTheSmpSchemes) {
  geometry.busWidth = 16;
  geometry.mainWords = 1024;
  Features(1, 3, 2);
  Probe();
  EXPECT_EQ(Table(Mark::kMarkTable64, 64), Expected(64, {{0, SPMARK_BYTE0_FF_GOOD}, {3, SPMARK_BYTE0_FF_GOOD}}));
}

// Entry 63 holds the end code of the 64-entry table. A mark placed there would overwrite it and
// leave the table without an end, so 62 is the highest position accepted.
TEST_F(MarkTableTest, AnOffsetOutsideTheTableIsRefused) {
  geometry.busWidth = 16;
  Features(1, 63, 0);
  Probe();
  EXPECT_HOST_ERROR(probe->mark.SpecialBBmarkTable(*probe, Mark::kMarkTable64), ALG_ERR_SETTING,
                    "Bad block mark position 63 is outside the mark table (64 entries)");
  EXPECT_EQ(probe->mark.Codes()[63], SPMARK_END);
  probe->mark = Mark{};
  Features(1, 62, 0);
  EXPECT_EQ(Table(Mark::kMarkTable64, 64)[62], SPMARK_WORD_FF_GOOD);
}

TEST_F(MarkTableTest, ABusOfAnotherWidthIsRefused) {
  geometry.busWidth = 32;
  Probe();
  EXPECT_HOST_ERROR(probe->mark.SpecialBBmarkTable(*probe, Mark::kMarkTable64), ALG_ERR_SETTING,
                    "device data width specified niether 16 nor 8!?");
}

// The last partition gives up its unused tail first, from the top down: 11 and 10, then 5 from the
// first one. The blocks outside both partitions follow in rising order. Blocks 2 to 4 and 8 to 9
// stay enabled, erase is not touched, and all changes go out in one commit.
TEST_F(BuildingBlocksTest, DisableUnusedBlocksTakesOutTailsFromTheLastPartitionThenEverythingOutside) {
  geometry.devBlocks = 16;
  geometry.imgBlocks = 16;
  Probe();
  const u32 start[] = {2, 8}, end[] = {5, 11}, length[] = {3, 2};
  BadBlockMgr::Selection::DisableUnusedBlocks(*probe, {start, end, length, 2});
  std::vector<u32> disabled;
  for (const auto& change : host.BlockEnableChanges(BLOCK_OP_PROGRAM)) {
    EXPECT_EQ(change.second, 0u);
    disabled.push_back(change.first);
  }
  EXPECT_EQ(disabled, (std::vector<u32>{11, 10, 5, 0, 1, 6, 7, 12, 13, 14, 15}));
  EXPECT_TRUE(host.BlockEnableChanges(BLOCK_OP_ERASE).empty());
  EXPECT_EQ(host.BlockEnableCommits(), 1u);
}

TEST_F(BuildingBlocksTest, WithNoPartitionEveryBlockIsTakenOut) {
  geometry.devBlocks = 8;
  geometry.imgBlocks = 8;
  Probe();
  BadBlockMgr::Selection::DisableUnusedBlocks(*probe, {nullptr, nullptr, nullptr, 0});
  EXPECT_EQ(host.BlockEnableChanges(BLOCK_OP_PROGRAM).size(), 8u);
  // A range whose first block is above its last is walked downward, so the changes come as 2, 1,
  // 0.
  BadBlockMgr::Selection::BlockRangeEnableSet(*probe, BLOCK_OP_ERASE, 2, 0, 1);
  EXPECT_EQ(host.BlockEnableChanges(BLOCK_OP_ERASE), (std::vector<std::pair<u32, u32>>{{2, 1}, {1, 1}, {0, 1}}));
}

// With no minimum asked for, a host without work space gives null and no error. A space of 0x4100
// is too small for 0x4200, while an exact fit is accepted and its size returned.
TEST_F(BuildingBlocksTest, TheWorkSpaceMustHoldTheSchemesMinimum) {
  Probe();
  u32 size = 0;
  EXPECT_EQ(BadBlockMgr::WorkSpace::WorkSpaceTables(*probe, 0, &size), nullptr);
  host.SetWorkSpaceSize(0x4100);
  EXPECT_HOST_ERROR(BadBlockMgr::WorkSpace::WorkSpaceTables(*probe, 0x4200, &size), ALG_ERR_WORK_SPACE,
                    "Work Space not large enough, check Database !!!");
  host.SetWorkSpaceSize(0x4200);
  EXPECT_NE(BadBlockMgr::WorkSpace::WorkSpaceTables(*probe, 0x4200, &size), nullptr);
  EXPECT_EQ(size, 0x4200u);
}

// Each socket's data starts 256 bytes after the previous one, and page index 2 adds two pages to
// that. As the sockets now have separate pointers, the mode changes from GANG to SET.
TEST_F(BuildingBlocksTest, PerDutPagesAtTheirStride) {
  Probe();
  u8 space[4 * 256];
  BadBlockMgr::DATA_MODE_E mode = BadBlockMgr::DATA_MODE_GANG;
  u8* data[4] = {};
  BadBlockMgr::PageData::PerDutPageData(*probe, mode, data, space, 256, 2);
  EXPECT_EQ(mode, BadBlockMgr::DATA_MODE_SET);
  for (int d = 0; d < 4; ++d) EXPECT_EQ(data[d], space + 256 * d + 2 * geometry.PageBytes());
}

// The reason is posted to the log before the socket's bit, 0x2 for index 1, is reported. The
// result is true when the host's policy ends the run and false when it goes on.
TEST_F(BuildingBlocksTest, SocketFailReportPostsThenReports) {
  Probe();
  host.SetFailPolicy(sim::FailPolicy::AlwaysEnd);
  EXPECT_TRUE(probe->SocketFailReport(1, "reason %d", 7));
  EXPECT_EQ(host.EventLog().back(), "reason 7");
  EXPECT_EQ(host.FailReports().back().dutMask, 0x2);
  host.SetFailPolicy(sim::FailPolicy::AlwaysGoOn);
  EXPECT_FALSE(probe->SocketFailReport(3, "again"));
}

}  // namespace
