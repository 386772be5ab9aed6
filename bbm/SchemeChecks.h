#pragma once
// The standard checks schemes add to the default ones: a bad-block limit of the scheme's own, the reserved
// (RBA) and user (UBA) areas of the relocation schemes, a reserved pool's place, and the large-page-only schemes' spare size.
#include "bbm/BadBlockMgr.h"

class BadBlockMgr::SchemeChecks {
 public:
  // The checks of RBA_UBA_Check, one bit each, in the order they run.
  enum RBA_UBA_CHECK_E : u32 {
    RBA_UBA_IMAGE_IN_DEVICE = 1u << 0,
    RBA_UBA_UBA_IN_DEVICE = 1u << 1,
    RBA_UBA_RBA_IN_DEVICE = 1u << 2,
    RBA_UBA_RBA_AT_END = 1u << 3,
    RBA_UBA_UBA_OUTSIDE_RBA = 1u << 4,
    RBA_UBA_SECOND_ABOVE_UBA = 1u << 5,
    RBA_UBA_SECOND_BELOW_RBA = 1u << 6,
    RBA_UBA_ALL = 0x7Fu,
  };
  struct RbaUbaArea {
    u32 rbaStart;
    u32 rbaSize;
    u32 ubaStart;
    u32 secondPartStart;  // only for the two second-partition checks
  };
  enum class SpareSizeUnit { Bytes, Words };
  // A reserved pool placed by a setting: blocks lowest to end - 1.
  struct ReservedPool {
    s64 lowest;
    s64 end;
    const char* setting;
    u32 settingValue;
  };

  // In a BadBlocksReadNotify: the default checks, then the scheme's limit; rejected collects the DUTs over it.
  static bool MaxBadBlocksCheck(BadBlockMgr& s, u32 limit, const char* format, SocketShown shown, u16& rejected);
  // In Initialize: error 553 for the first of `checks` the areas fail.
  static void RBA_UBA_Check(const BadBlockMgr& s, const RbaUbaArea& area, u32 checks);
  // In Initialize: error 553, reported at line of file, for a pool that leaves the device or reaches the
  // `programmed` blocks the image goes to: a replacement must never land on image data.
  static void ReservedPoolCheck(const BadBlockMgr& s, const ReservedPool& pool, u32 programmed, u16 line,
                                const char* file);
  // In Initialize: error 553 unless the spare area holds 64 units.
  static void LargePageCheck(const BadBlockMgr& s, SpareSizeUnit unit);
};
