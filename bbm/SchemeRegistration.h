#pragma once
// What every scheme file holds to be found in the registry: its record, its query function and the
// registration run by the module's start-up (the row in SchemeList.h names it).
#include "bbm/BadBlockMgr.h"

struct BBSchemeRecord {
  const char* BBSchemeName;  // display name
  const char* BBFileName;    // shown only in the listing
  u32 BBUniqueID;            // the value of "Bad block handling type"
  BadBlockMgr::BBSchemeCtor fpBBSchemeCtr;
  int BBDummy;  // the registration's result
};

bool AnswerBBSchemeQuery(const BBSchemeRecord& record, BadBlockMgr::BB_SUPPORT_QUERY_E query, void** out);

// One line per scheme file: BB_SCHEME_REGISTRATION(tag, display name, file name, identifier, constructor).
// The tag names the registration function BBSchemeRegister_<tag> that the scheme list runs.
#define BB_SCHEME_REGISTRATION(tag, name, fileName, uniqueId, ctor)          \
  namespace {                                                                \
  BBSchemeRecord BBSchemeRecord_##tag = {name, fileName, uniqueId, ctor, 0}; \
  bool QueryBBScheme(BadBlockMgr::BB_SUPPORT_QUERY_E query, void** out) {    \
    return AnswerBBSchemeQuery(BBSchemeRecord_##tag, query, out);            \
  }                                                                          \
  }                                                                          \
  int BBSchemeRegister_##tag();                                              \
  int BBSchemeRegister_##tag() { return BBSchemeRecord_##tag.BBDummy = BadBlockMgr::AddBBScheme(QueryBBScheme); }
