// The registry rows of the skip schemes that write table, list, map or boot pages.
#include <gtest/gtest.h>

#include <string>

#include "RegistryRowTest.h"
#include "schemes/skip/BBMgr_MODE4.h"
#include "schemes/skip/BBMgr_MODE5.h"
#include "schemes/skip/BBMgr_Skip_BBT.h"
#include "schemes/skip/BBMgr_Skip_HCC_EFFS.h"
#include "schemes/skip/BBMgr_Skip_MX31.h"
#include "schemes/skip/BBMgr_Skip_PalmOne.h"

namespace {

using regtest::Row;

class SkipTablePageRegistryTest : public regtest::RegistryRowTest {};

TEST_P(SkipTablePageRegistryTest, TheRowAnswersEveryQueryAndTheObjectEndsWithItsTrace) { ExpectRow(); }

INSTANTIATE_TEST_SUITE_P(
    Rows, SkipTablePageRegistryTest,
    ::testing::Values(Row{BBMgr_MODE4::kId, "Techsonic Mode4 style", "BBMgr_MODE4.cpp",
                          "    Techsonic Mode4 style         \tID=0x35  FileName=BBMgr_MODE4.cpp     \n",
                          "BBMgr_MODE4: dtor\nBBMgr_Skip: dtor\nBadBlockMgr: dtor\n"},
                      Row{BBMgr_MODE5::kId, "Techsonic Mode5 style", "BBMgr_MODE5.cpp",
                          "    Techsonic Mode5 style         \tID=0x48  FileName=BBMgr_MODE5.cpp     \n",
                          "BBMgr_MODE5: dtor\nBBMgr_Skip: dtor\nBadBlockMgr: dtor\n"},
                      Row{BBMgr_Skip_HCC_EFFS::kId, "Skip HCC EFFS", "BBMgr_Skip_HCC_EFFS.cpp",
                          "    Skip HCC EFFS                 \tID=0xA6  FileName=BBMgr_Skip_HCC_EFFS.cpp\n",
                          "BBMgr_Skip_HCC_EFFS: dtor\nBBMgr_Skip: dtor\nBadBlockMgr: dtor\n"},
                      Row{BBMgr_Skip_PalmOne::kId, "Skip PalmOne", "BBMgr_Skip_PalmOne.cpp",
                          "    Skip PalmOne                  \tID=0x27  FileName=BBMgr_Skip_PalmOne.cpp\n",
                          "BBMgr_Skip_PalmOne: dtor\nBadBlockMgr: dtor\n"},
                      Row{BBMgr_Skip_BBT::kId, "Skip BBT", "BBMgr_Skip_BBT.cpp",
                          "    Skip BBT                      \tID=0xF7  FileName=BBMgr_Skip_BBT.cpp  \n",
                          "BBMgr_Skip: dtor\nBBMgr_Skip: dtor\nBadBlockMgr: dtor\n"},
                      Row{BBMgr_Skip_MX31::kId, "Skip_MX31", "BBMgr_Skip_MX31.cpp",
                          "    Skip_MX31                     \tID=0x86  FileName=BBMgr_Skip_MX31.cpp \n",
                          "BBMgr_Skip_MX31: dtor\nBBMgr_Skip: dtor\nBadBlockMgr: dtor\n"}),
    [](const auto& info) { return "Id" + std::to_string(info.param.id); });

}  // namespace
