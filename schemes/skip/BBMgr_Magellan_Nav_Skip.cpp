#include "schemes/skip/BBMgr_Magellan_Nav_Skip.h"

#include "bbm/SchemeRegistration.h"

BB_SCHEME_REGISTRATION(Magellan_Nav_Skip, "Magellan Navigation large blocks", "BBMgr_Magellan_Nav_Skip.cpp",
                       BBMgr_Magellan_Nav_Skip::kId, BBMgr_Magellan_Nav_Skip::Construct)

void BBMgr_Magellan_Nav_Skip::Initialize() {
  FixedMarkTableBuild();
  BadBlockMgr::Initialize();
}
