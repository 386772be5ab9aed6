#include <gtest/gtest.h>

#include <string>

#include "SchemeRig.h"
#include "schemes/xsr/BBMgr_ADI_XSR.h"
#include "schemes/xsr/BBMgr_GBBM2.h"
#include "schemes/xsr/BBMgr_GBBM22_AMAX.h"
#include "schemes/xsr/BBMgr_GBBM22_SMDImageFormat.h"
#include "schemes/xsr/BBMgr_GBBM2_PIA_RFS121.h"
#include "schemes/xsr/BBMgr_GBBM2_UPCB.h"
#include "schemes/xsr/BBMgr_SAMSUNG_Pocketmory.h"

namespace {

struct Row {
  u32 id;
  const char* name;
  const char* fileName;
  const char* dtorTrace;
};

class XsrRegistryTest : public rig::SchemeRig, public ::testing::WithParamInterface<Row> {};

TEST_P(XsrRegistryTest, TheIdentifierNamesTheSchemeItsFileAndItsDestructorTrace) {
  const Row& row = GetParam();
  BadBlockMgr::BBQueryFn query = nullptr;
  ASSERT_TRUE(BadBlockMgr::GetBBSchemeCallBack(static_cast<int>(row.id), &query));
  const char* name = nullptr;
  ASSERT_TRUE(BadBlockMgr::BBSchemeGetName(query, &name));
  EXPECT_EQ(std::string(name), row.name);
  void* fileName = nullptr;
  ASSERT_TRUE(query(BadBlockMgr::BB_SUPPORT_QUERY_FILE_NAME, &fileName));
  EXPECT_EQ(std::string(static_cast<const char*>(fileName)), row.fileName);
  ose::DebugOutputClear();
  EXPECT_GT(BadBlockMgr::GetAllBBSchemes(), 0);
  EXPECT_NE(Debug().find(std::string("    ") + row.name), std::string::npos);
  host.SetFeature("RBA area: Start block", 56);
  host.SetFeature("RBA area: Number of blocks", 8);
  host.SetFeature("UBA area: Start block", 0);
  host.SetFeature("Unlocked area: Start block", 20);
  host.SetFeature("OS: Start block", 0);
  host.SetFeature("OS: Number of blocks", 0);
  host.SetFeature("LPCB location in image file", 0);
  Construct(row.id);
  ose::DebugOutputClear();
  scheme->DeleteObj();
  scheme = nullptr;
  EXPECT_EQ(Debug(), std::string(row.dtorTrace) + "BadBlockMgr: dtor\n");
}

INSTANTIATE_TEST_SUITE_P(Rows, XsrRegistryTest,
                         ::testing::Values(Row{BBMgr_GBBM2::kId, "Samsung GBBM2", "BBMgr_GBBM2.cpp",
                                               "BBMgr_GBBM2: dtor\n"},
                                           Row{BBMgr_GBBM2_UPCB::kId, "Samsung GBBM2_UPCB", "BBMgr_GBBM2_UPCB.cpp",
                                               "BBMgr_GBBM2_UPCB: dtor\n"},
                                           Row{BBMgr_GBBM22_SMDImageFormat::kId, "GBBM v2.2 for SMD Image Format",
                                               "BBMgr_GBBM22_SMDImageFormat.cpp",
                                               "BBMgr_GBBM22_SMDImageFormat: dtor\n"},
                                           Row{BBMgr_GBBM22_AMAX::kId, "AMAX GBBM v2.2", "BBMgr_GBBM22_AMAX.cpp",
                                               "BBMgr_GBBM22_AMAX: dtor\n"},
                                           Row{BBMgr_GBBM2_PIA_RFS121::kId, "Samsung GBBM2.2 For PIA File",
                                               "BBMgr_GBBM2_PIA_RFS121.cpp", "BBMgr_GBBM2_PIA_RFS121: dtor\n"},
                                           Row{BBMgr_ADI_XSR::kId, "XSR with ADI solution", "BBMgr_ADI_XSR.cpp",
                                               "BBMgr_ADI_XSR: dtor\n"},
                                           Row{BBMgr_SAMSUNG_Pocketmory::kId, "Samsung PocketMory Filesystem",
                                               "BBMgr_SAM_PocketMory.cpp", "BBMgr_SAMSUNG_Pocketmory: dtor\n"}));

}  // namespace
