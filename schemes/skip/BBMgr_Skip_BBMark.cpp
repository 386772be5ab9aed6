#include "schemes/skip/BBMgr_Skip_BBMark.h"

#include "bbm/SchemeRegistration.h"

BB_SCHEME_REGISTRATION(Skip_BBMark, "Skip with Specail Bad Block Mark", "BBMgr_Skip_BBMark.cpp",
                       BBMgr_Skip_BBMark::kId, BBMgr_Skip_BBMark::Construct)

void BBMgr_Skip_BBMark::Initialize() {
  BadBlockMgr::Initialize();
  m_mark.SpecialBBmarkTable(*this, MarkCodeTable::kMarkTableSkipBBMark);
}
