#pragma once
#include "schemes/skip/ZoneSkip.h"

// Zone 0 holds 1,001 logical blocks; a socket with more than 22 bad blocks in a zone is refused.
class BBMgr_1000_Logical_Block_Skip : public ZoneSkip<BBMgr_1000_Logical_Block_Skip> {
 public:
  using ZoneSkip::ZoneSkip;
  static constexpr u32 kId = 21;
  static constexpr const char* kDtorTrace = "BBMgr_1000_Logical_Block_Skip: dtor\n";
  static constexpr u32 kZone0Extra = 1;
  static constexpr u32 kZoneBadLimit = 22;
  static constexpr MarkTables::MarkOffsetRule kMarkOffsets[] = {{1, 53}};
  static constexpr u32 kMarkOffsetCount = 1;
};
