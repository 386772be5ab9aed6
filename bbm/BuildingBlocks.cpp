// The steps schemes are assembled from: socket rejection, skip translation, partition maps, replacement
// lookup, standard checks, mark settings, the host's block selection and per-socket pages.
#include <algorithm>
#include <cstdarg>

#include "SourcePos.h"
#include "bbm/BadBlockMgr.h"
#include "bbm/BbmText.h"

namespace {
constexpr char kSrcFile[] = "..\\badblockmgr.cpp";
constexpr const char* kSFMarkerOffset = "Bad Block Marker Offset";
constexpr const char* kSFMarkMasks = "Bad Block Mark Masks";
constexpr const char* kSFMarkValid = "Special BB Mark Valid";
constexpr u32 kLargePageSpare = 64;
constexpr u32 kSmallPageMainBytes = 512;
constexpr u32 kMarkWord5 = 5;
}  // namespace

const BadBlockMgr::SpecialBBmarkForm BadBlockMgr::kMarkTableSkipBBMark = {32, true, false, true, SPMARK_NO_CHECK};
// An entry count of 0 makes SpecialBBmarkTable size the table by the spare bytes of a page.
const BadBlockMgr::SpecialBBmarkForm BadBlockMgr::kMarkTablePerSpareByte = {0, false, true, false, SPMARK_WORD_FF_GOOD};
const BadBlockMgr::SpecialBBmarkForm BadBlockMgr::kMarkTable64 = {64, false, true, false, SPMARK_WORD_FF_GOOD};

bool BadBlockMgr::SocketFailReport(int dut, const char* format, ...) {
  va_list args;
  va_start(args, format);
  const std::string reason = bbm::FormatV(format, args);
  va_end(args);
  m_FlashProgAPI_p->EvtLogPost(reason.c_str());
  return !m_FlashProgAPI_p->DUTFailReport(AlgorithmTypes::DEV_OP_DEVICE, static_cast<u8>(1u << dut), 0, 1);
}

// Both ends of the range are included, and a block listed twice counts twice.
u32 BadBlockMgr::CountListed(int dut, u32 first, u32 last) const {
  const BadBlkTable* list = m_pBadBlkTable[dut].get();
  return static_cast<u32>(std::count_if(list, list + m_usBadBlkFound[dut], [first, last](const BadBlkTable& e) {
    return e.dwBlkNum >= first && e.dwBlkNum <= last;
  }));
}

// Returns the physical block for logBlk when bad blocks from "from" on are skipped. With blocks 3
// and 5 bad and from 0, logical block 4 first passes block 3 and moves to 5, then passes 5 and
// moves to 6, where nothing new is found. The order of the list does not matter, because entries
// are only counted.
u32 BadBlockMgr::SkipWalkDut(int dut, u32 logBlk, u32 from) const {
  // Every bad block passed on the way pushes the target one block further; repeat until none is new.
  const BadBlkTable* list = m_pBadBlkTable[dut].get();
  u64 lower = from;
  u64 cur = logBlk;
  u32 passed;
  do {
    passed = static_cast<u32>(std::count_if(list, list + m_usBadBlkFound[dut], [lower, cur](const BadBlkTable& e) {
      return e.dwBlkNum >= lower && e.dwBlkNum <= cur;
    }));
    // The next round looks only at the blocks just added. No entry is counted twice that way, so
    // the loop ends after at most one round per entry and a last empty one.
    lower = cur + 1;
    cur += passed;
  } while (passed != 0);
  // The walk runs in 64 bits so that it cannot wrap; a result too large for a block number becomes
  // kNoBlock, which the device size check in SkipWalk refuses.
  return static_cast<u32>(std::min<u64>(cur, kNoBlock));
}

// Sockets outside checkedDuts still get a number, but it may lie past the device and must not be
// used unchecked.
void BadBlockMgr::SkipWalk(u32 logBlk, u32 phys[MAX_SOCKET_NUM], u32 from, u16 checkedDuts) {
  for (int dut = 0; dut < MAX_SOCKET_NUM; ++dut) {
    phys[dut] = SkipWalkDut(dut, logBlk, from);
    if ((checkedDuts & (1u << dut)) != 0 && phys[dut] >= m_dev_blocks) Fail(ALG_ERR_ADDRESS, SRC_POS, "");
  }
}

