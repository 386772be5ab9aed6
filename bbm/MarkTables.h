#pragma once
// The bad-block-mark settings a scheme brings: the mark-offset override StdNand takes from
// GetBadBlockMarkOffset, and a scheme's own mark-code table (SPECIAL_BBMARK_E codes, one per spare word)
// in host memory, built from the mark features after one of a few forms.
#include "bbm/BadBlockMgr.h"

class BadBlockMgr::MarkTables {
 public:
  struct MarkOffsetRule {
    u32 value;   // of "Bad Block Marker Offset"
    u32 offset;  // the mark offset it selects
  };
  // In the constructor: a rule matching "Bad Block Marker Offset" sets the mark offset; only on a main area
  // of requiredMainWords, else error 553.
  static void MarkOffsetOverride(BadBlockMgr& s, u32 requiredMainWords, const MarkOffsetRule* rules, u32 ruleCount);
};

// Owned by the scheme: the table lives until the scheme ends.
class BadBlockMgr::MarkCodeTable {
 public:
  struct SpecialBBmarkForm {
    u32 entries;           // SPMARK_END included; 0 = one entry per spare-area byte
    bool offsetMandatory;  // "Bad Block Marker Offset" must be given
    bool readValid;        // "Special BB Mark Valid" decides whether the offset entry is set
    bool word5Always;      // else word 5 only on 512-byte main areas
    u16 codeForOtherMask;  // 16-bit bus, "Bad Block Mark Masks" other than 0, 1, 2; SPMARK_NO_CHECK: refused
  };
  static const SpecialBBmarkForm kMarkTableSkipBBMark;
  static const SpecialBBmarkForm kMarkTablePerSpareByte;
  static const SpecialBBmarkForm kMarkTable64;

  // A table of fixed positions, no mark feature read: the bus's good-mark code (byte 1 on 8 bits, the word on
  // 16) at word 0 and at `count` words from `first` on, SPMARK_END right behind them, no check elsewhere.
  struct FixedMarkRun {
    u32 first;
    u32 count;
  };
  struct FixedMarkForm {
    u32 entries;
    FixedMarkRun bus8;
    FixedMarkRun bus16;
  };

  // In Initialize, once: the table of `form` from the mark features; error 553 for a position it cannot hold.
  void SpecialBBmarkTable(BadBlockMgr& s, const SpecialBBmarkForm& form);
  // In Initialize, once: the fixed table of `form` in host memory.
  void FixedTable(const BadBlockMgr& s, const FixedMarkForm& form);
  // `table` (form.entries codes) for the scheme's bus; error 553 on a bus of neither 8 nor 16 bits.
  static void FillFixedTable(const BadBlockMgr& s, const FixedMarkForm& form, u16* table);
  // For a scheme that writes its codes itself: `entries` codes, taken once (error 553 without memory).
  u16* Storage(const BadBlockMgr& s, u32 entries);
  // Entry index of the table taken with Storage set to code; error 553 for a position at or past its end mark.
  void SetEntry(const BadBlockMgr& s, u32 index, u16 code) { SetMarkEntry(s, m_codes.Get(), m_entries, index, code); }
  u16* Codes() const { return m_codes.Get(); }

 private:
  static void SetMarkEntry(const BadBlockMgr& s, u16* table, u32 entries, u32 index, u16 code);
  HostMem<u16> m_codes;
  u32 m_entries = 0;
};
