#include "schemes/partition/BBMgr_NFC_ECC_Multiple_Parition.h"

#include "bbm/SchemeRegistration.h"

BB_SCHEME_REGISTRATION(NFC_ECC_Multiple_Parition, "NFC MPF", "BBMgr_NFC_ECC_Multiple_Parition.cpp",
                       BBMgr_NFC_ECC_Multiple_Parition::kId, BBMgr_NFC_ECC_Multiple_Parition::Construct)

namespace {
// Word 0 and the word the controller keeps its mark in: near the end of a large page's spare area on an
// 8-bit bus, word 5 on a 16-bit bus.
constexpr BadBlockMgr::MarkCodeTable::FixedMarkForm kControllerMarks = {64, {53, 1}, {5, 1}};
}  // namespace

BadBlockMgr* BBMgr_NFC_ECC_Multiple_Parition::Construct(BB_SCHEME_PARAMS* params) {
  return ConstructInPool<BBMgr_NFC_ECC_Multiple_Parition>(params);
}

void BBMgr_NFC_ECC_Multiple_Parition::BuildControllerMarks() {
  m_pControllerMarks = std::make_unique<u16[]>(kControllerMarks.entries);
  MarkCodeTable::FillFixedTable(*this, kControllerMarks, m_pControllerMarks.get());
}

int BBMgr_NFC_ECC_Multiple_Parition::FillBadBlocksWithZeros() { return 1; }

bool BBMgr_NFC_ECC_Multiple_Parition::HasSpecialBBmark() { return true; }

u16* BBMgr_NFC_ECC_Multiple_Parition::GetSpecialBBmark() { return m_pControllerMarks.get(); }
