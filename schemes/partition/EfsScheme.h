#pragma once
// The EFS family: a boot/code partition placed from block 0 over the good blocks, the image's file-system
// part moved to the device's file-system start and placed from there, and the blocks between them padding
// that absorbs the boot partition's bad blocks. Members differ in how they map the padding and in the checks
// a socket must pass at power-up.
#include <string>

#include "bbm/BBMgr_Qualcomm.h"
#include "bbm/Partitions.h"

struct EfsForm {
  enum class Padding {
    Unmapped,  // no physical block
    Walked,    // the boot walk goes on below the device FS start; a block reaching it is not erased
  };
  Padding padding;
  // Entries above the limit (entries, shown socket, limit); with overPadding also entries above the padding.
  const char* tooManyFormat;
  bool tooManyOverPadding;
  bool devStartMustBeGood;
};

class EfsScheme : public BBMgr_Qualcomm {
 public:
  using BBMgr_Qualcomm::BBMgr_Qualcomm;
  void Initialize() override;
  // A logical block without a physical block takes the one of the last block before the image FS start.
  void BlockNumTranslate(u32 logBlk, u32 phys[MAX_SOCKET_NUM]) override;
  bool BadBlocksReadNotify() override;

 protected:
  virtual const EfsForm& Form() const = 0;

 private:
  // The line DUT d fails with, formatted, or empty when it passes.
  std::string FailedCheck(int dut) const;
  void MapBlocks();
  void MapPadding(u32 logBlk, u32 phys[MAX_SOCKET_NUM]) const;
  // The k-th good block at or after the device FS start; error 553 when a socket has none.
  void MapFileSystem(u32 k, u32 phys[MAX_SOCKET_NUM]) const;

  u32 m_dwEFSImageStart = 1023;
  u32 m_dwEFSDevStart = 1023;
  u32 m_dwEFSPadding = 0;
  u32 m_dwEFSBootSize = 900;
  PartitionMaps m_maps;
};
