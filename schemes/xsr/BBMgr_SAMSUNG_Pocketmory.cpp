#include "schemes/xsr/BBMgr_SAMSUNG_Pocketmory.h"

#include <algorithm>
#include <cstring>

#include "SourcePos.h"
#include "alg/LM_Phapi.h"
#include "bbm/SchemeRegistration.h"
#include "bbm/Selection.h"
#include "bbm/Translation.h"
#include "ose/Ose.h"

BB_SCHEME_REGISTRATION(SAMSUNG_Pocketmory, "Samsung PocketMory Filesystem", "BBMgr_SAM_PocketMory.cpp",
                       BBMgr_SAMSUNG_Pocketmory::kId, BBMgr_SAMSUNG_Pocketmory::Construct)

const char* const BBMgr_SAMSUNG_Pocketmory::kStartNames[kAreas] = {
    "PocketMory 1 Start", "PocketMory 2 Start", "PocketMory 3 Start", "PocketMory 4 Start",
    "PocketMory 5 Start", "PocketMory 6 Start", "PocketMory 7 Start"};
const char* const BBMgr_SAMSUNG_Pocketmory::kEndNames[kAreas] = {
    "PocketMory 1 End", "PocketMory 2 End", "PocketMory 3 End", "PocketMory 4 End",
    "PocketMory 5 End", "PocketMory 6 End", "PocketMory 7 End"};
const char* const BBMgr_SAMSUNG_Pocketmory::kLengthNames[kAreas] = {
    "PocketMory 1 Length", "PocketMory 2 Length", "PocketMory 3 Length", "PocketMory 4 Length",
    "PocketMory 5 Length", "PocketMory 6 Length", "PocketMory 7 Length"};
const char* const BBMgr_SAMSUNG_Pocketmory::kOptionNames[kAreas] = {
    "PocketMory 1 Option", "PocketMory 2 Option", "PocketMory 3 Option", "PocketMory 4 Option",
    "PocketMory 5 Option", "PocketMory 6 Option", "PocketMory 7 Option"};

namespace {
constexpr char kSrcFile[] = "BBMgr_SAM_PocketMory";
constexpr u32 kNoEnd = 0xFFFFFFFFu;
constexpr u32 kFlagsPage = 126;
constexpr u32 kContextPage = 0;
constexpr u32 kContextPositions = pocketmory::kContextFlags;
constexpr u32 kMaxContextBlocks = 2 * pocketmory::kContextFlags;
constexpr u32 kChipBits = 0xF0000000u;
constexpr u32 kDieBits = 0x0F000000u;
constexpr u32 kPlaneBits = 0x000F0000u;
}  // namespace

BadBlockMgr* BBMgr_SAMSUNG_Pocketmory::Construct(BB_SCHEME_PARAMS* params) {
  // Traced here: the class takes its base's constructors.
  ose::dbgprintf("BBMgr_SAMSUNG_Pocketmory: ctor\n");
  return ConstructInPool<BBMgr_SAMSUNG_Pocketmory>(params);
}

BBMgr_SAMSUNG_Pocketmory::~BBMgr_SAMSUNG_Pocketmory() { ose::dbgprintf("BBMgr_SAMSUNG_Pocketmory: dtor\n"); }

void BBMgr_SAMSUNG_Pocketmory::Initialize() {
  ose::dbgprintf("BBMgr_SAMSUNG_Pocketmory: Initialize\n");
  BadBlockMgr::Initialize();
  AreasRead();
  BanksSet();
  GeometryCheck();
  AreasCheck();
  BlocksSelect();
  BuffersGet();
}

void BBMgr_SAMSUNG_Pocketmory::AreasRead() {
  for (u32 n = 0; n < kAreas; ++n) {
    SFValueGetPrivate(kStartNames[n], &m_dwStart[n], SRC_POS);
    SFValueGetPrivate(kEndNames[n], &m_dwEnd[n], SRC_POS);
    SFValueGetPrivate(kLengthNames[n], &m_dwLength[n], SRC_POS);
    SFValueGetPrivate(kOptionNames[n], &m_dwOption[n], SRC_POS);
    if (m_dwEnd[n] > m_dev_blocks && m_dwEnd[n] != kNoEnd)
      Fail(ALG_ERR_SETTING, SRC_POS, "Partition End Address exceeds device size.");
  }
}

