// Writing into bad blocks on the first Program of a power cycle, and the check that the image itself carries
// no bad-block mark where the devices keep theirs.
#include <algorithm>
#include <cstdio>

#include "SourcePos.h"
#include "alg/LM_Phapi.h"
#include "hw/ByteOrder.h"
#include "ose/Ose.h"
#include "stdnand/StdNand.h"

namespace {
constexpr char kSrcFile[] = "..\\stdnand.cpp";

constexpr u32 kEraseSpin = 100;
constexpr u32 kLargePageMainWords = 2048;
constexpr u32 kMarkPatternZeroBytes[] = {2053, 2069, 2085, 2101};
constexpr u32 kZeroFillPages = 2;

enum class MarkVerdict { Undecided, Good, Bad };

struct SpareWord {
  u8 first;
  u8 second;  // the byte itself on an 8-bit bus
  bool Erased() const { return first == 0xFF && second == 0xFF; }
};
}  // namespace

void StdNand::WriteNewBadBlocks() {
  ose::dbgprintf("StdNand::WriteNewBadBlocks(): Marking New Bad Blocks:");
  if (ResetDevice() != 0) Fail(ALG_ERR_SETTING, SRC_POS, "Unknown error calling ResetDie");
  const u32 active = ActiveDUTMaskGet();
  for (int dut = 0; dut < MAX_SOCKET_NUM; ++dut) {
    if ((active & (1u << dut)) == 0) continue;
    for (int k = 0; k < m_NumBlocksToMark[dut]; ++k) {
      const u32 block = SchemeBlockToMark(dut, k);
      if (m_pInitialBadBlockInfo != nullptr && (m_pInitialBadBlockInfo[block] & (1u << dut))) continue;
      ose::dbgprintf("DUT%d-%d, ", dut, static_cast<int>(block));
      WriteNewBadBlock(dut, block);
    }
  }
  ose::dbgprintf("\n");
  if (ResetDevice() != 0) Fail(ALG_ERR_SETTING, SRC_POS, "Unknown error calling ResetDie");
}

void StdNand::WriteNewBadBlock(int dut, u32 block) {
  u32 dieBlocks[MAX_SOCKET_NUM];
  u32 dieIdx[MAX_SOCKET_NUM];
  BlockNumTranslate(block, nullptr, dieBlocks, dieIdx);
  for (u32 die = 0; die < DieCount(); ++die) {
    if (!CheckDieExist(die, dieIdx) || !SwitchToDie(die, dieIdx)) continue;
    for (int page = 0; page < m_MarkPageCount; ++page) {
      CeSet(PIN_LEVEL_HIGH);
      bool taken[MAX_SOCKET_NUM];
      DisableAllDutsExcept(dut, taken);
      CeSet(PIN_LEVEL_LOW);
      ProgramOnePage(block, dieBlocks, static_cast<u32>(page), m_pMarkPageBuf.Get(), m_PageWords, false);
      CeSet(PIN_LEVEL_HIGH);
      EnableDutsExcept(dut, taken);
      CeSet(PIN_LEVEL_LOW);
    }
  }
}

// A write the host ends stops the fill; its failure is already reported for the socket.
void StdNand::FillBadBlock() {
  const HostBuffer zeros = PageBufferTake(0x00);
  ForEachInitialBadBlock([&](u32 block, u32* dieBlocks) {
    bool goOn = true;
    if (m_bb_mgr_p->EraseBadBlockBeforeFillWithZeros() == 1) {
      goOn = BlkAddSet(nand::kCmdEraseSetup, false, block, dieBlocks, 0, m_read_timeout, true) == 0;
      CommandCycle(nand::kCmdEraseConfirm);
      hw::Spin(kEraseSpin);
    }
    for (int dut = 0; dut < MAX_SOCKET_NUM && goOn; ++dut) {
      if (!IsBlockBad(static_cast<u32>(dut), block)) continue;
      for (u32 page = 0; page < kZeroFillPages && goOn; ++page) {
        goOn = PageProgramDut(dut, block, dieBlocks, static_cast<int>(page), zeros.Get(), m_PageWords) == kDutWriteOk;
        CePulse();
      }
    }
    return goOn;
  });
}

