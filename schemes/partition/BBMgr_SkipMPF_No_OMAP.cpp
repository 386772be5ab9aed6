#include "schemes/partition/BBMgr_SkipMPF_No_OMAP.h"

#include "bbm/SchemeRegistration.h"
#include "ose/Ose.h"

BB_SCHEME_REGISTRATION(SkipMPF_No_OMAP, "Skip with Partition style", "BBMgr_SkipMPF_No_OMAP.cpp",
                       BBMgr_SkipMPF_No_OMAP::kId, BBMgr_SkipMPF_No_OMAP::Construct)

const PartitionSchemeForm BBMgr_SkipMPF_No_OMAP::kForm = {Selection::UnusedBlockOrder::TailsOnly, nullptr,
                                                          "Not enough blocks in partition %d on DUT%d \n"};

u32 BBMgr_SkipMPF_No_OMAP::ReadPartitions() { return SmpPartitionsRead(m_parts.Arrays()); }

BBMgr_SkipMPF_No_OMAP::~BBMgr_SkipMPF_No_OMAP() { ose::dbgprintf("BBMgr_SkipMPF_No_OMAP: dtor\n"); }
