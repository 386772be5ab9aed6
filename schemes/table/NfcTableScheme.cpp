#include "schemes/table/NfcTableScheme.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "alg/LM_Phapi.h"
#include "bbm/BbmText.h"
#include "bbm/TwoBitTable.h"
#include "hw/ByteOrder.h"

namespace {
constexpr char kBuildTime[] = __DATE__ " " __TIME__;
constexpr u32 kNotGiven = 0xFFFFFFFFu;
constexpr u32 kSectorDataBytes = 512;
constexpr u32 kSignatureOffset = 512;
constexpr u32 kVersionOffset = 516;
constexpr u32 kParityOffset = 519;
constexpr u8 kTableVersion = 0x01;
constexpr u8 kErased = 0xFF;
// The pattern and version as a reader checks them, with the byte behind.
constexpr u8 kFoundMark[] = {'B', 'b', 't', '0', kTableVersion, kErased};
constexpr u32 kSearchedBlocks = 4;
constexpr u32 kBlocksPerSector = kSectorDataBytes * BadBlockMgr::TwoBitTable::kBlocksPerByte;
constexpr u32 kMsgBufBytes = 100;
constexpr u32 kTooManyInTable = 0x4444;
constexpr u32 kFreshMixed = 0x4242;
}  // namespace

void NfcTableScheme::Post(const char* format, ...) {
  char line[kMsgBufBytes];
  va_list args;
  va_start(args, format);
  std::vsnprintf(line, sizeof line, format, args);
  va_end(args);
  m_FlashProgAPI_p->EvtLogPost(line);
}

// --- settings ---

void NfcTableScheme::Initialize() {
  m_FlashProgAPI_p->SFValueGet("BBT Enabled", &m_BBTEnabled);
  m_FlashProgAPI_p->SFValueGet("Debug Messages in Eventlog", &m_DebugLevel);
  Post("%s was built on %s    Bbt-P?:%d dbg:%d", m_form.buildName, kBuildTime, static_cast<int>(m_BBTEnabled),
       static_cast<int>(m_DebugLevel));
  BadBlockMgr::Initialize();
  GeometryCheck();
  for (HostMem<u8>& page : m_pBBTPage)
    if (!page) page = HostMem<u8>(m_FlashProgAPI_p, m_page_sz_bytes);
  if (!m_readBytes) m_readBytes = HostMem<u8>(m_FlashProgAPI_p, 2 * (m_page_size + m_spare_sz_words));
  if (!m_BadBlockInfo_p) m_BadBlockInfo_p = HostMem<u8>(m_FlashProgAPI_p, m_dev_blocks);
  const bool pagesTaken = std::all_of(std::begin(m_pBBTPage), std::end(m_pBBTPage),
                                      [](const HostMem<u8>& page) { return static_cast<bool>(page); });
  if (!pagesTaken || !m_readBytes || !m_BadBlockInfo_p)
    Refuse(ALG_ERR_SETTING, static_cast<u16>(__LINE__), "Malloc is not successful.");
  ReadPartitions();
  SelectBlocks();
  m_maps.Alloc(*this);
  m_marks.SpecialBBmarkTable(*this, MarkCodeTable::kMarkTable64);
}

// The two sectors of a table page hold the entries of 4,096 blocks; the last four blocks are searched.
void NfcTableScheme::GeometryCheck() const {
  if (m_page_sz_bytes < 2 * kSectorBytes || m_dev_blocks > kTableMaxBlocks || m_dev_blocks < kSearchedBlocks)
    FailF(ALG_ERR_CONFIG, static_cast<u16>(__LINE__), m_form.srcFile,
          "The bad-block tables need pages of %u bytes at least and %u to %u blocks; the device has %u bytes and "
          "%u blocks.",
          2 * kSectorBytes, kSearchedBlocks, kTableMaxBlocks, m_page_sz_bytes, m_dev_blocks);
}

