#pragma once
#include "HostMemory.h"
#include "schemes/partition/QmpPartitionScheme.h"

// QMP partitions, each skipping its bad blocks from its start; page 0 of every block of the last used
// partition (unless it starts where the first does) carries the socket's flash bad-block table ("Bbt0",
// entries of 2,048 blocks in the first 512 bytes) with the i.MX controller's Reed-Solomon parity. The mark
// pages of initial bad blocks are filled with zeros.
class BBMgr_NFC_GMPF_LinBBT : public QmpPartitionScheme<BBMgr_NFC_GMPF_LinBBT> {
 public:
  static constexpr u32 kId = 160;
  static const PartitionSchemeForm kForm;
  static constexpr u32 kTableMaxBlocks = 2048;
  static constexpr u32 kSectorBytes = 528;
  using QmpPartitionScheme::QmpPartitionScheme;
  static const QmpSettingsForm& SettingsForm() { return kGenericMpfSettings; }
  ~BBMgr_NFC_GMPF_LinBBT() override;

  void Initialize() override;
  void BlockNumTranslate(u32 logBlk, u32 phys[MAX_SOCKET_NUM]) override;
  void PageDataGet(u32 blk, u32 page, DATA_MODE_E& mode, u8* data[MAX_SOCKET_NUM], ImagePageInfo& window) override;
  void PageDataGetRead(u32 blk, u32 page, u8*& dst, ImagePageInfo& window) override;
  bool BadBlocksReadNotify() override;
  int FillBadBlocksWithZeros() override;

 private:
  void GeometryCheck() const;
  void FindTableBlock();
  void BuildTable(int dut);

  HostMem<u8> m_pBBTPage[MAX_SOCKET_NUM];
  u32 m_BBTBlock = 0;  // the first logical block whose page 0 carries the table; m_dev_blocks: none
};
