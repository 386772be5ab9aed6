#include "schemes/partition/BBMgr_GenericMPF.h"

#include "bbm/SchemeRegistration.h"
#include "ose/Ose.h"

BB_SCHEME_REGISTRATION(GenericMPF, "Generic Multiple Partition", "BBMgr_GenericMPF.cpp", BBMgr_GenericMPF::kId,
                       BBMgr_GenericMPF::Construct)

namespace {
constexpr u32 kSmallPageWords = 512;
}  // namespace

const BadBlockMgr::MarkCodeTable::FixedMarkForm BBMgr_GenericMPF::kSmallPageMarks = {9, {5, 1}, {5, 1}};

const PartitionSchemeForm BBMgr_GenericMPF::kForm = {Selection::UnusedBlockOrder::DataOnly, nullptr, kQmpNotEnoughOnDut,
                                                     &kSmallPageMarks, Selection::RunEnd::Open};

bool BBMgr_GenericMPF::HasSpecialBBmark() { return m_page_size <= kSmallPageWords; }

BBMgr_GenericMPF::~BBMgr_GenericMPF() { ose::dbgprintf("BBMgr_GenericMPF: dtor\n"); }
