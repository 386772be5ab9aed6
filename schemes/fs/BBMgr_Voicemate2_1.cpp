#include "schemes/fs/BBMgr_Voicemate2_1.h"

#include <iterator>

#include "SourcePos.h"
#include "bbm/SchemeRegistration.h"
#include "ose/Ose.h"

BB_SCHEME_REGISTRATION(Voicemate2_1, "Voicemate2", "BBMgr_Voicemate2_1.cpp", BBMgr_Voicemate2_1::kId,
                       BBMgr_Voicemate2_1::Construct)

const char* const BBMgr_Voicemate2_1::m_sLangCnt = "Voicemate2 - language cnt";

namespace {
constexpr char kSrcFile[] = "BBMgr_Voicemate2_1_27";
constexpr u32 kFewestLanguages = 4;
constexpr u32 kMostLanguages = 5;

constexpr u32 kWindowSizes[] = {1, 2, 2, 2, 2, 2, 2, 2, 4, 4};
constexpr u8 kEndEntries[] = {0, 1, 1, 1, 1, 1, 1, 1, 1, 2};
constexpr Voicemate2Scheme::Area kAreas[] = {
    {129, 384, true}, {385, 448, true}, {449, Voicemate2Scheme::kUpToRegions, false}};
constexpr u32 kTableBlocks[] = {80, 84};
constexpr Voicemate2Scheme::Form kForm = {kWindowSizes, kEndEntries, static_cast<u32>(std::size(kWindowSizes)),
                                          kAreas, static_cast<u32>(std::size(kAreas)), 0, kTableBlocks,
                                          static_cast<u32>(std::size(kTableBlocks)), true};
}  // namespace

BadBlockMgr* BBMgr_Voicemate2_1::Construct(BB_SCHEME_PARAMS* params) {
  return ConstructInPool<BBMgr_Voicemate2_1>(params);
}

const Voicemate2Scheme::Form& BBMgr_Voicemate2_1::SchemeForm() const { return kForm; }

void BBMgr_Voicemate2_1::ReadSettings() {
  SFValueGetPrivate(m_sLangCnt, &m_dwLangCnt, SRC_POS);
  if (m_dwLangCnt < kFewestLanguages || m_dwLangCnt > kMostLanguages)
    Fail(ALG_ERR_SETTING, SRC_POS, "Parameter out of range: Voicemate2 - language cnt ");
}

BBMgr_Voicemate2_1::~BBMgr_Voicemate2_1() { ose::dbgprintf("BBMgr_Voicemate2_1: dtor\n"); }
