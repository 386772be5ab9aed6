#pragma once
// Flash bad-block tables of two bits per block, as boot loaders and NAND controllers keep them in the last
// blocks of a device: block b in byte b / 4, bit pair 2 x (b mod 4) from the least significant bit,
// 11 = good, 00 = bad; the main table carries the pattern "Bbt0", its mirror "1tbB".
#include <array>
#include <vector>

#include "bbm/BadBlockMgr.h"

class BadBlockMgr::TwoBitTable {
 public:
  static constexpr u32 kPatternBytes = 4;
  static constexpr const char* kMainPattern = "Bbt0";
  static constexpr const char* kMirrorPattern = "1tbB";
  static constexpr u32 kBlocksPerByte = 4;

  // The byte of block blk and the byte with the block's two bits cleared (0xFC, 0xF3, 0xCF, 0x3F).
  static void ParseBlockNum(u32 blk, u32& byteIndex, u8& mask);
  // table[0 .. bytes - 1] = all good but the blocks listed bad on DUT dut, entry 0 for block firstBlock; a
  // listed block outside the table is left out (schemes refuse devices larger than their table).
  static void Build(const BadBlockMgr& s, int dut, u8* table, u32 bytes, u32 firstBlock = 0);
  // A table read back: true unless entry `entry` reads 11 (a reader takes 00, 01 and 10 all as bad).
  static bool MarksBad(const u8* table, u32 entry);

  class PageCheck;
};

// Owned by the scheme: the page-check detection (BBMARK_PAGECHECK) of the controllers that keep such tables,
// for an 8-bit bus. Page 0 of every block is read whole; a block is bad on the sockets on which every one of a
// few page bytes reads other than 0xFF.
class BadBlockMgr::TwoBitTable::PageCheck {
 public:
  static constexpr u32 kPositions = 3;
  // In the constructor: compare entries for pages of pageBytes bytes, the positions (inside the page) the only
  // bytes compared; one socket mask per device block. Error 553 without memory.
  void Prepare(const BadBlockMgr& s, u32 pageBytes, const std::array<u32, kPositions>& positions);
  // At the start of a scan: no block bad.
  void Clear();
  // BB_MarkQueryPage's compare data and mask, one entry per page byte.
  void Query(u16* data, u16* mask) const;
  // BB_MarkAnalyzePageResult: the sockets on which every position differed become block blk's mask.
  void Analyze(u32 blk, const u16* result);
  // BB_GetBadBlockInfo: the masks of all device blocks.
  void CopyMasks(u8* info) const;

 private:
  std::vector<u16> m_compareData;
  std::vector<u16> m_compareMask;
  std::vector<u8> m_blockMasks;
  std::array<u32, kPositions> m_positions{};
};
