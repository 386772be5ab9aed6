// The registry rows of the partition schemes that write tables or boot copies.
#include <gtest/gtest.h>

#include <string>

#include "RegistryRowTest.h"
#include "schemes/partition/BBMgr_MPF_BTTS.h"
#include "schemes/partition/BBMgr_SkipMPF_No_OMAP.h"
#include "schemes/partition/BBMgr_SkipMPF_OMAP.h"
#include "schemes/partition/BBMgr_SkipMPF_V21.h"
#include "schemes/partition/BBMgr_Skip_iMX51_2Kpage.h"
#include "schemes/table/BBMgr_MixedStyleMPF.h"

namespace {

using regtest::Row;

class TableWritingRegistryTest : public regtest::RegistryRowTest {};

TEST_P(TableWritingRegistryTest, TheRowAnswersEveryQueryAndTheObjectEndsWithItsTrace) { ExpectRow(); }

INSTANTIATE_TEST_SUITE_P(
    Rows, TableWritingRegistryTest,
    ::testing::Values(
        Row{BBMgr_SkipMPF_OMAP::kId, "Skip with Partition style", "BBMgr_SkipMPF_OMAP.cpp",
            "    Skip with Partition style     \tID=0x78  FileName=BBMgr_SkipMPF_OMAP.cpp\n",
            "BBMgr_SkipMPF_OMAP: dtor\nBBMgr_Skip: dtor\nBadBlockMgr: dtor\n"},
        Row{BBMgr_SkipMPF_No_OMAP::kId, "Skip with Partition style", "BBMgr_SkipMPF_No_OMAP.cpp",
            "    Skip with Partition style     \tID=0x95  FileName=BBMgr_SkipMPF_No_OMAP.cpp\n",
            "BBMgr_SkipMPF_No_OMAP: dtor\nBBMgr_Skip: dtor\nBadBlockMgr: dtor\n"},
        Row{BBMgr_SkipMPF_V21::kId, "Skip with Partition V21 style", "BBMgr_SkipMPF_V21.cpp",
            "    Skip with Partition V21 style \tID=0xD7  FileName=BBMgr_SkipMPF_V21.cpp\n",
            "BBMgr_SkipMPF_V21: dtor\nBBMgr_Skip: dtor\nBadBlockMgr: dtor\n"},
        Row{BBMgr_Skip_iMX51_2Kpage::kId, "Skip_iMX51_2Kpage", "BBMgr_Skip_iMX51_2Kpage.cpp",
            "    Skip_iMX51_2Kpage             \tID=0xC5  FileName=BBMgr_Skip_iMX51_2Kpage.cpp\n",
            "BBMgr_Skip_iMX51_2Kpage: dtor\nBBMgr_Skip: dtor\nBadBlockMgr: dtor\n"},
        Row{BBMgr_MPF_BTTS::kId, "Skip MPF BTSS", "BBMgr_MPF_BTTS.cpp",
            "    Skip MPF BTSS                 \tID=0xED  FileName=BBMgr_MPF_BTTS.cpp  \n",
            "BBMgr_MPF_BTTS: dtor\nBBMgr_Qualcomm: dtor\nBBMgr_Skip: dtor\nBadBlockMgr: dtor\n"},
        Row{BBMgr_MixedStyleMPF::kId, "Mixed style Multiple Partition", "BBMgr_MixedStyleMPF.cpp",
            "    Mixed style Multiple Partition\tID=0x9C  FileName=BBMgr_MixedStyleMPF.cpp\n",
            "BBMgr_MixedStyleMPF: dtor\nBadBlockMgr: dtor\n"}),
    [](const auto& info) { return "Id" + std::to_string(info.param.id); });

}  // namespace
