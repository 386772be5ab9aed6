#pragma once
// Logical to physical blocks over each socket's bad-block list: the skip walk (the k-th good block from a
// start block), the rank walk through a reserved pool and the replacement lookup of the relocation schemes.
#include "bbm/BadBlockMgr.h"

class BadBlockMgr::Translation {
 public:
  // The logBlk-th good block of each DUT at or after `from`; error 40 for a DUT of checkedDuts at or past
  // the device end.
  static void SkipWalk(const BadBlockMgr& s, u32 logBlk, u32 phys[MAX_SOCKET_NUM], u32 from, u16 checkedDuts);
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

 private:
  static u32 SkipWalkDut(const BadBlockMgr& s, int dut, u32 logBlk, u32 from);
};