void StdNand::MarkBadBlock() {
  if (m_MainWords != kLargePageMainWords)
    Fail(ALG_ERR_CONFIG, SRC_POS, "MarkBadBlock() can only run with large page device!");
  const HostBuffer pattern = PageBufferTake(0xFF);
  for (u32 offset : kMarkPatternZeroBytes)
    if (offset < m_PageBytes) pattern.Get()[offset] = 0x00;
  ForEachInitialBadBlock([&](u32 block, u32* dieBlocks) {
    bool goOn = true;
    for (int dut = 0; dut < MAX_SOCKET_NUM && goOn; ++dut) {
      if (!IsBlockBad(static_cast<u32>(dut), block)) continue;
      for (u32 page = 0; page < m_PagesPerBlock && goOn; ++page)
        goOn = PageProgramDut(dut, block, dieBlocks, static_cast<int>(page), pattern.Get(), m_PageWords) == kDutWriteOk;
      CeSet(PIN_LEVEL_LOW);
    }
    return goOn;
  });
  ResetDevice();
  CeSet(PIN_LEVEL_LOW);
}

// --- the image's marks ---

// In gang mode every socket gets the first buffer, so that is the one the devices would carry.
void StdNand::CheckImageBadBlkmark(u32 words, u8** data, DATA_MODE_E mode, u32 block, u32 page, const u16* table) {
  if (m_bSkipImageMarkCheck || words <= m_MainWords) return;
  const u32 spareStart = m_MainWords * (m_DataWidth / 8u);
  const u32 spareWords = words - m_MainWords;
  if (mode == BadBlockMgr::DATA_MODE_GANG) {
    if (data[0] != nullptr) CheckSpareMarks(data[0] + spareStart, spareWords, table, block, page, -1);
    return;
  }
  for (int dut = 0; dut < MAX_SOCKET_NUM; ++dut)
    if (data[dut] != nullptr) CheckSpareMarks(data[dut] + spareStart, spareWords, table, block, page, dut);
}

// dut < 0: the one gang buffer.
void StdNand::CheckSpareMarks(const u8* spare, u32 spareWords, const u16* table, u32 block, u32 page, int dut) {
  if (table == nullptr) {
    if (!MarkWordInSpare(spareWords))
      FailF(ALG_ERR_SETTING, SRC_POS, "Bad block mark offset %u beyond the %u spare words of page %u of block %u",
            static_cast<unsigned>(m_BadBlkmarkOffset), static_cast<unsigned>(spareWords), static_cast<unsigned>(page),
            static_cast<unsigned>(block));
    if (MarkWordSet(spare)) MarkWordReport(block, page);
    return;
  }
  u32 i = 0;
  if (!TableMarkSet(spare, spareWords, table, i)) return;
  char text[128];
  if (dut < 0)
    std::snprintf(text, sizeof text, "Datafile has invalid bad block mark: blk=%d, page=%d BBmark != NULL i =  %d\n",
                  static_cast<int>(block), static_cast<int>(page), static_cast<int>(i));
  else
    std::snprintf(text, sizeof text,
                  "Datafile has invalid bad block mark: blk=%d, page=%d skt=%d BBmark != NULL i =  %d\n",
                  static_cast<int>(block), static_cast<int>(page), MAX_SOCKET_NUM - dut, static_cast<int>(i));
  Post2EvtLog(text);
  Fail(ALG_ERR_SETTING, SRC_POS, text);
}

bool StdNand::SpareMarkSet(const u8* spare, u32 spareWords, const u16* table) {
  u32 i = 0;
  if (table != nullptr) return TableMarkSet(spare, spareWords, table, i);
  return MarkWordInSpare(spareWords) && MarkWordSet(spare);
}

