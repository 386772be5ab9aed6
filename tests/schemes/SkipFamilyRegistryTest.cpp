#include <gtest/gtest.h>

#include <string>
#include <typeinfo>

#include "SchemeRig.h"
#include "schemes/skip/BBMgr_1000_Logical_Block_Skip.h"
#include "schemes/skip/BBMgr_2_1000_LogBlock_Skip.h"
#include "schemes/skip/BBMgrPAN_No_Map.h"
#include "schemes/skip/BBMgrPAN_No_Map_Config.h"
#include "schemes/skip/BBMgr_Block0OnlyType.h"
#include "schemes/skip/BBMgr_EMP_SDKR2A.h"
#include "schemes/skip/BBMgr_Magellan_Nav_Skip.h"
#include "schemes/skip/BBMgr_Skip_BBMark.h"
#include "schemes/skip/BBMgr_Skip_BCH24EC.h"
#include "schemes/skip/BBMgr_Skip_Inventec.h"
#include "schemes/skip/BBMgr_Skip_PRA.h"
#include "schemes/skip/BBMgr_Skip_RGB.h"
#include "schemes/skip/BBMgr_Skip_with_Check_image_ECC.h"
#include "schemes/skip/BBMgr_Skip_MLC.h"
#include "schemes/skip/BBMgr_Skip_MLC2.h"
#include "schemes/skip/BBMgr_Skip_MLC3.h"
#include "schemes/skip/BBMgr_Skip_MLC4.h"
#include "schemes/skip/BBMgr_Skip_MLC5.h"
#include "schemes/skip/BBMgr_Skip_Monahans_ECC.h"
#include "schemes/skip/BBMgr_Thales_Nav_Skip.h"

