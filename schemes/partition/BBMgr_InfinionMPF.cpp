#include "schemes/partition/BBMgr_InfinionMPF.h"

#include "bbm/SchemeRegistration.h"
#include "ose/Ose.h"

BB_SCHEME_REGISTRATION(InfinionMPF, "Infinion Multiple Partitions style", "BBMgr_InfinionMPF.cpp",
                       BBMgr_InfinionMPF::kId, BBMgr_InfinionMPF::Construct)

namespace {
constexpr u32 kSmallPageWords = 512;
// Word 0 and a pair of words near the end of the spare area.
constexpr BadBlockMgr::MarkCodeTable::FixedMarkForm kMarks = {55, {52, 2}, {26, 2}};
}  // namespace

const PartitionSchemeForm BBMgr_InfinionMPF::kForm = {Selection::UnusedBlockOrder::GapsDescending, nullptr,
                                                      kQmpNotEnoughOnDut, &kMarks};

const BadBlockMgr::QmpSettingsForm& BBMgr_InfinionMPF::SettingsForm() {
  static const QmpSettingsForm kImpSettings = {"IMP Partition", 1};
  return kImpSettings;
}

bool BBMgr_InfinionMPF::HasSpecialBBmark() { return m_page_size > kSmallPageWords; }

BBMgr_InfinionMPF::~BBMgr_InfinionMPF() { ose::dbgprintf("BBMgr_InfinionMPF: dtor\n"); }
