#pragma once
// The abstract bad-block handling scheme: the one face a scheme shows to StdNand, the registry of schemes and
// the per-socket bad-block lists. The toolkit schemes are assembled from lives in the bbm/ headers of its
// parts (declared at the end of the class).
#include <cstddef>
#include <memory>
#include <string>

#include "AlgErrors.h"
#include "HostMemory.h"
#include "ImagePageInfo.h"
#include "ProgAPI.h"
#include "Types.h"

enum SPECIAL_BBMARK_E : u16 {
  SPMARK_NO_CHECK = 0,
  SPMARK_WORD_FF_GOOD = 1,
  SPMARK_WORD_NOTFF_BAD = 2,
  SPMARK_BYTE1_FF_GOOD = 3,
  SPMARK_BYTE1_NOTFF_BAD = 4,
  SPMARK_BYTE0_FF_GOOD = 5,
  SPMARK_BYTE0_NOTFF_BAD = 6,
  SPMARK_END = 15,
  // The names some scheme sources use for the same codes.
  SBBM_NO_CHECK = SPMARK_NO_CHECK,
  SBBM_WORD_FF_GOOD = SPMARK_WORD_FF_GOOD,
  SBBM_WORD_NOTFF_BAD = SPMARK_WORD_NOTFF_BAD,
  SBBM_BYTE1_FF_GOOD = SPMARK_BYTE1_FF_GOOD,
  SBBM_BYTE1_NOTFF_BAD = SPMARK_BYTE1_NOTFF_BAD,
  SBBM_BYTE0_FF_GOOD = SPMARK_BYTE0_FF_GOOD,
  SBBM_BYTE0_NOTFF_BAD = SPMARK_BYTE0_NOTFF_BAD,
  SBBM_END = SPMARK_END,
};

enum BBMARK_STYLE_E : int {
  BBMARK_DEFAULT = 0,
  BBMARK_PAGECHECK = 1,
  BBMARK_TABLE = 2,
};

class BadBlockMgr {
 public:
  struct BB_SCHEME_PARAMS {
    u32 dwDevBlocks;
    u32 dwImgBlocks;
    u32 dwPagesPerBlock;
    u32 dwBlkBadMax;
    u32 dwMainWords;
    u32 dwSpareWords;
    FlashProgAPI* pProgAPI;
    u8 ucBusWidth;
    u32 dwDieAvailStart;
    u32 dwDieImgStart;
    u32 dwDieAvailEnd;
    u32 dwDieImgEnd;
    u32 dwDevMaxUserSize;
  };

  enum DATA_MODE_E : u32 {
    DATA_MODE_GANG = 0,
    DATA_MODE_SET = 1,
  };

  struct BadBlkTable {
    u32 dwBlkNum;
    u32 dwReplBlk;
  };

  enum BB_SUPPORT_QUERY_E : u32 {
    BB_SUPPORT_QUERY_NAME = 0,
    BB_SUPPORT_QUERY_UNIQUE_ID = 1,
    BB_SUPPORT_QUERY_FILE_NAME = 2,
    BB_SUPPORT_QUERY_CONSTRUCTOR = 3,
  };

  enum ALIGNED_BUF_E : u32 { ALIGNED_BUF_POOL = 1 };

  using BBQueryFn = bool (*)(BB_SUPPORT_QUERY_E query, void** out);
  using BBSchemeCtor = BadBlockMgr* (*)(BB_SCHEME_PARAMS* params);

  static constexpr int kMaxBBSchemes = 256;
  // The most pool memory one scheme object may take; ConstructInPool holds every scheme to it and StdNand
  // checks that it fits the pool beside the algorithm and its hardware interface.
  static constexpr std::size_t kSchemeBudget = 0x3000;

  BadBlockMgr(u32 devBlocks, u32 imgBlocks, u32 pagesPerBlock, u32 blkBadMax, u32 mainWords, u32 spareWords,
              FlashProgAPI* api, u8 busBits, u32 dieAvailStart, u32 dieImgStart, u32 dieAvailEnd, u32 dieImgEnd,
              u32 devMaxUserSize, u32 bbmarkOffset);
  BadBlockMgr(const BadBlockMgr&) = delete;
  BadBlockMgr& operator=(const BadBlockMgr&) = delete;

  // Scheme objects live in LM_Phapi's aligned buffer pool.
  static void* operator new(std::size_t size, ALIGNED_BUF_E);
  // Reached only when a constructor reports an error: the buffer goes back to the pool.
  static void operator delete(void* p, ALIGNED_BUF_E);
  void DeleteObj();

  // --- the table of virtual operations; the order binds ---
  // StdNand calls each from its own operations, in the host's process; "socket" is the DUT index 0 to 3.

