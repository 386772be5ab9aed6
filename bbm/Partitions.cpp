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

u32 BadBlockMgr::PartitionMaps::CountListed(const BadBlockMgr& s, int dut, u32 first, u32 last) {
  const BadBlkTable* list = s.m_pBadBlkTable[dut].get();
  return static_cast<u32>(std::count_if(list, list + s.m_usBadBlkFound[dut], [first, last](const BadBlkTable& e) {
    return e.dwBlkNum >= first && e.dwBlkNum <= last;
  }));
}

void BadBlockMgr::PartitionMaps::MapPartition(const BadBlockMgr& s, int dut, u32 start, u32 end, u32* map) const {
  const BadBlkTable* list = s.m_pBadBlkTable[dut].get();
  const u32 listed = s.m_usBadBlkFound[dut];
  const bool pairsHere = m_pairs.used && m_pairs.first >= start && m_pairs.last <= end;
  u32 pos = 0;
  u32 phys = start;
  for (u64 logBlk = start; logBlk <= end; ++logBlk) {
    if (pairsHere && logBlk >= m_pairs.first && logBlk <= m_pairs.last) {
      phys = NextGoodPair(list, listed, pos, phys);
      map[logBlk++] = phys++;
      map[logBlk] = phys++;
      continue;
    }
    // Entries behind the cursor (before the partition, or a block listed twice) are passed over.
    for (; pos < listed && list[pos].dwBlkNum <= phys; ++pos)
      if (list[pos].dwBlkNum == phys) ++phys;
    map[logBlk] = phys++;
  }
}

void BadBlockMgr::PartitionMaps::PartitionSkipMap(BadBlockMgr& s, const PartitionTable& parts, u32* badCounts,
                                                  u32 badCountStride, const char* notEnoughFormat, SocketShown shown) {
  for (int dut = 0; dut < MAX_SOCKET_NUM; ++dut) {
    u32* map = m_maps[dut].Get();
    std::fill_n(map, s.m_dev_blocks, kNoBlock);
    u32* counts = badCounts != nullptr ? badCounts + dut * badCountStride : nullptr;
    if (counts != nullptr) std::fill_n(counts, parts.count, 0u);
    for (u32 j = 0; j < parts.count; ++j) {
      const u32 start = parts.start[j];
      const u32 end = parts.end[j];
      if (start == kPartitionUnused) continue;
      const u32 bad = CountListed(s, dut, start, end);
      if (counts != nullptr) counts[j] = bad;
      if (bad > end - start + 1 - parts.length[j])
        s.SocketFailReport(dut, notEnoughFormat, static_cast<int>(j), static_cast<int>(ShownSocket(dut, shown)));
      if (end >= s.m_dev_blocks) s.Fail(ALG_ERR_ASSERT, SRC_POS, "assert failed: endPart<m_dev_blocks");
      if (static_cast<s32>(start) < 0) s.Fail(ALG_ERR_ASSERT, SRC_POS, "assert failed: logBlock>=0");
      MapPartition(s, dut, start, end, map);
    }
  }
}
