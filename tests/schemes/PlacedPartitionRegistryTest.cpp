// The registry rows of the partition schemes that place their partitions by fixed rules: boot table pairs,
// fixed boot, tokens and OS partitions, a fixed boot area and packed MTD partitions.
#include <gtest/gtest.h>

#include <string>

#include "RegistryRowTest.h"
#include "schemes/partition/BBMgr_MTK_MTD_MP.h"
#include "schemes/partition/BBMgr_PalmMP.h"
#include "schemes/partition/BBMgr_PhoenixSkipType.h"
#include "schemes/partition/BBMgr_Skip_Partition_Table.h"

namespace {

using regtest::Row;

class PlacedPartitionRegistryTest : public regtest::RegistryRowTest {};

TEST_P(PlacedPartitionRegistryTest, TheRowAnswersEveryQueryAndTheObjectEndsWithItsTrace) { ExpectRow(); }

INSTANTIATE_TEST_SUITE_P(
    Rows, PlacedPartitionRegistryTest,
    ::testing::Values(Row{BBMgr_PalmMP::kId, "Palm MultiPartition", "BBMgr_Palm_MultiPartition.cpp",
                          "    Palm MultiPartition           \tID=0x5D  FileName=BBMgr_Palm_MultiPartition.cpp\n",
                          "BBMgr_PalmMP: dtor\nBadBlockMgr: dtor\n"},
                      Row{BBMgr_Skip_Partition_Table::kId, "Skip in Partitions with Table",
                          "BBMgr_Skip_Partition_Table.cpp",
                          "    Skip in Partitions with Table \tID=0xB7  FileName=BBMgr_Skip_Partition_Table.cpp\n",
                          "BBMgr_Skip_Partition_Table: dtor\nBadBlockMgr: dtor\n"},
                      Row{BBMgr_PhoenixSkipType::kId, "Mixed style Multiple Partition", "BBMgr_PhoenixSkipType.cpp",
                          "    Mixed style Multiple Partition\tID=0xCB  FileName=BBMgr_PhoenixSkipType.cpp\n",
                          "BBMgr_PhoenixSkipType: dtor\nBBMgr_Skip: dtor\nBadBlockMgr: dtor\n"},
                      Row{BBMgr_MTK_MTD_MP::kId, "MTK_MTD_MP", "BBMgr_MTK_MTD_MP.cpp",
                          "    MTK_MTD_MP                    \tID=0xD5  FileName=BBMgr_MTK_MTD_MP.cpp\n",
                          "BBMgr_MTK_MTD_MP: dtor\nBadBlockMgr: dtor\n"}),
    [](const auto& info) { return "Id" + std::to_string(info.param.id); });

}  // namespace