  // Once, right after GetBadBlockMarkOffset: a scheme reads its settings here, after the base.
  virtual void Initialize();
  // Each socket's physical block of logical block logBlk; asked only below NumBlocksProgGet() (program,
  // verify, erase, blank check) or NumBlocksReadGet() (read).
  virtual void BlockNumTranslate(u32 logBlk, u32 phys[MAX_SOCKET_NUM]) = 0;
  // The logical blocks program, verify, erase and blank check walk.
  virtual u32 NumBlocksProgGet() = 0;
  // The logical blocks a read walks (and a verify bounded like a read).
  virtual u32 NumBlocksReadGet() = 0;
  // Bus words programmed and verified for that page: the main area, and the spare area once initialised.
  virtual u32 NumWordsProgPerPageGet(u32 blk, u32 page);
  // Bus words read back for that page.
  virtual u32 NumWordsReadPerPageGet(u32 blk, u32 page);
  // The data to program or verify: one gang buffer in every entry, or per socket (null: that socket skips).
  virtual void PageDataGet(u32 blk, u32 page, DATA_MODE_E& mode, u8* data[MAX_SOCKET_NUM], ImagePageInfo& window);
  // Where in the window a page read back goes; null skips the page.
  virtual void PageDataGetRead(u32 blk, u32 page, u8*& dst, ImagePageInfo& window);
  // After each scan, per bad block in ascending order with the sockets it is bad on; nonzero fails with 553.
  virtual int ReportBadBlock(u16 dutMask, u32 blk);
  // The scan's per-block array (bit i: bad on socket i), after the ReportBadBlock calls; result unused.
  virtual int ReportBackBadBlock(u8* info);
  // New devices: after each scan, before the first ReportBadBlock; empties the lists.
  virtual void NewDevicesNotify();
  // All bad blocks reported; true when a socket report was answered "end" (StdNand then fails with 553).
  virtual bool BadBlocksReadNotify();
  // New image data: after Initialize and at the end of a read.
  virtual void NewImageDataNotify();
  // Before Initialize; nonzero (its low 8 bits) replaces StdNand's bad-block-mark offset.
  virtual u32 GetBadBlockMarkOffset();
  // After ReportBackBadBlock: the lists on the event log.
  virtual void PostBadBlockInfo();
  // At power-up: per socket a list of blocks to mark and the mark page; 2 = nothing to mark, 0 = StdNand
  // writes the marks, other = the blocks count as bad unwritten. The lists live until the clean-up.
  virtual int GetBlocksToMarkBad(int* counts, u32** lists, u8* markPage, int* markPageCount);
  // At power-down with the arrays GetBlocksToMarkBad filled.
  virtual void CleanUpGetBlocksToMarkBad(int* counts, u32** lists);
  // 1 = before programming, StdNand fills the first two pages of every initial bad block with 0x00.
  virtual int FillBadBlocksWithZeros();
  // 1 = such a block is erased before it is filled.
  virtual int EraseBadBlockBeforeFillWithZeros();
  // Asked anew at each use: true = GetSpecialBBmark's table replaces StdNand's mark checks.
  virtual bool HasSpecialBBmark();
  // The scheme's SPECIAL_BBMARK_E table, one code per spare bus word, ending with SPMARK_END.
  virtual u16* GetSpecialBBmark();
  // Blocks StdNand programs and verifies before the image.
  virtual int GetNumBlocksPreProg();
  // The index-th of them: each socket's physical block and its logical number (at or past the image's
  // blocks: StdNand passes it over).
  virtual u32 GetPreProgBlock(u32 index, u32 phys[MAX_SOCKET_NUM]);
  // Service: the skip walk from `from`; error 40 only for active sockets.
  virtual void BlockNumTranslate_Skip(u32 logBlk, u32 phys[MAX_SOCKET_NUM], u32 from);
  // Service: byte-order copy of n bytes in units of `width` bits (0: the bus); in place when dst is null.
  virtual void BBMgr_SwapEndian(u8* src, u32 n, u8* dst, u8 width);
  // True: the blank check asks PageDataGet what each page must hold instead of expecting 0xFF.
  virtual bool BBMDisturbBlankCheck();
  // Service: copies n 16-bit table entries read from the device for a bus of `width` bits.
  virtual void BBTable_Flexmemcpy(u8* dst, u8* src, u32 n, u8 width);
  // Once after Initialize when "bad block detection" is set: how the scan reads marks (BBMARK_STYLE_E).
  virtual int BB_QueryStyle();
  // Called first by a scheme-style scan; the result is not used.
  virtual int BB_InitialHandleBBMark();
  // Page-check style: the check-th page of block blk to read, with compare data and mask; 0 = none.
  virtual int BB_MarkQueryPage(int check, int blk, int& page, u16* compData, u16* compMask);
  // Page-check style: the page read for that check; low byte nonzero = bad; an active socket's bit in the
  // high byte ends the whole pass.
  virtual u16 BB_MarkAnalyzePageResult(int check, int blk, u16* result);
  // Page-check style: pages checked per block.
  virtual int BB_MarkGetNumPages(int blk);
  // Table style: the index-th device page holding the scheme's stored table.
  virtual int BB_TableQueryPage(int index, int& blk, int& page);
  // Table style: that page as read from each socket; 0 ends the table loop.
  virtual int BB_TableAnalyzeResult(int index, u16* buf[MAX_SOCKET_NUM]);
  // Table style: pages of the stored table.
  virtual int BB_TableGetNumPages();
  // After a page-check or table scan: fills StdNand's per-block socket masks; true = the default scan is skipped.
  virtual bool BB_GetBadBlockInfo(u8* info);
  // Not called by the system.
  virtual int GetPIValue(u32* value, u32 index);
  // The on-chip ECC setting StdNand applies while it works on block blk.
  virtual int QueryExpOnChipECCState(int blk);
  // True: erase goes block by block through BlockNumTranslate instead of erasing the whole device.
  virtual bool NeedBBMStyleErase();
  // Bit errors a verify allows per page of block blk; StdNand takes the smaller (unsigned), -1 = no limit.
  virtual int ErrorBitsAllowedPerSector(int blk);
  // Bit errors per block and socket on the state-machine and streaming paths; from 0x0FFFFFFF up = no limit.
  virtual int TotallyErrorBitsAllowedInBlock(int blk);
  // Ends through DeleteObj; a scheme's destructor writes its trace line and frees nothing by hand.
  virtual ~BadBlockMgr();

