#pragma once
// The abstract bad-block handling scheme: the one face a scheme shows to StdNand, the registry of schemes,
// and the steps schemes share.
#include <cstddef>
#include <memory>
#include <string>

#include "AlgErrors.h"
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
  virtual void Initialize();
  virtual void BlockNumTranslate(u32 logBlk, u32 phys[MAX_SOCKET_NUM]) = 0;
  virtual u32 NumBlocksProgGet() = 0;
  virtual u32 NumBlocksReadGet() = 0;
  virtual u32 NumWordsProgPerPageGet(u32 blk, u32 page);
  virtual u32 NumWordsReadPerPageGet(u32 blk, u32 page);
  virtual void PageDataGet(u32 blk, u32 page, DATA_MODE_E& mode, u8* data[MAX_SOCKET_NUM], ImagePageInfo& window);
  virtual void PageDataGetRead(u32 blk, u32 page, u8*& dst, ImagePageInfo& window);
  virtual int ReportBadBlock(u16 dutMask, u32 blk);
  virtual int ReportBackBadBlock(u8* info);
  virtual void NewDevicesNotify();
  virtual bool BadBlocksReadNotify();
  virtual void NewImageDataNotify();
  virtual u32 GetBadBlockMarkOffset();
  virtual void PostBadBlockInfo();
  virtual int GetBlocksToMarkBad(int* counts, u32** lists, u8* markPage, int* markPageCount);
  virtual void CleanUpGetBlocksToMarkBad(int* counts, u32** lists);
  virtual int FillBadBlocksWithZeros();
  virtual int EraseBadBlockBeforeFillWithZeros();
  virtual bool HasSpecialBBmark();
  virtual u16* GetSpecialBBmark();
  virtual int GetNumBlocksPreProg();
  virtual u32 GetPreProgBlock(u32 index, u32 phys[MAX_SOCKET_NUM]);
  virtual void BlockNumTranslate_Skip(u32 logBlk, u32 phys[MAX_SOCKET_NUM], u32 from);
  virtual void BBMgr_SwapEndian(u8* src, u32 n, u8* dst, u8 width);
  virtual bool BBMDisturbBlankCheck();
  virtual void BBTable_Flexmemcpy(u8* dst, u8* src, u32 n, u8 width);
  virtual int BB_QueryStyle();
  virtual int BB_InitialHandleBBMark();
  virtual int BB_MarkQueryPage(int check, int blk, int& page, u16* compData, u16* compMask);
  virtual u16 BB_MarkAnalyzePageResult(int check, int blk, u16* result);
  virtual int BB_MarkGetNumPages(int blk);
  virtual int BB_TableQueryPage(int index, int& blk, int& page);
  virtual int BB_TableAnalyzeResult(int index, u16* buf[MAX_SOCKET_NUM]);
  virtual int BB_TableGetNumPages();
  virtual bool BB_GetBadBlockInfo(u8* info);
  virtual int GetPIValue(u32* value, u32 index);
  virtual int QueryExpOnChipECCState(int blk);
  virtual bool NeedBBMStyleErase();
  virtual int ErrorBitsAllowedPerSector(int blk);
  virtual int TotallyErrorBitsAllowedInBlock(int blk);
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

  // A view of a scheme's partition arrays; a start of kPartitionUnused passes the entry over.
  struct PartitionTable {
    const u32* start;
    const u32* end;  // inclusive
    const u32* length;
    u32 count;
  };
  static constexpr u32 kPartitionUnused = 0xFFFFFFFFu;
  static constexpr u32 kNoBlock = 0xFFFFFFFFu;

  // The checks of RBA_UBA_Check, one bit each, in the order they run.
  enum RBA_UBA_CHECK_E : u32 {
    RBA_UBA_IMAGE_IN_DEVICE = 1u << 0,
    RBA_UBA_UBA_IN_DEVICE = 1u << 1,
    RBA_UBA_RBA_IN_DEVICE = 1u << 2,
    RBA_UBA_RBA_AT_END = 1u << 3,
    RBA_UBA_UBA_OUTSIDE_RBA = 1u << 4,
    RBA_UBA_SECOND_ABOVE_UBA = 1u << 5,
    RBA_UBA_SECOND_BELOW_RBA = 1u << 6,
    RBA_UBA_ALL = 0x7Fu,
  };
  struct RbaUbaArea {
    u32 rbaStart;
    u32 rbaSize;
    u32 ubaStart;
    u32 secondPartStart;  // only for the two second-partition checks
  };

  enum class SpareSizeUnit { Bytes, Words };

  struct MarkOffsetRule {
    u32 value;   // of "Bad Block Marker Offset"
    u32 offset;  // the mark offset it selects
  };

  // The forms of a scheme's own mark-code table.
  struct SpecialBBmarkForm {
    u32 entries;           // SPMARK_END included; 0 = one entry per spare-area byte
    bool offsetMandatory;  // "Bad Block Marker Offset" must be given
    bool readValid;        // "Special BB Mark Valid" decides whether the offset entry is set
    bool word5Always;      // else word 5 only on 512-byte main areas
    u16 codeForOtherMask;  // 16-bit bus, "Bad Block Mark Masks" other than 0, 1, 2
  };
  static const SpecialBBmarkForm kMarkTableSkipBBMark;
  static const SpecialBBmarkForm kMarkTablePerSpareByte;
  static const SpecialBBmarkForm kMarkTable64;

  // Where a partition scheme keeps its settings, `capacity` entries each; blocks receives end - start + 1.
  struct PartitionArrays {
    u32* start;
    u32* end;  // inclusive
    u32* length;
    u32* blocks;
    u32 capacity;
    PartitionTable Table(u32 count) const { return {start, end, length, count}; }
  };
  // How a scheme of the QMP family names its settings: "<prefix> <N> Start", " End", " Length".
  struct QmpSettingsForm {
    const char* prefix;
    u32 firstNumber;  // N of the first table entry
  };
  static const QmpSettingsForm kQmpPartitionSettings;

  // The order in which DisableUnusedBlocks takes blocks out of programming.
  enum class UnusedBlockOrder {
    TailsThenOutside,  // each spare tail from the last partition down, then the blocks outside, one commit
    GapsDescending,    // every block outside the partitions' data, highest first, one commit per table entry
  };

 protected:
  template <class Scheme>
  static BadBlockMgr* ConstructInPool(BB_SCHEME_PARAMS* p) {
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

  // --- building blocks ---
  // Posts the reason and reports DUT d to the host; true when the host ends the operation.
  bool SocketFailReport(int dut, const char* format, ...) __attribute__((format(printf, 3, 4)));
  // The logBlk-th good block of each DUT at or after `from`; error 40 for a DUT of checkedDuts at or past
  // the device end.
  void SkipWalk(u32 logBlk, u32 phys[MAX_SOCKET_NUM], u32 from, u16 checkedDuts);
  // Per DUT, each partition's logical blocks over its good blocks; badCounts (one row of badCountStride
  // entries per DUT, may be null) receives the listed bad blocks of each partition.
  void PartitionSkipMap(const PartitionTable& parts, u32* const maps[MAX_SOCKET_NUM], u32* badCounts,
                        u32 badCountStride, const char* notEnoughFormat, SocketShown shown);
  // Each DUT's listed block logBlk becomes its entry of the replacement table.
  void ReplacementLookup(u32 logBlk, u32 phys[MAX_SOCKET_NUM], const u32* const replacement[MAX_SOCKET_NUM]);
  // The default checks, then the scheme's limit; rejected collects the DUTs over it.
  bool MaxBadBlocksCheck(u32 limit, const char* format, SocketShown shown, u16& rejected);
  void RBA_UBA_Check(const RbaUbaArea& area, u32 checks);
  void LargePageCheck(SpareSizeUnit unit);
  void MarkOffsetOverride(u32 requiredMainWords, const MarkOffsetRule* rules, u32 ruleCount);
  void SpecialBBmarkTable(u16*& table, const SpecialBBmarkForm& form);
  // Returns a mark table taken from host memory, if any.
  void SpecialBBmarkTableFree(u16*& table);
  // BlockEnableSet of one kind for blocks highest down to lowest.
  void BlockRangeEnableSet(u32 kind, u32 highest, u32 lowest, u32 enable);
  // Programming off for every block that holds no partition's data (the spare tails, the gaps and the blocks
  // outside all partitions), in the given order; gaps (may be null) receives per entry the tail (first order)
  // or the blocks below the entry's start (second order).
  void DisableUnusedBlocks(const PartitionTable& parts, UnusedBlockOrder order = UnusedBlockOrder::TailsThenOutside,
                           u32* gaps = nullptr);
  // The mandatory Start, End and Length of table entries 0 to count - 1, each partition checked as it comes
  // (QmpPartitions.cpp).
  void QmpPartitionsRead(const PartitionArrays& parts, u32 count, const QmpSettingsForm& form);
  // "SMP Partition Number", then each partition read in page units and converted into blocks and checked;
  // returns the number (SmpPartitions.cpp).
  u32 SmpPartitionsRead(const PartitionArrays& parts);
  // Refuses (error 553) a partition that is used after an unused one, lies before or across the previous one
  // or holds more data than its blocks; number is how the settings count the entry.
  void PartitionFitCheck(const PartitionTable& parts, u32 index, u32 number);
  // Four per-DUT maps of m_dev_blocks entries from host memory, each taken once and preset to kNoBlock.
  void MapTablesAlloc(u32* maps[MAX_SOCKET_NUM]);
  void MapTablesFree(u32* maps[MAX_SOCKET_NUM]);
  // Each DUT's map entry of logBlk; error 40 past the maps.
  void MapTablesTranslate(u32 logBlk, u32 phys[MAX_SOCKET_NUM], u32* const maps[MAX_SOCKET_NUM]) const;
  // The host's work space; error 545 when it is below minBytes.
  u8* WorkSpaceTables(u32 minBytes, u32* size);
  // DATA_MODE_SET with DUT d's copy at base + d x dutStride + page x m_page_sz_bytes.
  void PerDutPageData(DATA_MODE_E& mode, u8* data[MAX_SOCKET_NUM], u8* base, u32 dutStride, u32 page) const;
  // Where the page at image offset `offset` lies in the window; error 40 unless the whole page lies inside it.
  u8* PageInWindow(u64 offset, const ImagePageInfo& window) const;

 private:
  u32 SkipWalkDut(int dut, u32 logBlk, u32 from) const;
  void MapPartition(int dut, u32 start, u32 end, u32* map) const;
  u32 CountListed(int dut, u32 first, u32 last) const;
  const char* BadBlockReason(int dut) const;
  std::string BadBlockLine(int dut, u32 bufferSize) const;
  void SetMarkEntry(u16* table, u32 entries, u32 index, u16 code) const;
  void DisableBlocks(u64 lowest, u64 endExclusive);
  void DisableGapsDescending(const PartitionTable& parts, u32* gaps);
  void DisableTailsThenOutside(const PartitionTable& parts, u32* gaps);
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
