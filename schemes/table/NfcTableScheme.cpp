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
constexpr u32 kNotGiven = 0xFFFFFFFFu;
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
  Announce();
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

void NfcTableScheme::ReadPartitions() {
  m_MaxPartitions = 0;
  m_parts.count = kPartitions;
  for (u32 k = 0; k < kPartitions; ++k) {
    const auto read = [this, k](const char* what, u32& value) {
      SFValueGetPrivate(bbm::Format("QMP Partition %u %s", k + 1, what).c_str(), &value,
                        static_cast<u16>(__LINE__), m_srcFile);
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

// The data partitions from their starts, the table partition from its top where the member says so.
void NfcTableScheme::SelectBlocks() {
  FlashProgAPI& host = *m_FlashProgAPI_p;
  for (u32 blk = 0; blk < m_dev_blocks; ++blk) host.BlockEnableSet(BLOCK_OP_PROGRAM, blk, 0);
  const bool fromTop = m_traits.tablePartitionFromTop && HasTablePartition();
  const u32 dataPartitions = fromTop ? m_MaxPartitions - 1 : m_MaxPartitions;
  for (u32 k = 0; k < dataPartitions; ++k)
    for (u32 i = 0; i < m_parts.length[k]; ++i) host.BlockEnableSet(BLOCK_OP_PROGRAM, m_parts.start[k] + i, 1);
  if (fromTop) {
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
  Post(m_traits.preProgLine, static_cast<int>(last));
  return last;
}

bool NfcTableScheme::BadBlocksReadNotify() {
  if (BadBlockMgr::BadBlocksReadNotify()) return true;
  const bool reports = MapReportsWanted();
  MapBlocks();
  if (!reports) return false;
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

// The main table on the highest good block of the table partition. A mirror keeps the block before the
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
  if (!m_traits.mirror) return;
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
  AnnounceSearch(index, blk);
  // The pattern and version as a reader checks them, with the byte behind.
  constexpr u8 kFoundMark[] = {'B', 'b', 't', '0', kTableVersion, kErased};
  const u16 active = ActiveDUTMaskGet();
  for (int dut = 0; dut < MAX_SOCKET_NUM; ++dut) {
    if ((active & (1u << dut)) == 0) continue;
    ReadTablePage(dut, buf[dut]);
    const u8* page = m_pBBTPage[dut].Get();
    PagePosted(dut, blk, index, page);
    if (std::memcmp(page + SignatureOffset(), kFoundMark, sizeof kFoundMark) != 0) continue;
    if (m_DebugLevel >= m_traits.foundLineLevel)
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
    const u32 at = EntryByteAt(j);
    if (page[at] == kErased) continue;
    for (u32 p = 0; p < TwoBitTable::kBlocksPerByte; ++p) {
      if (((page[at] >> (2 * p)) & 0x3) != 0) continue;
      const u32 bad = TwoBitTable::kBlocksPerByte * j + p;
      if (bad >= m_dev_blocks) continue;
      if (bad != blk) {
        m_BadBlockInfo_p[bad] = static_cast<u8>(m_BadBlockInfo_p[bad] | (1u << dut));
        continue;
      }
      OwnBlockListed(dut, bad, index);
    }
  }
}

void NfcTableScheme::TableBlockEnables(u32 value) {
  m_FlashProgAPI_p->BlockEnableSet(BLOCK_OP_ERASE, m_dev_blocks - 1, value);
  m_FlashProgAPI_p->BlockEnableSet(BLOCK_OP_PROGRAM, m_dev_blocks - 1, value);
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
