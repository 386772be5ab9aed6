// The registry of schemes and the construction of the one a job names.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string>

#include "SourcePos.h"
#include "alg/LM_Phapi.h"
#include "bbm/BadBlockMgr.h"
#include "bbm/SchemeRegistration.h"
#include "ose/Ose.h"

namespace {
constexpr char kSrcFile[] = "..\\badblockmgr.cpp";
constexpr std::size_t kListingFlushChars = 1024;
constexpr std::size_t kListingLineChars = 200;
constexpr std::size_t kMessageChars = 100;

bool QueryUniqueId(BadBlockMgr::BBQueryFn query, u32* id) {
  void* value = nullptr;
  if (!query(BadBlockMgr::BB_SUPPORT_QUERY_UNIQUE_ID, &value)) return false;
  *id = static_cast<u32>(reinterpret_cast<std::uintptr_t>(value));
  return true;
}

bool QueryConstructor(BadBlockMgr::BBQueryFn query, BadBlockMgr::BBSchemeCtor* ctor) {
  void* value = nullptr;
  if (!query(BadBlockMgr::BB_SUPPORT_QUERY_CONSTRUCTOR, &value) || value == nullptr) return false;
  *ctor = reinterpret_cast<BadBlockMgr::BBSchemeCtor>(value);
  return true;
}

std::string ListingLine(BadBlockMgr::BBQueryFn query) {
  void* name = nullptr;
  void* id = nullptr;
  void* file = nullptr;
  void* ctor = nullptr;
  if (!query(BadBlockMgr::BB_SUPPORT_QUERY_NAME, &name) || !query(BadBlockMgr::BB_SUPPORT_QUERY_UNIQUE_ID, &id) ||
      !query(BadBlockMgr::BB_SUPPORT_QUERY_FILE_NAME, &file) ||
      !query(BadBlockMgr::BB_SUPPORT_QUERY_CONSTRUCTOR, &ctor))
    return "Error querying BadBlocking Scheme\n";
  char line[kListingLineChars];
  std::snprintf(line, sizeof line, "    %-30s\tID=0x%2X  FileName=%-20s\n", static_cast<const char*>(name),
                static_cast<unsigned>(reinterpret_cast<std::uintptr_t>(id)), static_cast<const char*>(file));
  return line;
}
}  // namespace

BadBlockMgr::BBQueryFn BadBlockMgr::BBQ_Ptrs[kMaxBBSchemes] = {};
int BadBlockMgr::iNumBBQEntries = 0;

void BadBlockMgr::RegistryClear() {
  std::fill(std::begin(BBQ_Ptrs), std::end(BBQ_Ptrs), nullptr);
  iNumBBQEntries = 0;
}

int BadBlockMgr::AddBBScheme(BBQueryFn query) {
  if (iNumBBQEntries >= kMaxBBSchemes) {
    ose::dbgprintf("BadBlockMgr::AddBBScheme Over range while iNumBBQEntries = #%d\n", iNumBBQEntries);
    return -1;
  }
  BBQ_Ptrs[iNumBBQEntries++] = query;
  return iNumBBQEntries;
}

int BadBlockMgr::GetAllBBSchemes() {
  std::string text = "Registered Bad Blocking schemes are:\n";
  for (int i = 0; i < iNumBBQEntries; ++i) {
    if (BBQ_Ptrs[i] == nullptr) ExcErrorMsg(ALG_ERR_ASSERT, SRC_POS, "assert failed: fpQuery!=NULL");
    text += ListingLine(BBQ_Ptrs[i]);
    if (text.size() < kListingFlushChars) continue;
    ose::dbgwrite(text.data(), text.size());
    text.clear();
  }
  if (!text.empty()) ose::dbgwrite(text.data(), text.size());
  return iNumBBQEntries;
}

bool BadBlockMgr::GetBBSchemeCallBack(int id, BBQueryFn* out) {
  *out = nullptr;
  for (int i = 0; i < iNumBBQEntries; ++i) {
    u32 entryId = 0;
    if (BBQ_Ptrs[i] == nullptr || !QueryUniqueId(BBQ_Ptrs[i], &entryId) || entryId != static_cast<u32>(id)) continue;
    *out = BBQ_Ptrs[i];
    return true;
  }
  return false;
}

bool BadBlockMgr::BBSchemeGetName(BBQueryFn query, const char** name) {
  *name = nullptr;
  void* value = nullptr;
  if (!query(BB_SUPPORT_QUERY_NAME, &value)) return false;
  *name = static_cast<const char*>(value);
  return *name != nullptr;
}

bool BadBlockMgr::BBSchemeContruct(BBQueryFn query, BB_SCHEME_PARAMS* params, BadBlockMgr** out) {
  BBSchemeCtor ctor = nullptr;
  if (!QueryConstructor(query, &ctor)) return false;
  BadBlockMgr* scheme = ctor(params);
  if (scheme == nullptr) return false;
  *out = scheme;
  return true;
}

BadBlockMgr* BadBlockMgr::Construct(BB_SCHEME_PARAMS* params, const char* sfName) {
  FlashProgAPI* host = params->pProgAPI;
  const std::string name =
      std::string(sfName != nullptr ? sfName : "Bad block handling type").substr(0, kMessageChars - 1);
  char msg[kMessageChars];
  u32 id = 0;
  if (!host->SFValueGet(name.c_str(), &id)) {
    std::snprintf(msg, sizeof msg, "Missing parameter: %s", name.c_str());
    HostFail(host, ALG_ERR_SETTING, SRC_POS, msg);
  }
  BBQueryFn query = nullptr;
  if (!GetBBSchemeCallBack(static_cast<int>(id), &query)) {
    std::snprintf(msg, sizeof msg, "Unsupported %s ID=0x%2X", name.c_str(), static_cast<unsigned>(id));
    HostFail(host, ALG_ERR_SETTING, SRC_POS, msg);
  }
  const char* displayName = nullptr;
  if (!BBSchemeGetName(query, &displayName))
    HostFail(host, ALG_ERR_SETTING, SRC_POS, "Error querying BadBlocking Scheme");
  std::snprintf(msg, sizeof msg, "Bad blocking scheme = %s", displayName);
  host->EvtLogPost(msg);
  BBSchemeCtor ctor = nullptr;
  if (!QueryConstructor(query, &ctor))
    HostFail(host, ALG_ERR_SETTING, SRC_POS, "Error constructing BadBlocking Scheme");
  return ctor(params);
}

bool AnswerBBSchemeQuery(const BBSchemeRecord& record, BadBlockMgr::BB_SUPPORT_QUERY_E query, void** out) {
  switch (query) {
    case BadBlockMgr::BB_SUPPORT_QUERY_NAME:
      *out = const_cast<char*>(record.BBSchemeName);
      return true;
    case BadBlockMgr::BB_SUPPORT_QUERY_UNIQUE_ID:
      *out = reinterpret_cast<void*>(static_cast<std::uintptr_t>(record.BBUniqueID));
      return true;
    case BadBlockMgr::BB_SUPPORT_QUERY_FILE_NAME:
      *out = const_cast<char*>(record.BBFileName);
      return true;
    case BadBlockMgr::BB_SUPPORT_QUERY_CONSTRUCTOR:
      *out = reinterpret_cast<void*>(record.fpBBSchemeCtr);
      return true;
  }
  return false;
}
