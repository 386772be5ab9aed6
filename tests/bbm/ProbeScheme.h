#pragma once
// A skip scheme that opens its lists and settings to the tests and owns the components they drive.
#include "SchemeRig.h"
#include "bbm/BBMgr_Skip.h"
#include "bbm/MarkTables.h"
#include "bbm/PageData.h"
#include "bbm/Partitions.h"
#include "bbm/SchemeChecks.h"
#include "bbm/Selection.h"
#include "bbm/Translation.h"
#include "bbm/WorkSpace.h"

class ProbeScheme : public BBMgr_Skip {
 public:
  using BBMgr_Skip::BBMgr_Skip;
  using BadBlockMgr::ConstructInPool;

  using BadBlockMgr::m_bbmark_offset;
  using BadBlockMgr::m_blk_bad_max;
  using BadBlockMgr::m_needed_good_blk_size;
  using BadBlockMgr::m_needed_good_blk_start;
  using BadBlockMgr::m_prog_spare_area;
  using BadBlockMgr::m_usBadBlkFound;
  using BadBlockMgr::m_usBadBlkReported;
  using BadBlockMgr::SocketFailReport;

  MarkCodeTable mark;
  PartitionMaps maps;
};