// Fills map[start] to map[end] in one pass over the list, which must be ascending. With start 10
// and blocks 8 and 11 bad, entry 8 is passed over, block 10 maps to 10, block 11 to 12 and block
// 12 to 13. Neighbouring bad blocks are skipped together, since the raised phys is compared with
// the next entry at once.
void BadBlockMgr::MapPartition(int dut, u32 start, u32 end, u32* map) const {
  const BadBlkTable* list = m_pBadBlkTable[dut].get();
  const u32 listed = m_usBadBlkFound[dut];
  u32 pos = 0;
  u32 phys = start;
  // The 64-bit counter lets the loop end even when end is the highest 32-bit number.
  for (u64 logBlk = start; logBlk <= end; ++logBlk) {
    // Entries behind the cursor (before the partition, or a block listed twice) are passed over.
    for (; pos < listed && list[pos].dwBlkNum <= phys; ++pos)
      if (list[pos].dwBlkNum == phys) ++phys;
    map[logBlk] = phys++;
  }
}

void BadBlockMgr::PartitionSkipMap(const PartitionTable& parts, u32* const maps[MAX_SOCKET_NUM], u32* badCounts,
                                   u32 badCountStride, const char* notEnoughFormat, SocketShown shown) {
  for (int dut = 0; dut < MAX_SOCKET_NUM; ++dut) {
    // Each map needs m_dev_blocks entries. Blocks outside all partitions keep kNoBlock.
    std::fill_n(maps[dut], m_dev_blocks, kNoBlock);
    // The counts form one row per socket: with a stride of 8, those of DUT 2 start at index 16.
    // The stride must be at least parts.count, or the rows overlap.
    u32* counts = badCounts != nullptr ? badCounts + dut * badCountStride : nullptr;
    if (counts != nullptr) std::fill_n(counts, parts.count, 0u);
    for (u32 j = 0; j < parts.count; ++j) {
      const u32 start = parts.start[j];
      const u32 end = parts.end[j];
      if (start == kPartitionUnused) continue;
      const u32 bad = CountListed(dut, start, end);
      if (counts != nullptr) counts[j] = bad;
      // The right side is the number of spare blocks: a partition from 10 to 19 with 8 data blocks
      // can lose 2, and a third bad block is reported. The subtraction is unsigned, so the length
      // must not exceed the partition's size.
      if (bad > end - start + 1 - parts.length[j])
        SocketFailReport(dut, notEnoughFormat, static_cast<int>(j), static_cast<int>(ShownSocket(dut, shown)));
      // This must come before MapPartition, which writes map entries up to and including end.
      if (end >= m_dev_blocks) Fail(ALG_ERR_ASSERT, SRC_POS, "assert failed: endPart<m_dev_blocks");
      if (static_cast<s32>(start) < 0) Fail(ALG_ERR_ASSERT, SRC_POS, "assert failed: logBlock>=0");
      MapPartition(dut, start, end, maps[dut]);
    }
  }
}

// The replacement arrays run parallel to the bad-block lists: entry j holds the substitute for the
// j-th listed block. A block that is not listed maps to itself.
void BadBlockMgr::ReplacementLookup(u32 logBlk, u32 phys[MAX_SOCKET_NUM],
                                    const u32* const replacement[MAX_SOCKET_NUM]) {
  for (int dut = 0; dut < MAX_SOCKET_NUM; ++dut) {
    phys[dut] = logBlk;
    for (u32 j = 0; j < m_usBadBlkFound[dut]; ++j) {
      if (m_pBadBlkTable[dut][j].dwBlkNum != logBlk) continue;
      phys[dut] = replacement[dut][j];
      break;
    }
    // The check covers every socket, active or not, and also catches a replacement entry left at
    // kNoBlock.
    if (phys[dut] >= m_dev_blocks) Fail(ALG_ERR_ADDRESS, SRC_POS, "");
  }
}

// The format receives the number found, the shown socket and the limit, in that order, all as int.
// A socket with exactly limit bad blocks passes.
bool BadBlockMgr::MaxBadBlocksCheck(u32 limit, const char* format, SocketShown shown, u16& rejected) {
  rejected = 0;
  // The default checks run first and may cut a count to m_blk_bad_max, so only a limit below that
  // can reject a socket further down. When the host ends the operation here, rejected stays 0.
  if (BadBlockMgr::BadBlocksReadNotify()) return true;
  bool end = false;
  for (int dut = 0; dut < MAX_SOCKET_NUM; ++dut) {
    if (m_usBadBlkFound[dut] <= limit) continue;
    end |= SocketFailReport(dut, format, static_cast<int>(m_usBadBlkFound[dut]),
                            static_cast<int>(ShownSocket(dut, shown)), static_cast<int>(limit));
    // The socket is marked rejected whatever the host answered, so the caller can leave it out
    // when the operation goes on.
    rejected = static_cast<u16>(rejected | 1u << dut);
  }
  return end;
}