// The table's codes from spare word 0 until one decides; i: the entry the walk ended at.
bool StdNand::TableMarkSet(const u8* spare, u32 spareWords, const u16* table, u32& i) {
  const u32 busBytes = m_DataWidth / 8u;
  MarkVerdict verdict = MarkVerdict::Undecided;
  bool badCodeSeen = false;
  const u32 entries = MarkTableEntries(table, spareWords);
  for (i = 0; i < entries && table[i] != SPMARK_END; ++i) {
    const u8* at = spare + i * busBytes;
    const SpareWord word{at[0], at[busBytes - 1]};
    switch (table[i]) {
      case SPMARK_WORD_FF_GOOD:
        if (word.Erased()) verdict = MarkVerdict::Good;
        break;
      case SPMARK_BYTE0_FF_GOOD:
        if (word.first == 0xFF) verdict = MarkVerdict::Good;
        break;
      case SPMARK_BYTE1_FF_GOOD:
        if (word.second == 0xFF) verdict = MarkVerdict::Good;
        break;
      case SPMARK_WORD_NOTFF_BAD:
        badCodeSeen = true;
        if (!word.Erased()) verdict = MarkVerdict::Bad;
        break;
      case SPMARK_BYTE0_NOTFF_BAD:
        badCodeSeen = true;
        if (word.first != 0xFF) verdict = MarkVerdict::Bad;
        break;
      case SPMARK_BYTE1_NOTFF_BAD:
        badCodeSeen = true;
        if (word.second != 0xFF) verdict = MarkVerdict::Bad;
        break;
      default:
        break;
    }
    if (verdict != MarkVerdict::Undecided) break;
  }
  return !(verdict == MarkVerdict::Good || (verdict == MarkVerdict::Undecided && badCodeSeen));
}

bool StdNand::MarkWordInSpare(u32 spareWords) {
  return MarkByteOffset() + MarkBytes() <= spareWords * (m_DataWidth / 8u);
}

// The mark word at the mark offset is not erased.
bool StdNand::MarkWordSet(const u8* spare) {
  const u32 byteOffset = MarkByteOffset();
  if (MarkBytes() == 2) return (hw::LoadBE16(spare + byteOffset) | m_BBMarkCompMask) != 0xFFFF;
  return spare[byteOffset] != 0xFF;
}

u32 StdNand::MarkBytes() const { return m_DataWidth == 16 && !EightBitMarksOn16() ? 2 : 1; }

bool StdNand::EightBitMarksOn16() const { return m_DataWidth == 16 && m_bUse8BitBadBlockMarking; }

u32 StdNand::MarkByteOffset() {
  if (!EightBitMarksOn16()) return m_BadBlkmarkOffset * (m_DataWidth / 8u);
  return 2 * m_BadBlkmarkOffset + (m_FlashProgAPI_p->OptionGet(OPTION_WORD_BYTE_ORDER) ? 1 : 0);
}

void StdNand::MarkWordReport(u32 block, u32 page) {
  EvtLogF("Datafile has invalid bad block mark: blk=%d, page=%d\n", static_cast<int>(block), static_cast<int>(page));
  const u32 adjustedOffset = EightBitMarksOn16() ? MarkByteOffset() : 0;
  char text[128];
  std::snprintf(text, sizeof text,
                "m_DataWidth = %d, m_bUse8BitBadBlockMarking = %d, adjustedBBMarkOffset = %d, m_BadBlkmarkOffset = %d\n",
                static_cast<int>(m_DataWidth), m_bUse8BitBadBlockMarking ? 1 : 0, static_cast<int>(adjustedOffset),
                static_cast<int>(m_BadBlkmarkOffset));
  Post2EvtLog(text);
  Fail(ALG_ERR_SETTING, SRC_POS, text);
}
