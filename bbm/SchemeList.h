#pragma once
// The schemes of this build in registry order, which is the order of the listing and of the lookup.
// A scheme joins with one row, placed where its registry position puts it; each row names the tag of the
// scheme file's BB_SCHEME_REGISTRATION line.
#include <cstddef>

#define BB_SCHEME_ROWS(ROW)      \
  ROW(None)                      \
  ROW(Skip)                      \
  ROW(MODE4)                     \
  ROW(MODE5)                     \
  ROW(FS)                        \
  ROW(GBBM2)                     \
  ROW(GBBM2_UPCB)                \
  ROW(Skip_PalmOne)              \
  ROW(Voicemate2)                \
  ROW(Skip_BBMark)               \
  ROW(SamMS)                     \
  ROW(1000_Logical_Block_Skip)   \
  ROW(2_1000_LogBlock_Skip)      \
  ROW(Voicemate2_1)              \
  ROW(SkipMPF)                   \
  ROW(Qualcomm)                  \
  ROW(QualcommMPF)               \
  ROW(QualcommEFS)               \
  ROW(Skip_Inventec)             \
  ROW(Skip_DPS)                  \
  ROW(PalmMP)                    \
  ROW(Skip_RGB)                  \
  ROW(GenericMPF)                \
  ROW(XLoader_Skip)              \
  ROW(QualcommMPF_21)            \
  ROW(Skip_MLC)                  \
  ROW(GBBM22_SMDImageFormat)     \
  ROW(Skip_PRA)                  \
  ROW(Monahans)                  \
  ROW(GBBM22_AMAX)               \
  ROW(SkipMPF_OMAP)              \
  ROW(SAMSUNG_Pocketmory)        \
  ROW(Datalight_v3)              \
  ROW(Marvell)                   \
  ROW(MTK)                       \
  ROW(PAN_No_Map)                \
  ROW(NFC_ECC_Multiple_Parition) \
  ROW(Skip_MX31)                 \
  ROW(Thales_Nav_Skip)           \
  ROW(Qualcomm6280EFS)           \
  ROW(Skip_MLC2)                 \
  ROW(Skip_MLC4)                 \
  ROW(Skip_MLC5)                 \
  ROW(ReadBack)                  \
  ROW(TI_XL_FFX3)                \
  ROW(Datalight_v3MVECC)         \
  ROW(SkipMPF_No_OMAP)           \
  ROW(Magellan_Nav_Skip)         \
  ROW(QualcommSkipEFS)           \
  ROW(ICERA)                     \
  ROW(InfinionMPF)               \
  ROW(SkipMPF_MLC)               \
  ROW(Skip_MLC3)                 \
  ROW(MixedStyleMPF)             \
  ROW(MTK_FDM45)                 \
  ROW(NFC_GMPF_LinBBT)           \
  ROW(GBBM2_PIA_RFS121)          \
  ROW(Skip_HCC_EFFS)             \
  ROW(GMPF_NFC_IMX_ECC_BBT)      \
  ROW(Motorola_NAND)             \
  ROW(EMP_SDKR2A)                \
  ROW(SkipLargepage)             \
  ROW(BH200_Broadcom)            \
  ROW(Skip_MX51)                 \
  ROW(Skip_iMX51_2Kpage)         \
  ROW(MPF_Uboot)                 \
  ROW(Skip_Partition_Table)      \
  ROW(HarmanMPF)                 \
  ROW(Skip_Monahans_ECC)         \
  ROW(Monahans_AtmelECC)         \
  ROW(Datalight_v33)             \
  ROW(PhoenixSkipType)           \
  ROW(Datalight_v33_BCM5892)     \
  ROW(Block0OnlyType)            \
  ROW(ADI_XSR)                   \
  ROW(MTK_WCT)                   \
  ROW(MTK_WSP)                   \
  ROW(Datalight_v41)             \
  ROW(Datalight_v41_OMAP)        \
  ROW(MTK_MTD_MP)                \
  ROW(TD_HIFFS)                  \
  ROW(SkipMPF_V21)               \
  ROW(Skip_MPF_OMAP)             \
  ROW(PAN_No_Map_Config)         \
  ROW(GMPF_NFC_IMX35_BBT)        \
  ROW(QMP_spBBM)                 \
  ROW(NC_L300_04)                \
  ROW(LexmarkRBA)                \
  ROW(HarmanMPF_V2)              \
  ROW(BootRom)                   \
  ROW(SG_BBT)                    \
  ROW(Monahans_InternalECC)      \
  ROW(Monahans_InternalECC_V2)   \
  ROW(MTK_WCT_V306)              \
  ROW(MTK_WCT_V310)              \
  ROW(Monahans_FX41_MIX)         \
  ROW(MPF_BTTS)                  \
  ROW(QMP_BRCM_ECC)              \
  ROW(MTK6516)                   \
  ROW(ICERA_4bitECC)             \
  ROW(Skip_With_ReedSolomonECC)  \
  ROW(MBBS_MPF)                  \
  ROW(PantechH9_Skip)            \
  ROW(SG_BBT_MPF)                \
  ROW(HYUNDAI)                   \
  ROW(Skip_BBT)                  \
  ROW(Monahans_with_BCH_ECC)     \
  ROW(Skip_BCH24EC)              \
  ROW(MBBS_MPF_BCH4)             \
  ROW(MPF_MECC)                  \
  ROW(Skip_with_Check_image_ECC)
using BBSchemeRegistration = int (*)();
// Empties the registry, then runs the registrations in their order.
void BBSchemesRegister(const BBSchemeRegistration* rows, std::size_t count);

#define BB_SCHEME_LIST_DECLARE(tag) int BBSchemeRegister_##tag();
#define BB_SCHEME_LIST_ENTRY(tag) BBSchemeRegister_##tag,
// Defines `void name()`, which builds the registry from the rows of ROWS.
#define BB_SCHEME_LIST(name, ROWS)                                            \
  ROWS(BB_SCHEME_LIST_DECLARE)                                                \
  void name() {                                                               \
    static const BBSchemeRegistration kRows[] = {ROWS(BB_SCHEME_LIST_ENTRY)}; \
    BBSchemesRegister(kRows, sizeof kRows / sizeof kRows[0]);                 \
  }

// The registry as a freshly loaded module builds it: empty, then every scheme in registry order.
void BBSchemesStaticInit();
