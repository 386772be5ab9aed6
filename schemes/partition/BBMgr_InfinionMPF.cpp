#include "schemes/partition/BBMgr_InfinionMPF.h"

#include <algorithm>

#include "SourcePos.h"
#include "bbm/SchemeRegistration.h"
#include "ose/Ose.h"

BB_SCHEME_REGISTRATION(InfinionMPF, "Infinion Multiple Partitions style", "BBMgr_InfinionMPF.cpp",
                       BBMgr_InfinionMPF::kId, BBMgr_InfinionMPF::Construct)

namespace {
constexpr char kSrcFile[] = "..\\bbmgr_infinionmpf.cpp";
constexpr u32 kMarkEntries = 55;
constexpr u32 kSmallPageWords = 512;

// Where a bus width checks its marks: word 0 and a pair of words, then the end of the table.
struct MarkLayout {
  u32 width;
  u16 code;
  u32 pair;
};
constexpr MarkLayout kMarkLayouts[] = {{8, SPMARK_BYTE1_FF_GOOD, 52}, {16, SPMARK_WORD_FF_GOOD, 26}};
}  // namespace

const PartitionSchemeForm BBMgr_InfinionMPF::kForm = {Selection::UnusedBlockOrder::GapsDescending,
                                                      &MarkCodeTable::kMarkTable64, kQmpNotEnoughOnDut};

const BadBlockMgr::QmpSettingsForm& BBMgr_InfinionMPF::SettingsForm() {
  static const QmpSettingsForm kImpSettings = {"IMP Partition", 1};
  return kImpSettings;
}

void BBMgr_InfinionMPF::BuildMarkTable() {
  if (m_mark.Codes() != nullptr) return;
  const MarkLayout* layout = std::find_if(std::begin(kMarkLayouts), std::end(kMarkLayouts),
                                          [this](const MarkLayout& l) { return l.width == m_dev_data_width; });
  if (layout == std::end(kMarkLayouts))
    Fail(ALG_ERR_SETTING, SRC_POS, "device data width specified niether 16 nor 8!?");
  u16* table = m_mark.Storage(*this, kMarkEntries);
  std::fill_n(table, kMarkEntries, static_cast<u16>(SPMARK_NO_CHECK));
  table[0] = table[layout->pair] = table[layout->pair + 1] = layout->code;
  table[layout->pair + 2] = SPMARK_END;
}

bool BBMgr_InfinionMPF::HasSpecialBBmark() { return m_page_size > kSmallPageWords; }

BBMgr_InfinionMPF::~BBMgr_InfinionMPF() { ose::dbgprintf("BBMgr_InfinionMPF: dtor\n"); }
