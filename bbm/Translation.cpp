/*
 * Turns a logical block into a physical one for each socket, reading the first
 * m_usBadBlkFound[dut] entries of that socket's bad-block list. The walks shift the number by the
 * count of listed blocks passed, while the replacement functions swap a listed block for the table
 * entry at the same index. The lists are only read and need no sorting. Functions that take phys
 * store a socket's result before checking it against m_dev_blocks.
 */
#include "bbm/Translation.h"

#include <algorithm>

#include "SourcePos.h"

namespace {
constexpr char kSrcFile[] = "..\\badblockmgr.cpp";
}  // namespace

u32 BadBlockMgr::Translation::SkipWalkDut(const BadBlockMgr& s, int dut, u32 logBlk, u32 from) {
  // Every bad block passed on the way pushes the target one block further; repeat until none is new.
  const BadBlkTable* list = s.m_pBadBlkTable[dut].get();
  // 64 bits keep cur + passed from wrapping near the top of the u32 range; the return clamps to
  // kNoBlock instead.
  u64 lower = from;
  u64 cur = logBlk;
  u32 passed;
  do {
    passed = static_cast<u32>(std::count_if(list, list + s.m_usBadBlkFound[dut], [lower, cur](const BadBlkTable& e) {
      return e.dwBlkNum >= lower && e.dwBlkNum <= cur;
    }));
    // Must precede the change to cur, so that the next window starts just above the blocks already
    // counted.
    lower = cur + 1;
    cur += passed;
  } while (passed != 0);
  return static_cast<u32>(std::min<u64>(cur, kNoBlock));
}

// With end 9, logBlk 7 and blocks 8 and 6 listed, the target goes 7, 6, 5 and stays at 5.
u32 BadBlockMgr::Translation::ReverseSkipWalkDut(const BadBlockMgr& s, int dut, u32 logBlk, u32 end) {
  // The mirror of the forward walk: the window moves down below the blocks already passed.
  u64 upper = end;
  s64 cur = logBlk;
  for (;;) {
    const u64 passed = ListedBetween(s, dut, static_cast<u64>(cur), upper);
    if (passed == 0) return static_cast<u32>(cur);
    const s64 next = cur - static_cast<s64>(passed);
    // Leaving here also means cur is at least 1 below, so cur - 1 cannot wrap.
    if (next < 0) return kNoBlock;
    upper = static_cast<u64>(cur) - 1;
    cur = next;
  }
}

// Counts entries, not distinct blocks: a block listed twice would shift a walk by two.
u64 BadBlockMgr::Translation::ListedBetween(const BadBlockMgr& s, int dut, u64 lowest, u64 highest) {
  const BadBlkTable* list = s.m_pBadBlkTable[dut].get();
  return static_cast<u64>(std::count_if(list, list + s.m_usBadBlkFound[dut], [lowest, highest](const BadBlkTable& e) {
    return e.dwBlkNum >= lowest && e.dwBlkNum <= highest;
  }));
}

// Each round recounts from `first`, unlike the skip walks. Downward from 100 with rank 2 and block
// 99 listed, the candidate 99 becomes 98, and the recount over 98..100 still gives one, so 98 is
// returned.
u32 BadBlockMgr::Translation::RankedPoolBlock(const BadBlockMgr& s, int dut, u32 rank, u32 first,
                                              PoolDirection direction) {
  // The candidate moves on by the listed blocks it has passed over, until it passes no new one.
  const bool down = direction == PoolDirection::Downward;
  const s64 origin = first;
  const s64 rankSteps = s64{rank} - 1;
  const auto inDevice = [&s](s64 blk) { return blk >= 0 && blk < s64{s.m_dev_blocks}; };
  s64 cur = down ? origin - rankSteps : origin + rankSteps;
  // Rank 0 has no block, and its rankSteps of -1 would start on the wrong side of `first`.
  if (rank == 0 || !inDevice(origin) || !inDevice(cur)) return kNoBlock;
  for (;;) {
    const u64 passed = down ? ListedBetween(s, dut, static_cast<u64>(cur), first)
                            : ListedBetween(s, dut, first, static_cast<u64>(cur));
    const s64 next =
        down ? origin - rankSteps - static_cast<s64>(passed) : origin + rankSteps + static_cast<s64>(passed);
    if (!inDevice(next)) return kNoBlock;
    if (next == cur) return static_cast<u32>(cur);
    cur = next;
  }
}