u32 BBMgr_SAMSUNG_Pocketmory::ChipSplit() const { return (m_dwOption[0] & kChipBits) != 0 ? 2 : 1; }

u32 BBMgr_SAMSUNG_Pocketmory::Planes() const { return (m_dwOption[0] & kPlaneBits) != 0 ? 2 : 1; }

void BBMgr_SAMSUNG_Pocketmory::BanksSet() {
  m_dwTotBankNum = ChipSplit() * ((m_dwOption[0] & kDieBits) != 0 ? 2 : 1);
  ose::dbgprintf("m_dwTotBankNum = %d\n", static_cast<int>(m_dwTotBankNum));
  for (u32 b = 0; b < m_dwTotBankNum; ++b) {
    m_dwBankPhysStart[b] = b * BankBlocks();
    m_dwBankLogStart[b] = b * (m_dwEnd[kLast] + 1);
  }
}

// The generated pages: page 126 of a block, and the context and the spare layout in the page.
void BBMgr_SAMSUNG_Pocketmory::GeometryCheck() const {
  if (m_pages_per_blk <= kFlagsPage)
    FailF(ALG_ERR_CONFIG, SRC_POS, "The context flags page %u needs %u pages a block, the device has %u", kFlagsPage,
          kFlagsPage + 1, m_pages_per_blk);
  const u32 spareNeeded = pocketmory::SpareBytesNeeded(m_mainarea_sz_bytes);
  if (spareNeeded == 0)
    FailF(ALG_ERR_CONFIG, SRC_POS, "A VFL context page needs %u main bytes, the page has %u", pocketmory::kContextBytes,
          m_mainarea_sz_bytes);
  if (m_spare_sz_bytes < spareNeeded)
    FailF(ALG_ERR_CONFIG, SRC_POS, "The VFL context page spare needs %u bytes, the page has %u", spareNeeded,
          m_spare_sz_bytes);
}

// Every block the selection, the translation and the context reach must lie in its bank, the areas in order.
void BBMgr_SAMSUNG_Pocketmory::AreasCheck() const {
  AreaInBankCheck(kLast, m_dwEnd[kLast], "End");
  AreaInBankCheck(kToc, m_dwEnd[kToc], "End");
  for (u32 n = 1; n < kLast; ++n)
    if (Pad(n) < 0)
      FailF(ALG_ERR_SETTING, SRC_POS, "PocketMory %u Start %u overlaps area %u", n + 1, m_dwStart[n], n);
  if (Pad(kLast) < 0)
    FailF(ALG_ERR_SETTING, SRC_POS, "PocketMory 7 Length %u passes the area's end %u", m_dwLength[kLast],
          m_dwEnd[kLast]);
  // The pair walks take one pair behind an area's data.
  for (u32 n : {kPairs, kVfs, kLast}) AreaInBankCheck(n, u64{m_dwStart[n]} + m_dwLength[n] + 1, "Length");
  if (m_dwStart[kLast] - m_dwStart[kReserve] > pocketmory::kListEntries)
    FailF(ALG_ERR_SETTING, SRC_POS, "PocketMory 6 Start %u is more than %u blocks below PocketMory 7 Start %u",
          m_dwStart[kReserve], pocketmory::kListEntries, m_dwStart[kLast]);
  if (m_dwStart[kReserve] - m_dwStart[kContext] > kMaxContextBlocks)
    FailF(ALG_ERR_SETTING, SRC_POS, "PocketMory 5 area from %u to %u holds more than %u blocks", m_dwStart[kContext],
          m_dwStart[kReserve], kMaxContextBlocks);
}

void BBMgr_SAMSUNG_Pocketmory::AreaInBankCheck(u32 n, u64 lastBlock, const char* what) const {
  if (lastBlock >= BankBlocks())
    FailF(ALG_ERR_SETTING, SRC_POS, "PocketMory %u %s reaches block %llu of a bank of %u blocks", n + 1, what,
          static_cast<unsigned long long>(lastBlock), BankBlocks());
}

