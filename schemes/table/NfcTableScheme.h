#pragma once

#include "HostMemory.h"
#include "bbm/BBMgr_Qualcomm.h"
#include "bbm/MarkTables.h"
#include "bbm/Partitions.h"

// QMP partitions whose last used one holds each socket's flash bad-block table for an i.MX NAND controller in
// page 0 of the device's last logical block ("Bbt0"). That block goes to the highest good block of the table
// partition and is written before the image; a power-up may take the bad blocks from the tables found in the
// last four blocks. The members differ in where the table page comes from and how it is laid out.
class NfcTableScheme : public BBMgr_Qualcomm {
 public:
  static constexpr u32 kPartitions = 16;

  // What the members set apart without code of their own.
  struct Traits {
    const char* preProgLine;  // "%d" the table block
    bool mirror;              // a mirror table in the block before the device's last
    bool tablePartitionFromTop;
    u32 debugPreset;     // "Debug Messages in Eventlog" until it is read
    u32 foundLineLevel;  // the debug level from which a found table is posted
  };

  template <class... Params>
  NfcTableScheme(const char* srcFile, const Traits& traits, Params... params)
      : BBMgr_Qualcomm(params...), m_srcFile(srcFile), m_traits(traits) {
    m_DebugLevel = traits.debugPreset;
  }

  void Initialize() override;
  void BlockNumTranslate(u32 logBlk, u32 phys[MAX_SOCKET_NUM]) override;
  u32 NumBlocksProgGet() override;
  u32 NumBlocksReadGet() override;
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
  static constexpr u8 kTableVersion = 0x01;
  static constexpr u8 kErased = 0xFF;
  static constexpr u32 kSearchedBlocks = 4;

  // The build line, and the settings read before the device's.
  virtual void Announce() = 0;
  // Refuses a device whose table page cannot hold the entries of every block.
  virtual void GeometryCheck() const = 0;
  // Where a table page read back carries its pattern, and its entry byte j.
  virtual u32 SignatureOffset() const = 0;
  virtual u32 EntryByteAt(u32 j) const = 0;
  // Whether the partitions and the mapped blocks go to the event log after the scan.
  virtual bool MapReportsWanted() { return true; }
  // Before the table pages of search index `index` are looked at, and for each socket's page.
  virtual void AnnounceSearch(int index, u32 blk) = 0;
  virtual void PagePosted(int, u32, int, const u8*) {}
  // A table read back lists the block it was read from as bad.
  virtual void OwnBlockListed(int dut, u32 blk, int index) = 0;

  [[noreturn]] void Refuse(u32 code, u16 line, const char* msg) const { Fail(code, line, m_srcFile, msg); }
  void Post(const char* format, ...) __attribute__((format(printf, 2, 3)));
  void ReadDebugLevel() { m_FlashProgAPI_p->SFValueGet("Debug Messages in Eventlog", &m_DebugLevel); }
  // Erase and program of the device's last logical block on or off.
  void TableBlockEnables(u32 value);

  const char* const m_srcFile;
  HostMem<u8> m_pBBTPage[MAX_SOCKET_NUM];
  u32 m_BBTEnabled = 0;
  u32 m_DebugLevel = 0;

 private:
  void ReadPartitions();
  void SelectBlocks();
  bool HasTablePartition() const { return m_BBTEnabled == 0 && m_MaxPartitions != 0; }
  u32 TablePartition() const { return m_MaxPartitions - 1; }
  void MapBlocks();
  void PlaceTables(int dut);
  void PrintPartitionTable(int dut, u32 k);
  void PrintMappedBlocks(int dut);

  void ReadTablePage(int dut, const u16* words);
  void TakeEntries(int dut, u32 blk, int index);

  const Traits& m_traits;
  PartitionSettings<kPartitions> m_parts;
  PartitionMaps m_maps;
  MarkCodeTable m_marks;
  HostMem<u8> m_readBytes;  // a page read back as bus bytes
  HostMem<u8> m_BadBlockInfo_p;
  int m_TableFoundPage = -1;
  u32 m_TableFoundBlock[MAX_SOCKET_NUM] = {kNoBlock, kNoBlock, kNoBlock, kNoBlock};
  u32 m_MaxPartitions = 0;
};
