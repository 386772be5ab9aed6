#include <gtest/gtest.h>

#include <string>
#include <typeindex>
#include <typeinfo>

#include "SchemeRig.h"
#include "schemes/table/BBMgr_Monahans.h"

namespace {

struct RegistryRow {
  u32 id;
  std::type_index type;
  const char* name;
  const char* fileName;
  const char* listingLine;
  const char* dtorTrace;
};

class RelocationTableRegistryTest : public rig::SchemeRig, public ::testing::WithParamInterface<RegistryRow> {};

TEST_P(RelocationTableRegistryTest, TheIdentifierFindsTheSchemeUnderItsNamesAndBuildsItsClass) {
  const RegistryRow& row = GetParam();
  BadBlockMgr::BBQueryFn query = nullptr;
  ASSERT_TRUE(BadBlockMgr::GetBBSchemeCallBack(static_cast<int>(row.id), &query));
  const char* name = nullptr;
  ASSERT_TRUE(BadBlockMgr::BBSchemeGetName(query, &name));
  EXPECT_STREQ(name, row.name);
  void* fileName = nullptr;
  ASSERT_TRUE(query(BadBlockMgr::BB_SUPPORT_QUERY_FILE_NAME, &fileName));
  EXPECT_STREQ(static_cast<const char*>(fileName), row.fileName);
  ose::DebugOutputClear();
  BadBlockMgr::GetAllBBSchemes();
  EXPECT_NE(Debug().find(row.listingLine), std::string::npos);

  Construct(row.id);
  EXPECT_EQ(std::type_index(typeid(*scheme)), row.type);
  EXPECT_EQ(host.EventLog().back(), std::string("Bad blocking scheme = ") + row.name);
  scheme->DeleteObj();
  scheme = nullptr;
  EXPECT_NE(Debug().find(std::string(row.dtorTrace) + "BadBlockMgr: dtor\n"), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(
    Rows, RelocationTableRegistryTest,
    ::testing::Values(RegistryRow{BBMgr_Monahans::kId, typeid(BBMgr_Monahans), "Monahans BBM", "BBMgr_Monahans.cpp",
                                  "    Monahans BBM                  \tID=0x6C  FileName=BBMgr_Monahans.cpp  \n",
                                  "BBMgr_Monahans: dtor\n"}));

}  // namespace