// The blocks left out in front of area n (behind area 7's data for the last).
s64 BBMgr_SAMSUNG_Pocketmory::Pad(u32 n) const {
  if (n == 0) return m_dwStart[0];
  if (n == kLast) return s64{m_dwEnd[kLast]} - m_dwStart[kLast] - m_dwLength[kLast] + 1;
  return s64{m_dwStart[n]} - (s64{m_dwStart[n - 1]} + m_dwLength[n - 1]);
}

void BBMgr_SAMSUNG_Pocketmory::BlocksSelect() {
  for (u32 n = kAreas; n-- > 0;) {
    for (u32 b = 0; b < m_dwTotBankNum; ++b) {
      m_dwPad[n] = static_cast<u32>(Pad(n));
      const u32 lb = m_dwBankLogStart[b];
      ose::dbgprintf("dwBankCnt = %d, dwStart = %d, m_dwPad[%d] = %d\n", static_cast<int>(b), static_cast<int>(lb),
                     static_cast<int>(n), static_cast<int>(m_dwPad[n]));
      const u32 behind = n == kLast ? lb + m_dwEnd[kLast] + 1 : lb + m_dwStart[n];
      if (m_dwPad[n] != 0)
        Selection::BlockRangeEnableSet(*this, BLOCK_OP_PROGRAM, behind - 1, behind - m_dwPad[n], 0);
      m_FlashProgAPI_p->BlockEnableSet(BLOCK_OP_PROGRAM, lb + m_dwStart[kContext], 1);
    }
    m_FlashProgAPI_p->BlockEnableSet(BLOCK_OP_PROGRAM, 0, 1);
  }
  m_FlashProgAPI_p->BlockEnableCommit();
}

void BBMgr_SAMSUNG_Pocketmory::BuffersGet() {
  for (int dut = 0; dut < MAX_SOCKET_NUM; ++dut) {
    if (!m_pMapTable[dut]) {
      m_pMapTable[dut] = HostMemGet<u32>(m_dev_blocks);
      std::fill_n(m_pMapTable[dut].Get(), m_dev_blocks, kNoBlock);
    }
    m_pPageBuf[dut].assign(m_page_sz_bytes, 0xFF);
    for (u32 b = 0; b < m_dwTotBankNum; ++b) {
      if (m_pVFLCxt[dut][b]) continue;
      m_pVFLCxt[dut][b] = HostMemGet<u8>(pocketmory::kContextBytes);
      std::memset(m_pVFLCxt[dut][b].Get(), 0xFF, pocketmory::kContextBytes);
    }
  }
  m_pFFPage.assign(m_page_sz_bytes, 0xFF);
}

void BBMgr_SAMSUNG_Pocketmory::BlockNumTranslate(u32 logBlk, u32 phys[MAX_SOCKET_NUM]) {
  if (logBlk >= m_dev_blocks) Fail(ALG_ERR_ADDRESS, SRC_POS, "");
  const u16 active = ActiveDUTMaskGet();
  for (int dut = 0; dut < MAX_SOCKET_NUM; ++dut) {
    phys[dut] = m_pMapTable[dut][logBlk];
    // A block no bank maps, or a replacement past the device, is no block to write.
    if ((active & (1u << dut)) != 0 && phys[dut] >= m_dev_blocks) Fail(ALG_ERR_ADDRESS, SRC_POS, "");
  }
}

u32 BBMgr_SAMSUNG_Pocketmory::NumBlocksProgGet() { return m_img_blocks; }

u32 BBMgr_SAMSUNG_Pocketmory::NumBlocksReadGet() { return m_img_blocks; }

