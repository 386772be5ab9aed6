#include "schemes/partition/BBMgr_MBBS_MPF.h"

#include "bbm/SchemeRegistration.h"
#include "ose/Ose.h"

BB_SCHEME_REGISTRATION(MBBS_MPF, "Multi bad block scheme multi partition style", "BBMgr_MBBS_MPF.cpp",
                       BBMgr_MBBS_MPF::kId, BBMgr_MBBS_MPF::Construct)

namespace {
constexpr InPlaceForm kGoodBlocksInPlace = {1, false, false};
constexpr InPlaceForm kGoodPairsInPlace = {2, true, false};
}  // namespace

const PartitionSchemeForm BBMgr_MBBS_MPF::kForm = {Selection::UnusedBlockOrder::GapsDescending,
                                                   &MarkCodeTable::kMarkTablePerSpareByte, kNotEnoughFormat};

u32 BBMgr_MBBS_MPF::ReadPartitions() {
  const u32 count = MbbsPartitionScheme::ReadPartitions();
  for (u32 j = 0; j < 2; ++j) {
    m_dwBBSPart[j] = ReadBbsPartition(j, j);
    if (j == 1 && m_dwBBSPart[1] <= m_dwBBSPart[0]) Fail(ALG_ERR_SETTING, SRC_POS, "BBS Partition index error.");
    m_FlashProgAPI_p->BlockEnableCommit();
  }
  return count;
}

void BBMgr_MBBS_MPF::MapBlocks() {
  MapSkipRange(m_dwBBSPart[1] + 1);
  for (int dut = 0; dut < MAX_SOCKET_NUM; ++dut) {
    MapInPlace(dut, 0, m_dwBBSPart[0], kGoodBlocksInPlace);
    MapInPlace(dut, m_dwBBSPart[0] + 1, m_dwBBSPart[1], kGoodPairsInPlace);
  }
}

BBMgr_MBBS_MPF::~BBMgr_MBBS_MPF() { ose::dbgprintf("BBMgr_MBBS_MPF: dtor\n"); }