void NfcTableScheme::ReadPartitions() {
  m_MaxPartitions = 0;
  m_parts.count = kPartitions;
  for (u32 k = 0; k < kPartitions; ++k) {
    const auto read = [this, k](const char* what, u32& value) {
      SFValueGetPrivate(bbm::Format("QMP Partition %u %s", k + 1, what).c_str(), &value,
                        static_cast<u16>(__LINE__), m_form.srcFile);
    };
    read("Start", m_parts.start[k]);
    read("End", m_parts.end[k]);
    read("Length", m_parts.length[k]);
    const u32 start = m_parts.start[k], end = m_parts.end[k];
    m_parts.blocks[k] = end - start + 1;
    if (start != kPartitionUnused) m_MaxPartitions = k + 1;
    if (end == kNotGiven) continue;
    // An End on the block count would put the table block, or a mapped block, past the device.
    if (end >= m_dev_blocks)
      Refuse(ALG_ERR_SETTING, static_cast<u16>(__LINE__), "Partition End Address exceeds device size.");
    if (end < start)
      Refuse(ALG_ERR_SETTING, static_cast<u16>(__LINE__), "Partition Start address exceeds end address.");
    if (m_parts.blocks[k] < m_parts.length[k])
      Refuse(ALG_ERR_SETTING, static_cast<u16>(__LINE__), "Partition length exceeds partition size.");
    if (k > 0 && start <= m_parts.end[k - 1])
      Refuse(ALG_ERR_SETTING, static_cast<u16>(__LINE__), "Partition overlap.");
  }
}

// The data partitions from their starts, the table partition from its top.
void NfcTableScheme::SelectBlocks() {
  FlashProgAPI& host = *m_FlashProgAPI_p;
  for (u32 blk = 0; blk < m_dev_blocks; ++blk) host.BlockEnableSet(BLOCK_OP_PROGRAM, blk, 0);
  const u32 dataPartitions = HasTablePartition() ? m_MaxPartitions - 1 : m_MaxPartitions;
  for (u32 k = 0; k < dataPartitions; ++k)
    for (u32 i = 0; i < m_parts.length[k]; ++i) host.BlockEnableSet(BLOCK_OP_PROGRAM, m_parts.start[k] + i, 1);
  if (HasTablePartition()) {
    const u32 k = TablePartition();
    for (u32 i = 0; i < m_parts.length[k]; ++i) host.BlockEnableSet(BLOCK_OP_PROGRAM, m_parts.end[k] - i, 1);
  }
  host.BlockEnableCommit();
}

bool NfcTableScheme::HasSpecialBBmark() { return true; }
u16* NfcTableScheme::GetSpecialBBmark() { return m_marks.Codes(); }

// --- maps ---

u32 NfcTableScheme::NumBlocksProgGet() { return m_dev_blocks; }
u32 NfcTableScheme::NumBlocksReadGet() { return NumBlocksProgGet(); }

void NfcTableScheme::BlockNumTranslate(u32 logBlk, u32 phys[MAX_SOCKET_NUM]) {
  if (logBlk > m_dev_blocks - 1) Refuse(ALG_ERR_CONFIG, static_cast<u16>(__LINE__), "Wrong Block # Passed In");
  for (int dut = 0; dut < MAX_SOCKET_NUM; ++dut) phys[dut] = m_maps.Map(dut)[logBlk];
}

int NfcTableScheme::GetNumBlocksPreProg() { return 1; }

u32 NfcTableScheme::GetPreProgBlock(u32, u32 phys[MAX_SOCKET_NUM]) {
  const u32 last = m_dev_blocks - 1;
  BlockNumTranslate(last, phys);
  Post("PreProgram (BB-table) Block # %d ", static_cast<int>(last));
  return last;
}

bool NfcTableScheme::BadBlocksReadNotify() {
  if (BadBlockMgr::BadBlocksReadNotify()) return true;
  MapBlocks();
  const u16 active = ActiveDUTMaskGet();
  for (int dut = MAX_SOCKET_NUM - 1; dut >= 0; --dut)
    if ((active & (1u << dut)) != 0)
      for (u32 k = 0; k < m_MaxPartitions; ++k) PrintPartitionTable(dut, k);
  for (int dut = MAX_SOCKET_NUM - 1; dut >= 0; --dut)
    if ((active & (1u << dut)) != 0) PrintMappedBlocks(dut);
  return false;
}

// Every partition skip-mapped; the table partition's blocks stay where they are, but for the tables, and so do
// blocks outside all partitions.
void NfcTableScheme::MapBlocks() {
  PartitionTable table = m_parts.Table();
  table.count = m_MaxPartitions;
  m_maps.PartitionSkipMap(*this, table, &m_parts.badCount[0][0], kPartitions,
                          "Not enough blocks in partition %d on DUT%d \n", SocketShown::Reversed);
  for (int dut = 0; dut < MAX_SOCKET_NUM; ++dut) {
    u32* map = m_maps.Map(dut);
    if (HasTablePartition())
      for (u32 blk = m_parts.start[TablePartition()]; blk <= m_parts.end[TablePartition()]; ++blk) map[blk] = kNoBlock;
    for (u32 blk = 0; blk < m_dev_blocks; ++blk)
      if (map[blk] == kNoBlock) map[blk] = blk;
    if (HasTablePartition()) PlaceTables(dut);
  }
}

