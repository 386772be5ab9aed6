#include "schemes/partition/BBMgr_MBBS_MPF_BCH4.h"

#include <cstring>
#include <vector>

#include "bbm/SchemeRegistration.h"
#include "bbm/TwoBitTable.h"
#include "ecc/Bch4.h"
#include "ose/Ose.h"
#include "hw/ByteOrder.h"

BB_SCHEME_REGISTRATION(MBBS_MPF_BCH4, "Multi bad block scheme multi partition style", "BBMgr_MBBS_MPF_BCH4.cpp",
                       BBMgr_MBBS_MPF_BCH4::kId, BBMgr_MBBS_MPF_BCH4::Construct)

const PartitionSchemeForm BBMgr_MBBS_MPF_BCH4::kForm = {Selection::UnusedBlockOrder::GapsDescending, nullptr,
                                                        kNotEnoughFormat};

void BBMgr_MBBS_MPF_BCH4::Initialize() {
  BadBlockMgr::Initialize();
  // The table page needs a large page's spare area for its codes, magic and version.
  if (m_mainarea_sz_bytes != kMainBytes || m_spare_sz_bytes < 64)
    Fail(ALG_ERR_SETTING, SRC_POS, "This BBM only support large page device.");
  if (m_dev_blocks > TwoBitTable::kBlocksPerByte * m_mainarea_sz_bytes)
    Fail(ALG_ERR_SETTING, SRC_POS, "BBTable format is wrong.");
  m_parts.count = ReadPartitions();
  SelectBlocks();
  ReadTableArea();
  KeepTableBlocksSelected();
  m_maps.Alloc(*this);
  for (int dut = 0; dut < MAX_SOCKET_NUM; ++dut) {
    for (HostMem<u8>* page : {&m_pBBTPage[dut], &m_pBBTPhysPage[dut]}) {
      if (*page) continue;
      *page = HostMemGet<u8>(m_page_sz_bytes);
      std::memset(page->Get(), 0xFF, m_page_sz_bytes);
    }
  }
}

u32 BBMgr_MBBS_MPF_BCH4::ReadPartitions() {
  const u32 count = MbbsPartitionScheme::ReadPartitions();
  m_dwBBSPart = ReadBbsPartition(0, 0);
  m_FlashProgAPI_p->BlockEnableCommit();
  m_FlashProgAPI_p->SFValueGet("MBBS BCH4: Blocks Group for U-Boot", &m_dwUBootGroup);
  // A group of no blocks would never step through the range.
  if (m_dwUBootGroup == 0) Fail(ALG_ERR_SETTING, SRC_POS, "Blocks Group for U-Boot must be at least 1.");
  if (m_parts.start[m_dwBBSPart] != kPartitionUnused && m_parts.length[m_dwBBSPart] % m_dwUBootGroup != 0)
    Fail(ALG_ERR_SETTING, SRC_POS, "U-Boot Size must be multiple of Blocks Group.");
  if (m_FlashProgAPI_p->SFValueGet("MBBS BCH4: BB-Table Init Version", &m_dwBBTInitVersion) &&
      m_dwBBTInitVersion != 0)
    m_bResetBBTVersion = 1;
  return count;
}

void BBMgr_MBBS_MPF_BCH4::ReadTableArea() {
  m_FlashProgAPI_p->SFValueGet("BB-Table location", &m_dwBBTLocation);
  m_FlashProgAPI_p->SFValueGet("BB-Table reserved block number", &m_dwBBTReserved);
  if (m_dwBBTLocation >= m_dev_blocks || m_dwBBTReserved < 2 || m_dwBBTReserved - 1 > m_dwBBTLocation)
    Fail(ALG_ERR_SETTING, SRC_POS, "BB-Table location or reserved block number error.");
}

void BBMgr_MBBS_MPF_BCH4::KeepTableBlocksSelected() {
  for (u32 blk : {m_dev_blocks - 1, m_dev_blocks - 2}) {
    if (m_FlashProgAPI_p->BlockEnableGet(BLOCK_OP_PROGRAM, blk)) {
      const std::string warning =
          bbm::Format("Warning: BBT reserved block %u may be replaced with BBT information!\n", blk + 1);
      MgrLogMsg(warning.c_str(), static_cast<int>(warning.size()));
    }
    m_FlashProgAPI_p->BlockEnableSet(BLOCK_OP_PROGRAM, blk, 1);
  }
  m_FlashProgAPI_p->BlockEnableCommit();
}