  // --- registry ---
  static int AddBBScheme(BBQueryFn query);
  static int GetAllBBSchemes();
  static bool GetBBSchemeCallBack(int id, BBQueryFn* out);
  static bool BBSchemeGetName(BBQueryFn query, const char** name);
  static bool BBSchemeContruct(BBQueryFn query, BB_SCHEME_PARAMS* params, BadBlockMgr** out);
  static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params, const char* sfName);
  // A freshly loaded module's registry is empty.
  static void RegistryClear();

  // --- services ---
  void SFValueGetPrivate(const char* name, u32* value, u16 line, const char* file);
  void MgrLogMsg(const char* text, int len);
  void UserDataSizeCheck(u32 maxBytes);
  u32 GetBadBlockTable(u32 nDUT, u32** out);
  static u32 SocketNumChange(u32 n) { return 5 - n; }

  static const char* const m_spec_func_RBA_start;
  static const char* const m_spec_func_RBA_size;
  static const char* const m_spec_func_UBA_start;
  static const char* const m_spec_func_BB_type;
  static const char* const m_spec_func_spare_area_type;
  static const char* const m_spec_func_needed_good_blk_start;
  static const char* const m_spec_func_needed_good_blk_size;

  // How a message shows DUT d (0 to 3).
  enum class SocketShown {
    Reversed,  // 4 - d, the number on the programmer
    Ordinal,   // d + 1
  };
  static u32 ShownSocket(int dut, SocketShown form);

  static constexpr u32 kNoBlock = 0xFFFFFFFFu;
  // A partition start that passes the entry over.
  static constexpr u32 kPartitionUnused = 0xFFFFFFFFu;

  // --- the partition settings readers; bbm/Partitions.h has the tables they fill ---
  struct PartitionTable;
  struct PartitionArrays;
  struct QmpSettingsForm;
  static const QmpSettingsForm kQmpPartitionSettings;
  // The same names, refused in the words of the schemes that take each partition's data blocks back in.
  static const QmpSettingsForm kGenericMpfSettings;

  // --- the toolkit: steps that take the scheme they serve, and components a scheme owns; each in its bbm/
  // header. Only schemes use them. ---
  class Translation;      // Translation.h: the skip walk, the replacement lookup
  class SchemeChecks;     // SchemeChecks.h: the bad-block limit, reserved and user areas, large-page devices
  class MarkTables;       // MarkTables.h: the mark-offset override
  class MarkCodeTable;    // MarkTables.h: a scheme's own mark-code table
  class Selection;        // Selection.h: the host's block selection
  template <u32 N>
  struct PartitionSettings;  // Partitions.h: a scheme's partition table
  class PartitionMaps;       // Partitions.h: per-socket partition maps
  class WorkSpace;           // WorkSpace.h: the host's work space
  class PageData;            // PageData.h: pages in the host window, per-socket pages
  class TwoBitTable;         // TwoBitTable.h: flash bad-block tables of two bits per block

 protected:
  // Every registered constructor builds through this; a scheme over the budget does not compile.
  template <class Scheme>
  static BadBlockMgr* ConstructInPool(BB_SCHEME_PARAMS* p) {
    static_assert(sizeof(Scheme) <= kSchemeBudget, "the scheme object must fit the scheme budget");
    return new (ALIGNED_BUF_POOL)
        Scheme(p->dwDevBlocks, p->dwImgBlocks, p->dwPagesPerBlock, p->dwBlkBadMax, p->dwMainWords, p->dwSpareWords,
               p->pProgAPI, p->ucBusWidth, p->dwDieAvailStart, p->dwDieImgStart, p->dwDieAvailEnd, p->dwDieImgEnd,
               p->dwDevMaxUserSize, 0);
  }
  // The deleting destructor's partner; DeleteObj is the way a scheme object ends.
  static void operator delete(void* p);

  [[noreturn]] static void HostFail(FlashProgAPI* host, u32 code, u16 line, const char* file, const char* msg);
  [[noreturn]] void Fail(u32 code, u16 line, const char* file, const char* msg) const;
  [[noreturn]] void FailF(u32 code, u16 line, const char* file, const char* format, ...) const
      __attribute__((format(printf, 5, 6)));

  // Posts the reason (in pieces when it is longer than a line) and reports DUT d to the host; true when the host
  // ends the operation.
  bool SocketFailReport(int dut, const char* format, ...) __attribute__((format(printf, 3, 4)));
  // `count` elements of host memory; error 553 "No Enough Memory!" when the host has none.
  template <class T>
  HostMem<T> HostMemGet(u32 count) const {
    HostMem<T> memory(m_FlashProgAPI_p, count);
    if (!memory) NoHostMemory();
    return memory;
  }

  // The mandatory Start, End and Length of table entries 0 to count - 1, each used partition checked as it
  // comes (QmpPartitions.cpp).
  void QmpPartitionsRead(const PartitionArrays& parts, u32 count, const QmpSettingsForm& form);
  // The unit of the "SMP Partition" Start, End and Length settings.
  enum class SmpUnit {
    Pages,      // Start / P, End / P, Length / P rounded up (P pages a block)
    MainBytes,  // Start / B, (End + 1) / B - 1, Length / B rounded up (B main-area bytes a block)
  };
  // "SMP Partition Number", then each partition read in the unit and converted into blocks and checked;
  // returns the number (SmpPartitions.cpp).
  u32 SmpPartitionsRead(const PartitionArrays& parts, SmpUnit unit = SmpUnit::Pages);
  // Refuses (error 553) a partition that is used after an unused one, lies before or across the previous one
  // or holds more data than its blocks; number is how the settings count the entry.
  void PartitionFitCheck(const PartitionTable& parts, u32 index, u32 number);

 private:
  [[noreturn]] void NoHostMemory() const;
  const char* BadBlockReason(int dut) const;
  std::string BadBlockLine(int dut, u32 bufferSize) const;
  void LogSpareAreaSetting();
  void AllocateLists();

 protected:
  u32 m_dev_blocks;
  u32 m_img_blocks;
  u32 m_die_avail_start;
  u32 m_die_img_start;
  u32 m_dev_max_user_size;
  u32 m_die_avail_end;
  u32 m_die_img_end;
  u32 m_pages_per_blk;
  u32 m_page_size;
  u32 m_mainarea_sz_words;
  u32 m_spare_sz_words;
  u32 m_page_sz_words;
  u32 m_mainarea_sz_bytes;
  u32 m_spare_sz_bytes;
  u32 m_page_bytes;
  u32 m_page_sz_bytes;
  u32 m_dev_word_size;
  u32 m_dev_data_width;
  u32 m_prog_spare_area;
  u32 m_blk_bad_max;
  u32 m_needed_good_blk_start;
  u32 m_needed_good_blk_size;
  u8 m_is_initialized;
  FlashProgAPI* m_FlashProgAPI_p;
  std::unique_ptr<BadBlkTable[]> m_pBadBlkTable[MAX_SOCKET_NUM];
  std::unique_ptr<u32[]> m_pBBTableBuf;
  u32 m_usBadBlkFound[MAX_SOCKET_NUM];
  u32 m_usBadBlkReported[MAX_SOCKET_NUM];
  u32 m_bbmark_offset;
  u32 m_post_info_cnt;

 private:
  // Entries of each list as allocated: a limit raised after Initialize must not write past them.
  u32 m_bad_list_entries;

  static BBQueryFn BBQ_Ptrs[kMaxBBSchemes];
  static int iNumBBQEntries;
};