// The main table on the highest good block of the table partition. The mirror keeps the block before the
// device's last unless that block is bad or took the main table: then it goes to the next good block below the
// main table, so that no page is written twice.
void NfcTableScheme::PlaceTables(int dut) {
  const u32 k = TablePartition();
  const u32 start = m_parts.start[k], end = m_parts.end[k];
  const int shown = static_cast<int>(SocketNumChange(static_cast<u32>(dut) + 1));
  const u32 count = m_parts.badCount[dut][k];
  const auto tooMany = [&] {
    Post("Too many bad (%d) blocks in partition %d on DUT%d", static_cast<int>(count), static_cast<int>(k), shown);
    m_FlashProgAPI_p->DUTFailReport(AlgorithmTypes::DEV_OP_DEVICE, static_cast<u8>(1u << dut), count, kTooManyInTable);
  };
  if (end <= start) {
    tooMany();
    return;
  }
  const BadBlkTable* list = m_pBadBlkTable[dut].get();
  const auto listed = [&](u32 blk) {
    return std::any_of(list, list + m_usBadBlkFound[dut], [blk](const BadBlkTable& e) { return e.dwBlkNum == blk; });
  };
  const auto highestGood = [&](u32 from) {
    s64 blk = from;
    while (blk >= s64{start} && listed(static_cast<u32>(blk))) --blk;
    return blk;
  };
  u32* map = m_maps.Map(dut);
  const u32 last = m_dev_blocks - 1;
  const s64 main = highestGood(end);
  if (main < s64{start}) {
    tooMany();
    return;
  }
  map[last] = static_cast<u32>(main);
  if (map[last] != last) Post("Mapped socket: %d  BB/PP-table blocks to: %d ", shown, static_cast<int>(map[last]));
  const u32 mirror = last - 1;
  if (map[mirror] != map[last] && !listed(map[mirror])) return;
  const s64 below = main > s64{start} ? highestGood(static_cast<u32>(main - 1)) : s64{start} - 1;
  if (below < s64{start}) {
    tooMany();
    return;
  }
  map[mirror] = static_cast<u32>(below);
}

void NfcTableScheme::PrintPartitionTable(int dut, u32 k) {
  if (k == 0) Post("Skt P StartB EndB Size BB");
  if (m_parts.start[k] == kPartitionUnused) return;
  Post("%3X %1X %4d %4d %4d %4d", static_cast<unsigned>(4 - dut), static_cast<unsigned>(k),
       static_cast<int>(m_parts.start[k]), static_cast<int>(m_parts.end[k]), static_cast<int>(m_parts.length[k]),
       static_cast<int>(m_parts.badCount[dut][k]));
}

void NfcTableScheme::PrintMappedBlocks(int dut) {
  const u32* map = m_maps.Map(dut);
  for (u32 i = 0; i < m_usBadBlkFound[dut]; ++i) {
    const u32 bad = m_pBadBlkTable[dut][i].dwBlkNum;
    Post("SKT:%d, Blocks mapped %d --> %d", 4 - dut, static_cast<int>(bad), static_cast<int>(map[bad]));
  }
}

// --- the table pages ---

void NfcTableScheme::PageDataGet(u32 blk, u32 page, DATA_MODE_E& mode, u8* data[MAX_SOCKET_NUM],
                                 ImagePageInfo& window) {
  BadBlockMgr::PageDataGet(blk, page, mode, data, window);
  mode = DATA_MODE_GANG;
  if (blk < m_dev_blocks - 2 || page != 0) return;
  Post("PageDataGet Blk:%d P:%d S:%d BBT-enabled? %X", static_cast<int>(blk), static_cast<int>(page),
       static_cast<int>(m_page_sz_bytes), static_cast<unsigned>(m_BBTEnabled));
  if (m_BBTEnabled != 0) return;
  mode = DATA_MODE_SET;
  for (HostMem<u8>& buffer : m_pBBTPage) std::memset(buffer.Get(), kErased, m_page_sz_bytes);
  const Table which = static_cast<Table>(m_dev_blocks - blk);
  const u16 active = ActiveDUTMaskGet();
  u8* image = data[0];
  for (int dut = 0; dut < MAX_SOCKET_NUM; ++dut) {
    data[dut] = image;
    if ((active & (1u << dut)) == 0) continue;
    BuildTable(dut, which, m_pBBTPage[dut].Get());
    data[dut] = m_pBBTPage[dut].Get();
  }
  if (m_DebugLevel != 0)
    Post("Added BB-TABLE in image.bin %d %d %x %x", static_cast<int>(blk), static_cast<int>(page), data[0][512],
         data[0][513]);
}

