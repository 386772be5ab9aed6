#pragma once
// Skip schemes that divide the device into zones of 1,024 blocks holding 1,000 logical blocks each, so that a
// bad block moves the image only inside its own zone. Scheme brings kZone0Extra (logical blocks zone 0 holds
// beyond 1,000), kZoneBadLimit (bad blocks a zone may hold), kMarkOffsets and kMarkOffsetCount.
#include <algorithm>

#include "SourcePos.h"
#include "bbm/MarkTables.h"
#include "bbm/Translation.h"
#include "schemes/skip/SkipVariant.h"

template <class Scheme>
class ZoneSkip : public SkipVariant<Scheme, BadBlockMgr> {
 public:
  static constexpr u32 kZoneBlocks = 1024;
  static constexpr u32 kZoneLogicalBlocks = 1000;
  static constexpr u32 kZoneSpares = kZoneBlocks - kZoneLogicalBlocks;

  ZoneSkip(u32 devBlocks, u32 imgBlocks, u32 pagesPerBlock, u32 blkBadMax, u32 mainWords, u32 spareWords,
           FlashProgAPI* api, u8 busBits, u32 dieAvailStart, u32 dieImgStart, u32 dieAvailEnd, u32 dieImgEnd,
           u32 devMaxUserSize, u32 bbmarkOffset)
      : SkipVariant<Scheme, BadBlockMgr>(devBlocks, imgBlocks, pagesPerBlock, blkBadMax, mainWords, spareWords, api,
                                         busBits, dieAvailStart, dieImgStart, dieAvailEnd, dieImgEnd, devMaxUserSize,
                                         bbmarkOffset),
        m_wZones(static_cast<u16>(std::min<u32>(devBlocks / kZoneBlocks, 0xFFFF))) {
    BadBlockMgr::MarkTables::MarkOffsetOverride(*this, 2048, Scheme::kMarkOffsets, Scheme::kMarkOffsetCount);
  }

  void Initialize() override {
    static constexpr char kSrcFile[] = "..\\badblockmgr.cpp";
    if (m_wZones == 0)
      this->Fail(ALG_ERR_SETTING, SRC_POS, "Device does not contain the correct number of blocks for this method");
    BadBlockMgr::Initialize();
  }

  void BlockNumTranslate(u32 logBlk, u32 phys[MAX_SOCKET_NUM]) override {
    constexpr u32 extra = Scheme::kZone0Extra;
    const u32 zone = logBlk < extra ? 0 : (logBlk - extra) / kZoneLogicalBlocks;
    const u64 start = u64{logBlk} + u64{kZoneSpares} * zone - (zone > 0 ? extra : 0);
    // Bad blocks of earlier zones do not count. Past the u32 range lies past any device.
    BadBlockMgr::Translation::SkipWalk(*this, Clamped(start), phys, Clamped(u64{kZoneBlocks} * zone), 0xF);
  }

  u32 NumBlocksProgGet() override {
    return std::min<u32>(this->m_img_blocks, this->m_dev_blocks - kZoneSpares * m_wZones + Scheme::kZone0Extra);
  }
  u32 NumBlocksReadGet() override { return NumBlocksProgGet(); }

  bool BadBlocksReadNotify() override {
    if (BadBlockMgr::BadBlocksReadNotify()) return true;
    bool end = false;
    for (int dut = 0; dut < MAX_SOCKET_NUM; ++dut) {
      for (u32 zone = 0; zone < m_wZones; ++zone) {
        const u32 count = BadBlocksInZone(dut, zone);
        if (count <= Scheme::kZoneBadLimit) continue;
        end |= this->SocketFailReport(dut, "Too many bad blocks in DUT%d (Zone %d: %d blks)",
                                      static_cast<int>(BadBlockMgr::ShownSocket(dut, BadBlockMgr::SocketShown::Ordinal)),
                                      static_cast<int>(zone), static_cast<int>(count));
        break;
      }
    }
    return end;
  }

 private:
  static u32 Clamped(u64 blk) { return static_cast<u32>(std::min<u64>(blk, BadBlockMgr::kNoBlock)); }
  u32 BadBlocksInZone(int dut, u32 zone) const {
    const BadBlockMgr::BadBlkTable* list = this->m_pBadBlkTable[dut].get();
    const u64 first = u64{kZoneBlocks} * zone;
    return static_cast<u32>(std::count_if(list, list + this->m_usBadBlkFound[dut], [first](const auto& e) {
      return e.dwBlkNum >= first && e.dwBlkNum < first + kZoneBlocks;
    }));
  }

  u16 m_wZones;
};
