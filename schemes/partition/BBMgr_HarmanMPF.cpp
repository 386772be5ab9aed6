#include "schemes/partition/BBMgr_HarmanMPF.h"

#include "bbm/SchemeRegistration.h"
#include "ose/Ose.h"

BB_SCHEME_REGISTRATION(HarmanMPF, "Harman Multiple Partition style", "BBMgr_HarmanMPF.cpp", BBMgr_HarmanMPF::kId,
                       BBMgr_HarmanMPF::Construct)

const PartitionSchemeForm BBMgr_HarmanMPF::kForm = {Selection::UnusedBlockOrder::GapsDescending,
                                                    &MarkCodeTable::kMarkTable64, kQmpNotEnoughOnDut};

BBMgr_HarmanMPF::~BBMgr_HarmanMPF() { ose::dbgprintf("BBMgr_HarmanMPF: dtor\n"); }
