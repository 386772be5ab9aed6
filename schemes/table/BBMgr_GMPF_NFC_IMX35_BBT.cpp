#include "schemes/table/BBMgr_GMPF_NFC_IMX35_BBT.h"

#include "bbm/SchemeRegistration.h"
#include "ecc/ReedSolomon.h"

BB_SCHEME_REGISTRATION(GMPF_NFC_IMX35_BBT, "Generic MPF NFC BBT ECC", "BBMgr_GMPF_NFC_IMX35_BBT.cpp",
                       BBMgr_GMPF_NFC_IMX35_BBT::kId, BBMgr_GMPF_NFC_IMX35_BBT::Construct)

namespace {
// The parity of an erased sector with the main or the mirror pattern and version 1.
constexpr std::array<u8, NfcGeneratedTableScheme::kPresetBytes> kMainParity = {0xC8, 0x7C, 0xA1, 0xAC, 0xF5,
                                                                      0xD9, 0x62, 0xB7, 0xEB};
constexpr std::array<u8, NfcGeneratedTableScheme::kPresetBytes> kMirrorParity = {0xC8, 0x2B, 0x8B, 0xC6, 0x30,
                                                                        0x9A, 0xEB, 0x9B, 0x35};
}  // namespace

const NfcGeneratedTableScheme::Form BBMgr_GMPF_NFC_IMX35_BBT::kForm = {"BBMgr_GMPF_NFC_BBT_ECC",
                                                              "BBMgr_GMPF_NFC_IMX35_BBT",
                                                              NfcGeneratedTableScheme::kPresetBytes,
                                                              {kMainParity, kMirrorParity},
                                                              {kMainParity, kMirrorParity}};

BadBlockMgr* BBMgr_GMPF_NFC_IMX35_BBT::Construct(BB_SCHEME_PARAMS* params) {
  return ConstructInPool<BBMgr_GMPF_NFC_IMX35_BBT>(params);
}

void BBMgr_GMPF_NFC_IMX35_BBT::SectorParity(const u8* page, u32 offset, u8* out) const {
  ecc::ComputeNFC_ECC_IMX35(page, out, static_cast<int>(offset));
}
