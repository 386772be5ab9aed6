#include "schemes/partition/BBMgr_Skip_Partition_Table.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "SourcePos.h"
#include "bbm/BbmText.h"
#include "bbm/SchemeRegistration.h"
#include "bbm/Selection.h"
#include "ecc/Bch13.h"
#include "ose/Ose.h"

namespace {
constexpr char kSrcFile[] = "..\\bbmgr_skip_partition_table.cpp";
constexpr char kNotEnoughFormat[] = "Not enough blocks in partition %d on DUT%d \n";
constexpr char kImageBlockUnplacedFormat[] = "Not enough blocks in partition %d for image block %u on DUT%d \n";

constexpr u32 kBootArea = 0;
constexpr u32 kTableArea = 1;
constexpr u32 kTableBlocks = 8;
constexpr u32 kWholeTableBlocks = 6;  // every page of these is a table page
constexpr u32 kTableIndices = 236;
constexpr u32 kFreeListIndex = kTableIndices - 1;
constexpr u32 kBlocksPerIndex = 16;

// The fields, byte offsets in the page.
constexpr u32 kFixedPairsOffset = 12;  // logical blocks 64, 66, ..., 110
constexpr u32 kFixedPairsFirst = 64;
constexpr u32 kFixedPairs = 24;
constexpr u32 kDataPairsEvenOffset = 1208;
constexpr u32 kDataPairsOddOffset = 16;
constexpr u32 kDataPairs = 8;
constexpr u32 kOwnPairOffset = 1804;
constexpr u32 kFreePairsOffset = 2256;
constexpr u32 kFreeListOffset = 2260;
constexpr u32 kUsableOffset = 3284;
constexpr u32 kLostOffset = 3288;
constexpr u32 kFieldBytes = 4;
// The free list must end before the usable-block field.
constexpr u32 kMostFreeBlocks = 2 * (kUsableOffset - kFreeListOffset) / kFieldBytes;

constexpr u32 kSectorBytes = 512;
constexpr u32 kSpareBytesPerSector = 16;
constexpr u32 kInfoBytes = 3;
constexpr u32 kEvenPageSectors[] = {0, 2, 3, 6};
constexpr u32 kOddPageSector = 0;
constexpr u32 kMainBytesNeeded = (kEvenPageSectors[3] + 1) * kSectorBytes;
// Half a block's pages such that table index 235 is a page of the last table block pair.
constexpr u32 kFewestHalfBlockPages = (kFreeListIndex + 4) / 4;
constexpr u32 kMostHalfBlockPages = kFreeListIndex / 3;
}  // namespace

BB_SCHEME_REGISTRATION(Skip_Partition_Table, "Skip in Partitions with Table", "BBMgr_Skip_Partition_Table.cpp",
                       BBMgr_Skip_Partition_Table::kId, BBMgr_Skip_Partition_Table::Construct)

BBMgr_Skip_Partition_Table::BBMgr_Skip_Partition_Table(u32 devBlocks, u32 imgBlocks, u32 pagesPerBlock,
                                                       u32 blkBadMax, u32 mainWords, u32 spareWords, FlashProgAPI* api,
                                                       u8 busBits, u32 dieAvailStart, u32 dieImgStart,
                                                       u32 dieAvailEnd, u32 dieImgEnd, u32 devMaxUserSize,
                                                       u32 bbmarkOffset)
    : BadBlockMgr(devBlocks, imgBlocks, pagesPerBlock, blkBadMax, mainWords, spareWords, api, busBits, dieAvailStart,
                  dieImgStart, dieAvailEnd, dieImgEnd, devMaxUserSize, bbmarkOffset) {}

BadBlockMgr* BBMgr_Skip_Partition_Table::Construct(BB_SCHEME_PARAMS* params) {
  return ConstructInPool<BBMgr_Skip_Partition_Table>(params);
}