void NfcTableScheme::BuildTable(int dut, Table which, u8* page) {
  const char* pattern = which == kMain ? TwoBitTable::kMainPattern : TwoBitTable::kMirrorPattern;
  std::memcpy(page + kSignatureOffset, pattern, TwoBitTable::kPatternBytes);
  page[kVersionOffset] = kTableVersion;
  const auto& presets = m_form.presets[which - 1];
  std::copy(presets.begin(), presets.end(), page + kParityOffset);
  SelfCheck(which, page);
  AddEntries(dut, which, page);
  if (m_dev_word_size == 2) BBMgr_SwapEndian(page, m_page_sz_bytes, nullptr, 16);
  StoreParities(page);
}

// The parity routine against what it must give for the preset sector, before any entry is written.
void NfcTableScheme::SelfCheck(Table which, u8* page) {
  std::array<u8, kPresetBytes> computed = {};
  std::copy_n(page + kParityOffset, kPresetBytes, computed.begin());
  SectorParity(page, 0, computed.data());
  if (m_DebugLevel != 0)
    Post("ecc-SanityChk %X %X %X %X %X %X %X %X %X", computed[0], computed[1], computed[2], computed[3], computed[4],
         computed[5], computed[6], computed[7], computed[8]);
  const auto& expected = m_form.blankParity[which - 1];
  for (u32 i = 0; i < m_form.parityBytes; ++i) {
    if (computed[i] == expected[i]) continue;
    Post("BB-TABLE ECC Calculation Error! %X %X %X ", static_cast<unsigned>(i), expected[i], computed[i]);
    Refuse(ALG_ERR_CONFIG, static_cast<u16>(__LINE__), "Bbt0 Signature has wrong ECC value.");
  }
}

void NfcTableScheme::AddEntries(int dut, Table which, u8* page) {
  TwoBitTable::Build(*this, dut, page, kSectorDataBytes, 0);
  TwoBitTable::Build(*this, dut, page + kSectorBytes, kSectorDataBytes, kBlocksPerSector);
  if (m_DebugLevel <= 1) return;
  for (u32 i = 0; i < m_usBadBlkFound[dut]; ++i) {
    const u32 blk = m_pBadBlkTable[dut][i].dwBlkNum;
    const u32 at = blk / TwoBitTable::kBlocksPerByte + (blk >= kBlocksPerSector ? kSectorBytes - kSectorDataBytes : 0);
    Post("Dut: %x Tbl:%x: Adding B.Blk# %4d loc:%4x dat:%2x %2x", static_cast<unsigned>(4 - dut),
         static_cast<unsigned>(which), static_cast<int>(blk), at, page[at], blk % TwoBitTable::kBlocksPerByte);
  }
}

void NfcTableScheme::StoreParities(u8* page) {
  std::array<u8, kPresetBytes> parity = {};
  SectorParity(page, 0, parity.data());
  std::copy_n(parity.begin(), m_form.parityBytes, page + kParityOffset);
  if (m_DebugLevel > 1)
    Post("ecc-tbl0Check %X %X %X %X %X %X %X %X %X", parity[0], parity[1], parity[2], parity[3], parity[4], parity[5],
         parity[6], parity[7], parity[8]);
  SectorParity(page, kSectorBytes, parity.data());
  std::copy_n(parity.begin(), m_form.parityBytes, page + kSectorBytes + kParityOffset);
  if (m_DebugLevel != 0)
    Post("ecc-tbl1Check %X %X %X %X %X %X %X %X %X", parity[0], parity[1], parity[2], parity[3], parity[4], parity[5],
         parity[6], parity[7], parity[8]);
}

// --- the read-back at power-up ---

int NfcTableScheme::BB_QueryStyle() { return BBMARK_TABLE; }

int NfcTableScheme::BB_InitialHandleBBMark() {
  m_TableFoundPage = -1;
  // Each power-up finds its own tables: a socket whose device was exchanged has none from an earlier one.
  std::fill_n(m_TableFoundBlock, MAX_SOCKET_NUM, kNoBlock);
  std::memset(m_BadBlockInfo_p.Get(), 0, m_dev_blocks);
  return 1;
}

int NfcTableScheme::BB_TableGetNumPages() { return kSearchedBlocks; }

int NfcTableScheme::BB_TableQueryPage(int index, int& blk, int& page) {
  if (index < 0 || static_cast<u32>(index) >= kSearchedBlocks) return 0;
  blk = static_cast<int>(m_dev_blocks - kSearchedBlocks + static_cast<u32>(index));
  page = 0;
  return 1;
}

