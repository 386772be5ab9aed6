#pragma once
#include "schemes/skip/ZoneSkip.h"

// Every zone holds 1,000 logical blocks; a socket with more bad blocks in a zone than its 24 spare blocks is
// refused, since its last logical blocks would reach into the next zone.
class BBMgr_2_1000_LogBlock_Skip : public ZoneSkip<BBMgr_2_1000_LogBlock_Skip> {
 public:
  using ZoneSkip::ZoneSkip;
  static constexpr u32 kId = 54;
  static constexpr const char* kDtorTrace = "BBMgr_2_1000_LogBlock_Skip: dtor\n";
  static constexpr u32 kZone0Extra = 0;
  static constexpr u32 kZoneBadLimit = kZoneSpares;
  static constexpr const MarkTables::MarkOffsetRule* kMarkOffsets = nullptr;
  static constexpr u32 kMarkOffsetCount = 0;
};