void BadBlockMgr::Translation::PastDeviceCheck(const BadBlockMgr& s, u32 phys[MAX_SOCKET_NUM], u16 checkedDuts) {
  // Sockets outside checkedDuts keep their result even when it is past the device end.
  for (int dut = 0; dut < MAX_SOCKET_NUM; ++dut)
    if ((checkedDuts & (1u << dut)) != 0 && phys[dut] >= s.m_dev_blocks) s.Fail(ALG_ERR_ADDRESS, SRC_POS, "");
}

void BadBlockMgr::Translation::SkipWalk(const BadBlockMgr& s, u32 logBlk, u32 phys[MAX_SOCKET_NUM], u32 from,
                                        u16 checkedDuts) {
  for (int dut = 0; dut < MAX_SOCKET_NUM; ++dut) phys[dut] = SkipWalkDut(s, dut, logBlk, from);
  PastDeviceCheck(s, phys, checkedDuts);
}

void BadBlockMgr::Translation::ReverseSkipWalk(const BadBlockMgr& s, u32 logBlk, u32 phys[MAX_SOCKET_NUM], u32 end,
                                               u16 checkedDuts) {
  for (int dut = 0; dut < MAX_SOCKET_NUM; ++dut) phys[dut] = ReverseSkipWalkDut(s, dut, logBlk, end);
  PastDeviceCheck(s, phys, checkedDuts);
}

u32 BadBlockMgr::Translation::ListedIndex(const BadBlockMgr& s, int dut, u32 blk) {
  const BadBlkTable* list = s.m_pBadBlkTable[dut].get();
  const BadBlkTable* end = list + s.m_usBadBlkFound[dut];
  // A miss yields end - list, the list's length, which callers test for; of duplicates the first
  // index wins.
  return static_cast<u32>(std::find_if(list, end, [blk](const BadBlkTable& e) { return e.dwBlkNum == blk; }) - list);
}

void BadBlockMgr::Translation::PhysicalBlockCheck(const BadBlockMgr& s, u32 phys) {
  if (phys >= s.m_dev_blocks) s.Fail(ALG_ERR_ADDRESS, SRC_POS, "");
}

void BadBlockMgr::Translation::ReplacementLookup(const BadBlockMgr& s, u32 logBlk, u32 phys[MAX_SOCKET_NUM],
                                                 const u32* const replacement[MAX_SOCKET_NUM]) {
  for (int dut = 0; dut < MAX_SOCKET_NUM; ++dut) {
    const u32 j = ListedIndex(s, dut, logBlk);
    // The table runs parallel to the bad-block list and is read only for a listed block.
    phys[dut] = j < s.m_usBadBlkFound[dut] ? replacement[dut][j] : logBlk;
    PhysicalBlockCheck(s, phys[dut]);
  }
}

void BadBlockMgr::Translation::ReplacementChain(const BadBlockMgr& s, u32 logBlk, u32 phys[MAX_SOCKET_NUM],
                                                const u32* const replacement[MAX_SOCKET_NUM]) {
  for (int dut = 0; dut < MAX_SOCKET_NUM; ++dut) {
    const u32 listed = s.m_usBadBlkFound[dut];
    u32 cur = logBlk;
    // Each step leaves a listed block; a chain longer than the list has met one of them twice.
    for (u32 steps = 0;; ++steps) {
      const u32 j = ListedIndex(s, dut, cur);
      // Tested before the step limit, so a chain through every listed block may still end well:
      // with 5 and 9 listed and replacements 9 and 20, block 5 ends at 20 after two steps.
      if (j == listed) break;
      if (steps == listed)
        s.FailF(ALG_ERR_SETTING, SRC_POS, "The replacements of block %u on DUT%u come back to a block they passed",
                logBlk, ShownSocket(dut, SocketShown::Reversed));
      cur = replacement[dut][j];
    }
    phys[dut] = cur;
    PhysicalBlockCheck(s, cur);
  }
}
