#pragma once
#include "bbm/BBMgr_Skip.h"
#include "bbm/MarkTables.h"

// An i.MX51 image on 4,096 + 224-byte pages: a user area skipped from block 0, a reserve left out, and a boot
// area of the last four blocks on the four highest good blocks. The boot pages (the "DPS" structure) are kept
// per socket in the work space with the socket's blocks and codes; the bad-block page ("BADT") that the boot
// table names gets the socket's list.
class BBMgr_Skip_MX51 : public BBMgr_Skip {
 public:
  static constexpr u32 kId = 177;
  static constexpr u32 kBootBlocks = 4;
  static constexpr u32 kBootPages = 4;
  static constexpr u32 kBootEntries = 16;

  template <class... Params>
  explicit BBMgr_Skip_MX51(Params... params) : BBMgr_Skip(params...) {
    Constructed();
  }
  static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params);
  ~BBMgr_Skip_MX51() override;

  // Refuses (error 40) a page other than 4,096 + 224 bytes or boot pages without their signature, (552) a
  // device or bad-block limit the areas and the bad-block page cannot hold, (545) a work space below the five
  // copies of the boot pages, (553) an image that ends before them, a boot table entry outside the device or a
  // mark position past the table.
  void Initialize() override;
  void BlockNumTranslate(u32 logBlk, u32 phys[MAX_SOCKET_NUM]) override;
  u32 NumBlocksProgGet() override;
  u32 NumBlocksReadGet() override;
  void PageDataGet(u32 blk, u32 page, DATA_MODE_E& mode, u8* data[MAX_SOCKET_NUM], ImagePageInfo& window) override;
  void NewDevicesNotify() override;
  // A socket whose boot area would reach its user area is reported.
  bool BadBlocksReadNotify() override;
  bool HasSpecialBBmark() override;
  u16* GetSpecialBBmark() override;
  using BBMgr_Skip::BlockNumTranslate;

 private:
  struct DpsEntry {
    u32 tag;
    u32 block;
  };
  void Constructed();
  void SelectAreas();
  void ReadBootPages();
  void ReadBootTable();
  void BuildMarkTable();
  void BuildMaps();
  bool UserAreaFitCheck();
  void PatchBootPages(int dut);
  // Each socket's copy of the image's bad-block page with its list; stops when the host ends the operation.
  void BadBlockPages(u8* data[MAX_SOCKET_NUM], const u8* image);
  u8* BootCopy(int copy) const { return m_pWorkSpace + static_cast<u32>(copy) * m_dwBootBytes; }
  u32 LastUserBlock() const { return m_dev_blocks - m_blk_bad_max - kBootBlocks; }

  u32 m_dwMainBytes = 0;
  u32 m_dwSpareBytes = 0;
  u32 m_dwPageBytes = 0;
  u32 m_dwBlockBytes = 0;
  u32 m_dwBootBytes = 0;  // the four boot pages
  MarkCodeTable m_mark;
  HostMem<u32> m_pMapTable[MAX_SOCKET_NUM];
  DpsEntry m_dwDpsEntry[kBootEntries] = {};
  u8* m_pWorkSpace = nullptr;  // the image's boot pages, then one copy per socket
  u32 m_dwBBTBlock = 0;
  HostMem<u8> m_pPageBuf[MAX_SOCKET_NUM];
};
