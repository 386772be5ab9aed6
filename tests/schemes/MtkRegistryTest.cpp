#include <gtest/gtest.h>

#include <string>

#include "SchemeRig.h"
#include "bbm/BbmTestUtil.h"
#include "MtkLayout.h"
#include "schemes/fs/BBMgr_MTK.h"
#include "schemes/fs/BBMgr_MTK_FDM45.h"
#include "schemes/fs/BBMgr_MTK_WCT.h"
#include "schemes/fs/BBMgr_MTK_WCT_V306.h"
#include "schemes/fs/BBMgr_MTK_WCT_V310.h"

namespace {

struct Row {
  u32 id;
  const char* name;
  const char* fileName;
  const char* listing;
  const char* traces;  // constructor, then destructor chain
};

class MtkRegistryTest : public rig::SchemeRig, public ::testing::WithParamInterface<Row> {};

TEST_P(MtkRegistryTest, TheSchemeIsFoundByItsIdentifierAndListedAndTracesItsLife) {
  const Row& row = GetParam();
  rig::ExpectRegisteredAs(row.id, row.name, row.fileName, row.listing);

  ose::DebugOutputClear();
  Construct(row.id);
  scheme->DeleteObj();
  scheme = nullptr;
  EXPECT_EQ(Debug(), row.traces);
}

INSTANTIATE_TEST_SUITE_P(
    Rows, MtkRegistryTest,
    ::testing::Values(Row{BBMgr_MTK::kId, "MTK File Trans format", "BBMgr_MTK.cpp",
                          "\n    MTK File Trans format         \tID=0x63  FileName=BBMgr_MTK.cpp       \n",
                          "BBMgr_MTK: ctor\nBBMgr_MTK: dtor\nBBMgr_Qualcomm: dtor\nBBMgr_Skip: dtor\n"
                          "BadBlockMgr: dtor\n"},
                      Row{BBMgr_MTK_FDM45::kId, "MTK NAND FDM 4.5", "BBMgr_MTK_FDM45.cpp",
                          "\n    MTK NAND FDM 4.5              \tID=0x9D  FileName=BBMgr_MTK_FDM45.cpp \n",
                          "BBMgr_MTK_FDM45: ctor\nBBMgr_MTK_FDM45: dtor\nBBMgr_Qualcomm: dtor\nBBMgr_Skip: dtor\n"
                          "BadBlockMgr: dtor\n"},
                      Row{BBMgr_MTK_WCT_V310::kId, "MTK WCT/SE2/CS5 Style V310", "BBMgr_MTK_WCT_V310.cpp",
                          "\n    MTK WCT/SE2/CS5 Style V310    \tID=0xE8  FileName=BBMgr_MTK_WCT_V310.cpp\n",
                          "BBMgr_MTK_WCT_V310: ctor\nBBMgr_MTK_WCT_V310: dtor\nBBMgr_Qualcomm: dtor\n"
                          "BBMgr_Skip: dtor\nBadBlockMgr: dtor\n"},
                      Row{BBMgr_MTK_WCT::kId, "MTK WCT/SE2/CS5 Style", "BBMgr_MTK_WCT.cpp",
                          "\n    MTK WCT/SE2/CS5 Style         \tID=0xB2  FileName=BBMgr_MTK_WCT.cpp   \n",
                          "BBMgr_MTK_WCT: ctor\nBBMgr_MTK_WCT: dtor\nBBMgr_Qualcomm: dtor\nBBMgr_Skip: dtor\n"
                          "BadBlockMgr: dtor\n"},
                      Row{BBMgr_MTK_WCT_V306::kId, "MTK WCT/SE2/CS5 Style V306", "BBMgr_MTK_WCT_V306.cpp",
                          "\n    MTK WCT/SE2/CS5 Style V306    \tID=0xB9  FileName=BBMgr_MTK_WCT_V306.cpp\n",
                          "BBMgr_Qualcomm: dtor\nBBMgr_Skip: dtor\nBadBlockMgr: dtor\n"}));

}  // namespace
