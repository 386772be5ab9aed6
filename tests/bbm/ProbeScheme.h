#pragma once
// A skip scheme that opens the framework's building blocks to the tests.
#include "SchemeRig.h"
#include "bbm/BBMgr_Skip.h"

class ProbeScheme : public BBMgr_Skip {
 public:
  using BBMgr_Skip::BBMgr_Skip;
  static ProbeScheme* Make(const rig::Geometry& g, FlashProgAPI* host) {
    BB_SCHEME_PARAMS params = g.Params(host);
    return static_cast<ProbeScheme*>(ConstructInPool<ProbeScheme>(&params));
  }
  ~ProbeScheme() override { mark.reset(); }

  using BadBlockMgr::BlockRangeEnableSet;
  using BadBlockMgr::DisableUnusedBlocks;
  using BadBlockMgr::LargePageCheck;
  using BadBlockMgr::m_bbmark_offset;
  using BadBlockMgr::m_blk_bad_max;
  using BadBlockMgr::m_needed_good_blk_size;
  using BadBlockMgr::m_needed_good_blk_start;
  using BadBlockMgr::m_prog_spare_area;
  using BadBlockMgr::m_usBadBlkFound;
  using BadBlockMgr::m_usBadBlkReported;
  using BadBlockMgr::MarkOffsetOverride;
  using BadBlockMgr::MaxBadBlocksCheck;
  using BadBlockMgr::PartitionSkipMap;
  using BadBlockMgr::PerDutPageData;
  using BadBlockMgr::RBA_UBA_Check;
  using BadBlockMgr::ReplacementLookup;
  using BadBlockMgr::SkipWalk;
  using BadBlockMgr::SocketFailReport;
  using BadBlockMgr::SpecialBBmarkTable;
  using BadBlockMgr::WorkSpaceTables;

  // The mark table in host memory, returned when the probe ends.
  struct HostTable {
    FlashProgAPI* host = nullptr;
    u16* table = nullptr;
    void reset() {
      if (table != nullptr) host->MemFree(table);
      table = nullptr;
    }
  } mark{m_FlashProgAPI_p, nullptr};
};