BBMgr_Skip_Partition_Table::~BBMgr_Skip_Partition_Table() { ose::dbgprintf("BBMgr_Skip_Partition_Table: dtor\n"); }

void BBMgr_Skip_Partition_Table::UpdateInfo(u8* buffer, u32 value) {
  buffer[0] = static_cast<u8>(value);
  buffer[1] = static_cast<u8>(value >> 8);
  buffer[2] = 0;
  buffer[3] = 0;
}

// --- settings ---

void BBMgr_Skip_Partition_Table::Initialize() {
  GeometryCheck();
  for (HostMem<u8>& buffer : m_pPageBuf)
    if (!buffer) buffer = HostMemGet<u8>(m_page_bytes);
  m_maps.Alloc(*this);
  ReadSettings();
  SettingsCheck();
  LogPartitions();
  const u32 firstUnused = m_dwDevPartitionSt[kBootArea] + m_dwDevPartitionLen[kBootArea];
  if (m_dwDevPartitionSt[kTableArea] > firstUnused)
    Selection::BlockRangeEnableSet(*this, BLOCK_OP_PROGRAM, m_dwDevPartitionSt[kTableArea] - 1, firstUnused, 0);
  m_FlashProgAPI_p->BlockEnableCommit();
  BadBlockMgr::Initialize();
}

void BBMgr_Skip_Partition_Table::GeometryCheck() const {
  if (m_mainarea_sz_bytes < kMainBytesNeeded)
    FailF(ALG_ERR_CONFIG, SRC_POS,
          "Skip in Partitions with Table needs a main area of at least %u bytes for its table fields and sector "
          "codes, the device has %u.",
          kMainBytesNeeded, m_mainarea_sz_bytes);
  if (m_spare_sz_bytes < m_mainarea_sz_bytes / kSectorBytes * kSpareBytesPerSector)
    FailF(ALG_ERR_CONFIG, SRC_POS,
          "Skip in Partitions with Table needs %u spare bytes per 512-byte sector, the device has %u for %u sectors.",
          kSpareBytesPerSector, m_spare_sz_bytes, m_mainarea_sz_bytes / kSectorBytes);
  const u32 half = m_pages_per_blk / 2;
  if (half < kFewestHalfBlockPages || half > kMostHalfBlockPages)
    FailF(ALG_ERR_CONFIG, SRC_POS,
          "Skip in Partitions with Table needs blocks of %u to %u pages to hold table page 235, the device has %u.",
          2 * kFewestHalfBlockPages, 2 * kMostHalfBlockPages + 1, m_pages_per_blk);
}

void BBMgr_Skip_Partition_Table::ReadSettings() {
  m_dwDevPartitionSt[kBootArea] = 0;
  m_dwDevPartitionLen[kBootArea] = 0;
  m_dwDevPartitionSt[kTableArea] = 64;
  m_dwDevPartitionLen[kTableArea] = 3776;
  m_dwDataStart = 112;
  m_dwFreeBlocks = 208;
  m_FlashProgAPI_p->SFValueGet("SPWT:Table Partition Start Block", &m_dwDevPartitionSt[kTableArea]);
  m_FlashProgAPI_p->SFValueGet("SPWT:Table Partition Block Number", &m_dwDevPartitionLen[kTableArea]);
  m_FlashProgAPI_p->SFValueGet("SPWT:Data Partition Start Block", &m_dwDataStart);
  m_FlashProgAPI_p->SFValueGet("SPWT:Free Block Numer", &m_dwFreeBlocks);
  const u32 start = m_dwDevPartitionSt[kTableArea];
  m_partStart[kBootArea] = start == 0 ? kPartitionUnused : 0;
  m_partEnd[kBootArea] = start - 1;
  m_partStart[kTableArea] = start;
  m_partEnd[kTableArea] = m_dev_blocks - 1;
  // The scheme checks where each partition's last data block lands, not a count of bad blocks.
  std::fill_n(m_noCountLimit, kPartitions, kNoBlock);
  m_maps.PlaceAllInPairs();
  m_maps.LimitBadBlocks(m_noCountLimit);
}

