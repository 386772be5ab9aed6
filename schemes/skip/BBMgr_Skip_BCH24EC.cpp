#include "schemes/skip/BBMgr_Skip_BCH24EC.h"

#include "bbm/SchemeRegistration.h"

BB_SCHEME_REGISTRATION(Skip_BCH24EC, "Skip BCH24-EC", "BBMgr_Skip_BCH24EC.cpp", BBMgr_Skip_BCH24EC::kId,
                       BBMgr_Skip_BCH24EC::Construct)
