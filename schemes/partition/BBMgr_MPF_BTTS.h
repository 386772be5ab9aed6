#pragma once
#include "bbm/BBMgr_Qualcomm.h"
#include "bbm/Partitions.h"

// The image over the 16 "QMP Partition" partitions, only their data blocks and block 0 programmed; the first
// four pages of block 0 carry, per socket, its bad-block list (pages 0 to 2) and a status page (page 3), each
// with a CRC-16 and BCH parity, built in the host's work space after every scan.
class BBMgr_MPF_BTTS : public BBMgr_Qualcomm {
 public:
  static constexpr u32 kId = 237;
  static constexpr u32 kPartitions = 16;
  // The one page layout the list and status pages have.
  static constexpr u32 kMainBytes = 2048;

  using BBMgr_Qualcomm::BBMgr_Qualcomm;
  static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params);

  void Initialize() override;
  void BlockNumTranslate(u32 logBlk, u32 phys[MAX_SOCKET_NUM]) override;
  u32 NumBlocksProgGet() override;
  void PageDataGet(u32 blk, u32 page, DATA_MODE_E& mode, u8* data[MAX_SOCKET_NUM], ImagePageInfo& window) override;
  bool BadBlocksReadNotify() override;
  ~BBMgr_MPF_BTTS() override;

 private:
  void ReadAttributes();
  void GeometryCheck() const;
  void SelectBlocks() const;
  void MapBlocks();
  void BuildPages(int dut);
  u8* ListPage(int dut) const;
  u8* StatusPage(int dut) const;

  PartitionSettings<kPartitions> m_parts;
  u32 m_dwPartAttr[kPartitions] = {};  // read, without further effect
  PartitionMaps m_maps;
  u8* m_pWorkSpace = nullptr;  // per socket its list page, then its status page
};
