#include "schemes/partition/BBMgr_HarmanMPF_V2.h"

#include <algorithm>

#include "SourcePos.h"
#include "bbm/BbmText.h"
#include "bbm/SchemeRegistration.h"
#include "ose/Ose.h"

namespace {
constexpr char kSrcFile[] = "..\\bbmgr_harmanmpf_v2.cpp";
}  // namespace

BB_SCHEME_REGISTRATION(HarmanMPF_V2, "Harman Multiple Partition V2 style", "BBMgr_HarmanMPF_V2.cpp",
                       BBMgr_HarmanMPF_V2::kId, BBMgr_HarmanMPF_V2::Construct)

u32 BBMgr_HarmanMPF_V2::ReadPartitions() {
  const u32 count = QmpPartitionScheme::ReadPartitions();
  ValidPageCountsRead();
  return count;
}

void BBMgr_HarmanMPF_V2::ValidPageCountsRead() {
  const u32* start = m_parts.start;
  m_dwUsedPartNum = static_cast<u32>(std::find(start, start + kPartitions, kPartitionUnused) - start);
  for (u32 number = kFirstCounted; number <= m_dwUsedPartNum; ++number) {
    const u32 j = number - 1;
    u32& valid = m_dwValidPageCnt[j];
    SFValueGetPrivate(bbm::Format("QMP Partition %u validpagecnt", number).c_str(), &valid, SRC_POS);
    // The count reaches into the last data block: with no data block, or a count short of the blocks before
    // the last one, the pages to leave out would be worked out past the partition or wrap to none.
    if (m_parts.length[j] == 0)
      FailF(ALG_ERR_SETTING, SRC_POS, "Partition %u has a validpagecnt but a Length of 0.", number);
    if (valid < u64{m_parts.length[j] - 1} * m_pages_per_blk)
      FailF(ALG_ERR_SETTING, SRC_POS, "Partition %u validpagecnt %u does not reach its last data block.", number,
            valid);
  }
}

bool BBMgr_HarmanMPF_V2::BeyondValidPages(u32 blk, u32 page) const {
  for (u32 number = kFirstCounted; number <= m_dwUsedPartNum; ++number) {
    const u32 j = number - 1;
    const u32 lastData = m_parts.start[j] + m_parts.length[j] - 1;
    const u32 validInLast = m_dwValidPageCnt[j] - (m_parts.length[j] - 1) * m_pages_per_blk;
    if (blk == lastData && page > validInLast && page < m_pages_per_blk) return true;
  }
  return false;
}

void BBMgr_HarmanMPF_V2::PageDataGet(u32 blk, u32 page, DATA_MODE_E& mode, u8* data[MAX_SOCKET_NUM],
                                     ImagePageInfo& window) {
  mode = DATA_MODE_GANG;
  if (BeyondValidPages(blk, page)) {
    std::fill_n(data, MAX_SOCKET_NUM, nullptr);
    return;
  }
  BadBlockMgr::PageDataGet(blk, page, mode, data, window);
}

BBMgr_HarmanMPF_V2::~BBMgr_HarmanMPF_V2() { ose::dbgprintf("BBMgr_HarmanMPF_V2: dtor\n"); }
