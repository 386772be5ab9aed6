#include "schemes/partition/BBMgr_SkipMPF.h"

#include "bbm/SchemeRegistration.h"
#include "ose/Ose.h"

BB_SCHEME_REGISTRATION(SkipMPF, "Skip with Partition style", "BBMgr_SkipMPF.cpp", BBMgr_SkipMPF::kId,
                       BBMgr_SkipMPF::Construct)

const PartitionSchemeForm BBMgr_SkipMPF::kForm = {Selection::UnusedBlockOrder::TailsThenOutside,
                                                  &MarkCodeTable::kMarkTable64,
                                                  "Not enough blocks in partition %d on DUT%d \n"};

u32 BBMgr_SkipMPF::ReadPartitions() { return SmpPartitionsRead(m_parts.Arrays()); }

BBMgr_SkipMPF::~BBMgr_SkipMPF() { ose::dbgprintf("BBMgr_SkipMPF: dtor\n"); }
