/*
 * Builds and reads two-bit bad-block tables and, in PageCheck, gathers one socket mask per block
 * from page compares. Prepare sizes the buffers and must come first; each scan then runs Clear,
 * Query and Analyze before CopyMasks hands out the result.
 */
#include "bbm/TwoBitTable.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace {
constexpr u8 kAllGood = 0xFF;
constexpr u8 kBlockBits = 0x3;
// On an 8-bit bus the high byte reads 0: an entry compares the byte with 0xFF, or nothing while it is masked.
constexpr u16 kErasedByte = 0x00FF;
constexpr u16 kByteMasked = 0x00FF;
constexpr u16 kWholeWord = 0x0000;
constexpr u16 kDutBits = 0xFF;
}  // namespace

void BadBlockMgr::TwoBitTable::ParseBlockNum(u32 blk, u32& byteIndex, u8& mask) {
  byteIndex = blk / kBlocksPerByte;
  // Block 6 gives byte 1 and a shift of 4, so the mask is 0xCF.
  mask = static_cast<u8>(~(kBlockBits << (2 * (blk % kBlocksPerByte))));
}

void BadBlockMgr::TwoBitTable::Build(const BadBlockMgr& s, int dut, u8* table, u32 bytes, u32 firstBlock) {
  std::memset(table, kAllGood, bytes);
  const BadBlkTable* list = s.m_pBadBlkTable[dut].get();
  for (u32 i = 0; i < s.m_usBadBlkFound[dut]; ++i) {
    // Without this the unsigned subtraction below would wrap for blocks before the table.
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
  // The mask sets the other three pairs to 1, so only a pair of 11 gives 0xFF: 0xDF with mask 0xCF
  // stays 0xDF, which is bad. The entry must lie inside the table.
  return (table[byteIndex] | mask) != kAllGood;
}

void BadBlockMgr::TwoBitTable::PageCheck::Prepare(const BadBlockMgr& s, u32 pageBytes,
                                                   const std::array<u32, kPositions>& positions) {
  const auto allocate = [&s](auto& entries, u32 count, auto value) {
    try {
      entries.assign(count, value);
    } catch (const std::bad_alloc&) {
      s.Fail(ALG_ERR_SETTING, static_cast<u16>(__LINE__), "Not Enough Available memory.", "");
    }
  };
  allocate(m_compareData, pageBytes, kErasedByte);
  allocate(m_compareMask, pageBytes, kByteMasked);
  allocate(m_blockMasks, s.m_dev_blocks, u8{0});
  m_positions = positions;
  // Runs after the fill that masks every byte; each position must be below pageBytes.
  for (u32 position : positions) m_compareMask[position] = kWholeWord;
}

void BadBlockMgr::TwoBitTable::PageCheck::Clear() { std::fill(m_blockMasks.begin(), m_blockMasks.end(), u8{0}); }

void BadBlockMgr::TwoBitTable::PageCheck::Query(u16* data, u16* mask) const {
  std::copy(m_compareData.begin(), m_compareData.end(), data);
  std::copy(m_compareMask.begin(), m_compareMask.end(), mask);
}

void BadBlockMgr::TwoBitTable::PageCheck::Analyze(u32 blk, const u16* result) {
  u16 everywhere = kDutBits;
  // Results 0x05, 0x07 and 0x0D leave 0x05, marking sockets 0 and 2.
  for (u32 position : m_positions) everywhere &= result[position];
  // A zero result writes nothing, so an older mark lasts until Clear.
  if (everywhere != 0) m_blockMasks[blk] = static_cast<u8>(everywhere);
}

void BadBlockMgr::TwoBitTable::PageCheck::CopyMasks(u8* info) const {
  std::copy(m_blockMasks.begin(), m_blockMasks.end(), info);
}
