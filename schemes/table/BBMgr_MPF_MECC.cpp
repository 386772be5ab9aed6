#include "schemes/table/BBMgr_MPF_MECC.h"

#include "bbm/SchemeRegistration.h"
#include "ecc/HammingWords.h"

BB_SCHEME_REGISTRATION(MPF_MECC, "MPF MECC", "BBMgr_MPF_MECC.cpp", BBMgr_MPF_MECC::kId, BBMgr_MPF_MECC::Construct)

namespace {
// The sector is preset as for the Reed-Solomon tables, whose parity bytes behind the four of this code stay.
constexpr std::array<u8, NfcGeneratedTableScheme::kPresetBytes> kMainPresets = {0xC8, 0x7C, 0xA1, 0xAC, 0xF5,
                                                                       0xD9, 0x62, 0xB7, 0xEB};
constexpr std::array<u8, NfcGeneratedTableScheme::kPresetBytes> kMirrorPresets = {0xC8, 0x2B, 0x8B, 0xC6, 0x30,
                                                                         0x9A, 0xEB, 0x9B, 0x35};
// The parity of 512 erased bytes, which the preset sector holds before its entries are written.
constexpr std::array<u8, NfcGeneratedTableScheme::kPresetBytes> kErasedParity = {0xFF, 0xFF, 0xFF, 0xFF};
}  // namespace

const NfcGeneratedTableScheme::Form BBMgr_MPF_MECC::kForm = {
    "BBMgr_MPF_MECC", "BBMgr_MPF_MECC", 4, {kMainPresets, kMirrorPresets}, {kErasedParity, kErasedParity}};

BadBlockMgr* BBMgr_MPF_MECC::Construct(BB_SCHEME_PARAMS* params) { return ConstructInPool<BBMgr_MPF_MECC>(params); }

void BBMgr_MPF_MECC::SectorParity(const u8* page, u32 offset, u8* out) const {
  ecc::ComputeECC_V1(page, out, static_cast<int>(offset));
}