void BadBlockMgr::RBA_UBA_Check(const RbaUbaArea& area, u32 checks) {
  const u64 rbaEnd = u64{area.rbaStart} + area.rbaSize;
  const struct {
    RBA_UBA_CHECK_E check;
    bool fails;
    const char* message;
  } kChecks[] = {
      {RBA_UBA_IMAGE_IN_DEVICE, m_img_blocks > m_dev_blocks, "Image blks exceed device blks"},
      {RBA_UBA_UBA_IN_DEVICE, area.ubaStart >= m_dev_blocks, "UBA area exceeds device size."},
      {RBA_UBA_RBA_IN_DEVICE, rbaEnd > m_dev_blocks, "RBA area exceeds device size."},
      {RBA_UBA_RBA_AT_END, rbaEnd != m_dev_blocks, "RBA area is not at the end of the device"},
      {RBA_UBA_UBA_OUTSIDE_RBA, area.rbaStart <= area.ubaStart && area.ubaStart <= rbaEnd,
       "UBA start block is in RBA area."},
      {RBA_UBA_SECOND_ABOVE_UBA, area.secondPartStart < area.ubaStart, "Start of second partition is below UBA start"},
      {RBA_UBA_SECOND_BELOW_RBA, area.secondPartStart >= area.rbaStart,
       "Start of second partition overlaps with RBA area"},
  };
  // The order of the table decides which message appears when several checks fail, because the
  // first failure ends the run. Conditions whose bit is not in checks are computed but ignored.
  for (const auto& c : kChecks)
    if ((checks & c.check) != 0 && c.fails) Fail(ALG_ERR_SETTING, SRC_POS, c.message);
}

void BadBlockMgr::LargePageCheck(SpareSizeUnit unit) {
  // In bytes, 32 spare words on a 16-bit bus make 64 and pass; counted in words, the same device
  // is refused.
  const u32 spare = unit == SpareSizeUnit::Bytes ? m_spare_sz_words * m_dev_word_size : m_spare_sz_words;
  if (spare != kLargePageSpare) Fail(ALG_ERR_SETTING, SRC_POS, "Only Large page devices supportted by this BBM now");
}

// A missing setting or a value without a rule leaves m_bbmark_offset alone. The page size is
// tested only once a rule matches, so other values raise no error on any device.
void BadBlockMgr::MarkOffsetOverride(u32 requiredMainWords, const MarkOffsetRule* rules, u32 ruleCount) {
  u32 value = 0;
  if (!m_FlashProgAPI_p->SFValueGet(kSFMarkerOffset, &value)) return;
  const MarkOffsetRule* rule =
      std::find_if(rules, rules + ruleCount, [value](const MarkOffsetRule& r) { return r.value == value; });
  if (rule == rules + ruleCount) return;
  if (m_page_size != requiredMainWords) Fail(ALG_ERR_SETTING, SRC_POS, "Invalid setting for \"BB Marker Offset\"");
  m_bbmark_offset = rule->offset;
}

// With 64 entries the highest usable index is 62. The sum is 64-bit so that an index of 0xFFFFFFFF
// cannot wrap to 0 and pass.
void BadBlockMgr::SetMarkEntry(u16* table, u32 entries, u32 index, u16 code) const {
  // The last entry is the end mark; a position from the settings may not reach it.
  if (index + u64{1} >= entries)
    FailF(ALG_ERR_SETTING, SRC_POS, "Bad block mark position %u is outside the mark table (%u entries)", index,
          entries);
  // SPMARK_NO_CHECK is not written, so it cannot clear a check that an earlier call put at the
  // same position.
  if (code != SPMARK_NO_CHECK) table[index] = code;
}