namespace {

struct Row {
  u32 id;
  const char* name;
  const std::type_info& type;
  const char* listing;
  const char* dtorTrace;
};

template <class Scheme>
Row SchemeRow(const char* name, const char* listing) {
  return {Scheme::kId, name, typeid(Scheme), listing, Scheme::kDtorTrace};
}

const Row kRows[] = {
    SchemeRow<BBMgr_Skip_BBMark>("Skip with Specail Bad Block Mark",
                                 "    Skip with Specail Bad Block Mark\tID=0x3C  FileName=BBMgr_Skip_BBMark.cpp\n"),
    SchemeRow<BBMgr_1000_Logical_Block_Skip>(
        "1000 Logical Block Skip",
        "    1000 Logical Block Skip       \tID=0x15  FileName=BBMgr_1000_Logical_Block_Skip.cpp\n"),
    SchemeRow<BBMgr_2_1000_LogBlock_Skip>(
        "1000 Logical Block Skip 2.0",
        "    1000 Logical Block Skip 2.0   \tID=0x36  FileName=BBMgr_2_1000_LogBlock_Skip.cpp\n"),
    SchemeRow<BBMgr_Skip_Inventec>("Skip_Inventec",
                                   "    Skip_Inventec                 \tID=0x58  FileName=BBMgr_Skip_Inventec.cpp\n"),
    SchemeRow<BBMgr_Skip_RGB>("Skip with Required Good Blocks",
                              "    Skip with Required Good Blocks\tID=0x5E  FileName=BBMgr_Skip_RGB.cpp  \n"),
    SchemeRow<BBMgr_Skip_MLC>("Skip Bad Blocks for MLC",
                              "    Skip Bad Blocks for MLC       \tID=0x62  FileName=BBMgr_Skip_MLC.cpp  \n"),
    SchemeRow<BBMgr_Skip_PRA>("Skip Bad Blocks within PrivateArea",
                              "    Skip Bad Blocks within PrivateArea\tID=0x6B  FileName=BBMgr_Skip_PRA.cpp  \n"),
    SchemeRow<BBMgrPAN_No_Map>("PAN No Map style",
                               "    PAN No Map style              \tID=0x7F  FileName=BBMgrPAN_No_Map.cpp \n"),
    SchemeRow<BBMgr_Thales_Nav_Skip>("Thales Navigation Skip",
                                     "    Thales Navigation Skip        \tID=0x17  FileName=BBMgr_Thales_Nav_Skip.cpp\n"),
    SchemeRow<BBMgr_Skip_MLC2>("Skip bad blocks MLC2",
                               "    Skip bad blocks MLC2          \tID=0x8A  FileName=BBMgr_Skip_MLC2.cpp \n"),
    SchemeRow<BBMgr_Skip_MLC4>("Skip bad blocks MLC4",
                               "    Skip bad blocks MLC4          \tID=0xB0  FileName=BBMgr_Skip_MLC4.cpp \n"),
    SchemeRow<BBMgr_Skip_MLC5>("Skip bad blocks MLC5",
                               "    Skip bad blocks MLC5          \tID=0xBA  FileName=BBMgr_Skip_MLC5.cpp \n"),
    SchemeRow<BBMgr_Magellan_Nav_Skip>(
        "Magellan Navigation large blocks",
        "    Magellan Navigation large blocks\tID=0x96  FileName=BBMgr_Magellan_Nav_Skip.cpp\n"),
    SchemeRow<BBMgr_Skip_MLC3>("Skip bad blocks MLC3",
                               "    Skip bad blocks MLC3          \tID=0x8B  FileName=BBMgr_Skip_MLC3.cpp \n"),
    SchemeRow<BBMgr_EMP_SDKR2A>("EMP File System for SDKR2A",
                                "    EMP File System for SDKR2A    \tID=0x92  FileName=BBMgr_EMP_SDKR2A.cpp\n"),
    SchemeRow<BBMgr_Skip_Monahans_ECC>(
        "Skip With Monahans ECC", "    Skip With Monahans ECC        \tID=0xC0  FileName=BBMgr_Skip_Monahans_ECC.cpp\n"),
    SchemeRow<BBMgr_Block0OnlyType>("Block 0 Only",
                                    "    Block 0 Only                  \tID=0xD1  FileName=BBMgr_Block0OnlyType.cpp\n"),
    SchemeRow<BBMgrPAN_No_Map_Config>(
        "PAN No Map Config style", "    PAN No Map Config style       \tID=0xA9  FileName=BBMgrPAN_No_Map_Config.cpp\n"),
    SchemeRow<BBMgr_Skip_BCH24EC>("Skip BCH24-EC",
                                  "    Skip BCH24-EC                 \tID=0xFB  FileName=BBMgr_Skip_BCH24EC.cpp\n"),
    SchemeRow<BBMgr_Skip_with_Check_image_ECC>(
        "Skip with Check image ECC",
        "    Skip with Check image ECC     \tID=0xFE  FileName=BBMgr_Skip_with_Check_image_ECC.cpp\n"),
};

class SkipFamilyRegistry : public rig::SchemeRig {};

TEST_F(SkipFamilyRegistry, EachIdentifierBuildsItsClassUnderItsNameAndItsDestructorTraces) {
  for (const Row& row : kRows) {
    SCOPED_TRACE(row.name);
    geometry.mainWords = 2048;
    geometry.spareWords = 64;
    geometry.pagesPerBlock = 64;
    Construct(row.id);
    ASSERT_NE(scheme, nullptr);
    EXPECT_EQ(typeid(*scheme), row.type);
    EXPECT_EQ(host.EventLog().back(), std::string("Bad blocking scheme = ") + row.name);
    ose::DebugOutputClear();
    scheme->DeleteObj();
    scheme = nullptr;
    EXPECT_NE(Debug().find(row.dtorTrace), std::string::npos) << Debug();
  }
}

TEST_F(SkipFamilyRegistry, TheListingShowsTheFamilyInRegistryOrder) {
  ose::DebugOutputClear();
  BadBlockMgr::GetAllBBSchemes();
  const std::string listing = Debug();
  std::size_t previous = 0;
  for (const Row& row : kRows) {
    const std::size_t at = listing.find(row.listing);
    ASSERT_NE(at, std::string::npos) << row.listing << " in\n" << listing;
    EXPECT_GT(at, previous) << row.name;
    previous = at;
  }
}

}  // namespace
