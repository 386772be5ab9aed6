#include "bbm/TwoBitTable.h"

#include <cstring>

namespace {
constexpr u8 kAllGood = 0xFF;
constexpr u8 kBlockBits = 0x3;
}  // namespace

void BadBlockMgr::TwoBitTable::ParseBlockNum(u32 blk, u32& byteIndex, u8& mask) {
  byteIndex = blk / kBlocksPerByte;
  mask = static_cast<u8>(~(kBlockBits << (2 * (blk % kBlocksPerByte))));
}

void BadBlockMgr::TwoBitTable::Build(const BadBlockMgr& s, int dut, u8* table, u32 bytes, u32 firstBlock) {
  std::memset(table, kAllGood, bytes);
  const BadBlkTable* list = s.m_pBadBlkTable[dut].get();
  for (u32 i = 0; i < s.m_usBadBlkFound[dut]; ++i) {
    if (list[i].dwBlkNum < firstBlock) continue;
    u32 byteIndex = 0;
    u8 mask = 0;
    ParseBlockNum(list[i].dwBlkNum - firstBlock, byteIndex, mask);
    if (byteIndex < bytes) table[byteIndex] &= mask;
  }
}

bool BadBlockMgr::TwoBitTable::MarksBad(const u8* table, u32 entry) {
  u32 byteIndex = 0;
  u8 mask = 0;
  ParseBlockNum(entry, byteIndex, mask);
  return (table[byteIndex] | mask) != kAllGood;
}
