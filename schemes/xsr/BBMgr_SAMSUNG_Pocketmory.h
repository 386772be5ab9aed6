#pragma once
// The device in one, two or four banks of seven areas each: the blocks between the areas left out, a
// translation per socket that treats each area in its own way (a movable TOC block, pairs of good blocks,
// replacement from the reserve through the VFL context, a movable context block), and per socket and bank the
// VFL context page and the context flags page.
#include <vector>

#include "HostMemory.h"
#include "bbm/BadBlockMgr.h"
#include "schemes/xsr/PocketMoryPages.h"

class BBMgr_SAMSUNG_Pocketmory : public BadBlockMgr {
 public:
  static constexpr u32 kId = 111;

  using BadBlockMgr::BadBlockMgr;
  static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params);

  void Initialize() override;
  void BlockNumTranslate(u32 logBlk, u32 phys[MAX_SOCKET_NUM]) override;
  u32 NumBlocksProgGet() override;
  u32 NumBlocksReadGet() override;
  void PageDataGet(u32 blk, u32 page, DATA_MODE_E& mode, u8* data[MAX_SOCKET_NUM], ImagePageInfo& window) override;
  bool BadBlocksReadNotify() override;
  ~BBMgr_SAMSUNG_Pocketmory() override;

 private:
  static constexpr u32 kAreas = pocketmory::kAreas;
  static constexpr u32 kMaxBanks = 4;
  // Area indices (area n + 1).
  enum Area : u32 { kToc = 1, kPairs = 2, kVfs = 3, kContext = 4, kReserve = 5, kLast = 6 };

  void AreasRead();
  void BanksSet();
  void GeometryCheck() const;
  void AreasCheck() const;
  void AreaInBankCheck(u32 n, u64 lastBlock, const char* what) const;
  void BlocksSelect();
  s64 Pad(u32 n) const;
  void BuffersGet();
  u32 BankBlocks() const { return m_dev_blocks / m_dwTotBankNum; }
  u32 Planes() const;
  u32 ChipSplit() const;

  pocketmory::ContextSource Source(int dut, u32 bank) const;
  void MapBlocks();
  void MakeVFLCxtLs();
  bool CheckInitialBad(u32 block, int dut) const;
  void IdentityMap(int dut);
  void TocCheck(int dut);
  void ReserveCheck(int dut);
  void TocBlockMap(int dut);
  void PairAreaMap(int dut);
  void ReplacedAreaMap(int dut, u32 n);
  void ContextBlockMap(int dut);
  // Each socket's generated page of the bank into its page buffer, DATA_MODE_SET.
  template <class Write>
  void GeneratedPagesGet(DATA_MODE_E& mode, u8* data[MAX_SOCKET_NUM], u32 bank, Write write);

  u32 m_dwPad[kAreas] = {};
  HostMem<u32> m_pMapTable[MAX_SOCKET_NUM];
  std::vector<u8> m_pPageBuf[MAX_SOCKET_NUM];
  std::vector<u8> m_pFFPage;
  u32 m_dwStart[kAreas] = {};
  u32 m_dwEnd[kAreas] = {};
  u32 m_dwLength[kAreas] = {};
  u32 m_dwOption[kAreas] = {};
  HostMem<u8> m_pVFLCxt[MAX_SOCKET_NUM][kMaxBanks];
  u32 m_dwBankPhysStart[kMaxBanks] = {};
  u32 m_dwBankLogStart[kMaxBanks] = {};
  u32 m_dwTotBankNum = 1;

  static const char* const kStartNames[kAreas];
  static const char* const kEndNames[kAreas];
  static const char* const kLengthNames[kAreas];
  static const char* const kOptionNames[kAreas];
};
