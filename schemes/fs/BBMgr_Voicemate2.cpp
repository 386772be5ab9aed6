#include "schemes/fs/BBMgr_Voicemate2.h"

#include <iterator>

#include "bbm/SchemeRegistration.h"
#include "ose/Ose.h"

BB_SCHEME_REGISTRATION(Voicemate2, "Voicemate2", "BBMgr_Voicemate2.cpp", BBMgr_Voicemate2::kId,
                       BBMgr_Voicemate2::Construct)

namespace {
constexpr u32 kWindowSizes[] = {2, 2, 2, 2, 2, 2, 2, 3};
constexpr u8 kEndEntries[] = {1, 1, 1, 1, 1, 1, 1, 2};
constexpr Voicemate2Scheme::Area kAreas[] = {
    {193, 448, true}, {449, 512, true}, {513, Voicemate2Scheme::kUpToRegions, false}};
constexpr u32 kTableBlocks[] = {79};
constexpr Voicemate2Scheme::Form kForm = {kWindowSizes, kEndEntries, static_cast<u32>(std::size(kWindowSizes)),
                                          kAreas, static_cast<u32>(std::size(kAreas)), 330, kTableBlocks,
                                          static_cast<u32>(std::size(kTableBlocks)), false};
}  // namespace

BadBlockMgr* BBMgr_Voicemate2::Construct(BB_SCHEME_PARAMS* params) { return ConstructInPool<BBMgr_Voicemate2>(params); }

const Voicemate2Scheme::Form& BBMgr_Voicemate2::SchemeForm() const { return kForm; }

BBMgr_Voicemate2::~BBMgr_Voicemate2() { ose::dbgprintf("BBMgr_Voicemate2: dtor\n"); }
