#include "schemes/partition/BBMgr_Skip_MPF_OMAP.h"

#include "bbm/SchemeRegistration.h"
#include "ose/Ose.h"

BB_SCHEME_REGISTRATION(Skip_MPF_OMAP, "Qualcomm Multiple Partition style", "BBMgr_Skip_MPF_OMAP.cpp",
                       BBMgr_Skip_MPF_OMAP::kId, BBMgr_Skip_MPF_OMAP::Construct)

namespace {
struct TableLength {
  u32 mainBytes;
  u32 entries;
};
constexpr TableLength kTableLengths[] = {{512, 16}, {2048, 64}, {4096, 224}};
}  // namespace

const PartitionSchemeForm BBMgr_Skip_MPF_OMAP::kForm = {Selection::UnusedBlockOrder::GapsDescending,
                                                        &MarkCodeTable::kMarkTablePerSpareByte,
                                                        "Not enough blocks in partition %d on SKT %d \n"};

void BBMgr_Skip_MPF_OMAP::BuildMarkTable() {
  MarkCodeTable::SpecialBBmarkForm form = *kForm.mark;
  for (const TableLength& length : kTableLengths)
    if (length.mainBytes == m_mainarea_sz_bytes) form.entries = length.entries;
  m_mark.SpecialBBmarkTable(*this, form);
}

BBMgr_Skip_MPF_OMAP::~BBMgr_Skip_MPF_OMAP() { ose::dbgprintf("BBMgr_Skip_MPF_OMAP: dtor\n"); }
