#include "schemes/partition/BBMgr_Marvell.h"

#include "bbm/SchemeRegistration.h"
#include "ose/Ose.h"
#include "schemes/partition/BBMgr_GenericMPF.h"

BB_SCHEME_REGISTRATION(Marvell, "Marvell File System", "BBMgr_Marvell.cpp", BBMgr_Marvell::kId,
                       BBMgr_Marvell::Construct)

const PartitionSchemeForm BBMgr_Marvell::kForm = {Selection::UnusedBlockOrder::GapsDescending, nullptr,
                                                  kQmpNotEnoughOnDut, &BBMgr_GenericMPF::kSmallPageMarks,
                                                  Selection::RunEnd::Open};

BBMgr_Marvell::~BBMgr_Marvell() { ose::dbgprintf("BBMgr_Marvell: dtor\n"); }
