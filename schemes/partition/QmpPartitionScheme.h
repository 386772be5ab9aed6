#pragma once
#include "bbm/BBMgr_Qualcomm.h"
#include "schemes/partition/PartitionSkipScheme.h"

// The QMP family: 16 partitions in device blocks, every entry read and walked, a Start of all ones marking an
// unused one. A member that names its settings otherwise brings its own SettingsForm.
template <class Scheme>
class QmpPartitionScheme : public PartitionSkipScheme<Scheme, BBMgr_Qualcomm, 16> {
  using Family = PartitionSkipScheme<Scheme, BBMgr_Qualcomm, 16>;

 public:
  using Family::Family;
  static const BadBlockMgr::QmpSettingsForm& SettingsForm() { return BadBlockMgr::kQmpPartitionSettings; }

  u32 ReadPartitions() {
    this->QmpPartitionsRead(this->m_parts.Arrays(), Family::kPartitions, Scheme::SettingsForm());
    return Family::kPartitions;
  }
};

// The socket line of the QMP copies that show the socket as "DUT".
constexpr const char* kQmpNotEnoughOnDut = "Not enough blocks in partition %d on DUT%d \n";