void BBMgr_SAMSUNG_Pocketmory::PageDataGet(u32 blk, u32 page, DATA_MODE_E& mode, u8* data[MAX_SOCKET_NUM],
                                           ImagePageInfo& window) {
  BadBlockMgr::PageDataGet(blk, page, mode, data, window);
  for (u32 b = 0; b < m_dwTotBankNum; ++b) {
    if (blk == m_dwBankLogStart[b] && page == kFlagsPage) {
      GeneratedPagesGet(mode, data, b, pocketmory::FlagsPageWrite);
      return;
    }
    if (blk == m_dwBankLogStart[b] + m_dwStart[kContext] && page == kContextPage) {
      GeneratedPagesGet(mode, data, b, pocketmory::ContextPageWrite);
      return;
    }
  }
  if (std::memcmp(data[0], m_pFFPage.data(), m_page_sz_bytes) == 0) data[0] = nullptr;
}

template <class Write>
void BBMgr_SAMSUNG_Pocketmory::GeneratedPagesGet(DATA_MODE_E& mode, u8* data[MAX_SOCKET_NUM], u32 bank, Write write) {
  mode = DATA_MODE_SET;
  const bool exchanged = xsr::ByteOrderStepApplies(m_dev_word_size, m_FlashProgAPI_p);
  for (int dut = 0; dut < MAX_SOCKET_NUM; ++dut) {
    u8* page = m_pPageBuf[dut].data();
    write(page, m_mainarea_sz_bytes, m_spare_sz_bytes, m_pVFLCxt[dut][bank].Get());
    if (exchanged) BBMgr_SwapEndian(page, m_page_sz_bytes, nullptr, 16);
    data[dut] = page;
  }
}

bool BBMgr_SAMSUNG_Pocketmory::BadBlocksReadNotify() {
  if (BadBlockMgr::BadBlocksReadNotify()) return true;
  bool end = false;
  for (int dut = 0; dut < MAX_SOCKET_NUM; ++dut) {
    const int shown = static_cast<int>(ShownSocket(dut, SocketShown::Reversed));
    for (u32 b = 0; b < m_dwTotBankNum; ++b) {
      if (!CheckInitialBad(m_dwBankPhysStart[b], dut))
        end |= SocketFailReport(dut, "System block is bad, %d bad block in socket %d \n",
                                static_cast<int>(m_dwBankPhysStart[b]), shown);
      const u32 unrecorded = pocketmory::UnrecordedBlock(Source(dut, b));
      if (unrecorded != pocketmory::kNoEntry)
        end |= SocketFailReport(dut, "VFL context has no room for bad block %d in socket %d \n",
                                static_cast<int>(unrecorded), shown);
    }
  }
  if (!end) MapBlocks();
  return end;
}

pocketmory::ContextSource BBMgr_SAMSUNG_Pocketmory::Source(int dut, u32 bank) const {
  return {m_dwStart, bank, m_dwBankPhysStart[bank], m_dev_blocks, Planes(),
          {m_pBadBlkTable[dut].get(), m_usBadBlkFound[dut]}};
}

bool BBMgr_SAMSUNG_Pocketmory::CheckInitialBad(u32 block, int dut) const {
  return !Translation::Listed(*this, dut, block);
}

void BBMgr_SAMSUNG_Pocketmory::MakeVFLCxtLs() {
  for (int dut = 0; dut < MAX_SOCKET_NUM; ++dut)
    for (u32 b = 0; b < m_dwTotBankNum; ++b) pocketmory::ContextBuild(m_pVFLCxt[dut][b].Get(), Source(dut, b));
}

void BBMgr_SAMSUNG_Pocketmory::MapBlocks() {
  MakeVFLCxtLs();
  for (int dut = 0; dut < MAX_SOCKET_NUM; ++dut) {
    IdentityMap(dut);
    TocCheck(dut);
    ReserveCheck(dut);
    TocBlockMap(dut);
    PairAreaMap(dut);
    ReplacedAreaMap(dut, kVfs);
    ContextBlockMap(dut);
    ReplacedAreaMap(dut, kLast);
  }
}

void BBMgr_SAMSUNG_Pocketmory::IdentityMap(int dut) {
  for (u32 b = 0; b < m_dwTotBankNum; ++b)
    for (u32 k = 0; k < BankBlocks(); ++k) m_pMapTable[dut][m_dwBankLogStart[b] + k] = m_dwBankPhysStart[b] + k;
}

