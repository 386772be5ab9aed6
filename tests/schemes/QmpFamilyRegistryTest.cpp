// The registry rows of the QMP schemes with numbered partitions, a valid page count, a main-area mark and
// XOR-remapped blocks.
#include <gtest/gtest.h>

#include <string>

#include "RegistryRowTest.h"
#include "schemes/partition/BBMgr_BH200_Broadcom.h"
#include "schemes/partition/BBMgr_HarmanMPF_V2.h"
#include "schemes/partition/BBMgr_NC_L300_04.h"
#include "schemes/partition/BBMgr_QMP_spBBM.h"
#include "schemes/partition/BBMgr_QualcommMPF_21.h"

namespace {

using regtest::Row;

// The fixture adds nothing to its base. The separate name gives these rows a suite of their own.
class QmpFamilyRegistryTest : public regtest::RegistryRowTest {};

// The checks live in the base class, so a new scheme needs a new Row and no new test code.
TEST_P(QmpFamilyRegistryTest, TheRowAnswersEveryQueryAndTheObjectEndsWithItsTrace) { ExpectRow(); }

// The listing line pads the display name to 30 columns and the file name to 20, and longer ones
// run on unpadded, so the blanks in these strings count. The last string lists the destructor
// traces in C++ order, derived class first. BBMgr_QMP_spBBM has five of them where the other rows
// have four, because it also passes through BBMgr_QualcommMPF. Identifiers appear in decimal in
// the test names, so 0x73 becomes Id115.
INSTANTIATE_TEST_SUITE_P(
    Rows, QmpFamilyRegistryTest,
    ::testing::Values(
        Row{BBMgr_QualcommMPF_21::kId, "Qualcomm Multiple Partition v2.1", "BBMgr_QualcommMPF_21.cpp",
            "    Qualcomm Multiple Partition v2.1\tID=0x73  FileName=BBMgr_QualcommMPF_21.cpp\n",
            "BBMgr_QualcommMPF_21: dtor\nBBMgr_Qualcomm: dtor\nBBMgr_Skip: dtor\nBadBlockMgr: dtor\n"},
        Row{BBMgr_NC_L300_04::kId, "NComputing L300 0.4", "BBMgr_NC_L300_04.cpp",
            "    NComputing L300 0.4           \tID=0xB6  FileName=BBMgr_NC_L300_04.cpp\n",
            "BBMgr_NC_L300_04: dtor\nBBMgr_Qualcomm: dtor\nBBMgr_Skip: dtor\nBadBlockMgr: dtor\n"},
        Row{BBMgr_HarmanMPF_V2::kId, "Harman Multiple Partition V2 style", "BBMgr_HarmanMPF_V2.cpp",
            "    Harman Multiple Partition V2 style\tID=0xDD  FileName=BBMgr_HarmanMPF_V2.cpp\n",
            "BBMgr_HarmanMPF_V2: dtor\nBBMgr_Qualcomm: dtor\nBBMgr_Skip: dtor\nBadBlockMgr: dtor\n"},
        Row{BBMgr_QMP_spBBM::kId, "QMP with Special BB Mark", "BBMgr_QMP_spBBM.cpp",
            "    QMP with Special BB Mark      \tID=0xDB  FileName=BBMgr_QMP_spBBM.cpp \n",
            "BBMgr_QMP_spBBM Destruct()\nBBMgr_QualcommMPF: dtor\nBBMgr_Qualcomm: dtor\nBBMgr_Skip: dtor\n"
            "BadBlockMgr: dtor\n"},
        Row{BBMgr_BH200_Broadcom::kId, "BroadCom XOR Remapping", "BBMgr_BH200_Broadcom.cpp",
            "    BroadCom XOR Remapping        \tID=0x56  FileName=BBMgr_BH200_Broadcom.cpp\n",
            "BBMgr_BH200_Broadcom: dtor\nBBMgr_Qualcomm: dtor\nBBMgr_Skip: dtor\nBadBlockMgr: dtor\n"}),
    [](const auto& info) { return "Id" + std::to_string(info.param.id); });

}  // namespace
