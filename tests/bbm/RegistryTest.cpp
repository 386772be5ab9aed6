/*
 * Checks how schemes are registered, listed, looked up by identifier and constructed. An entry in
 * the registry is a query function that answers for one record, giving its identifier, name, file
 * name or constructor. Construction reads the identifier from a host feature, finds the matching
 * entry, posts its name to the event log and calls its constructor. The tests replace entries with
 * functions that refuse certain queries, to reach each error on that path. The registry is global,
 * so the fixture restores it after each test.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <typeinfo>

#include "BbmTestUtil.h"
#include "alg/LmAlgInit.h"
#include "bbm/BBMgr_None.h"
#include "bbm/BBMgr_Qualcomm.h"
#include "bbm/BBMgr_Skip.h"
#include "bbm/SchemeList.h"
#include "bbm/SchemeRegistration.h"

namespace {
using bbmtest::HasLine;
using rig::SchemeRig;

// Several tests empty the registry or fill it with stand-alone entries, so the destructor
// registers the build's schemes again for whichever test runs next.
class RegistryTest : public SchemeRig {
 protected:
  ~RegistryTest() override { BBSchemesStaticInit(); }
};

// A constructor that yields no object, for testing that a null result counts as a failed
// construction.
BadBlockMgr* NoObject(BadBlockMgr::BB_SCHEME_PARAMS*) { return nullptr; }

// One record behind all four query functions below, so every entry made from them that gives an
// identifier gives 0x77.
BBSchemeRecord gSpare = {"Spare", "Spare.cpp", 0x77, NoObject, 0};
bool QuerySpare(BadBlockMgr::BB_SUPPORT_QUERY_E q, void** out) { return AnswerBBSchemeQuery(gSpare, q, out); }
// The file name is needed for the listing but not for construction, so this entry fails only when
// it is listed.
bool QueryNoFileName(BadBlockMgr::BB_SUPPORT_QUERY_E q, void** out) {
  return q != BadBlockMgr::BB_SUPPORT_QUERY_FILE_NAME && AnswerBBSchemeQuery(gSpare, q, out);
}
// Can be found by its identifier, but fails at the next step, when its name is asked for.
bool QueryIdOnly(BadBlockMgr::BB_SUPPORT_QUERY_E q, void** out) {
  return q == BadBlockMgr::BB_SUPPORT_QUERY_UNIQUE_ID && AnswerBBSchemeQuery(gSpare, q, out);
}
// Gets as far as having its name posted and fails when the constructor is fetched.
bool QueryNoCtor(BadBlockMgr::BB_SUPPORT_QUERY_E q, void** out) {
  return q != BadBlockMgr::BB_SUPPORT_QUERY_CONSTRUCTOR && AnswerBBSchemeQuery(gSpare, q, out);
}

// Pins the complete text, so adding, removing or moving a scheme means changing both the count and
// the matching line here. Entries come in registration order, not sorted by identifier.
// Identifiers are padded with a blank to two hex digits, as in 0x B, names to 30 characters and
// file names to 20; longer ones are printed in full and push the rest of the line along. Names can
// repeat, as for 0x33 and 0x41, so the identifier is what tells entries apart.
TEST_F(RegistryTest, TheListingShowsEveryRegisteredSchemeInRegistryOrder) {
  ose::DebugOutputClear();
  EXPECT_EQ(BadBlockMgr::GetAllBBSchemes(), 111);
  EXPECT_EQ(Debug(),
            "Registered Bad Blocking schemes are:\n"
            "    None                          \tID=0x 0  FileName=BBMgr_None.cpp      \n"
            "    Skip Bad Blocks               \tID=0x 1  FileName=BBMgr_Skip.cpp      \n"
            "    Techsonic Mode4 style         \tID=0x35  FileName=BBMgr_MODE4.cpp     \n"
            "    Techsonic Mode5 style         \tID=0x48  FileName=BBMgr_MODE5.cpp     \n"
            "    File System style             \tID=0x B  FileName=BBMgr_FS.cpp        \n"
            "    Samsung GBBM2                 \tID=0x21  FileName=BBMgr_GBBM2.cpp     \n"
            "    Samsung GBBM2_UPCB            \tID=0x1C  FileName=BBMgr_GBBM2_UPCB.cpp\n"
            "    Skip PalmOne                  \tID=0x27  FileName=BBMgr_Skip_PalmOne.cpp\n"
            "    Voicemate2                    \tID=0x33  FileName=BBMgr_Voicemate2.cpp\n"
            "    Skip with Specail Bad Block Mark\tID=0x3C  FileName=BBMgr_Skip_BBMark.cpp\n"
            "    Samsung Windows CE style      \tID=0x10  FileName=BBMgr_SamMS.cpp     \n"
            "    1000 Logical Block Skip       \tID=0x15  FileName=BBMgr_1000_Logical_Block_Skip.cpp\n"
            "    1000 Logical Block Skip 2.0   \tID=0x36  FileName=BBMgr_2_1000_LogBlock_Skip.cpp\n"
            "    Voicemate2                    \tID=0x41  FileName=BBMgr_Voicemate2_1.cpp\n"
            "    Skip with Partition style     \tID=0x42  FileName=BBMgr_SkipMPF.cpp   \n"
            "    Qualcomm MSM6100 style        \tID=0x 6  FileName=BBMgr_Qualcomm.cpp  \n"
            "    Qualcomm Multiple Partition style\tID=0x1A  FileName=BBMgr_QualcommMPF.cpp\n"
            "    Qualcomm MSM6100 EFS style    \tID=0x 9  FileName=BBMgr_QualcommEFS.cpp\n"
            "    Skip_Inventec                 \tID=0x58  FileName=BBMgr_Skip_Inventec.cpp\n"
            "    Skip with DPS                 \tID=0x54  FileName=BBMgr_Skip_DPS.cpp  \n"
            "    Palm MultiPartition           \tID=0x5D  FileName=BBMgr_Palm_MultiPartition.cpp\n"
            "    Skip with Required Good Blocks\tID=0x5E  FileName=BBMgr_Skip_RGB.cpp  \n"
            "    Generic Multiple Partition    \tID=0x74  FileName=BBMgr_GenericMPF.cpp\n"
            "    X-Loader Skip                 \tID=0x72  FileName=BBMgr_XLoader_Skip.cpp\n"
            "    Qualcomm Multiple Partition v2.1\tID=0x73  FileName=BBMgr_QualcommMPF_21.cpp\n"
            "    Skip Bad Blocks for MLC       \tID=0x62  FileName=BBMgr_Skip_MLC.cpp  \n"
            "    GBBM v2.2 for SMD Image Format\tID=0x5F  FileName=BBMgr_GBBM22_SMDImageFormat.cpp\n"
            "    Skip Bad Blocks within PrivateArea\tID=0x6B  FileName=BBMgr_Skip_PRA.cpp  \n"
            "    Monahans BBM                  \tID=0x6C  FileName=BBMgr_Monahans.cpp  \n"
            "    AMAX GBBM v2.2                \tID=0x70  FileName=BBMgr_GBBM22_AMAX.cpp\n"
            "    Skip with Partition style     \tID=0x78  FileName=BBMgr_SkipMPF_OMAP.cpp\n"
            "    Samsung PocketMory Filesystem \tID=0x6F  FileName=BBMgr_SAM_PocketMory.cpp\n"
            "    Datalight FlashFX Pro 3.0     \tID=0x4C  FileName=BBMgr_Datalight_v3.cpp\n"
            "    Marvell File System           \tID=0x69  FileName=BBMgr_Marvell.cpp   \n"
            "    MTK File Trans format         \tID=0x63  FileName=BBMgr_MTK.cpp       \n"
            "    PAN No Map style              \tID=0x7F  FileName=BBMgrPAN_No_Map.cpp \n"
            "    NFC MPF                       \tID=0x81  FileName=BBMgr_NFC_ECC_Multiple_Parition.cpp\n"
            "    Skip_MX31                     \tID=0x86  FileName=BBMgr_Skip_MX31.cpp \n"
            "    Thales Navigation Skip        \tID=0x17  FileName=BBMgr_Thales_Nav_Skip.cpp\n"
            "    Qualcomm MSM6280 EFS style    \tID=0x38  FileName=BBMgr_Qualcomm6280EFS.cpp\n"
            "    Skip bad blocks MLC2          \tID=0x8A  FileName=BBMgr_Skip_MLC2.cpp \n"
            "    Skip bad blocks MLC4          \tID=0xB0  FileName=BBMgr_Skip_MLC4.cpp \n"
            "    Skip bad blocks MLC5          \tID=0xBA  FileName=BBMgr_Skip_MLC5.cpp \n"
            "    BBM_ReadBack                  \tID=0x8C  FileName=BBMgr_ReadBack.cpp  \n"
            "    TI X-Loader and FFX3.0        \tID=0x8D  FileName=BBMgr_TI_XL_FFX3.cpp\n"
            "    FlashFX Pro 3.0 with MarvelECC\tID=0x8E  FileName=BBMgr_Datalight_v3_MVECC.cpp\n"
            "    Skip with Partition style     \tID=0x95  FileName=BBMgr_SkipMPF_No_OMAP.cpp\n"
            "    Magellan Navigation large blocks\tID=0x96  FileName=BBMgr_Magellan_Nav_Skip.cpp\n"
            "    Qualcomm MSM EFS Skip         \tID=0x2B  FileName=BBMgr_QualcommSkipEFS.cpp\n"
            "    BBM ICERA                     \tID=0x98  FileName=BBMgr_ICERA.cpp     \n"
            "    Infinion Multiple Partitions style\tID=0x88  FileName=BBMgr_InfinionMPF.cpp\n"
            "    Multiple Parition Skip for MLC\tID=0x99  FileName=BBMgr_SkipMPF_MLC.cpp\n"
            "    Skip bad blocks MLC3          \tID=0x8B  FileName=BBMgr_Skip_MLC3.cpp \n"
            "    Mixed style Multiple Partition\tID=0x9C  FileName=BBMgr_MixedStyleMPF.cpp\n"
            "    MTK NAND FDM 4.5              \tID=0x9D  FileName=BBMgr_MTK_FDM45.cpp \n"
            "    Multi-Partition w NFC an BBT  \tID=0xA0  FileName=BBMgr_NFC_GMPF_LinBBT.cpp\n"
            "    Samsung GBBM2.2 For PIA File  \tID=0x4D  FileName=BBMgr_GBBM2_PIA_RFS121.cpp\n"
            "    Skip HCC EFFS                 \tID=0xA6  FileName=BBMgr_Skip_HCC_EFFS.cpp\n"
            "    Generic MPF NFC_IMX_ECC & BBT \tID=0xAD  FileName=BBMgr_GMPF_NFC_IMX_ECC_BBT.cpp\n"
            "    Motorola NAND                 \tID=0xAE  FileName=BBMgr_Motorola_NAND.cpp\n"
            "    EMP File System for SDKR2A    \tID=0x92  FileName=BBMgr_EMP_SDKR2A.cpp\n"
            "    Skip with Atmel BBM Largepage \tID=0xB5  FileName=BBMgr_SkipLargepage.cpp\n"
            "    BroadCom XOR Remapping        \tID=0x56  FileName=BBMgr_BH200_Broadcom.cpp\n"
            "    Skip_MX51                     \tID=0xB1  FileName=BBMgr_Skip_MX51.cpp \n"
            "    Skip_iMX51_2Kpage             \tID=0xC5  FileName=BBMgr_Skip_iMX51_2Kpage.cpp\n"
            "    Multiple Partition Uboot      \tID=0xB8  FileName=BBMgr_MPF_Uboot.cpp \n"
            "    Skip in Partitions with Table \tID=0xB7  FileName=BBMgr_Skip_Partition_Table.cpp\n"
            "    Harman Multiple Partition style\tID=0xBE  FileName=BBMgr_HarmanMPF.cpp \n"
            "    Skip With Monahans ECC        \tID=0xC0  FileName=BBMgr_Skip_Monahans_ECC.cpp\n"
            "    Monahans with AtmelECC        \tID=0xC9  FileName=BBMgr_Monahans_AtmelECC.cpp\n"
            "    Datalight FlashFX Pro 3.3     \tID=0xCE  FileName=BBMgr_Datalight_v33.cpp\n"
            "    Mixed style Multiple Partition\tID=0xCB  FileName=BBMgr_PhoenixSkipType.cpp\n"
            "    FlashFX Pro 3.3 with BCM5892  \tID=0xD0  FileName=BBMgr_Datalight_v33_BCM5892.cpp\n"
            "    Block 0 Only                  \tID=0xD1  FileName=BBMgr_Block0OnlyType.cpp\n"
            "    XSR with ADI solution         \tID=0xAC  FileName=BBMgr_ADI_XSR.cpp   \n"
            "    MTK WCT/SE2/CS5 Style         \tID=0xB2  FileName=BBMgr_MTK_WCT.cpp   \n"
            "    WSP NAND Training             \tID=0x94  FileName=BBMgr_MTK_WSP.cpp   \n"
            "    Datalight FlashFX Pro 4.1     \tID=0xD2  FileName=BBMgr_Datalight_v41.cpp\n"
            "    FlashFX Pro 4.1 with OMAP     \tID=0xD4  FileName=BBMgr_Datalight_v41_OMAP.cpp\n"
            "    MTK_MTD_MP                    \tID=0xD5  FileName=BBMgr_MTK_MTD_MP.cpp\n"
            "    MTK_MTD_MP                    \tID=0xD6  FileName=BBMgr_TD_HIFFS.cpp  \n"
            "    Skip with Partition V21 style \tID=0xD7  FileName=BBMgr_SkipMPF_V21.cpp\n"
            "    Qualcomm Multiple Partition style\tID=0xD9  FileName=BBMgr_Skip_MPF_OMAP.cpp\n"
            "    PAN No Map Config style       \tID=0xA9  FileName=BBMgrPAN_No_Map_Config.cpp\n"
            "    Generic MPF NFC BBT ECC       \tID=0xDC  FileName=BBMgr_GMPF_NFC_IMX35_BBT.cpp\n"
            "    QMP with Special BB Mark      \tID=0xDB  FileName=BBMgr_QMP_spBBM.cpp \n"
            "    NComputing L300 0.4           \tID=0xB6  FileName=BBMgr_NC_L300_04.cpp\n"
            "    Lexmark RBA style             \tID=0xDE  FileName=BBMgr_Lexmark_RBA.cpp\n"
            "    Harman Multiple Partition V2 style\tID=0xDD  FileName=BBMgr_HarmanMPF_V2.cpp\n"
            "    Boot Rom                      \tID=0xE1  FileName=BBMgr_BootRom.cpp   \n"
            "    Skip_SG_BBT                   \tID=0xE3  FileName=BBMgr_Skip_SG_BBT.cpp\n"
            "    Monahans with InternalECC     \tID=0xE6  FileName=BBMgr_Monahans_InternalECC.cpp\n"
            "    Monahans with InternalECC V2  \tID=0xE9  FileName=BBMgr_Monahans_InternalECC_V2.cpp\n"
            "    MTK WCT/SE2/CS5 Style V306    \tID=0xB9  FileName=BBMgr_MTK_WCT_V306.cpp\n"
            "    MTK WCT/SE2/CS5 Style V310    \tID=0xE8  FileName=BBMgr_MTK_WCT_V310.cpp\n"
            "    Monahans_FX41_MIX             \tID=0xEC  FileName=BBMgr_Monahans_FX41_MIX.cpp\n"
            "    Skip MPF BTSS                 \tID=0xED  FileName=BBMgr_MPF_BTTS.cpp  \n"
            "    QMP with BRCM ECC             \tID=0xE7  FileName=BBMgr_QMP_BRCM_ECC.cpp\n"
            "    MTK Android Nand Writer 6516  \tID=0xEE  FileName=BBMgr_MTK6516.cpp   \n"
            "    BBM ICERA 4bit ECC            \tID=0xF0  FileName=BBMgr_ICERA_4bitECC.cpp\n"
            "    Skip With ReedSolomonECC      \tID=0xF2  FileName=BBMgr_Skip_With_ReedSolomonECC.cpp\n"
            "    Multi bad block scheme multi partition style\tID=0xF3  FileName=BBMgr_MBBS_MPF.cpp  \n"
            "    Pantech Bad Block Management  \tID=0x76  FileName=BBMgr_PantechH9_Skip.cpp\n"
            "    Skip_SG_BBT_MPF               \tID=0xF4  FileName=BBMgr_Skip_SG_BBT_MPF.cpp\n"
            "    HYUNDAI                       \tID=0xDA  FileName=BBMgr_HyundaiTelecom.cpp\n"
            "    Skip BBT                      \tID=0xF7  FileName=BBMgr_Skip_BBT.cpp  \n"
            "    Monahans with BCH ECC         \tID=0xF8  FileName=BBMgr_Monahans_with_BCH_ECC.cpp\n"
            "    Skip BCH24-EC                 \tID=0xFB  FileName=BBMgr_Skip_BCH24EC.cpp\n"
            "    Multi bad block scheme multi partition style\tID=0xF9  FileName=BBMgr_MBBS_MPF_BCH4.cpp\n"
            "    MPF MECC                      \tID=0xEA  FileName=BBMgr_MPF_MECC.cpp  \n"
            "    Skip with Check image ECC     \tID=0xFE  FileName=BBMgr_Skip_with_Check_image_ECC.cpp\n");
}

// An entry that refuses a query costs one error line but is still counted, so the listing returns
// 1.
TEST_F(RegistryTest, AnEntryThatCannotAnswerIsListedAsAnErrorAndANullEntryIsAnAssertion) {
  BadBlockMgr::RegistryClear();
  BadBlockMgr::AddBBScheme(QueryNoFileName);
  ose::DebugOutputClear();
  EXPECT_EQ(BadBlockMgr::GetAllBBSchemes(), 1);
  EXPECT_EQ(Debug(), "Registered Bad Blocking schemes are:\nError querying BadBlocking Scheme\n");
  // Registration accepts the null pointer; the assertion comes when the listing reaches that
  // entry.
  BadBlockMgr::AddBBScheme(nullptr);
  EXPECT_HOST_ERROR(BadBlockMgr::GetAllBBSchemes(), ALG_ERR_ASSERT, "assert failed: fpQuery!=NULL");
}

// The registry holds 256 entries, and each successful registration returns the new count. The next
// one returns -1, writes a debug line and leaves the stored entries as they are.
TEST_F(RegistryTest, A257thRegistrationIsRefusedAndTheFirst256Stay) {
  BadBlockMgr::RegistryClear();
  // The first entry differs from the 255 after it, so the checks below can tell whether it was
  // kept.
  for (int i = 1; i <= 256; ++i) ASSERT_EQ(BadBlockMgr::AddBBScheme(i == 1 ? QuerySpare : QueryNoFileName), i);
  ose::DebugOutputClear();
  EXPECT_EQ(BadBlockMgr::AddBBScheme(QuerySpare), -1);
  EXPECT_EQ(Debug(), "BadBlockMgr::AddBBScheme Over range while iNumBBQEntries = #256\n");
  BadBlockMgr::BBQueryFn found = nullptr;
  // All 256 entries answer with identifier 0x77, so getting QuerySpare back also shows that the
  // lookup takes the first match in registration order.
  EXPECT_TRUE(BadBlockMgr::GetBBSchemeCallBack(0x77, &found));
  EXPECT_EQ(found, QuerySpare);
  ose::DebugOutputClear();
  EXPECT_EQ(BadBlockMgr::GetAllBBSchemes(), 256);
  const std::string listing = Debug();
  // Searching backwards from position 0 can match only at the very start, so this tests that the
  // listing opens with the header and the Spare entry.
  EXPECT_EQ(listing.rfind("Registered Bad Blocking schemes are:\n    Spare ", 0), 0u);
}

// The start-up list has a fixed beginning: LM_Phapi first, then the function at index 1 that is
// called here.
TEST_F(RegistryTest, TheModuleStartUpRegistersTheSchemesRightAfterLMPhapi) {
  // Emptied first, so the lookup at the end can succeed only through a registration made within
  // this test.
  BadBlockMgr::RegistryClear();
  const ose::ModuleImage image = AlgModuleImage();
  // An assertion that stops the test, because both elements are accessed below.
  ASSERT_GE(image.initialisers.size(), 2u);
  EXPECT_EQ(image.initialisers[0], LM_Phapi::StaticInit);
  image.initialisers[1]();
  Register();
  // Decimal 181 is 0xB5 in the listing.
  BadBlockMgr::BBQueryFn found = nullptr;
  EXPECT_TRUE(BadBlockMgr::GetBBSchemeCallBack(181, &found));
}

// Two registry entries may share one class. Both identifiers build a BBMgr_Skip, and the name in
// the event log is what shows which entry was chosen.
TEST_F(RegistryTest, Identifiers1And181BuildTheSkipSchemeUnderTheirOwnNames) {
  const struct {
    u32 id;
    const char* line;
  } cases[] = {{1, "Bad blocking scheme = Skip Bad Blocks"},
               {181, "Bad blocking scheme = Skip with Atmel BBM Largepage"}};
  for (const auto& c : cases) {
    Construct(c.id);
    EXPECT_EQ(host.EventLog().back(), c.line);
    // Applied to the object, typeid gives its actual class, so a class derived from BBMgr_Skip
    // would not pass.
    EXPECT_EQ(typeid(*scheme), typeid(BBMgr_Skip));
    scheme->DeleteObj();
    scheme = nullptr;
  }
}

// Identifier 0 is an ordinary entry that builds a real scheme object; it does not mean that no
// scheme was set.
TEST_F(RegistryTest, EachIdentifierBuildsItsClass) {
  Construct(0);
  EXPECT_EQ(typeid(*scheme), typeid(BBMgr_None));
  EXPECT_EQ(host.EventLog().back(), "Bad blocking scheme = None");
  scheme->DeleteObj();
  Construct(6);
  EXPECT_EQ(typeid(*scheme), typeid(BBMgr_Qualcomm));
  EXPECT_EQ(host.EventLog().back(), "Bad blocking scheme = Qualcomm MSM6100 style");
}

// The second argument names the host feature that holds the identifier, and null selects the
// default name. Neither feature has been set here, so each message must show the name that was
// looked up.
TEST_F(RegistryTest, AMissingFeatureIsError553WithItsName) {
  BadBlockMgr::BB_SCHEME_PARAMS params = geometry.Params(&host);
  EXPECT_HOST_ERROR(BadBlockMgr::Construct(&params, nullptr), ALG_ERR_SETTING,
                    "Missing parameter: Bad block handling type");
  EXPECT_HOST_ERROR(BadBlockMgr::Construct(&params, "Second scheme type"), ALG_ERR_SETTING,
                    "Missing parameter: Second scheme type");
}

// The message pads the identifier to two places, which gives 0x 2, and prints a longer one such as
// 0x1234ABCD in full.
TEST_F(RegistryTest, AnUnknownIdentifierIsUnsupported) {
  const struct {
    u32 id;
    const char* message;
  } cases[] = {{2, "Unsupported Bad block handling type ID=0x 2"},
               {0x1234ABCD, "Unsupported Bad block handling type ID=0x1234ABCD"}};
  for (const auto& c : cases) EXPECT_HOST_ERROR(Construct(c.id), ALG_ERR_SETTING, c.message);
  // With a feature name of the caller's own, that name replaces the default text in the message,
  // so the user sees which setting holds the unknown identifier.
  host.SetFeature("Other type", 0x3D);
  BadBlockMgr::BB_SCHEME_PARAMS params = geometry.Params(&host);
  EXPECT_HOST_ERROR(BadBlockMgr::Construct(&params, "Other type"), ALG_ERR_SETTING, "Unsupported Other type ID=0x3D");
}

// Both entries are found by their identifier and fail at different later steps, each with its own
// message.
TEST_F(RegistryTest, AnEntryWithoutNameOrConstructorIsError553) {
  BadBlockMgr::RegistryClear();
  BadBlockMgr::AddBBScheme(QueryIdOnly);
  EXPECT_HOST_ERROR(Construct(0x77), ALG_ERR_SETTING, "Error querying BadBlocking Scheme");
  // Without this the first entry, which has the same identifier 0x77, would be found again and the
  // missing constructor never reached.
  BadBlockMgr::RegistryClear();
  BadBlockMgr::AddBBScheme(QueryNoCtor);
  EXPECT_HOST_ERROR(Construct(0x77), ALG_ERR_SETTING, "Error constructing BadBlocking Scheme");
  // The name is posted before the constructor is asked for, so the log still shows which scheme
  // was being built when it failed.
  EXPECT_TRUE(HasLine(host.EventLog(), "Bad blocking scheme = Spare"));
}

// Calls lookup, name and construction one by one, as a scheme made up of others does, and checks
// what each leaves in its output when it fails.
TEST_F(RegistryTest, TheSingleStepsOfAComposedScheme) {
  // Starts with a valid function so that the null after the failed lookup is seen to be written by
  // the call.
  BadBlockMgr::BBQueryFn query = QuerySpare;
  EXPECT_FALSE(BadBlockMgr::GetBBSchemeCallBack(2, &query));
  EXPECT_EQ(query, nullptr);
  ASSERT_TRUE(BadBlockMgr::GetBBSchemeCallBack(6, &query));
  const char* name = "x";
  EXPECT_TRUE(BadBlockMgr::BBSchemeGetName(query, &name));
  EXPECT_STREQ(name, "Qualcomm MSM6100 style");
  // A refused name query also clears its output, so the name read just before does not remain
  // there.
  EXPECT_FALSE(BadBlockMgr::BBSchemeGetName(QueryIdOnly, &name));
  EXPECT_EQ(name, nullptr);

  BadBlockMgr::BB_SCHEME_PARAMS params = geometry.Params(&host);
  BadBlockMgr* built = nullptr;
  ASSERT_TRUE(BadBlockMgr::BBSchemeContruct(query, &params, &built));
  // Hands the new object to the rig's pointer, the one through which the other tests delete their
  // schemes.
  scheme = built;
  EXPECT_EQ(typeid(*built), typeid(BBMgr_Qualcomm));
  // Unlike the two steps above, a failed construction leaves its output alone. Starting from a
  // known pointer makes that visible, first for a constructor that returns null and then for an
  // entry that gives no constructor.
  BadBlockMgr* untouched = scheme;
  EXPECT_FALSE(BadBlockMgr::BBSchemeContruct(QuerySpare, &params, &untouched));
  EXPECT_EQ(untouched, scheme);
  EXPECT_FALSE(BadBlockMgr::BBSchemeContruct(QueryNoCtor, &params, &untouched));
}

// Needs no host and no registry, so it runs without the fixture and asks the record directly.
TEST(SchemeQuery, AnUnknownQueryIsRefused) {
  // Holds a known address, so the check after the refused query 4 can show that the output was not
  // written.
  void* out = &gSpare;
  EXPECT_FALSE(QuerySpare(static_cast<BadBlockMgr::BB_SUPPORT_QUERY_E>(4), &out));
  EXPECT_EQ(out, &gSpare);
  EXPECT_TRUE(QuerySpare(BadBlockMgr::BB_SUPPORT_QUERY_UNIQUE_ID, &out));
  // The identifier is returned as a number inside the pointer itself, not as the address of a
  // number, so it must be cast back and never dereferenced.
  EXPECT_EQ(reinterpret_cast<std::uintptr_t>(out), 0x77u);
}

}  // namespace
