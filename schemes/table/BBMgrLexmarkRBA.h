#pragma once
// The image stays in place; each socket's bad blocks are replaced, lowest first, by the blocks of a reserved
// area counted down from its end, whether or not those are bad themselves: translation follows the chain.
// Block 0 carries the socket's table, a header in page 0 and the entries in a later page, each with its
// sector's code in the spare area; a bad-block scan can read the entries back instead of the marks.
#include "HostMemory.h"
#include "bbm/BadBlockMgr.h"

class BBMgrLexmarkRBA : public BadBlockMgr {
 public:
  static constexpr u32 kId = 222;

  BBMgrLexmarkRBA(u32 devBlocks, u32 imgBlocks, u32 pagesPerBlock, u32 blkBadMax, u32 mainWords, u32 spareWords,
                  FlashProgAPI* api, u8 busBits, u32 dieAvailStart, u32 dieImgStart, u32 dieAvailEnd, u32 dieImgEnd,
                  u32 devMaxUserSize, u32 bbmarkOffset);
  static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params) { return ConstructInPool<BBMgrLexmarkRBA>(params); }

  void Initialize() override;
  void BlockNumTranslate(u32 logBlk, u32 phys[MAX_SOCKET_NUM]) override;
  u32 NumBlocksProgGet() override;
  u32 NumBlocksReadGet() override;
  void PageDataGet(u32 blk, u32 page, DATA_MODE_E& mode, u8* data[MAX_SOCKET_NUM], ImagePageInfo& window) override;
  void PageDataGetRead(u32 blk, u32 page, u8*& dst, ImagePageInfo& window) override;
  bool BadBlocksReadNotify() override;
  int BB_QueryStyle() override;
  int BB_InitialHandleBBMark() override;
  int BB_TableQueryPage(int index, int& blk, int& page) override;
  int BB_TableAnalyzeResult(int index, u16* buf[MAX_SOCKET_NUM]) override;
  int BB_TableGetNumPages() override;
  bool BB_GetBadBlockInfo(u8* info) override;
  int ErrorBitsAllowedPerSector(int blk) override;
  int TotallyErrorBitsAllowedInBlock(int blk) override;
  ~BBMgrLexmarkRBA() override;
  // The replacement chain; `from` is not used.
  virtual void BlockNumTranslate(u32 logBlk, u32 phys[MAX_SOCKET_NUM], u32 from);

 private:
  // Where a main-area size puts the table's entries: their page, their offset there and the sector whose
  // code the spare area carries.
  struct EntriesPlace {
    u32 page;
    u32 at;
    u32 sector;
  };
  // Null for a main area that gets no table pages.
  const EntriesPlace* EntriesPlaceGet() const;

  void FeaturesRead();
  void MandatoryRead(const char* name, u32* value) const;
  void ErrorBitsRead();
  void TableFitCheck() const;
  u64 EntryCapacity(const EntriesPlace* place) const;
  void BuffersGet();
  template <class T>
  HostMem<T> TableMemGet(u32 count) const;
  void TableImageBuild(int dut);
  u8* TablePageFill(int dut, u8* image, u32 page, const EntriesPlace& place);
  void SectorCodeWrite(u8* page, u32 sector) const;
  void StoredTableRead(int dut, const u16* words, const EntriesPlace& place);
  void Store32(u8* at, u32 value) const;
  u32 Load32(const u8* at) const;

  u32 m_reserved_blocks;
  u32 m_reserved_end;
  u32 m_swap_mode = 2;
  HostMem<u8> m_pTablePage[MAX_SOCKET_NUM];
  HostMem<u32> m_pReplaceBlk[MAX_SOCKET_NUM];
  u32 m_manufactory_id = 255;
  u32 m_device_id = 255;
  u32 m_table_offset = 0;
  int m_table_read[MAX_SOCKET_NUM] = {-1, -1, -1, -1};
  HostMem<u8> m_BadBlockInfo_p;
  HostMem<u8> m_pOutPage[MAX_SOCKET_NUM];
  int m_max_error_bits = -1;
  int m_no_err_start = 0;
  int m_no_err_blocks = 0;
};
