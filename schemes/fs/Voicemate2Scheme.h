#pragma once
// The Voicemate2 layout: fixed areas, each skipping the socket's bad blocks inside itself; windows of a few
// good blocks in a row from block 65; dynamic regions of 398 blocks at the device end, each opening with two
// block pairs. Every socket gets a management page (page 0 of blocks 0 and 65) naming where its areas,
// windows and pairs start and listing its bad blocks, and its own copies of the image blocks that hold tables
// of big-endian block addresses, rewritten to where the named blocks lie on that socket. A member brings its
// windows, areas, table blocks and region count.
#include "bbm/BBMgr_Skip.h"

class Voicemate2Scheme : public BBMgr_Skip {
 public:
  static constexpr u32 kMaxWindows = 10;
  static constexpr u32 kMaxRegions = 6;
  static constexpr u32 kRegionBlocks = 398;
  static constexpr u32 kWindowBase = 65;  // the first window's block, which also holds the management page
  static constexpr u32 kHeaderBytes = 256;
  static constexpr u32 kBadBlockEntry = 200;
  static const char kSignature[11];

  using BBMgr_Skip::BBMgr_Skip;

  void Initialize() override;
  void BlockNumTranslate(u32 logBlk, u32 phys[MAX_SOCKET_NUM]) override;
  u32 NumBlocksProgGet() override;
  u32 NumBlocksReadGet() override;
  void PageDataGet(u32 blk, u32 page, DATA_MODE_E& mode, u8* data[MAX_SOCKET_NUM], ImagePageInfo& window) override;
  void NewDevicesNotify() override;
  bool BadBlocksReadNotify() override;

  // The skip area from `first` to `last`; kUpToRegions: up to the block before the first region.
  struct Area {
    u32 first;
    u32 last;
    bool goodEntry;  // the management page also names its first good block
  };
  static constexpr u32 kUpToRegions = 0xFFFFFFFFu;
  struct Form {
    const u32* windowSizes;  // good blocks in a row, window by window
    const u8* endEntries;    // entries naming the block behind the window, window by window
    u32 windows;
    const Area* areas;  // the skip areas between the windows and the regions, in block order
    u32 areaCount;
    u32 tailBlocks;  // a skip area behind the regions
    // Image blocks holding one address table each, with its codes in the next block; every address moves
    // to block 2 of the window that holds the table block itself.
    const u32* tableBlocks;
    u32 tables;
    bool tablesFirst;  // their work-space copies come before the regions'
  };

 protected:
  virtual const Form& SchemeForm() const = 0;
  // Settings read first in Initialize.
  virtual void ReadSettings() {}
  virtual u32 Regions() const = 0;

  HostMem<u8> m_pMgmtPage[MAX_SOCKET_NUM];
  u32 m_dwWinStart[MAX_SOCKET_NUM][kMaxWindows] = {};
  u32 m_dwRegionWin[MAX_SOCKET_NUM][kMaxRegions][2] = {};
  u8* m_pWorkSpace = nullptr;
  u32 m_dwMainBytes = m_page_size * m_dev_word_size;
  u32 m_dwSpareBytes = m_spare_sz_words * m_dev_word_size;
  u32 m_dwPageBytes = m_dwMainBytes + m_dwSpareBytes;

 private:
  // Image blocks copied into the work space, then once per socket: a region's six or a table and its codes.
  struct Group {
    u32 head;  // the work-space block of the first image copy
    u32 count;
    u32 blocks[6];
    bool region;
  };
  static constexpr u32 kMaxGroups = kMaxRegions + 2;
  struct Placement {
    u32 phys[MAX_SOCKET_NUM];
    u16 unheld;  // sockets whose area has no good block left for the logical block
  };
  struct Span {
    u32 first;
    u32 last;
  };

  void GeometryCheck() const;
  void PlanGroups();
  void CopyImageBlocks();
  void AddressWordsCheck() const;
  void UnusedBlocksCheck();
  u32 BlockAddress(u32 blk) const { return blk * m_dwMainBytes * m_pages_per_blk; }
  u32 BlockBytes() const { return m_dwPageBytes * m_pages_per_blk; }
  u32 RegionStart(u32 m) const;
  u32 WindowsEnd() const;   // one past the windows' logical blocks
  u32 WindowOf(u32 logBlk) const;
  u32 WindowFirst(u32 window) const;  // the window's first logical block
  u32 UnusedBlock() const;  // where the logical blocks between the windows and the first area go
  Span AreaOf(u32 i) const;
  u8* WorkSpaceBlock(u32 index) const { return m_pWorkSpace + u64{index} * BlockBytes(); }
  u8* CopyOf(const Group& g, int dut, u32 k) const { return WorkSpaceBlock(g.head + g.count * (dut + 1) + k); }
  const Group* GroupOf(u32 blk, u32* k) const;

  bool IsBad(int dut, u32 blk) const;
  u32 Search_Valid_Block(int dut, u32 from, u32 last) const;
  u32 Assign_Dynamic_Region(int dut, u32 from, u32 count, u32 last) const;
  void Store_Address_Into_Managment_Block(int dut, u32 entry, u32 blk);
  void Store_ECC_Into_Managment_Block(int dut, u32 half, u32 value);
  // The searched entries of DUT d's page; false with the span whose good blocks fell short.
  bool SearchEntries(int dut, Span& shortSpan);
  bool SearchWindows(int dut, Span& shortSpan);
  bool AreaEntries(int dut, bool searched, Span& shortSpan);
  bool SearchRegions(int dut, Span& shortSpan);
  void StoreBadBlocks(int dut);

  Placement Place(u32 logBlk) const;
  void Walk(u32 logBlk, u32 from, u32 last, Placement& p, int dut) const;
  void PlaceInRegion(u32 m, u32 offset, Placement& p) const;
  void RewriteTables(u16& rejected, bool& end);
  void RewriteTable(const Group& g, u32 table, u32 codes, u32 window, u16& rejected, bool& end);
  void RewriteWord(const Group& g, int dut, u32 table, u32 codes, u32 at, u32 word, u32 target);

  Group m_groups[kMaxGroups] = {};
  u32 m_groupCount = 0;
};