void BBMgr_MBBS_MPF_BCH4::MapBlocks() {
  MapSkipRange(m_dwBBSPart + 1);
  const InPlaceForm groups = {m_dwUBootGroup, false, true};
  for (int dut = 0; dut < MAX_SOCKET_NUM; ++dut) {
    MapInPlace(dut, 0, m_dwBBSPart, groups);
    MapTableBlocks(dut);
  }
  CreateBBT();
}

// The main table on the first good block counted down from the location, the mirror on the second.
void BBMgr_MBBS_MPF_BCH4::MapTableBlocks(int dut) {
  u32* map = m_maps.Map(dut);
  u32 found = 0;
  for (u32 k = 0; k < m_dwBBTReserved && found < 2; ++k) {
    const u32 blk = m_dwBBTLocation - k;
    if (!Translation::Listed(*this, dut, blk)) map[m_dev_blocks - 1 - found++] = blk;
  }
  if (found == 0)
    SocketFailReport(dut, "Not enough blocks to store BBTable on SKT %d \n",
                     static_cast<int>(ShownSocket(dut, SocketShown::Reversed)));
}

void BBMgr_MBBS_MPF_BCH4::CreateBBT() {
  for (int dut = 0; dut < MAX_SOCKET_NUM; ++dut) {
    u8* page = m_pBBTPage[dut].Get();
    page[kVersionAt] = static_cast<u8>(page[kVersionAt] + 1);
    if (!TableFound(dut)) {
      for (u32 i = 0; i < m_usBadBlkFound[dut]; ++i) {
        u32 byteIndex = 0;
        u8 mask = 0;
        TwoBitTable::ParseBlockNum(m_pBadBlkTable[dut][i].dwBlkNum, byteIndex, mask);
        page[byteIndex] &= mask;
      }
    }
    if (m_bResetBBTVersion != 0) page[kVersionAt] = static_cast<u8>(m_dwBBTInitVersion);
  }
}

void BBMgr_MBBS_MPF_BCH4::PageDataGet(u32 blk, u32 page, DATA_MODE_E& mode, u8* data[MAX_SOCKET_NUM],
                                      ImagePageInfo& window) {
  const bool mainTable = blk == m_dev_blocks - 1;
  if (!mainTable && blk != m_dev_blocks - 2) {
    MbbsPartitionScheme::PageDataGet(blk, page, mode, data, window);
    return;
  }
  mode = page == 0 ? DATA_MODE_SET : DATA_MODE_GANG;
  for (int dut = 0; dut < MAX_SOCKET_NUM; ++dut) {
    const bool hasBlock = m_maps.Map(dut)[blk] != kNoBlock;
    data[dut] = page == 0 && hasBlock
                    ? TablePage(dut, mainTable ? TwoBitTable::kMainPattern : TwoBitTable::kMirrorPattern)
                    : nullptr;
  }
}

u8* BBMgr_MBBS_MPF_BCH4::TablePage(int dut, const char* magic) {
  u8* logical = m_pBBTPage[dut].Get();
  std::memcpy(logical + kMagicAt, magic, TwoBitTable::kPatternBytes);
  for (u32 k = 0; k < kSectors; ++k)
    ecc::BCH_4bits_m13(logical + k * kSectorBytes, logical + kMainBytes + k * kCodeBytes,
                       static_cast<int>(kSectorBytes), static_cast<int>(kCodeBytes));
  u8* physical = m_pBBTPhysPage[dut].Get();
  ConvertLogicPageToPhysicalPage(logical, physical);
  BBMgr_SwapEndian(physical, 0, nullptr, 0);
  return physical;
}

// Each sector followed by its code, then the rest of the spare area.
void BBMgr_MBBS_MPF_BCH4::ConvertLogicPageToPhysicalPage(const u8* logical, u8* physical) const {
  if (logical == nullptr || physical == nullptr)
    Fail(ALG_ERR_SETTING, SRC_POS, "ConvertLogicPageToPhysicalPage() Parameter error");
  for (u32 k = 0; k < kSectors; ++k) {
    u8* chunk = physical + k * (kSectorBytes + kCodeBytes);
    std::memcpy(chunk, logical + k * kSectorBytes, kSectorBytes);
    std::memcpy(chunk + kSectorBytes, logical + kMainBytes + k * kCodeBytes, kCodeBytes);
  }
  const u32 codes = kSectors * kCodeBytes;
  std::memcpy(physical + kMainBytes + codes, logical + kMainBytes + codes, m_page_sz_bytes - kMainBytes - codes);
}

