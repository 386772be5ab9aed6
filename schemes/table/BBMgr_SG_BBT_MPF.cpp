#include "schemes/table/BBMgr_SG_BBT_MPF.h"

#include "SourcePos.h"
#include "bbm/BbmText.h"
#include "bbm/SchemeRegistration.h"
#include "bbm/Selection.h"
#include "ose/Ose.h"

BB_SCHEME_REGISTRATION(SG_BBT_MPF, "Skip_SG_BBT_MPF", "BBMgr_Skip_SG_BBT_MPF.cpp", BBMgr_SG_BBT_MPF::kId,
                       BBMgr_SG_BBT_MPF::Construct)

namespace {
constexpr char kSrcFile[] = "BBMgr_Skip_SG_BBT_MPF";
}  // namespace

void BBMgr_SG_BBT_MPF::SelectImageBlocks() {
  QmpPartitionsRead(m_parts.Arrays(), kPartitions, kGenericMpfSettings);
  m_parts.count = kPartitions;
  for (u32 k = 0; k < kPartitions; ++k)
    SFValueGetPrivate(bbm::Format("QMP Partition %u Attribute", k + 1).c_str(), &m_dwPartAttr[k], SRC_POS);
  Selection::DisableAllBlocks(*this);
  Selection::EnableDataBlocks(*this, m_parts.Table());
}

void BBMgr_SG_BBT_MPF::MapImageBlocks() {
  m_maps.PartitionSkipMap(*this, m_parts.Table(), &m_parts.badCount[0][0], kPartitions,
                          "Not enough blocks in partition %d on DUT%d \n", SocketShown::Reversed);
}

BBMgr_SG_BBT_MPF::~BBMgr_SG_BBT_MPF() { ose::dbgprintf("BBMgr_SG_BBT_MPF: dtor\n"); }
