#include "bbm/Partitions.h"

#include <algorithm>

#include "SourcePos.h"

namespace {
constexpr char kSrcFile[] = "..\\partitions.cpp";

// The first pair of consecutive blocks from phys on that holds no listed block; pos passes the entries below it.
u32 NextGoodPair(const BadBlockMgr::BadBlkTable* list, u32 listed, u32& pos, u32 phys) {
  const auto inPair = [&] { return pos < listed && list[pos].dwBlkNum <= u64{phys} + 1; };
  for (; pos < listed && list[pos].dwBlkNum < phys; ++pos) {
  }
  while (inPair()) {
    while (inPair()) ++pos;
    phys += 2;
  }
  return phys;
}
}  // namespace

void BadBlockMgr::PartitionFitCheck(const PartitionTable& parts, u32 index, u32 number) {
  const u32 start = parts.start[index];
  const bool previousUsed = index > 0 && parts.start[index - 1] != kPartitionUnused;
  if (start == kPartitionUnused) return;
  // The gap and tail arithmetic of the block selection and the maps relies on these.
  if (index > 0 && !previousUsed)
    FailF(ALG_ERR_SETTING, SRC_POS, "Partition %u is used after an unused partition.", number);
  if (start > parts.end[index]) FailF(ALG_ERR_SETTING, SRC_POS, "Partition %u starts behind its end.", number);
  if (parts.length[index] > u64{parts.end[index]} - start + 1)
    FailF(ALG_ERR_SETTING, SRC_POS, "Partition %u holds more data than its blocks.", number);
  if (previousUsed && start <= parts.end[index - 1])
    FailF(ALG_ERR_SETTING, SRC_POS, "Partition %u does not start behind the end of partition %u.", number, number - 1);
}

void BadBlockMgr::PartitionMaps::Alloc(const BadBlockMgr& s) {
  for (HostMem<u32>& map : m_maps) {
    if (map) continue;
    map = s.HostMemGet<u32>(s.m_dev_blocks);
    // Until the first scan no logical block has a physical one.
    std::fill_n(map.Get(), s.m_dev_blocks, kNoBlock);
  }
}

void BadBlockMgr::PartitionMaps::Translate(const BadBlockMgr& s, u32 logBlk, u32 phys[MAX_SOCKET_NUM]) const {
  if (logBlk >= s.m_dev_blocks) s.Fail(ALG_ERR_ADDRESS, SRC_POS, "");
  for (int dut = 0; dut < MAX_SOCKET_NUM; ++dut) phys[dut] = m_maps[dut][logBlk];
}

void BadBlockMgr::PartitionMaps::WithholdUnplaced(u32 blk, DATA_MODE_E& mode, u8* data[MAX_SOCKET_NUM]) const {
  for (int dut = 0; dut < MAX_SOCKET_NUM; ++dut) {
    if (m_maps[dut][blk] != kNoBlock) continue;
    mode = DATA_MODE_SET;
    data[dut] = nullptr;
  }
}

u32 BadBlockMgr::PartitionMaps::CountListed(Listed listed, u32 first, u32 last) {
  return static_cast<u32>(std::count_if(listed.list, listed.list + listed.count, [first, last](const BadBlkTable& e) {
    return e.dwBlkNum >= first && e.dwBlkNum <= last;
  }));
}

void BadBlockMgr::PartitionMaps::MapShifted(Listed listed, u32 first, u32 last, u32* map) const {
  const auto isListed = [listed](u64 phys) {
    return std::any_of(listed.list, listed.list + listed.count,
                       [phys](const BadBlkTable& e) { return e.dwBlkNum == phys; });
  };
  for (u64 logBlk = first; logBlk <= last; ++logBlk) {
    const bool below = logBlk < m_dataOffset;
    map[logBlk] = below || isListed(logBlk - m_dataOffset) ? kNoBlock : static_cast<u32>(logBlk - m_dataOffset);
  }
}

void BadBlockMgr::PartitionMaps::MapPartition(Listed listed, u32 start, u32 end, u32 logicalFirst, u32* map) const {
  const bool rangeHere = m_pairs.used && m_pairs.first >= start && m_pairs.last <= end;
  const auto inPairs = [&](u64 logBlk) {
    return logBlk < end && (m_allPairs || (rangeHere && logBlk >= m_pairs.first && logBlk <= m_pairs.last));
  };
  const u64 dataStart = u64{logicalFirst} + m_dataOffset;
  if (m_dataOffset != 0) MapShifted(listed, start, static_cast<u32>(std::min<u64>(dataStart - 1, end)), map);
  u32 pos = 0;
  u32 phys = start;
  for (u64 logBlk = dataStart; logBlk <= end; ++logBlk) {
    if (inPairs(logBlk)) {
      phys = NextGoodPair(listed.list, listed.count, pos, phys);
      map[logBlk++] = phys++;
      map[logBlk] = phys++;
      continue;
    }
    // Entries behind the cursor (before the partition, or a block listed twice) are passed over.
    for (; pos < listed.count && listed.list[pos].dwBlkNum <= phys; ++pos)
      if (listed.list[pos].dwBlkNum == phys) ++phys;
    map[logBlk] = phys++;
  }
}

void BadBlockMgr::PartitionMaps::PartitionSkipMap(BadBlockMgr& s, const PartitionTable& parts, u32* badCounts,
                                                  u32 badCountStride, const char* notEnoughFormat, SocketShown shown,
                                                  const SocketLists* lists) {
  for (int dut = 0; dut < MAX_SOCKET_NUM; ++dut) {
    const Listed listed = lists != nullptr ? Listed{lists->list[dut], lists->listed[dut]}
                                           : Listed{s.m_pBadBlkTable[dut].get(), s.m_usBadBlkFound[dut]};
    u32* map = m_maps[dut].Get();
    std::fill_n(map, s.m_dev_blocks, kNoBlock);
    u32* counts = badCounts != nullptr ? badCounts + dut * badCountStride : nullptr;
    if (counts != nullptr) std::fill_n(counts, parts.count, 0u);
    const int shownDut = static_cast<int>(ShownSocket(dut, shown));
    for (u32 j = 0; j < parts.count; ++j) {
      const u32 start = parts.start[j];
      const u32 end = parts.end[j];
      if (start == kPartitionUnused) continue;
      const bool oneToOne = m_oneToOne.used && j == m_oneToOne.index;
      if (oneToOne) {
        // The data sit on device blocks start to start + length - 1, whatever their state.
        if (parts.length[j] != 0 && CountListed(listed, start, static_cast<u32>(u64{start} + parts.length[j] - 1)) != 0)
          s.SocketFailReport(dut, m_oneToOne.badDataFormat, static_cast<int>(j), shownDut);
      } else {
        const u32 bad = CountListed(listed, start, end);
        if (counts != nullptr) counts[j] = bad;
        const u32 allowed = m_maxBad != nullptr ? m_maxBad[j] : end - start + 1 - parts.length[j];
        if (bad > allowed) s.SocketFailReport(dut, notEnoughFormat, static_cast<int>(j), shownDut);
      }
      const u32 logicalFirst = m_logicalStart != nullptr ? m_logicalStart[j] : start;
      if (end >= s.m_dev_blocks) s.Fail(ALG_ERR_ASSERT, SRC_POS, m_asserts.endPart);
      if (static_cast<s32>(logicalFirst) < 0) s.Fail(ALG_ERR_ASSERT, SRC_POS, m_asserts.logBlock);
      if (oneToOne)
        MapShifted(listed, start, end, map);
      else
        MapPartition(listed, start, end, logicalFirst, map);
    }
  }
}