void BBMgr_MBBS_MPF_BCH4::ConvertPhysicalPageToLogicPage(const u8* physical, u8* logical) const {
  if (logical == nullptr || physical == nullptr)
    Fail(ALG_ERR_SETTING, SRC_POS, "ConvertPhysicalPageToLogicPage() Parameter error");
  for (u32 k = 0; k < kSectors; ++k) {
    const u8* chunk = physical + k * (kSectorBytes + kCodeBytes);
    std::memcpy(logical + k * kSectorBytes, chunk, kSectorBytes);
    std::memcpy(logical + kMainBytes + k * kCodeBytes, chunk + kSectorBytes, kCodeBytes);
  }
  const u32 codes = kSectors * kCodeBytes;
  std::memcpy(logical + kMainBytes + codes, physical + kMainBytes + codes, m_page_sz_bytes - kMainBytes - codes);
}

int BBMgr_MBBS_MPF_BCH4::BB_InitialHandleBBMark() {
  m_BBTExist = 0xF0;
  for (int dut = 0; dut < MAX_SOCKET_NUM; ++dut) {
    if (!Active(dut)) m_BBTExist = static_cast<u8>(m_BBTExist | 1u << dut);
    std::memset(m_pBBTPage[dut].Get(), 0xFF, m_page_sz_bytes);
    std::memset(m_pBBTPhysPage[dut].Get(), 0xFF, m_page_sz_bytes);
  }
  return 0;
}

int BBMgr_MBBS_MPF_BCH4::BB_TableQueryPage(int index, int& blk, int& page) {
  blk = static_cast<int>(m_dwBBTLocation - static_cast<u32>(index));
  page = 0;
  return 1;
}

int BBMgr_MBBS_MPF_BCH4::BB_TableAnalyzeResult(int, u16* buf[MAX_SOCKET_NUM]) {
  const u32 words = m_page_size + m_spare_sz_words;
  std::vector<u8> bus(2 * std::size_t{words});
  for (int dut = 0; dut < MAX_SOCKET_NUM; ++dut) {
    if (TableFound(dut)) continue;
    hw::StoreBE16Run(bus.data(), buf[dut], words);
    u8* physical = m_pBBTPhysPage[dut].Get();
    BBTable_Flexmemcpy(physical, bus.data(), 0, 0);
    u8* logical = m_pBBTPage[dut].Get();
    ConvertPhysicalPageToLogicPage(physical, logical);
    BBMgr_SwapEndian(logical, 0, nullptr, 0);
    const u8* magic = logical + kMagicAt;
    if (std::memcmp(magic, TwoBitTable::kMainPattern, TwoBitTable::kPatternBytes) == 0 ||
        std::memcmp(magic, TwoBitTable::kMirrorPattern, TwoBitTable::kPatternBytes) == 0) {
      m_BBTExist = static_cast<u8>(m_BBTExist | 1u << dut);
      ose::dbgprintf("BBMgr_MBBS_MPF_BCH4::BB_TableAnalyzeResult dut %d BB-Table found\n", dut);
    }
  }
  return (m_BBTExist & kAllFound) != kAllFound ? 1 : 0;
}

bool BBMgr_MBBS_MPF_BCH4::BB_GetBadBlockInfo(u8* info) {
  if ((m_BBTExist & kAllFound) != kAllFound) return false;
  for (int dut = 0; dut < MAX_SOCKET_NUM; ++dut) {
    if (!Active(dut)) continue;
    const u8* table = m_pBBTPage[dut].Get();
    for (u32 blk = 0; blk < m_dev_blocks; ++blk)
      if (((table[blk / TwoBitTable::kBlocksPerByte] >> (2 * (blk % TwoBitTable::kBlocksPerByte))) & 3u) == 0)
        info[blk] = static_cast<u8>(info[blk] | 1u << dut);
  }
  return true;
}

BBMgr_MBBS_MPF_BCH4::~BBMgr_MBBS_MPF_BCH4() { ose::dbgprintf("BBMgr_MBBS_MPF_BCH4: dtor\n"); }