void BBMgr_Skip_Partition_Table::SettingsCheck() const {
  const u32 start = m_dwDevPartitionSt[kTableArea];
  const s64 freeStart = s64{m_dev_blocks} - m_dwFreeBlocks;
  // The pairs, the own-pair field and the lost-block count take pairs of an even and an odd block.
  if (start % 2 != 0)
    FailF(ALG_ERR_SETTING, SRC_POS, "SPWT:Table Partition Start Block %u is odd: the partition is placed in block pairs.",
          start);
  if (m_dwFreeBlocks > kMostFreeBlocks)
    FailF(ALG_ERR_SETTING, SRC_POS, "SPWT:Free Block Numer %u is more than the %u blocks the table page lists.",
          m_dwFreeBlocks, kMostFreeBlocks);
  if (s64{start} + kTableBlocks > freeStart)
    FailF(ALG_ERR_SETTING, SRC_POS, "The table blocks from block %u do not lie below the free area of %u blocks.", start,
          m_dwFreeBlocks);
  // The data may reach into the free area, whose pairs the maps go on to, but no further.
  if (u64{start} + m_dwDevPartitionLen[kTableArea] > m_dev_blocks)
    FailF(ALG_ERR_SETTING, SRC_POS, "The table partition's %u data blocks from block %u run past the device.",
          m_dwDevPartitionLen[kTableArea], start);
  // The free list names pairs from the free area's first block on.
  if (freeStart % 2 != 0)
    FailF(ALG_ERR_SETTING, SRC_POS,
          "SPWT:Free Block Numer %u starts the free area at odd block %u: the free area is listed in block pairs.",
          m_dwFreeBlocks, static_cast<u32>(freeStart));
}

void BBMgr_Skip_Partition_Table::LogPartitions() {
  for (u32 j = 0; j < kPartitions; ++j) {
    const std::string line = bbm::Format(
        "Partition %u nStart Block = 0x%x, Length = 0x%x, Free Block Num = 0x%X, Data Start block = 0x%X\n", j,
        m_dwDevPartitionSt[j], m_dwDevPartitionLen[j], m_dwFreeBlocks, m_dwDataStart);
    MgrLogMsg(line.c_str(), static_cast<int>(line.size()));
  }
}

// --- maps ---

bool BBMgr_Skip_Partition_Table::BadBlocksReadNotify() {
  if (BadBlockMgr::BadBlocksReadNotify()) return true;
  MapBlocks();
  return false;
}

void BBMgr_Skip_Partition_Table::MapBlocks() {
  const PartitionTable table = {m_partStart, m_partEnd, m_dwDevPartitionLen, kPartitions};
  m_maps.PartitionSkipMap(*this, table, nullptr, 0, kNotEnoughFormat, SocketShown::Reversed);
  for (int dut = 0; dut < MAX_SOCKET_NUM; ++dut) {
    // The walk ends at the device's end: pairs beyond it have no block.
    u32* map = m_maps.Map(dut);
    std::replace_if(map, map + m_dev_blocks, [this](u32 phys) { return phys >= m_dev_blocks; }, kNoBlock);
    NotEnoughBlocksCheck(dut);
    ImageFitCheck(dut);
    CountFreePairs(dut);
    CountLostBlocks(dut);
  }
}

void BBMgr_Skip_Partition_Table::NotEnoughBlocksCheck(int dut) {
  const u32 length = m_dwDevPartitionLen[kTableArea];
  if (length == 0) return;
  const u32 endBlock = m_dwDevPartitionSt[kTableArea] + length - 1;
  const u32 mapped = m_maps.Map(dut)[endBlock];
  if (mapped < m_dev_blocks) return;
  ose::dbgprintf("endBlock = %u, m_dev_blocks = %u, map = %d\n", endBlock, m_dev_blocks, static_cast<int>(mapped));
  ose::dbgprintf("m_dwDevPartitionSt[i] + m_dwDevPartitionLen[i] = %u\n", endBlock + 1);
  SocketFailReport(dut, kNotEnoughFormat, static_cast<int>(kTableArea),
                   static_cast<int>(ShownSocket(dut, SocketShown::Reversed)));
}