void BadBlockMgr::SpecialBBmarkTable(u16*& table, const SpecialBBmarkForm& form) {
  // A table that is already there is kept; settings take effect again only after
  // SpecialBBmarkTableFree has reset the pointer.
  if (table != nullptr) return;
  // At least one entry is needed, because the end mark is written to entries - 1.
  const u32 entries = std::max(form.entries != 0 ? form.entries : m_spare_sz_bytes, 1u);
  void* memory = m_FlashProgAPI_p->MemAlloc(entries * static_cast<u32>(sizeof(u16)));
  if (memory == nullptr) Fail(ALG_ERR_SETTING, SRC_POS, "No Enough Memory!");
  // The caller's pointer is set before the steps that can fail, so the memory can still be
  // released through SpecialBBmarkTableFree.
  table = static_cast<u16*>(memory);
  std::fill_n(table, entries, static_cast<u16>(SPMARK_NO_CHECK));
  table[entries - 1] = SPMARK_END;

  u32 valid = 0;
  u32 offset = 0;
  u32 masks = 0;
  if (form.readValid) m_FlashProgAPI_p->SFValueGet(kSFMarkValid, &valid);
  if (form.offsetMandatory)
    SFValueGetPrivate(kSFMarkerOffset, &offset, SRC_POS);
  else
    m_FlashProgAPI_p->SFValueGet(kSFMarkerOffset, &offset);
  m_FlashProgAPI_p->SFValueGet(kSFMarkMasks, &masks);
  // A form that does not read the valid setting uses the offset in every case; otherwise a missing
  // or zero value switches off both the offset and the masks.
  const bool offsetInUse = !form.readValid || valid != 0;

  u16 code;
  if (m_dev_data_width == 8) {
    code = SPMARK_BYTE1_FF_GOOD;
  } else if (m_dev_data_width == 16) {
    // The masks setting is the index: 0 checks the whole word, 1 byte 1 and 2 byte 0. From 3 on
    // the form's own code applies, and if that is SPMARK_NO_CHECK the table gets no checks.
    static const u16 kCodeOfMask[] = {SPMARK_WORD_FF_GOOD, SPMARK_BYTE1_FF_GOOD, SPMARK_BYTE0_FF_GOOD};
    if (!offsetInUse)
      code = SPMARK_WORD_FF_GOOD;
    else
      code = masks < sizeof kCodeOfMask / sizeof kCodeOfMask[0] ? kCodeOfMask[masks] : form.codeForOtherMask;
  } else {
    Fail(ALG_ERR_SETTING, SRC_POS, "device data width specified niether 16 nor 8!?");
  }
  SetMarkEntry(table, entries, 0, code);
  if (form.word5Always || m_mainarea_sz_bytes == kSmallPageMainBytes) SetMarkEntry(table, entries, kMarkWord5, code);
  // An optional offset that is not set is 0, which only repeats the entry written first.
  if (offsetInUse) SetMarkEntry(table, entries, offset, code);
}

void BadBlockMgr::BlockRangeEnableSet(u32 kind, u32 highest, u32 lowest, u32 enable) {
  // The test sees the value before the decrement and the body the one after: highest 5 and lowest
  // 3 give 5, 4, 3. Starting one above in 64 bits lets the loop reach block 0 and stop there.
  for (u64 blk = u64{highest} + 1; blk-- > lowest;)
    m_FlashProgAPI_p->BlockEnableSet(kind, static_cast<u32>(blk), enable);
}

void BadBlockMgr::SpecialBBmarkTableFree(u16*& table) {
  if (table != nullptr) m_FlashProgAPI_p->MemFree(table);
  table = nullptr;
}

// The end is exclusive, and an empty range must be caught here because endExclusive - 1 would wrap
// at 0. Nothing is committed; that is left to the callers.
void BadBlockMgr::DisableBlocks(u64 lowest, u64 endExclusive) {
  if (endExclusive > lowest)
    BlockRangeEnableSet(BLOCK_OP_PROGRAM, static_cast<u32>(endExclusive - 1), static_cast<u32>(lowest), 0);
}

// Disables the blocks behind each partition's data, then all blocks outside the partitions, and
// commits once. A partition from 0 to 9 with 8 data blocks loses blocks 8 and 9 and gets a gap of
// 2. The gaps entry of an unused partition is not written.
void BadBlockMgr::DisableTailsThenOutside(const PartitionTable& parts, u32* gaps) {
  for (u32 j = parts.count; j-- > 0;) {
    if (parts.start[j] == kPartitionUnused) continue;
    const u64 tailStart = u64{parts.start[j]} + parts.length[j];
    const u64 tailEnd = u64{parts.end[j]} + 1;
    if (gaps != nullptr) gaps[j] = tailEnd > tailStart ? static_cast<u32>(tailEnd - tailStart) : 0;
    DisableBlocks(tailStart, tailEnd);
  }
  u32 j = 0;
  // One pass over the device with j on the next used partition, which works only for partitions in
  // ascending order without overlap.
  for (u64 blk = 0; blk < m_dev_blocks; ++blk) {
    while (j < parts.count && parts.start[j] == kPartitionUnused) ++j;
    if (j == parts.count || blk < parts.start[j]) {
      m_FlashProgAPI_p->BlockEnableSet(BLOCK_OP_PROGRAM, static_cast<u32>(blk), 0);
    } else {
      // Jumps to the partition's last block; the loop's own step then goes on right behind it.
      blk = parts.end[j];
      ++j;
    }
  }
  m_FlashProgAPI_p->BlockEnableCommit();
}

