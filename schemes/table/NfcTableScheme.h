#pragma once
#include <array>

#include "HostMemory.h"
#include "bbm/BBMgr_Qualcomm.h"
#include "bbm/MarkTables.h"
#include "bbm/Partitions.h"

// QMP partitions whose last used one holds each socket's generated flash bad-block tables for an i.MX NAND
// controller: page 0 of the device's last logical block carries "Bbt0", the block before it the mirror
// "1tbB", in the controller's 528-byte sectors (entries of 2,048 blocks, then the sector's parity). The last
// logical block goes to the highest good block of that partition and is written before the image; a power-up
// may take the bad blocks from the tables found in the last four blocks. The members differ in the parity.
class NfcTableScheme : public BBMgr_Qualcomm {
 public:
  static constexpr u32 kPartitions = 16;
  static constexpr u32 kSectorBytes = 528;
  static constexpr u32 kTableMaxBlocks = 4096;
  static constexpr u32 kPresetBytes = 9;
  enum Table : u32 { kMain = 1, kMirror = 2 };  // counted back from the device's end

  struct Form {
    const char* buildName;  // of the build line
    const char* srcFile;
    u32 parityBytes;  // a sector's parity, stored from the sector's byte 519
    // Per table (main, mirror): the bytes preset from byte 519, and what the parity of the preset sector 0 must
    // be (parityBytes of them).
    std::array<u8, kPresetBytes> presets[2];
    std::array<u8, kPresetBytes> blankParity[2];
  };

  template <class... Params>
  explicit NfcTableScheme(const Form& form, Params... params) : BBMgr_Qualcomm(params...), m_form(form) {}

  void Initialize() override;
  void BlockNumTranslate(u32 logBlk, u32 phys[MAX_SOCKET_NUM]) override;
  u32 NumBlocksProgGet() override;
  u32 NumBlocksReadGet() override;
  void PageDataGet(u32 blk, u32 page, DATA_MODE_E& mode, u8* data[MAX_SOCKET_NUM], ImagePageInfo& window) override;
  bool BadBlocksReadNotify() override;
  bool HasSpecialBBmark() override;
  u16* GetSpecialBBmark() override;
  int GetNumBlocksPreProg() override;
  u32 GetPreProgBlock(u32 index, u32 phys[MAX_SOCKET_NUM]) override;
  int BB_QueryStyle() override;
  int BB_InitialHandleBBMark() override;
  int BB_TableQueryPage(int index, int& blk, int& page) override;
  int BB_TableAnalyzeResult(int index, u16* buf[MAX_SOCKET_NUM]) override;
  int BB_TableGetNumPages() override;
  bool BB_GetBadBlockInfo(u8* info) override;

 protected:
  // The parity of the sector at page + offset into out[0 .. parityBytes - 1].
  virtual void SectorParity(const u8* page, u32 offset, u8* out) const = 0;

 private:
  [[noreturn]] void Refuse(u32 code, u16 line, const char* msg) const { Fail(code, line, m_form.srcFile, msg); }
  void Post(const char* format, ...) __attribute__((format(printf, 2, 3)));
  void GeometryCheck() const;
  void ReadPartitions();
  void SelectBlocks();
  bool HasTablePartition() const { return m_BBTEnabled == 0 && m_MaxPartitions != 0; }
  u32 TablePartition() const { return m_MaxPartitions - 1; }
  void MapBlocks();
  void PlaceTables(int dut);
  void PrintPartitionTable(int dut, u32 k);
  void PrintMappedBlocks(int dut);

  void BuildTable(int dut, Table which, u8* page);
  void SelfCheck(Table which, u8* page);
  void AddEntries(int dut, Table which, u8* page);
  void StoreParities(u8* page);
  void ReadTablePage(int dut, const u16* words);
  void TakeEntries(int dut, u32 blk, int index);
  void EnableTableBlock();

  const Form& m_form;
  PartitionSettings<kPartitions> m_parts;
  PartitionMaps m_maps;
  MarkCodeTable m_marks;
  HostMem<u8> m_pBBTPage[MAX_SOCKET_NUM];
  HostMem<u8> m_readBytes;  // a page read back as bus bytes
  HostMem<u8> m_BadBlockInfo_p;
  int m_TableFoundPage = -1;
  u32 m_TableFoundBlock[MAX_SOCKET_NUM] = {kNoBlock, kNoBlock, kNoBlock, kNoBlock};
  u32 m_MaxPartitions = 0;
  u32 m_BBTEnabled = 0;
  u32 m_DebugLevel = 1;
};