// Image blocks behind the partition's data are programmed too: one without a pair would go to its own number.
void BBMgr_Skip_Partition_Table::ImageFitCheck(int dut) {
  const u32 dataEnd = m_dwDevPartitionSt[kTableArea] + m_dwDevPartitionLen[kTableArea];
  const u32 imageEnd = NumBlocksProgGet();
  if (imageEnd <= dataEnd) return;
  const u32* map = m_maps.Map(dut);
  // A socket whose data already have no place has been reported.
  if (dataEnd > m_dwDevPartitionSt[kTableArea] && map[dataEnd - 1] == kNoBlock) return;
  const u32* unplaced = std::find(map + dataEnd, map + imageEnd, kNoBlock);
  if (unplaced == map + imageEnd) return;
  SocketFailReport(dut, kImageBlockUnplacedFormat, static_cast<int>(kTableArea), static_cast<unsigned>(unplaced - map),
                   static_cast<int>(ShownSocket(dut, SocketShown::Reversed)));
}

void BBMgr_Skip_Partition_Table::CountFreePairs(int dut) {
  u32& pairs = m_dwFreePairs[dut];
  pairs = 0;
  const u32 length = m_dwDevPartitionLen[kTableArea];
  if (length != 0 && m_maps.Map(dut)[m_dwDevPartitionSt[kTableArea] + length - 1] == kNoBlock) return;
  for (u64 blk = m_dev_blocks - m_dwFreeBlocks; blk + 1 < m_dev_blocks && PhysOf(dut, blk + 1) != kNoBlock; blk += 2)
    ++pairs;
}

void BBMgr_Skip_Partition_Table::CountLostBlocks(int dut) {
  const BadBlkTable* list = m_pBadBlkTable[dut].get();
  const u32 listed = m_usBadBlkFound[dut];
  u32 lost = 0;
  for (u32 i = 0; i < listed; ++i) {
    const u32 blk = list[i].dwBlkNum;
    if (blk < m_dwDevPartitionSt[kTableArea]) continue;
    // Both blocks of one pair listed lose that pair once.
    if (blk % 2 == 0 && i + 1 < listed && list[i + 1].dwBlkNum == blk + 1) ++i;
    lost += 2;
  }
  m_dwLostBlocks[dut] = lost;
  m_dwUsableBlocks[dut] = m_dev_blocks - m_dwDevPartitionSt[kTableArea] - lost;
}

u32 BBMgr_Skip_Partition_Table::PhysOf(int dut, u64 blk) const {
  return blk < m_dev_blocks ? m_maps.Map(dut)[blk] : kNoBlock;
}

void BBMgr_Skip_Partition_Table::BlockNumTranslate(u32 logBlk, u32 phys[MAX_SOCKET_NUM]) {
  m_maps.Translate(*this, logBlk, phys);
}

u32 BBMgr_Skip_Partition_Table::NumBlocksProgGet() { return std::min(m_img_blocks, m_dev_blocks - m_dwFreeBlocks); }

u32 BBMgr_Skip_Partition_Table::NumBlocksReadGet() { return NumBlocksProgGet(); }

// --- table pages ---

u32 BBMgr_Skip_Partition_Table::TableIndex(u32 blk, u32 page) const {
  return (blk - m_dwDevPartitionSt[kTableArea]) / 2 * (m_pages_per_blk / 2) + page / 2;
}

