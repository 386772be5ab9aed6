#pragma once
// The host's block selection for a job (FlashProgAPI::BlockEnableSet and BlockEnableCommit): block ranges,
// and every block that holds no partition's data taken out of programming.
#include "bbm/BadBlockMgr.h"

class BadBlockMgr::Selection {
 public:
  // The order in which DisableUnusedBlocks takes blocks out of programming.
  enum class UnusedBlockOrder {
    TailsThenOutside,  // each spare tail from the last partition down, then the blocks outside, one commit
    GapsDescending,    // every block outside the partitions' data, highest first, one commit per table entry
    TailsOnly,         // each spare tail from the last partition down, one commit; blocks outside stay selected
    DataOnly,          // every block out lowest first, then each partition's data blocks back in, one commit
  };
  // Whether the runs end with BlockEnableCommit; Open leaves the run as it stands to the host.
  enum class RunEnd { Committed, Open };

  // BlockEnableSet of one kind for blocks highest down to lowest.
  static void BlockRangeEnableSet(const BadBlockMgr& s, u32 kind, u32 highest, u32 lowest, u32 enable);
  // Programming off for every block that holds no partition's data (the spare tails, the gaps and the blocks
  // outside all partitions; TailsOnly only the tails), in the given order; gaps (may be null) receives per
  // entry the tail (the tail orders) or the blocks below the entry's start (GapsDescending); DataOnly leaves
  // it alone.
  static void DisableUnusedBlocks(const BadBlockMgr& s, const PartitionTable& parts,
                                  UnusedBlockOrder order = UnusedBlockOrder::TailsThenOutside, u32* gaps = nullptr,
                                  RunEnd end = RunEnd::Committed);
  // Programming off for every device block, lowest first.
  static void DisableAllBlocks(const BadBlockMgr& s);
  // Programming on for each used entry's data blocks, start to start + length - 1, lowest first.
  static void EnableDataBlocks(const BadBlockMgr& s, const PartitionTable& parts);
  // Programming off, lowest first and with one commit, for every block below dataOffset and every block that
  // holds no partition's data, each partition's data lying dataOffset blocks behind its start.
  static void DisableNonDataAscending(const BadBlockMgr& s, const PartitionTable& parts, u32 dataOffset);

 private:
  static void DisableBlocks(const BadBlockMgr& s, u64 lowest, u64 endExclusive);
  static void DisableGapsDescending(const BadBlockMgr& s, const PartitionTable& parts, u32* gaps, RunEnd end);
  static void DisableTails(const BadBlockMgr& s, const PartitionTable& parts, u32* gaps);
  static void DisableOutside(const BadBlockMgr& s, const PartitionTable& parts);
};
