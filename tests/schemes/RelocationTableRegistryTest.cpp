#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <typeindex>
#include <typeinfo>

#include "SchemeRig.h"
#include "schemes/table/BBMgrFS.h"
#include "schemes/table/BBMgrHYUNDAI.h"
#include "schemes/table/BBMgrLexmarkRBA.h"
#include "schemes/table/BBMgr_MTK_WSP.h"
#include "schemes/table/BBMgr_TD_HIFFS.h"
#include "schemes/table/BBMgr_BootRom.h"
#include "schemes/table/BBMgr_Monahans.h"
#include "schemes/table/BBMgr_Monahans_AtmelECC.h"
#include "schemes/table/BBMgr_Monahans_FX41_MIX.h"
#include "schemes/table/BBMgr_Monahans_InternalECC.h"
#include "schemes/table/BBMgr_Monahans_InternalECC_V2.h"
#include "schemes/table/BBMgr_Monahans_with_BCH_ECC.h"
#include "schemes/table/BBMgr_SamMS.h"

namespace {

struct RegistryRow {
  u32 id;
  std::type_index type;
  const char* name;
  const char* fileName;
  const char* listingLine;
  const char* dtorTrace;
};

void PrintTo(const RegistryRow& row, std::ostream* os) { *os << row.name; }

class RelocationTableRegistryTest : public rig::SchemeRig, public ::testing::WithParamInterface<RegistryRow> {};

TEST_P(RelocationTableRegistryTest, TheIdentifierFindsTheSchemeUnderItsNamesAndBuildsItsClass) {
  const RegistryRow& row = GetParam();
  rig::ExpectRegisteredAs(row.id, row.name, row.fileName, row.listingLine);

  Construct(row.id);
  EXPECT_EQ(std::type_index(typeid(*scheme)), row.type);
  EXPECT_EQ(host.EventLog().back(), std::string("Bad blocking scheme = ") + row.name);
  scheme->DeleteObj();
  scheme = nullptr;
  EXPECT_NE(Debug().find(std::string(row.dtorTrace) + "BadBlockMgr: dtor\n"), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(
    Rows, RelocationTableRegistryTest,
    ::testing::Values(
        RegistryRow{BBMgrFS::kId, typeid(BBMgrFS), "File System style", "BBMgr_FS.cpp",
                    "    File System style             \tID=0x B  FileName=BBMgr_FS.cpp        \n", "BBMgrFS: dtor\n"},
        RegistryRow{BBMgrHYUNDAI::kId, typeid(BBMgrHYUNDAI), "HYUNDAI", "BBMgr_HyundaiTelecom.cpp",
                    "    HYUNDAI                       \tID=0xDA  FileName=BBMgr_HyundaiTelecom.cpp\n",
                    "BBMgrHYUNDAI: dtor\n"},
        RegistryRow{BBMgr_MTK_WSP::kId, typeid(BBMgr_MTK_WSP), "WSP NAND Training", "BBMgr_MTK_WSP.cpp",
                    "    WSP NAND Training             \tID=0x94  FileName=BBMgr_MTK_WSP.cpp   \n",
                    "BBMgr_MTK_WSP: dtor\n"},
        RegistryRow{BBMgrLexmarkRBA::kId, typeid(BBMgrLexmarkRBA), "Lexmark RBA style", "BBMgr_Lexmark_RBA.cpp",
                    "    Lexmark RBA style             \tID=0xDE  FileName=BBMgr_Lexmark_RBA.cpp\n",
                    "BBMgrLexmarkRBA: dtor\n"},
        RegistryRow{BBMgr_TD_HIFFS::kId, typeid(BBMgr_TD_HIFFS), "MTK_MTD_MP", "BBMgr_TD_HIFFS.cpp",
                    "    MTK_MTD_MP                    \tID=0xD6  FileName=BBMgr_TD_HIFFS.cpp  \n",
                    "BBMgr_TD_HIFFS: dtor\n"},
        RegistryRow{BBMgr_Monahans::kId, typeid(BBMgr_Monahans), "Monahans BBM", "BBMgr_Monahans.cpp",
                    "    Monahans BBM                  \tID=0x6C  FileName=BBMgr_Monahans.cpp  \n",
                    "BBMgr_Monahans: dtor\n"},
        RegistryRow{BBMgr_Monahans_AtmelECC::kId, typeid(BBMgr_Monahans_AtmelECC), "Monahans with AtmelECC",
                    "BBMgr_Monahans_AtmelECC.cpp",
                    "    Monahans with AtmelECC        \tID=0xC9  FileName=BBMgr_Monahans_AtmelECC.cpp\n",
                    "BBMgr_Monahans_AtmelECC: dtor\n"},
        RegistryRow{BBMgr_BootRom::kId, typeid(BBMgr_BootRom), "Boot Rom", "BBMgr_BootRom.cpp",
                    "    Boot Rom                      \tID=0xE1  FileName=BBMgr_BootRom.cpp   \n",
                    "BBMgr_BootRom: dtor\n"},
        RegistryRow{BBMgr_Monahans_InternalECC::kId, typeid(BBMgr_Monahans_InternalECC), "Monahans with InternalECC",
                    "BBMgr_Monahans_InternalECC.cpp",
                    "    Monahans with InternalECC     \tID=0xE6  FileName=BBMgr_Monahans_InternalECC.cpp\n",
                    "BBMgr_Monahans_InternalECC: dtor\n"},
        RegistryRow{BBMgr_Monahans_InternalECC_V2::kId, typeid(BBMgr_Monahans_InternalECC_V2),
                    "Monahans with InternalECC V2", "BBMgr_Monahans_InternalECC_V2.cpp",
                    "    Monahans with InternalECC V2  \tID=0xE9  FileName=BBMgr_Monahans_InternalECC_V2.cpp\n",
                    "BBMgr_Monahans_InternalECC_V2: dtor\n"},
        RegistryRow{BBMgr_Monahans_FX41_MIX::kId, typeid(BBMgr_Monahans_FX41_MIX), "Monahans_FX41_MIX",
                    "BBMgr_Monahans_FX41_MIX.cpp",
                    "    Monahans_FX41_MIX             \tID=0xEC  FileName=BBMgr_Monahans_FX41_MIX.cpp\n",
                    "BBMgr_Monahans_FX41_MIX: dtor\n"},
        RegistryRow{BBMgr_Monahans_with_BCH_ECC::kId, typeid(BBMgr_Monahans_with_BCH_ECC), "Monahans with BCH ECC",
                    "BBMgr_Monahans_with_BCH_ECC.cpp",
                    "    Monahans with BCH ECC         \tID=0xF8  FileName=BBMgr_Monahans_with_BCH_ECC.cpp\n",
                    "BBMgr_Monahans: dtor\n"},
        RegistryRow{BBMgr_SamMS::kId, typeid(BBMgr_SamMS), "Samsung Windows CE style", "BBMgr_SamMS.cpp",
                    "    Samsung Windows CE style      \tID=0x10  FileName=BBMgr_SamMS.cpp     \n",
                    "BBMgr_SamMS: dtor\n"}));

}  // namespace
