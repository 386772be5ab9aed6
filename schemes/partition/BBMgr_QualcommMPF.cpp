#include "schemes/partition/BBMgr_QualcommMPF.h"

#include "bbm/SchemeRegistration.h"
#include "ose/Ose.h"

BB_SCHEME_REGISTRATION(QualcommMPF, "Qualcomm Multiple Partition style", "BBMgr_QualcommMPF.cpp",
                       BBMgr_QualcommMPF::kId, BBMgr_QualcommMPF::Construct)

const PartitionSchemeForm BBMgr_QualcommMPF::kForm = {Selection::UnusedBlockOrder::GapsDescending,
                                                      &MarkCodeTable::kMarkTablePerSpareByte,
                                                      "Not enough blocks in partition %d on SKT %d \n"};

BBMgr_QualcommMPF::~BBMgr_QualcommMPF() { ose::dbgprintf("BBMgr_QualcommMPF: dtor\n"); }
