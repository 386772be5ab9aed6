#include "schemes/partition/BBMgr_XLoader_Skip.h"

#include "bbm/SchemeRegistration.h"

BB_SCHEME_REGISTRATION(XLoader_Skip, "X-Loader Skip", "BBMgr_XLoader_Skip.cpp", BBMgr_XLoader_Skip::kId,
                       BBMgr_XLoader_Skip::Construct)

BadBlockMgr* BBMgr_XLoader_Skip::Construct(BB_SCHEME_PARAMS* params) {
  return ConstructInPool<BBMgr_XLoader_Skip>(params);
}