// On 100 blocks, with data in 0 to 7 and 20 to 29, the second entry disables 30 to 99 and then 8
// to 19 and gets a gap of 12; the first entry has nothing before it and gets 0. Used entries must
// stand in front of unused ones, since the previous entry is read without a test.
void BadBlockMgr::DisableGapsDescending(const PartitionTable& parts, u32* gaps) {
  const auto used = [&parts](u32 j) { return parts.start[j] != kPartitionUnused; };
  const auto dataEnd = [&parts](u32 j) { return u64{parts.start[j]} + parts.length[j]; };
  for (u32 k = parts.count; k-- > 0;) {
    // Each entry answers for the blocks between the previous entry's data and its own start; the last used
    // entry also for everything behind its data. With no used entry at all, the whole device is out.
    u64 lowest = 0;
    u64 endExclusive = 0;
    if (used(k)) {
      // This tail is not part of the gap recorded for the entry.
      if (k + 1 == parts.count) DisableBlocks(dataEnd(k), m_dev_blocks);
      lowest = k == 0 ? 0 : dataEnd(k - 1);
      endExclusive = parts.start[k];
    } else if (k == 0 || used(k - 1)) {
      // The first unused entry takes everything behind the last data; further unused ones keep an
      // empty range and a gap of 0.
      lowest = k == 0 ? 0 : dataEnd(k - 1);
      endExclusive = m_dev_blocks;
    }
    if (gaps != nullptr) gaps[k] = endExclusive > lowest ? static_cast<u32>(endExclusive - lowest) : 0;
    DisableBlocks(lowest, endExclusive);
    m_FlashProgAPI_p->BlockEnableCommit();
  }
}

// gaps may be null, else it needs parts.count entries. Its meaning depends on the order: free
// blocks before each partition's start, or those behind the data inside it.
void BadBlockMgr::DisableUnusedBlocks(const PartitionTable& parts, UnusedBlockOrder order, u32* gaps) {
  if (order == UnusedBlockOrder::GapsDescending)
    DisableGapsDescending(parts, gaps);
  else
    DisableTailsThenOutside(parts, gaps);
}

u8* BadBlockMgr::WorkSpaceTables(u32 minBytes, u32* size) {
  u8* workSpace = nullptr;
  u32 bytes = m_FlashProgAPI_p->WorkSpaceGet(&workSpace);
  // A size reported without a buffer counts as 0, so it cannot satisfy a positive minimum.
  if (workSpace == nullptr) bytes = 0;
  if (bytes < minBytes) Fail(ALG_ERR_WORK_SPACE, SRC_POS, "Work Space not large enough, check Database !!!");
  if (size != nullptr) *size = bytes;
  return workSpace;
}

u8* BadBlockMgr::PageInWindow(u64 offset, const ImagePageInfo& window) const {
  // The window holds the image from its own offset on; only the low 32 bits of the offset count, so a page
  // before the window wraps to far behind its end.
  const u32 intoWindow = static_cast<u32>(offset) - window.beg_data_offs_lo;
  const bool windowValid = window.beg_data_p != nullptr && window.end_data_p >= window.beg_data_p;
  // end_data_p is the last valid byte, hence the - 1. In a window of two 2112-byte pages the
  // difference is 4223: the page at 2112 ends exactly there and passes.
  if (!windowValid || u64{intoWindow} + m_page_sz_bytes - 1 > static_cast<u64>(window.end_data_p - window.beg_data_p))
    Fail(ALG_ERR_ADDRESS, SRC_POS, "");
  return window.beg_data_p + intoWindow;
}

// Each socket has its own run of pages, dutStride bytes apart: with a stride of 135168 and
// 2112-byte pages, page 2 of DUT 1 lies at 135168 + 4224 = 139392. No bound is checked, so base
// must cover the last socket's page.
void BadBlockMgr::PerDutPageData(DATA_MODE_E& mode, u8* data[MAX_SOCKET_NUM], u8* base, u32 dutStride, u32 page) const {
  mode = DATA_MODE_SET;
  for (int dut = 0; dut < MAX_SOCKET_NUM; ++dut)
    data[dut] = base + u64{dutStride} * static_cast<u32>(dut) + u64{page} * m_page_sz_bytes;
}
