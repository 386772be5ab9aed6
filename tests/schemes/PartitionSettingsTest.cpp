// The shared partition readers as the later partition schemes use them: other table sizes and names.
#include <gtest/gtest.h>

#include "PartitionLayout.h"
#include "SchemeRig.h"
#include "bbm/BBMgr_Qualcomm.h"
#include "bbm/Partitions.h"

namespace {

class ReaderProbe : public BBMgr_Qualcomm {
 public:
  using BBMgr_Qualcomm::BBMgr_Qualcomm;
  using BadBlockMgr::ConstructInPool;
  using BadBlockMgr::QmpPartitionsRead;
  using BadBlockMgr::SmpPartitionsRead;

  u32 start[4] = {}, end[4] = {}, length[4] = {}, blocks[4] = {};
  PartitionArrays Arrays() { return {start, end, length, blocks, 4}; }
};

class PartitionSettingsTest : public rig::SchemeRig {
 protected:
  void SetUp() override {
    probe = MakeScheme<ReaderProbe>();
  }
  ReaderProbe* probe = nullptr;
};

TEST_F(PartitionSettingsTest, QmpNamesFollowTheFormsPrefixAndFirstNumber) {
  const BadBlockMgr::QmpSettingsForm numbered = {"IMP Partition", 0};
  for (u32 n = 0; n < 2; ++n) {
    const std::string name = "IMP Partition " + std::to_string(n);
    host.SetFeature(name + " Start", 10 * n);
    host.SetFeature(name + " End", 10 * n + 9);
    host.SetFeature(name + " Length", 5);
  }
  probe->QmpPartitionsRead(probe->Arrays(), 2, numbered);
  EXPECT_EQ(probe->start[1], 10u);
  EXPECT_EQ(probe->blocks[1], 10u);
  EXPECT_HOST_ERROR(probe->QmpPartitionsRead(probe->Arrays(), 3, numbered), ALG_ERR_SETTING,
                    "Missing parameter: IMP Partition 2 Start");
}

TEST_F(PartitionSettingsTest, AQmpStartOutsideTheDeviceIsRefusedBeforeAnyBlockIsSelected) {
  host.SetFeature("QMP Partition 1 Start", 0x7FFFFFFF);
  host.SetFeature("QMP Partition 1 End", 10);
  host.SetFeature("QMP Partition 1 Length", 1);
  EXPECT_HOST_ERROR(probe->QmpPartitionsRead(probe->Arrays(), 1, BadBlockMgr::kQmpPartitionSettings), ALG_ERR_SETTING,
                    "Partition 1 Start Address 2147483647 exceeds device size.");
}

// A used entry's End must name a device block: the maps hold one entry per block.
TEST_F(PartitionSettingsTest, AUsedQmpEntrysEndOnOrPastTheBlockCountIsRefused) {
  for (u32 end : {geometry.devBlocks, 0xFFFFFFFFu}) {
    SCOPED_TRACE(end);
    parttest::SetQmpPartitions(host, {{0, end, 1}});
    EXPECT_HOST_ERROR(probe->QmpPartitionsRead(probe->Arrays(), 1, BadBlockMgr::kQmpPartitionSettings), ALG_ERR_SETTING,
                      "Partition End Address exceeds device size.");
  }
}

TEST_F(PartitionSettingsTest, AnUnusedQmpEntrysValuesTakeNoPartInTheRangeTests) {
  parttest::SetQmpPartitions(host, {{0, 9, 4}});
  host.SetFeature("QMP Partition 2 End", 5000);
  host.SetFeature("QMP Partition 2 Length", 0xFFFFFFFF);
  for (const BadBlockMgr::QmpSettingsForm* form :
       {&BadBlockMgr::kQmpPartitionSettings, &BadBlockMgr::kGenericMpfSettings})
    probe->QmpPartitionsRead(probe->Arrays(), 2, *form);
  EXPECT_EQ(probe->end[1], 5000u);
}

TEST_F(PartitionSettingsTest, NoReaderWritesPastTheSchemesTable) {
  EXPECT_HOST_ERROR(probe->QmpPartitionsRead(probe->Arrays(), 5, BadBlockMgr::kQmpPartitionSettings), ALG_ERR_SETTING,
                    "5 partitions asked for, at most 4 supported.");
  host.SetFeature("SMP Partition Number", 5);
  EXPECT_HOST_ERROR(probe->SmpPartitionsRead(probe->Arrays()), ALG_ERR_SETTING,
                    "\"SMP Partition Number\" is 5, at most 4 partitions are supported.");
}

}  // namespace
