#include "bbm/MarkTables.h"

#include <algorithm>

#include "SourcePos.h"

namespace {
constexpr char kSrcFile[] = "..\\badblockmgr.cpp";
constexpr const char* kSFMarkerOffset = "Bad Block Marker Offset";
constexpr const char* kSFMarkMasks = "Bad Block Mark Masks";
constexpr const char* kSFMarkValid = "Special BB Mark Valid";
constexpr u32 kSmallPageMainBytes = 512;
constexpr u32 kMarkWord5 = 5;
using Form = BadBlockMgr::MarkCodeTable::SpecialBBmarkForm;
}  // namespace

const Form BadBlockMgr::MarkCodeTable::kMarkTableSkipBBMark = {32, true, false, true, SPMARK_NO_CHECK};
const Form BadBlockMgr::MarkCodeTable::kMarkTablePerSpareByte = {0, false, true, false, SPMARK_WORD_FF_GOOD};
const Form BadBlockMgr::MarkCodeTable::kMarkTable64 = {64, false, true, false, SPMARK_WORD_FF_GOOD};

void BadBlockMgr::MarkTables::MarkOffsetOverride(BadBlockMgr& s, u32 requiredMainWords, const MarkOffsetRule* rules,
                                                 u32 ruleCount) {
  u32 value = 0;
  if (!s.m_FlashProgAPI_p->SFValueGet(kSFMarkerOffset, &value)) return;
  const MarkOffsetRule* rule =
      std::find_if(rules, rules + ruleCount, [value](const MarkOffsetRule& r) { return r.value == value; });
  if (rule == rules + ruleCount) return;
  if (s.m_page_size != requiredMainWords) s.Fail(ALG_ERR_SETTING, SRC_POS, "Invalid setting for \"BB Marker Offset\"");
  s.m_bbmark_offset = rule->offset;
}

void BadBlockMgr::MarkCodeTable::SetMarkEntry(const BadBlockMgr& s, u16* table, u32 entries, u32 index, u16 code) {
  // The last entry is the end mark; a position from the settings may not reach it.
  if (index + u64{1} >= entries)
    s.FailF(ALG_ERR_SETTING, SRC_POS, "Bad block mark position %u is outside the mark table (%u entries)", index,
            entries);
  if (code != SPMARK_NO_CHECK) table[index] = code;
}

u16* BadBlockMgr::MarkCodeTable::Storage(const BadBlockMgr& s, u32 entries) {
  if (!m_codes) {
    m_codes = s.HostMemGet<u16>(entries);
    m_entries = entries;
  }
  return m_codes.Get();
}

void BadBlockMgr::MarkCodeTable::SpecialBBmarkTable(BadBlockMgr& s, const SpecialBBmarkForm& form) {
  if (m_codes) return;
  const u32 entries = std::max(form.entries != 0 ? form.entries : s.m_spare_sz_bytes, 1u);
  u16* table = Storage(s, entries);
  std::fill_n(table, entries, static_cast<u16>(SPMARK_NO_CHECK));
  table[entries - 1] = SPMARK_END;

  FlashProgAPI* host = s.m_FlashProgAPI_p;
  u32 valid = 0;
  u32 offset = 0;
  u32 masks = 0;
  if (form.readValid) host->SFValueGet(kSFMarkValid, &valid);
  if (form.offsetMandatory)
    s.SFValueGetPrivate(kSFMarkerOffset, &offset, SRC_POS);
  else
    host->SFValueGet(kSFMarkerOffset, &offset);
  host->SFValueGet(kSFMarkMasks, &masks);
  const bool offsetInUse = !form.readValid || valid != 0;

  u16 code;
  if (s.m_dev_data_width == 8) {
    code = SPMARK_BYTE1_FF_GOOD;
  } else if (s.m_dev_data_width == 16) {
    static const u16 kCodeOfMask[] = {SPMARK_WORD_FF_GOOD, SPMARK_BYTE1_FF_GOOD, SPMARK_BYTE0_FF_GOOD};
    if (!offsetInUse)
      code = SPMARK_WORD_FF_GOOD;
    else
      code = masks < sizeof kCodeOfMask / sizeof kCodeOfMask[0] ? kCodeOfMask[masks] : form.codeForOtherMask;
    // Without a code the scan finds no bad block, and factory bad blocks would be programmed over.
    if (code == SPMARK_NO_CHECK)
      s.FailF(ALG_ERR_SETTING, SRC_POS, "\"Bad Block Mark Masks\" is %u; only 0, 1 and 2 select a mark check", masks);
  } else {
    s.Fail(ALG_ERR_SETTING, SRC_POS, "device data width specified niether 16 nor 8!?");
  }
  SetMarkEntry(s, table, entries, 0, code);
  if (form.word5Always || s.m_mainarea_sz_bytes == kSmallPageMainBytes)
    SetMarkEntry(s, table, entries, kMarkWord5, code);
  if (offsetInUse) SetMarkEntry(s, table, entries, offset, code);
}

void BadBlockMgr::MarkCodeTable::FixedTable(const BadBlockMgr& s, const FixedMarkForm& form) {
  if (!m_codes) FillFixedTable(s, form, Storage(s, form.entries));
}

void BadBlockMgr::MarkCodeTable::FillFixedTable(const BadBlockMgr& s, const FixedMarkForm& form, u16* table) {
  const FixedMarkRun* run = nullptr;
  u16 code = SPMARK_NO_CHECK;
  if (s.m_dev_data_width == 8) {
    run = &form.bus8;
    code = SPMARK_BYTE1_FF_GOOD;
  } else if (s.m_dev_data_width == 16) {
    run = &form.bus16;
    code = SPMARK_WORD_FF_GOOD;
  } else {
    s.Fail(ALG_ERR_SETTING, SRC_POS, "device data width specified niether 16 nor 8!?");
  }
  std::fill_n(table, form.entries, static_cast<u16>(SPMARK_NO_CHECK));
  table[0] = code;
  std::fill_n(table + run->first, run->count, code);
  table[run->first + run->count] = SPMARK_END;
}
