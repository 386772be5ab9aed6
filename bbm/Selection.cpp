#include "bbm/Selection.h"

#include "bbm/Partitions.h"

void BadBlockMgr::Selection::BlockRangeEnableSet(const BadBlockMgr& s, u32 kind, u32 highest, u32 lowest, u32 enable) {
  for (u64 blk = u64{highest} + 1; blk-- > lowest;)
    s.m_FlashProgAPI_p->BlockEnableSet(kind, static_cast<u32>(blk), enable);
}

void BadBlockMgr::Selection::DisableBlocks(const BadBlockMgr& s, u64 lowest, u64 endExclusive) {
  if (endExclusive > lowest)
    BlockRangeEnableSet(s, BLOCK_OP_PROGRAM, static_cast<u32>(endExclusive - 1), static_cast<u32>(lowest), 0);
}

void BadBlockMgr::Selection::DisableTails(const BadBlockMgr& s, const PartitionTable& parts, u32* gaps) {
  for (u32 j = parts.count; j-- > 0;) {
    if (parts.start[j] == kPartitionUnused) continue;
    const u64 tailStart = u64{parts.start[j]} + parts.length[j];
    const u64 tailEnd = u64{parts.end[j]} + 1;
    if (gaps != nullptr) gaps[j] = tailEnd > tailStart ? static_cast<u32>(tailEnd - tailStart) : 0;
    DisableBlocks(s, tailStart, tailEnd);
  }
}

void BadBlockMgr::Selection::DisableOutside(const BadBlockMgr& s, const PartitionTable& parts) {
  u32 j = 0;
  for (u64 blk = 0; blk < s.m_dev_blocks; ++blk) {
    while (j < parts.count && parts.start[j] == kPartitionUnused) ++j;
    if (j == parts.count || blk < parts.start[j]) {
      s.m_FlashProgAPI_p->BlockEnableSet(BLOCK_OP_PROGRAM, static_cast<u32>(blk), 0);
    } else {
      blk = parts.end[j];
      ++j;
    }
  }
}

void BadBlockMgr::Selection::DisableAllBlocks(const BadBlockMgr& s) {
  for (u32 blk = 0; blk < s.m_dev_blocks; ++blk) s.m_FlashProgAPI_p->BlockEnableSet(BLOCK_OP_PROGRAM, blk, 0);
}

void BadBlockMgr::Selection::EnableDataBlocks(const BadBlockMgr& s, const PartitionTable& parts) {
  for (u32 j = 0; j < parts.count; ++j) {
    if (parts.start[j] == kPartitionUnused) continue;
    const u64 dataEnd = u64{parts.start[j]} + parts.length[j];
    for (u64 blk = parts.start[j]; blk < dataEnd; ++blk)
      s.m_FlashProgAPI_p->BlockEnableSet(BLOCK_OP_PROGRAM, static_cast<u32>(blk), 1);
  }
}

void BadBlockMgr::Selection::DisableGapsDescending(const BadBlockMgr& s, const PartitionTable& parts, u32* gaps,
                                                   RunEnd end) {
  const auto used = [&parts](u32 j) { return parts.start[j] != kPartitionUnused; };
  const auto dataEnd = [&parts](u32 j) { return u64{parts.start[j]} + parts.length[j]; };
  for (u32 k = parts.count; k-- > 0;) {
    // Each entry answers for the blocks between the previous entry's data and its own start; the last used
    // entry also for everything behind its data. With no used entry at all, the whole device is out.
    u64 lowest = 0;
    u64 endExclusive = 0;
    if (used(k)) {
      if (k + 1 == parts.count) DisableBlocks(s, dataEnd(k), s.m_dev_blocks);
      lowest = k == 0 ? 0 : dataEnd(k - 1);
      endExclusive = parts.start[k];
    } else if (k == 0 || used(k - 1)) {
      lowest = k == 0 ? 0 : dataEnd(k - 1);
      endExclusive = s.m_dev_blocks;
    }
    if (gaps != nullptr) gaps[k] = endExclusive > lowest ? static_cast<u32>(endExclusive - lowest) : 0;
    DisableBlocks(s, lowest, endExclusive);
    if (end == RunEnd::Committed) s.m_FlashProgAPI_p->BlockEnableCommit();
  }
}

void BadBlockMgr::Selection::DisableUnusedBlocks(const BadBlockMgr& s, const PartitionTable& parts,
                                                 UnusedBlockOrder order, u32* gaps, RunEnd end) {
  if (order == UnusedBlockOrder::GapsDescending) {
    DisableGapsDescending(s, parts, gaps, end);
    return;
  }
  if (order == UnusedBlockOrder::DataOnly) {
    DisableAllBlocks(s);
    EnableDataBlocks(s, parts);
  } else {
    DisableTails(s, parts, gaps);
    if (order == UnusedBlockOrder::TailsThenOutside) DisableOutside(s, parts);
  }
  if (end == RunEnd::Committed) s.m_FlashProgAPI_p->BlockEnableCommit();
}

void BadBlockMgr::Selection::DisableNonDataAscending(const BadBlockMgr& s, const PartitionTable& parts,
                                                     u32 dataOffset) {
  const auto holdsData = [&parts, dataOffset](u64 blk) {
    for (u32 j = 0; j < parts.count; ++j) {
      if (parts.start[j] == kPartitionUnused) continue;
      const u64 first = u64{parts.start[j]} + dataOffset;
      if (blk >= first && blk < first + parts.length[j]) return true;
    }
    return false;
  };
  for (u64 blk = 0; blk < s.m_dev_blocks; ++blk)
    if (blk < dataOffset || !holdsData(blk))
      s.m_FlashProgAPI_p->BlockEnableSet(BLOCK_OP_PROGRAM, static_cast<u32>(blk), 0);
  s.m_FlashProgAPI_p->BlockEnableCommit();
}