bool BBMgr_Skip_Partition_Table::IsTablePage(u32 blk, u32 page) const {
  const u32 start = m_dwDevPartitionSt[kTableArea];
  if (blk < start || blk >= start + kTableBlocks) return false;
  return blk < start + kWholeTableBlocks || page / 2 < kTableIndices - 3 * (m_pages_per_blk / 2);
}

void BBMgr_Skip_Partition_Table::PageDataGet(u32 blk, u32 page, DATA_MODE_E& mode, u8* data[MAX_SOCKET_NUM],
                                             ImagePageInfo& window) {
  BadBlockMgr::PageDataGet(blk, page, mode, data, window);
  if (IsTablePage(blk, page)) PatchForEachSocket(blk, page, mode, data);
  m_maps.WithholdUnplaced(blk, mode, data);
}

void BBMgr_Skip_Partition_Table::PatchForEachSocket(u32 blk, u32 page, DATA_MODE_E& mode, u8* data[MAX_SOCKET_NUM]) {
  const u8* imagePage = data[0];
  mode = DATA_MODE_SET;
  for (int dut = 0; dut < MAX_SOCKET_NUM; ++dut) {
    u8* buffer = m_pPageBuf[dut].Get();
    std::memcpy(buffer, imagePage, m_page_bytes);
    PatchPage(dut, blk, page, buffer);
    data[dut] = buffer;
  }
}

void BBMgr_Skip_Partition_Table::PatchPage(int dut, u32 blk, u32 page, u8* buffer) const {
  const u64 dataPairs = u64{m_dwDataStart} + u64{kBlocksPerIndex} * TableIndex(blk, page);
  if (page % 2 != 0) {
    for (u32 k = 0; k < kDataPairs; ++k)
      UpdateInfo(buffer + kDataPairsOddOffset + kFieldBytes * k, PhysOf(dut, dataPairs + 2 * k));
    EncodeSector(buffer, kOddPageSector);
    return;
  }
  for (u32 i = 0; i < kFixedPairs; ++i)
    UpdateInfo(buffer + kFixedPairsOffset + kFieldBytes * i, PhysOf(dut, kFixedPairsFirst + 2 * i));
  for (u32 k = 0; k < kDataPairs; ++k)
    UpdateInfo(buffer + kDataPairsEvenOffset + kFieldBytes * k, PhysOf(dut, dataPairs + 2 * k));
  UpdateInfo(buffer + kOwnPairOffset, PhysOf(dut, blk & ~1u));
  UpdateInfo(buffer + kUsableOffset, m_dwUsableBlocks[dut]);
  UpdateInfo(buffer + kLostOffset, m_dwLostBlocks[dut]);
  if (TableIndex(blk, page) != kFreeListIndex) {
    for (u32 sector : kEvenPageSectors) EncodeSector(buffer, sector);
    return;
  }
  PatchFreeArea(dut, buffer);
  for (u32 sector = 0; sector < m_mainarea_sz_bytes / kSectorBytes; ++sector) EncodeSector(buffer, sector);
}

void BBMgr_Skip_Partition_Table::PatchFreeArea(int dut, u8* buffer) const {
  UpdateInfo(buffer + kFreePairsOffset, m_dwFreePairs[dut]);
  const u64 freeStart = m_dev_blocks - m_dwFreeBlocks;
  for (u32 j = 0; j < m_dwFreePairs[dut]; ++j)
    UpdateInfo(buffer + kFreeListOffset + kFieldBytes * j, PhysOf(dut, freeStart + 2 * j));
}

void BBMgr_Skip_Partition_Table::EncodeSector(u8* buffer, u32 sector) const {
  u8 message[kSectorBytes + kInfoBytes];
  u8* spare = buffer + m_mainarea_sz_bytes + kSpareBytesPerSector * sector;
  std::memcpy(message, buffer + kSectorBytes * sector, kSectorBytes);
  std::memcpy(message + kSectorBytes, spare, kInfoBytes);
  ecc::Ecc_13B_BCH(message, spare + kInfoBytes);
}
