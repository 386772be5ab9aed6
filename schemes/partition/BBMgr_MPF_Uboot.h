#pragma once
#include <vector>

#include "bbm/TwoBitTable.h"
#include "schemes/partition/BBMgr_GenericMPF.h"

// The generic multiple-partition layout for a boot loader on an i.MX NAND controller: page 0 of the device's
// last block holds each socket's flash bad-block table ("Bbt0"), the block before it the mirror ("1tbB"), in
// the controller's interleaved sectors with Reed-Solomon parity; the scheme's detection reads the
// controller's marks.
class BBMgr_MPF_Uboot : public BBMgr_GenericMPF {
 public:
  static constexpr u32 kId = 184;
  // The one page layout the controller's sectors have.
  static constexpr u32 kMainBytes = 2048;
  static constexpr u32 kSpareBytes = 64;
  // The last blocks: a listed bad block there fails the socket; the last two hold the tables.
  static constexpr u32 kTableAreaBlocks = 4;
  static constexpr u32 kTableBlocks = 2;

  // Error 552 for a geometry other than an 8-bit bus with 2048 + 64-byte pages and at least the table area.
  template <class... Params>
  explicit BBMgr_MPF_Uboot(Params... params) : BBMgr_GenericMPF(params...) {
    Prepare();
  }
  static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params);

  void Initialize() override;
  void BlockNumTranslate(u32 logBlk, u32 phys[MAX_SOCKET_NUM]) override;
  void PageDataGet(u32 blk, u32 page, DATA_MODE_E& mode, u8* data[MAX_SOCKET_NUM], ImagePageInfo& window) override;
  bool BadBlocksReadNotify() override;
  int BB_QueryStyle() override;
  int BB_InitialHandleBBMark() override;
  int BB_MarkQueryPage(int check, int blk, int& page, u16* compData, u16* compMask) override;
  u16 BB_MarkAnalyzePageResult(int check, int blk, u16* result) override;
  int BB_MarkGetNumPages(int blk) override;
  bool BB_GetBadBlockInfo(u8* info) override;

 private:
  enum Table : u32 { kMain = 1, kMirror = 2 };  // counted back from the device's end
  void Prepare();
  u32 FirstTableBlock() const { return m_dev_blocks - kTableBlocks; }
  void TableBlocksOutsideThePartitions() const;
  void TableAreaCheck();
  // Each socket's table page, interleaved with its parity, in the socket's page buffer.
  void GetBBTable(Table which, DATA_MODE_E& mode, u8* data[MAX_SOCKET_NUM]);
  void GenerateBBTable(Table which, int dut);
  // The page in main and spare order to the controller's order: each 512-byte sector followed by its 16 spare
  // bytes, parity over the sector and the first seven of them.
  void InsertECCInPage(u8* interleaved) const;

  std::vector<u8> m_pBlankPage;
  std::vector<u8> m_pPageBuf;    // one page per socket
  std::vector<u8> m_pTablePage;  // the table page being built, main then spare
  TwoBitTable::PageCheck m_markCheck;
};