void BBMgr_SAMSUNG_Pocketmory::TocCheck(int dut) {
  const u64 bad = Translation::ListedBetween(*this, dut, m_dwStart[kToc], m_dwEnd[kToc]);
  if (s64{m_dwEnd[kToc]} - m_dwStart[kToc] - m_dwLength[kToc] + 1 < static_cast<s64>(bad))
    SocketFailReport(dut, "Not enough blocks in TOC on DUT%d \n",
                     static_cast<int>(ShownSocket(dut, SocketShown::Reversed)));
}

void BBMgr_SAMSUNG_Pocketmory::ReserveCheck(int dut) {
  const u64 bad = Translation::ListedBetween(*this, dut, m_dwStart[kVfs], m_dwEnd[kVfs]) + Translation::ListedBetween(*this, dut, m_dwStart[kLast], m_dwEnd[kLast]);
  for (u32 b = 0; b < m_dwTotBankNum; ++b)
    if (s64{m_dwEnd[kReserve]} - m_dwStart[kReserve] < static_cast<s64>(bad))
      SocketFailReport(dut, "Not enough blocks in VFS reserved area on DUT%d \n",
                       static_cast<int>(ShownSocket(dut, SocketShown::Reversed)));
}

void BBMgr_SAMSUNG_Pocketmory::TocBlockMap(int dut) {
  for (u32 b = 0; b < m_dwTotBankNum; ++b) {
    const u32 pb = m_dwBankPhysStart[b];
    u32 t = m_dwStart[kToc];
    while (t < m_dwEnd[kToc] && !CheckInitialBad(pb + t, dut)) ++t;
    m_pMapTable[dut][m_dwBankLogStart[b] + m_dwStart[kToc]] = pb + t;
  }
}

// Bank 0 only: good pairs fill the area's slots from its start.
void BBMgr_SAMSUNG_Pocketmory::PairAreaMap(int dut) {
  u32 x = m_dwStart[kPairs];
  for (u32 m = m_dwStart[kPairs]; m <= m_dwStart[kPairs] + m_dwLength[kPairs]; m += 2) {
    if (!CheckInitialBad(m, dut) || !CheckInitialBad(m + 1, dut)) continue;
    m_pMapTable[dut][x] = m;
    m_pMapTable[dut][x + 1] = m + 1;
    x += 2;
  }
}

// A bad block the bank's context lists goes to the reserve slot of its list entry.
void BBMgr_SAMSUNG_Pocketmory::ReplacedAreaMap(int dut, u32 n) {
  const u32 listedAs = m_dev_blocks / ChipSplit() / 2;
  for (u32 m = m_dwStart[n]; m <= m_dwStart[n] + m_dwLength[n]; m += 2) {
    for (u32 b = 0; b < m_dwTotBankNum; ++b) {
      const u32 pb = m_dwBankPhysStart[b];
      for (u32 q : {m, m + 1}) {
        u32 p = pb + q;
        if (!CheckInitialBad(p, dut)) {
          const u32 j = pocketmory::ReplacementIndex(m_pVFLCxt[dut][b].Get(), p % listedAs);
          if (j != pocketmory::kNoEntry) p = m_dwStart[kReserve] + pb + j;
        }
        m_pMapTable[dut][m_dwBankLogStart[b] + q] = p;
      }
    }
  }
}

void BBMgr_SAMSUNG_Pocketmory::ContextBlockMap(int dut) {
  for (u32 b = 0; b < m_dwTotBankNum; ++b) {
    u8* ctx = m_pVFLCxt[dut][b].Get();
    const u32 j = pocketmory::FirstGoodContextBlock(ctx);
    if (j == pocketmory::kNoEntry) continue;
    pocketmory::CurrentContextBlockSet(ctx, (j + kContextPositions - 1) % kContextPositions);
    m_pMapTable[dut][m_dwBankLogStart[b] + m_dwStart[kContext]] = m_dwBankPhysStart[b] + m_dwStart[kContext] + j;
  }
}
