// What the partition schemes share beyond their settings: the checks that keep a partition table walkable
// and the per-socket maps in host memory.
#include <algorithm>

#include "SourcePos.h"
#include "bbm/BadBlockMgr.h"

namespace {
constexpr char kSrcFile[] = "..\\partitions.cpp";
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

void BadBlockMgr::MapTablesAlloc(u32* maps[MAX_SOCKET_NUM]) {
  for (int dut = 0; dut < MAX_SOCKET_NUM; ++dut) {
    if (maps[dut] != nullptr) continue;
    void* memory = m_FlashProgAPI_p->MemAlloc(m_dev_blocks * static_cast<u32>(sizeof(u32)));
    if (memory == nullptr) Fail(ALG_ERR_SETTING, SRC_POS, "No Enough Memory!");
    maps[dut] = static_cast<u32*>(memory);
    // Until the first scan every logical block addresses itself.
    std::fill_n(maps[dut], m_dev_blocks, kNoBlock);
  }
}

void BadBlockMgr::MapTablesFree(u32* maps[MAX_SOCKET_NUM]) {
  for (int dut = 0; dut < MAX_SOCKET_NUM; ++dut) {
    if (maps[dut] != nullptr) m_FlashProgAPI_p->MemFree(maps[dut]);
    maps[dut] = nullptr;
  }
}

void BadBlockMgr::MapTablesTranslate(u32 logBlk, u32 phys[MAX_SOCKET_NUM], u32* const maps[MAX_SOCKET_NUM]) const {
  if (logBlk >= m_dev_blocks) Fail(ALG_ERR_ADDRESS, SRC_POS, "");
  for (int dut = 0; dut < MAX_SOCKET_NUM; ++dut) phys[dut] = maps[dut][logBlk];
}