int NfcTableScheme::BB_TableAnalyzeResult(int index, u16* buf[MAX_SOCKET_NUM]) {
  if (index < 0 || static_cast<u32>(index) >= kSearchedBlocks) return 0;
  const u32 blk = m_dev_blocks - kSearchedBlocks + static_cast<u32>(index);
  if (m_DebugLevel != 0 && (index == 0 || (m_DebugLevel > 2 && index < 10)))
    Post("GMPF_NFC_BBT_ECC- Searching BB-tbl pageindex:#%d Blk#:%x Psize:%X", index, blk, m_page_size);
  const u16 active = ActiveDUTMaskGet();
  for (int dut = 0; dut < MAX_SOCKET_NUM; ++dut) {
    if ((active & (1u << dut)) == 0) continue;
    ReadTablePage(dut, buf[dut]);
    const u8* page = m_pBBTPage[dut].Get();
    if (m_DebugLevel > 1)
      Post("GMPF_NFC_BBT_ECC- Hello=>Dut:%d Page:%x indx:%d p_size:%x A_dut:%x dut:%x,%X %x", dut, blk, index,
           m_page_size, active, static_cast<unsigned>(dut), page[512], page[513]);
    if (std::memcmp(page + kSignatureOffset, kFoundMark, sizeof kFoundMark) != 0) continue;
    if (m_DebugLevel != 0)
      Post("BB-Signature found in device: %d  block: %d  index: %d", 4 - dut, static_cast<int>(blk), index);
    TakeEntries(dut, blk, index);
    m_TableFoundBlock[dut] = blk;
    m_TableFoundPage = index;
  }
  return 1;
}

// The page as the scheme wrote it: the read words as bus bytes, the pairs exchanged back on a 16-bit bus.
void NfcTableScheme::ReadTablePage(int dut, const u16* words) {
  const u32 count = m_page_size + m_spare_sz_words;
  hw::StoreBE16Run(m_readBytes.Get(), words, count);
  u8* page = m_pBBTPage[dut].Get();
  BBTable_Flexmemcpy(page, m_readBytes.Get(), count, 0);
  BBMgr_SwapEndian(page, 0, nullptr, 0);
}

void NfcTableScheme::TakeEntries(int dut, u32 blk, int index) {
  const u8* page = m_pBBTPage[dut].Get();
  for (u32 j = 0; j < m_mainarea_sz_bytes && 8 * u64{j} < 2 * u64{m_dev_blocks}; ++j) {
    const u32 at = j + (TwoBitTable::kBlocksPerByte * j >= kBlocksPerSector ? kSectorBytes - kSectorDataBytes : 0);
    if (page[at] == kErased) continue;
    for (u32 p = 0; p < TwoBitTable::kBlocksPerByte; ++p) {
      if (((page[at] >> (2 * p)) & 0x3) != 0) continue;
      const u32 bad = TwoBitTable::kBlocksPerByte * j + p;
      if (bad >= m_dev_blocks) continue;
      if (bad != blk) {
        m_BadBlockInfo_p[bad] = static_cast<u8>(m_BadBlockInfo_p[bad] | (1u << dut));
        continue;
      }
      if (m_DebugLevel == 0) continue;
      Post("BBmark found: s:%d b:%d i:%d, Enabling Erase & Program for BBTABLE block.", dut, static_cast<int>(bad),
           index);
      EnableTableBlock();
    }
  }
}

void NfcTableScheme::EnableTableBlock() {
  m_FlashProgAPI_p->BlockEnableSet(BLOCK_OP_ERASE, m_dev_blocks - 1, 1);
  m_FlashProgAPI_p->BlockEnableSet(BLOCK_OP_PROGRAM, m_dev_blocks - 1, 1);
  m_FlashProgAPI_p->BlockEnableCommit();
}

bool NfcTableScheme::BB_GetBadBlockInfo(u8* info) {
  if (info == nullptr || m_TableFoundPage == -1) return false;
  const u16 active = ActiveDUTMaskGet();
  for (int dut = 0; dut < MAX_SOCKET_NUM; ++dut) {
    if ((active & (1u << dut)) == 0 || m_TableFoundBlock[dut] != kNoBlock) continue;
    Post("Fresh and Reprogram devices are mixed %x", static_cast<unsigned>(m_TableFoundPage));
    m_FlashProgAPI_p->DUTFailReport(AlgorithmTypes::DEV_OP_DEVICE, static_cast<u8>(1u << dut), kFreshMixed, 1);
  }
  std::memcpy(info, m_BadBlockInfo_p.Get(), m_dev_blocks);
  return true;
}
