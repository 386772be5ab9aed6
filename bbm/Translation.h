#pragma once
// Logical to physical blocks over each socket's bad-block list: the skip walk (the k-th good block from a
// start block), the reverse skip walk (the k-th good block down from an end block), the rank walk through a
// reserved pool and the replacement lookup of the relocation schemes, once or along a chain of replacements.
#include "bbm/BadBlockMgr.h"

class BadBlockMgr::Translation {
 public:
  // The logBlk-th good block of each DUT at or after `from`; error 40 for a DUT of checkedDuts at or past
  // the device end.
  static void SkipWalk(const BadBlockMgr& s, u32 logBlk, u32 phys[MAX_SOCKET_NUM], u32 from, u16 checkedDuts);
  // Block logBlk of each DUT moved down past the listed blocks between it and `end`, then past those it passed
  // on the way, until it passes none: the (end - logBlk + 1)-th good block counted down from `end` (a block above
  // `end` stays). Error 40 for a DUT of checkedDuts whose walk passes block 0 (its result: kNoBlock).
  static void ReverseSkipWalk(const BadBlockMgr& s, u32 logBlk, u32 phys[MAX_SOCKET_NUM], u32 end, u16 checkedDuts);
  enum class PoolDirection { Downward, Upward };
  // The rank-th block (1 = the first) of DUT d that is not on its list, counted from `first` in the pool's
  // direction; kNoBlock when the walk would pass block 0 or the device end.
  static u32 RankedPoolBlock(const BadBlockMgr& s, int dut, u32 rank, u32 first, PoolDirection direction);
  // How many of DUT d's listed blocks lie from lowest to highest, both included.
  static u64 ListedBetween(const BadBlockMgr& s, int dut, u64 lowest, u64 highest);
  // True when blk is on DUT d's bad-block list.
  static bool Listed(const BadBlockMgr& s, int dut, u32 blk) { return ListedBetween(s, dut, blk, blk) != 0; }
  // Each DUT's listed block logBlk becomes its entry of the replacement table; error 40 past the device.
  static void ReplacementLookup(const BadBlockMgr& s, u32 logBlk, u32 phys[MAX_SOCKET_NUM],
                                const u32* const replacement[MAX_SOCKET_NUM]);
  // As ReplacementLookup, but a replacement that is itself listed is looked up again until the block is not
  // listed; error 553 when the chain comes back to a block it has passed.
  static void ReplacementChain(const BadBlockMgr& s, u32 logBlk, u32 phys[MAX_SOCKET_NUM],
                               const u32* const replacement[MAX_SOCKET_NUM]);

 private:
  static u32 SkipWalkDut(const BadBlockMgr& s, int dut, u32 logBlk, u32 from);
  static u32 ReverseSkipWalkDut(const BadBlockMgr& s, int dut, u32 logBlk, u32 end);
  static void PastDeviceCheck(const BadBlockMgr& s, u32 phys[MAX_SOCKET_NUM], u16 checkedDuts);
  // The index of blk in DUT d's list; the list's length when it is not listed.
  static u32 ListedIndex(const BadBlockMgr& s, int dut, u32 blk);
  static void PhysicalBlockCheck(const BadBlockMgr& s, u32 phys);
};
