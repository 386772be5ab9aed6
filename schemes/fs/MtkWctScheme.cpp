#include "schemes/fs/MtkWctScheme.h"

#include <algorithm>
#include <cstring>

#include "SourcePos.h"
#include "bbm/BbmText.h"
#include "bbm/Selection.h"
#include "hw/ByteOrder.h"
#include "ose/Ose.h"
#include "schemes/fs/MtkFota.h"
#include "schemes/fs/MtkPages.h"

namespace {
constexpr char kSrcFile[] = "..\\MtkWctScheme.cpp";
constexpr u32 kNoFs = 0xFFFFFFFFu;
constexpr u32 kLargeMainBytes = 2048;

// Attribute bits.
constexpr u32 kAttrBlockMap = 0x01;  // block-map pages and the tag "ENFB"
constexpr u32 kAttrReserved = 0x02;  // the tag "RESB"
constexpr u32 kAttrFirstFs = 0x04;   // format 1: the first FS partition
constexpr u32 kAttrListFirst = 0x08; // the value also in the list page's first record
constexpr u32 kAttrMapFromPage1 = 0x20;  // format 1: the block map starts on page 1

// Boot header: eight 64-byte records, each with the blocks of logical blocks h + 1 to h + 6 as u16 from 50.
constexpr u32 kBootRecords = 8;
constexpr u32 kBootRecordBytes = 64;
constexpr u32 kBootBlocksAt = 48;
constexpr u32 kBootBlocks = 6;
// FOTA block list page: ten 16-byte records, the block at 8 and the tag at 12, the count at 160.
constexpr u32 kListRecords = 10;
constexpr u32 kListRecordBytes = 16;
constexpr u32 kListValueAt = 8;
constexpr u32 kListTagAt = 12;
constexpr u32 kListCountAt = 160;
constexpr u32 kTagBytes = 4;
// Format 3 lists from partition 1, format 2 from partition 2; block maps start one partition later.
constexpr u32 kFormat3ListFirst = 1;
constexpr u32 kFormat2ListFirst = 2;
// Format 1: five good blocks free ahead of partition 3; the FOTA block is partition 2's, block maps from 4.
constexpr u32 kFormat1GapPartition = 3;
constexpr u32 kFormat1Gap = 5;
constexpr u32 kFormat1FotaPartition = 2;
constexpr u32 kFormat1PlacedFirst = 4;
constexpr u32 kFormat1SpaceFirst = 3;
// Ex-header: 128 bytes, the blocks of partition 1 in ten words from 32 and its last block at 72; the boot
// header folds the XOR of its words into each record's word at 24.
constexpr u32 kExHeaderBytes = 128;
constexpr u32 kExBlocksAt = 32;
constexpr u32 kExBlocks = 10;
constexpr u32 kExLastAt = 72;
constexpr u32 kBootXorAt = 24;
}  // namespace

void MtkWctScheme::Initialize() {
  BadBlockMgr::Initialize();
  if (SchemeForm().traces) ose::dbgprintf("BBMgr_MTK_WCT: Initialize\n");
  ReadSettings();
  CheckLayout();
  m_maps.Alloc(*this);
  for (int dut = 0; dut < MAX_SOCKET_NUM; ++dut) {
    if (!m_pPageBuf[dut]) m_pPageBuf[dut].reset(new u8[PageBytes()]);
    std::fill_n(m_pPageBuf[dut].get(), PageBytes(), u8{0xFF});
    if (m_FS_Used && !Fmd5() && !m_BadBlksInRegion[dut]) m_BadBlksInRegion[dut].reset(new u32[m_fs.regions + 1]());
    if (Format() == 1 && !m_pExHeader[dut]) m_pExHeader[dut].reset(new u8[kExHeaderBytes]());
    if (Fmd5() && !m_dwMapTableIdx[dut]) m_dwMapTableIdx[dut] = HostMemGet<u32>(m_dev_blocks);
    if (Fmd5() && m_FS_Used && m_blk_bad_max > 0 && !m_pRemapList[dut])
      m_pRemapList[dut] = HostMemGet<u8>(m_blk_bad_max * mtk::kRemapEntryBytes);
  }
  if (Fmd5()) {
    m_fsTable = Fmd5TableWords();
    // The partitions behind partition 0 take their blocks from the table.
    if (m_num_code_partitions > 1 && m_fsTable.empty())
      FailF(ALG_ERR_SETTING, SRC_POS, "The FS map table at Map Table Offset %u holds no entry.", m_MapTableOffset);
    if (m_FS_Used) MakeFSData();
    ClearRemapLists();
  } else if (m_FS_Used && Format() != 1) {
    m_pattern_data.assign(PageBytes(), 0);
    u8* into = m_pattern_data.data();
    m_FlashProgAPI_p->ImageBufGet(m_MapTableOffset - PageBytes(), &into, PageBytes());
    m_fsTable = ImageWords(m_MapTableOffset + 4, m_fs.logicalBlocks);
  }
  SelectBlocks();
}

void MtkWctScheme::MakeFSData() {
  if (SchemeForm().traces) ose::dbgprintf("BBMgr_MTK_WCT: MakeFSData\n");
  const mtk::Fmd5ImageShape shape{PageBytes() * m_pages_per_blk, m_dev_word_size, m_dev_blocks};
  const std::string fault = mtk::ReadFmd5Regions(Image(), shape, Fmd5Disks(), m_regions);
  if (!fault.empty()) Fail(ALG_ERR_SETTING, SRC_POS, fault.c_str());
  m_fs.regions = static_cast<u32>(m_regions.size());
}

std::vector<mtk::Fmd5Disk> MtkWctScheme::Fmd5Disks() const {
  if (Format() != 1) return {{m_fs.start, m_fs.logicalBlocks}};
  std::vector<mtk::Fmd5Disk> disks;
  for (u32 i = m_num_code_partitions; i < m_num_code_partitions + m_num_fs_partitions; ++i)
    disks.push_back({m_PartStart[i], m_PartSize[i]});
  return disks;
}

std::vector<u32> MtkWctScheme::Fmd5TableWords() const {
  const u32 count = ImageWords(m_MapTableOffset, 1)[0];
  std::vector<u32> table;
  u32 entry = 0;
  for (u32 j = 0; j < count && GetBlkDataInFile(j, entry); ++j) table.push_back(entry);
  return table;
}

bool MtkWctScheme::GetBlkDataInFile(u32 j, u32& entry) const {
  const u32 pb = m_mainarea_sz_bytes;
  const u64 mainByte = u64{m_MapTableOffset} + 4 + 4 * u64{j};
  u8 word[4];
  if (ImageBytes(mainByte + mainByte / pb * (PageBytes() - pb), word, 4) < 4) return false;
  entry = hw::LoadLE32(word);
  return true;
}

void MtkWctScheme::ClearRemapLists() {
  for (const HostMem<u8>& list : m_pRemapList)
    if (list) std::fill_n(list.Get(), m_blk_bad_max * mtk::kRemapEntryBytes, u8{0xFF});
}

void MtkWctScheme::ReadSettings() {
  m_FlashProgAPI_p->SFValueGet("FMD Version", &m_FMDVersion);
  m_FlashProgAPI_p->SFValueGet("ECC Version", &m_ECCVersion);
  m_FlashProgAPI_p->SFValueGet("Feature set", &m_Feature);
  m_FlashProgAPI_p->SFValueGet("Map Table Offset", &m_MapTableOffset);
  if (Format() != 1) ReadFsSettings();
  u32 maxPartitions = 0;
  m_FlashProgAPI_p->SFValueGet("Max Partitions", &maxPartitions);
  if (maxPartitions == 0) Fail(ALG_ERR_SETTING, SchemeForm().noPartitionsLine, SchemeForm().srcFile, "Image Error: Number of Partitions set to 0.");
  // The partition tables hold sixteen entries.
  if (maxPartitions > kPartitions) Fail(ALG_ERR_SETTING, SRC_POS, "Image Error: Number of Partitions exceeds 16.");
  // Format 1 without an FS partition: every partition is code, up to the device end.
  m_num_code_partitions = maxPartitions;
  if (Format() == 1) {
    ReadExHeaderSettings();
    m_fs.start = m_dev_blocks;
  }
  ReadPartitions(maxPartitions);
  m_num_fs_partitions = maxPartitions - m_num_code_partitions;
  m_dwHeaderBlocks = m_PartStart[0];
  if (Format() == 1) CheckImageOrder();
}

void MtkWctScheme::ReadExHeaderSettings() {
  u32 blocks = 0;
  m_FlashProgAPI_p->SFValueGet("Ex-Header Block", &blocks);
  m_ex_header0 = blocks & 0xFFFF;
  m_ex_header1 = blocks >> 16;
  m_FlashProgAPI_p->SFValueGet("Ex-Header Addr", &m_ex_addr);
}

void MtkWctScheme::CheckExHeader() const {
  const u32 pb = m_mainarea_sz_bytes;
  // The record and the pages it is copied into lie inside each of its blocks.
  if (m_ex_header0 >= m_dev_blocks || m_ex_header1 >= m_dev_blocks)
    FailF(ALG_ERR_SETTING, SRC_POS, "Ex-Header Block %u/%u lies past the device end.", m_ex_header0, m_ex_header1);
  if ((u64{m_ex_addr} + kExHeaderBytes - 1) / pb >= m_pages_per_blk)
    FailF(ALG_ERR_SETTING, SRC_POS, "Ex-Header Addr %u puts the ex-header past its block's last page.", m_ex_addr);
}

void MtkWctScheme::ReadFsSettings() {
  u32 start = kNoFs;
  m_FlashProgAPI_p->SFValueGet("FielSystem Start Block", &start);
  if (start == kNoFs) {
    m_fs.start = m_dev_blocks;
    return;
  }
  m_FS_Used = true;
  u32 physBlocks = 0;
  m_fs.start = start;
  m_fs.logicalBlocks = ImageWords(m_MapTableOffset, 1)[0];
  m_FlashProgAPI_p->SFValueGet("FielSystem Start Physical Block", &m_fs.physStart);
  m_FlashProgAPI_p->SFValueGet("FileSystem Physical number of Blocks", &physBlocks);
  m_fs.regions = physBlocks / mtk::kRegionBlocks;
}

void MtkWctScheme::ReadPartitions(u32 maxPartitions) {
  for (u32 i = 0; i < maxPartitions; ++i) {
    m_FlashProgAPI_p->SFValueGet(bbm::Format("MTK Partition %u Start", i).c_str(), &m_PartStart[i]);
    m_FlashProgAPI_p->SFValueGet(bbm::Format("MTK Partition %u Size", i).c_str(), &m_PartSize[i]);
    m_FlashProgAPI_p->SFValueGet(bbm::Format("MTK Partition %u Attribute", i).c_str(), &m_PartAttr[i]);
    m_FlashProgAPI_p->SFValueGet(bbm::Format("MTK Partition %u Max Blks", i).c_str(), &m_PartMaxBlks[i]);
    if (m_PartStart[i] != kPartitionUnused && m_PartStart[i] > m_dev_blocks)
      Fail(ALG_ERR_SETTING, SchemeForm().pastDeviceLine, SchemeForm().srcFile, "Partition Address exceeds device size.");
    if (Format() == 1 && !m_FS_Used && (m_PartAttr[i] & kAttrFirstFs) != 0) {
      m_num_code_partitions = i;
      m_FS_Used = true;
      m_fs.start = m_PartStart[i];
    }
  }
}

void MtkWctScheme::CheckLayout() const {
  const mtk::PageShape shape = Shape();
  const u32 spareNeeded = mtk::MinSpareBytes(shape.large, m_ECCVersion == 2);
  if (shape.mainBytes < mtk::kMinMainBytes || shape.spareBytes < spareNeeded)
    FailF(ALG_ERR_CONFIG, SRC_POS, "The MTK page layout needs a main area of %u bytes and a spare area of %u bytes.",
          mtk::kMinMainBytes, spareNeeded);
  // Every code partition is placed and named on the generated pages; every FMD5 FS partition is a disk.
  for (u32 i = 0; i < m_num_code_partitions; ++i) CheckPartitionPlace(i, "a code");
  if (Fmd5() && Format() == 1)
    for (u32 i = m_num_code_partitions; i < m_num_code_partitions + m_num_fs_partitions; ++i)
      CheckPartitionPlace(i, "an FS");
  if (m_FS_Used && Format() != 1 && !Fmd5()) CheckFsArea();
  if (m_FS_Used && Format() != 1 && Fmd5() && u64{m_fs.start} + m_fs.logicalBlocks > m_dev_blocks)
    FailF(ALG_ERR_SETTING, SRC_POS, "The FS area of %u blocks from block %u reaches past the device end.",
          m_fs.logicalBlocks, m_fs.start);
  if (Format() == 1) CheckExHeader();
}

void MtkWctScheme::CheckPartitionPlace(u32 i, const char* kind) const {
  if (m_PartStart[i] == kPartitionUnused)
    FailF(ALG_ERR_SETTING, SRC_POS, "MTK Partition %u is counted as %s partition but its Start is 0xFFFFFFFF.", i,
          kind);
  if (u64{m_PartStart[i]} + m_PartSize[i] > m_dev_blocks)
    FailF(ALG_ERR_SETTING, SRC_POS, "MTK Partition %u Size %u reaches past the device end.", i, m_PartSize[i]);
}

void MtkWctScheme::CheckFsArea() const {
  if (m_MapTableOffset < PageBytes())
    FailF(ALG_ERR_SETTING, SRC_POS, "Map Table Offset %u lies below the region header page ahead of it.",
          m_MapTableOffset);
  if (m_fs.logicalBlocks > u64{mtk::kRegionUsable} * m_fs.regions)
    FailF(ALG_ERR_SETTING, SRC_POS, "The FS map table holds %u blocks, its %u regions at most %u.", m_fs.logicalBlocks,
          m_fs.regions, mtk::kRegionUsable * m_fs.regions);
  if (u64{m_fs.start} + m_fs.logicalBlocks + m_fs.regions > m_dev_blocks)
    Fail(ALG_ERR_SETTING, SRC_POS, "The FS blocks and region headers reach past the device end.");
  if (u64{m_fs.physStart} + u64{mtk::kRegionBlocks} * m_fs.regions > m_dev_blocks)
    Fail(ALG_ERR_SETTING, SRC_POS, "The FS regions reach past the device end.");
}

mtk::ImageSource MtkWctScheme::Image() const {
  return [this](u32 offset, u8* dst, u32 length) { return m_FlashProgAPI_p->ImageBufGet(offset, &dst, length); };
}

u32 MtkWctScheme::ImageBytes(u64 offset, u8* into, u32 bytes) const {
  return mtk::ReadInDeviceOrder(Image(), offset, into, bytes, m_dev_word_size);
}

std::vector<u32> MtkWctScheme::ImageWords(u32 offset, u32 count) const {
  std::vector<u8> bytes(u64{count} * 4, 0);
  std::vector<u32> words(count);
  if (count == 0) return words;
  ImageBytes(offset, bytes.data(), static_cast<u32>(bytes.size()));
  for (u32 j = 0; j < count; ++j) words[j] = hw::LoadLE32(bytes.data() + 4 * j);
  return words;
}

void MtkWctScheme::SelectBlocks() const {
  const bool commitEveryStep = SchemeForm().commitEveryStep;
  if (m_dwHeaderBlocks > 0)
    Selection::BlockRangeEnableSet(*this, BLOCK_OP_PROGRAM, m_dwHeaderBlocks - 1, 0, 0);
  if (commitEveryStep) m_FlashProgAPI_p->BlockEnableCommit();
  if (m_FS_Used && Fmd5()) SelectFmd5Regions();
  if (m_FS_Used && Format() != 1 && !Fmd5()) {
    for (u32 r = 0; r < m_fs.regions; ++r) m_FlashProgAPI_p->BlockEnableSet(BLOCK_OP_PROGRAM, m_fs.HeaderBlock(r), 1);
    if (commitEveryStep) m_FlashProgAPI_p->BlockEnableCommit();
    if (m_fs.TableBlock() < m_dev_blocks)
      Selection::BlockRangeEnableSet(*this, BLOCK_OP_PROGRAM, m_dev_blocks - 1, m_fs.TableBlock(), 0);
    if (commitEveryStep) m_FlashProgAPI_p->BlockEnableCommit();
  }
  for (u32 i = 0; i < m_num_code_partitions; ++i) {
    m_FlashProgAPI_p->BlockEnableSet(BLOCK_OP_PROGRAM, m_PartStart[i], 1);
    const u32 end = m_PartStart[i] + m_PartSize[i];
    const u32 next = i + 1 < m_num_code_partitions ? m_PartStart[i + 1] : m_fs.start;
    if (end < next) Selection::BlockRangeEnableSet(*this, BLOCK_OP_PROGRAM, next - 1, end, 0);
    m_FlashProgAPI_p->BlockEnableCommit();
  }
  if (!commitEveryStep) m_FlashProgAPI_p->BlockEnableCommit();
}

void MtkWctScheme::SelectFmd5Regions() const {
  for (const mtk::Fmd5Region& region : m_regions) {
    if (region.leadBlocks > 0)
      Selection::BlockRangeEnableSet(*this, BLOCK_OP_PROGRAM, region.TableBlock() - 1, region.first, 0);
    if (SchemeForm().commitEveryStep) m_FlashProgAPI_p->BlockEnableCommit();
    m_FlashProgAPI_p->BlockEnableSet(BLOCK_OP_PROGRAM, region.TableBlock(), 1);
    m_FlashProgAPI_p->BlockEnableCommit();
  }
}

u32 MtkWctScheme::NumBlocksProgGet() { return m_dev_blocks - m_blk_bad_max; }

void MtkWctScheme::BlockNumTranslate(u32 logBlk, u32 phys[MAX_SOCKET_NUM]) {
  if (logBlk >= m_dev_blocks) Fail(ALG_ERR_ADDRESS, SRC_POS, "");
  for (int dut = 0; dut < MAX_SOCKET_NUM; ++dut) {
    phys[dut] = m_maps.Map(dut)[logBlk];
    if (phys[dut] == kNoBlock) {
      if (dut == 0 && SchemeForm().traces) ose::dbgprintf("unused %d blk has called\n", static_cast<int>(logBlk));
      phys[dut] = m_dev_blocks - 1;
    } else if (phys[dut] >= m_dev_blocks) {
      Fail(ALG_ERR_ADDRESS, SRC_POS, "");
    }
  }
}

bool MtkWctScheme::BadBlocksReadNotify() {
  if (BadBlockMgr::BadBlocksReadNotify()) return true;
  if (SchemeForm().traces) ose::dbgprintf("BBMgr_MTK_WCT: BadBlocksReadNotify\n");
  u16 rejected = 0;
  if (CheckBadBlockCounts(rejected)) return true;
  if (Fmd5() ? FMD5MapBlocks(rejected) : FMD4MapBlocks(rejected)) return true;
  if (Format() == 1) MakeExHeaderPage();
  return false;
}

bool MtkWctScheme::CheckBadBlockCounts(u16& rejected) {
  bool end = false;
  for (int dut = 0; dut < MAX_SOCKET_NUM; ++dut) {
    const int shown = static_cast<int>(ShownSocket(dut, SocketShown::Reversed));
    const u32 found = m_usBadBlkFound[dut];
    if (found > m_blk_bad_max) {
      end |= SocketFailReport(dut, "Found too many bad blocks: %d, on DUT%d, max allowed is %d \n",
                              static_cast<int>(found), shown, static_cast<int>(m_blk_bad_max));
      rejected = static_cast<u16>(rejected | 1u << dut);
      continue;
    }
    // FMD5 regions hold any number of blocks: a map table larger than 244 a region leaves no allowance.
    if (!m_FS_Used || Format() == 1 || m_fs.regions == 0 || m_fs.logicalBlocks > u64{mtk::kRegionUsable} * m_fs.regions)
      continue;
    const u64 last = u64{m_fs.physStart} + u64{mtk::kRegionBlocks} * m_fs.regions - 1;
    const u32 inFs = BadListOf(dut).CountIn(m_fs.RegionStart(0), static_cast<u32>(std::min<u64>(last, kNoBlock)));
    if (inFs <= m_fs.Allowance()) continue;
    end |= SocketFailReport(dut, "Found too many bad blocks in FS area: %d, on DUT%d, max allowed is %d \n",
                            static_cast<int>(inFs), shown, static_cast<int>(m_fs.Allowance()));
    rejected = static_cast<u16>(rejected | 1u << dut);
  }
  return end;
}

bool MtkWctScheme::FMD4MapBlocks(u16 rejected) {
  if (SchemeForm().traces) ose::dbgprintf("BBMgr_MTK_WCT: FMD4MapBlocks\n");
  bool end = false;
  for (int dut = 0; dut < MAX_SOCKET_NUM; ++dut) {
    std::fill_n(m_maps.Map(dut), m_dev_blocks, kNoBlock);
    // A rejected socket's blocks would not fit its areas.
    if ((rejected & (1u << dut)) != 0) continue;
    if (m_FS_Used && Format() == 1) {
      // This file system generation has no ex-header layout: no socket of such a job is programmed.
      end |= SocketFailReport(dut, "Format 3 does not use FMD4x \n");
      continue;
    }
    const u32 lastCode = MapCodeArea(dut);
    if (m_FS_Used) end |= MapFsArea(dut, lastCode);
  }
  return end;
}

bool MtkWctScheme::FMD5MapBlocks(u16 rejected) {
  if (SchemeForm().traces) ose::dbgprintf("BBMgr_MTK_WCT: FMD5MapBlocks\n");
  if (SchemeForm().mapClearsRemapLists) ClearRemapLists();
  bool end = false;
  for (int dut = 0; dut < MAX_SOCKET_NUM; ++dut) {
    std::fill_n(m_maps.Map(dut), m_dev_blocks, kNoBlock);
    std::fill_n(m_dwMapTableIdx[dut].Get(), m_dev_blocks, kNoBlock);
    if ((rejected & (1u << dut)) != 0) continue;
    const std::string fault = MapFmd5Socket(dut);
    if (!fault.empty()) end |= SocketFailReport(dut, "%s", fault.c_str());
  }
  return end;
}

mtk::Fmd5Partitions MtkWctScheme::CodePartitions() const {
  return {m_PartStart, m_PartSize, m_PartAttr, m_PartMaxBlks, m_num_code_partitions, SchemeForm().fmd5RotateBits,
          m_dev_blocks};
}

std::string MtkWctScheme::MapFmd5Socket(int dut) {
  const int shown = static_cast<int>(ShownSocket(dut, SocketShown::Reversed));
  const mtk::BadList bad = BadListOf(dut);
  u32* map = m_maps.Map(dut);
  std::string fault = mtk::MapFmd5Code(CodePartitions(), m_fsTable, bad, {map, m_dwMapTableIdx[dut].Get()}, shown);
  if (!fault.empty() || !m_FS_Used) return fault;
  mtk::Fmd5RegionMapper mapper(bad, map, m_pRemapList[dut].Get(), m_blk_bad_max);
  for (u32 r = 0; r < m_regions.size(); ++r) {
    const mtk::Fmd5Region& region = m_regions[r];
    fault = mapper.MapData(region, r, shown);
    if (!fault.empty()) return fault;
    const u32 first = map[region.DataBlock(0)];
    if (region.firstDisk && region.dataBlocks > 0 && m_fs.physStart > first)
      return bbm::Format("FS Image start after %d, on DUT%d, currently %d \n", static_cast<int>(m_fs.physStart), shown,
                         static_cast<int>(first));
    fault = mapper.MapTable(region, shown);
    if (!fault.empty()) return fault;
  }
  return {};
}

u32 MtkWctScheme::MapCodeArea(int dut) {
  switch (Format()) {
    case 3: return SkipWalkCode(dut, m_dwHeaderBlocks, m_fs.start, 0);
    case 2: {
      const u32 q = FirstReserved(kFormat2ListFirst);
      const u32 last = SkipWalkCode(dut, m_dwHeaderBlocks, q == m_num_code_partitions ? m_fs.start : m_PartStart[q], 0);
      return q == m_num_code_partitions ? last : PlacePartitions(dut, q);
    }
    case 1: {
      const u32 q = FirstReserved(kFormat1PlacedFirst);
      const u32 end = q == m_num_code_partitions ? m_fs.start : m_PartStart[q];
      const u32 gapAt = std::min(m_PartStart[kFormat1GapPartition], end);
      u32 last = SkipWalkCode(dut, m_dwHeaderBlocks, gapAt, 0);
      const u32 shifted = SkipWalkCode(dut, std::max(m_dwHeaderBlocks, gapAt), end, kFormat1Gap);
      if (shifted != kNoBlock) last = shifted;
      return q == m_num_code_partitions ? last : PlacePartitions(dut, q);
    }
    default: return kNoBlock;
  }
}

u32 MtkWctScheme::FirstReserved(u32 from) const {
  u32 q = from;
  while (q < m_num_code_partitions && m_PartMaxBlks[q] == 0) ++q;
  return std::min(q, m_num_code_partitions);
}

u32 MtkWctScheme::SkipWalkCode(int dut, u32 from, u32 end, u32 shift) {
  u32* map = m_maps.Map(dut);
  const mtk::BadList bad = BadListOf(dut);
  u32 last = kNoBlock;
  for (u32 L = from; L < end && L < m_dev_blocks; ++L) last = map[L] = bad.GoodBlock(0, L - m_dwHeaderBlocks + shift);
  return last;
}

u32 MtkWctScheme::PlacePartitions(int dut, u32 first) {
  u32* map = m_maps.Map(dut);
  const mtk::BadList bad = BadListOf(dut);
  for (u32 p = first; p < m_num_code_partitions; ++p) {
    const u32 prev = p - 1;
    const u64 from = m_PartMaxBlks[prev] != 0 ? u64{Phys(dut, m_PartStart[prev])} + m_PartMaxBlks[prev]
                                               : u64{LastPhys(dut, prev)} + 1;
    const u32 start = static_cast<u32>(std::min<u64>(from, kNoBlock));
    for (u32 k = 0; k < m_PartSize[p]; ++k) map[m_PartStart[p] + k] = bad.GoodBlock(start, k);
  }
  return Phys(dut, m_PartStart[first]);
}

bool MtkWctScheme::MapFsArea(int dut, u32 lastCode) {
  if (lastCode != kNoBlock && m_fs.physStart < lastCode)
    return SocketFailReport(dut, "FS Image start after %d, on DUT%d, currently %d \n", static_cast<int>(m_fs.physStart),
                            static_cast<int>(ShownSocket(dut, SocketShown::Reversed)), static_cast<int>(lastCode));
  const std::string fault =
      mtk::MapFsArea(m_fs, BadListOf(dut), m_fsTable.data(), m_BadBlksInRegion[dut].get(), m_maps.Map(dut), false, dut);
  if (!fault.empty()) Fail(ALG_ERR_SETTING, SRC_POS, fault.c_str());
  return false;
}

mtk::PageShape MtkWctScheme::Shape() const {
  mtk::PageShape shape{m_mainarea_sz_bytes, m_spare_sz_bytes, m_mainarea_sz_bytes == kLargeMainBytes};
  shape.headerOnEverySector = true;
  return shape;
}

void MtkWctScheme::PageDataGet(u32 blk, u32 page, DATA_MODE_E& mode, u8* data[MAX_SOCKET_NUM],
                                ImagePageInfo& window) {
  BadBlockMgr::PageDataGet(blk, page, mode, data, window);
  mode = DATA_MODE_GANG;
  const GeneratedPage gen = SelectPage(blk, page);
  if (gen.kind == PageKind::Image) return;
  const u8* from = gen.kind == PageKind::RegionHeader ? m_pattern_data.data() : data[0];
  mtk::HandOutSocketPages(from, PageBytes(), m_dev_word_size, m_pPageBuf, data, [&](int dut, u8* page) {
    WriteFields(gen, dut, page);
    WriteSpare(gen, dut, page);
  });
  mode = DATA_MODE_SET;
}

MtkWctScheme::GeneratedPage MtkWctScheme::SelectPage(u32 blk, u32 page) const {
  if (blk == m_dwHeaderBlocks && page == 0) return {PageKind::BootHeader};
  if (blk < m_fs.start) return CodeAreaPage(blk, page);
  if (Fmd5()) return MappingTablePage(blk, page);
  if (m_FS_Used && Format() != 1 && page == 0 && blk >= m_fs.HeaderBlock(0) && blk < m_fs.TableBlock())
    return {PageKind::RegionHeader, blk - m_fs.HeaderBlock(0)};
  return {};
}

MtkWctScheme::GeneratedPage MtkWctScheme::CodeAreaPage(u32 blk, u32 page) const {
  const bool fotaBlock = blk == m_PartStart[1];
  switch (Format()) {
    case 3:
      if (fotaBlock && page == m_pages_per_blk - 1) return {PageKind::FotaList};
      return BlockMapPage(blk, page, kFormat3ListFirst + 1);
    case 2: {
      static constexpr PageKind kFotaPages[] = {PageKind::FotaHeader, PageKind::FotaSpace, PageKind::FotaList};
      if (fotaBlock && page < 3) return {kFotaPages[page]};
      return BlockMapPage(blk, page, kFormat2ListFirst + 1);
    }
    case 1: {
      static constexpr PageKind kFotaPages[] = {PageKind::FotaHeader, PageKind::FotaSpace, PageKind::FotaList};
      if (blk == m_ex_header0 || blk == m_ex_header1) return ExHeaderPage(page);
      if (blk == m_PartStart[kFormat1FotaPartition] && page < 3) return {kFotaPages[page]};
      return BlockMapPage(blk, page, kFormat1PlacedFirst);
    }
    default: return {};
  }
}

MtkWctScheme::GeneratedPage MtkWctScheme::ExHeaderPage(u32 page) const {
  const u32 pb = m_mainarea_sz_bytes;
  const u32 o = m_ex_addr % pb;
  const u32 pA = m_ex_addr / pb;
  const u32 pB = static_cast<u32>((u64{m_ex_addr} + kExHeaderBytes) / pb);
  if (pA == pB) return page == pA ? GeneratedPage{PageKind::ExHeader, 0, o, kExHeaderBytes} : GeneratedPage{};
  if (page == pA) return {PageKind::ExHeader, 0, o, pb - o};
  if (page == pB) return {PageKind::ExHeader, pb - o, 0, kExHeaderBytes - (pb - o)};
  return {};
}

MtkWctScheme::GeneratedPage MtkWctScheme::MappingTablePage(u32 blk, u32 page) const {
  for (u32 r = 0; r < m_regions.size(); ++r) {
    if (m_regions[r].TableBlock() != blk) continue;
    if (u64{page} * m_mainarea_sz_bytes < m_regions[r].mappingTableSize) return {PageKind::MappingTable, r, page};
    return {};
  }
  return {};
}

MtkWctScheme::GeneratedPage MtkWctScheme::BlockMapPage(u32 blk, u32 page, u32 firstPartition) const {
  for (u32 p = firstPartition; p < m_num_code_partitions; ++p) {
    const u32 mapBits = Format() == 1 ? SchemeForm().format1BlockMapBits : kAttrBlockMap;
    if (m_PartStart[p] != blk || (m_PartAttr[p] & mapBits) == 0) continue;
    const bool fromPage1 = Format() == 1 && (m_PartAttr[p] & kAttrMapFromPage1) != 0;
    if (fromPage1 && page == 0) return {};
    const u64 perPage = m_mainarea_sz_bytes / 4;
    const u64 first = perPage * (fromPage1 ? page - 1 : page);
    if (first > m_PartSize[p]) return {};
    return {PageKind::BlockMap, p, static_cast<u32>(first), static_cast<u32>(std::min<u64>(perPage, m_PartSize[p] - first))};
  }
  return {};
}

void MtkWctScheme::WriteFields(const GeneratedPage& gen, int dut, u8* page) const {
  switch (gen.kind) {
    case PageKind::BootHeader: return WriteBootHeader(dut, page);
    case PageKind::FotaHeader: return mtk::WriteFotaMagic(page);
    case PageKind::FotaSpace: return WriteSpacePage(dut, page);
    case PageKind::FotaList: return WriteListPage(dut, page);
    case PageKind::BlockMap: return WriteBlockMap(gen, dut, page);
    case PageKind::RegionHeader: return WriteRegionHeader(gen, dut, page);
    case PageKind::MappingTable: return WriteMappingTable(gen, dut, page);
    case PageKind::ExHeader:
      for (u32 r = gen.index; r < gen.index + gen.entries; ++r)
        if (!SchemeForm().patchExHeader || ExBlockByte(r)) page[gen.first + r - gen.index] = m_pExHeader[dut][r];
      return;
    default: return;
  }
}

void MtkWctScheme::WriteSpare(const GeneratedPage& gen, int dut, u8* page) const {
  if (gen.kind == PageKind::FotaHeader) return;
  const bool header = gen.kind == PageKind::RegionHeader || gen.kind == PageKind::MappingTable;
  if (m_ECCVersion == 2) return mtk::SetSpareAreaValues_Ver2(page, Shape(), header);
  if (gen.kind == PageKind::MappingTable) return mtk::SetSpareAreaCodes(page, Shape(), true);
  mtk::SetSpareAreaValues(page, Shape(), header, header ? m_BadBlksInRegion[dut][gen.index] + mtk::kHeaderValueBase : 0);
}

void MtkWctScheme::WriteBootHeader(int dut, u8* page) const {
  u32 exXor = 0;
  if (Format() == 1)
    for (u32 at = 0; at < kExHeaderBytes; at += 4) exXor ^= hw::LoadLE32(m_pExHeader[dut].get() + at);
  for (u32 g = 0; g < kBootRecords; ++g) {
    u8* word = page + kBootRecordBytes * g + kBootXorAt;
    if (Format() == 1) hw::StoreLE32(word, hw::LoadLE32(word) ^ exXor);
    for (u32 j = 1; j <= kBootBlocks; ++j) {
      const u64 blk = u64{m_dwHeaderBlocks} + j;
      const u32 phys = blk < m_PartStart[1] ? Phys(dut, blk) : 0;
      hw::StoreLE16(page + kBootRecordBytes * g + kBootBlocksAt + 2 * j, static_cast<u16>(phys));
    }
  }
}

void MtkWctScheme::WriteSpacePage(int dut, u8* page) const {
  const FotaList list = FotaPartitions(Format() == 1 ? kFormat1SpaceFirst : kFormat2ListFirst);
  mtk::FotaRecord records[mtk::kFotaRecords] = {};
  for (u32 k = list.first; k < list.limit; ++k)
    if (k != FotaSkipped())
      records[k - list.first] = mtk::MakeFotaRecord(Value(dut, m_PartStart[k]), LastValue(dut, k), m_PartMaxBlks[k]);
  u8 slot[mtk::kFotaSlotBytes];
  std::memset(slot, 0xFF, sizeof slot);
  FillSpaceSlot(dut, slot);
  mtk::WriteFotaSpacePage(page, list.count, records, slot);
}

void MtkWctScheme::StoreFirstAndLast(int dut, u32 p, u8* at) const {
  hw::StoreLE32(at, Value(dut, m_PartStart[p]));
  hw::StoreLE32(at + 4, LastValue(dut, p));
}

MtkWctScheme::FotaList MtkWctScheme::FotaPartitions(u32 first) const {
  const u32 limit = FotaLimit();
  const u32 skipped = FotaSkipped();
  const u32 dropped = skipped != kNoBlock && skipped > 0 && skipped < limit ? 1 : 0;
  return {first, limit - first - dropped, limit};
}

void MtkWctScheme::WriteListPage(int dut, u8* page) const {
  const FotaList list = FotaPartitions(Format() == 3 ? kFormat3ListFirst : kFormat2ListFirst);
  for (u32 j = 0; j < kListRecords; ++j) {
    const u32 k = list.first + j;
    if (k == FotaSkipped()) continue;
    u8* record = page + kListRecordBytes * j;
    // Format 1 keeps record 0 empty.
    const bool written = k < list.limit && !(Format() == 1 && j == 0);
    const u32 value = written ? Value(dut, m_PartStart[k]) : 0;
    hw::StoreLE32(record + kListValueAt, value);
    if (written && (m_PartAttr[k] & kAttrListFirst) != 0) hw::StoreLE32(page + kListValueAt, value);
    if ((m_PartAttr[k] & kAttrBlockMap) != 0)
      std::memcpy(record + kListTagAt, "ENFB", kTagBytes);
    else if ((m_PartAttr[k] & kAttrReserved) != 0)
      std::memcpy(record + kListTagAt, "RESB", kTagBytes);
  }
  hw::StoreLE32(page + kListCountAt, list.count);
}

void MtkWctScheme::MakeExHeaderPage() {
  const u32 lo = m_ex_header0 == 0 ? 0 : m_PartStart[1];
  const u64 hi = u64{m_PartStart[1]} + m_PartSize[1] - 1;
  for (int dut = 0; dut < MAX_SOCKET_NUM; ++dut) {
    u8* record = m_pExHeader[dut].get();
    GetExtBlkData(record);
    for (u32 i = 0; i < kExBlocks && lo + u64{i} <= hi; ++i) hw::StoreLE32(record + kExBlocksAt + 4 * i, Value(dut, u64{lo} + i));
    hw::StoreLE32(record + kExLastAt, Value(dut, hi));
  }
}

void MtkWctScheme::GetExtBlkData(u8* record) const {
  const u32 pb = m_mainarea_sz_bytes;
  const u32 o = m_ex_addr % pb;
  const u64 page = u64{PageBytes()} * m_pages_per_blk * m_ex_header0 + u64{PageBytes()} * (m_ex_addr / pb);
  const u32 head = std::min(kExHeaderBytes, pb - o);
  // Bytes the image does not deliver read as 0.
  std::memset(record, 0, kExHeaderBytes);
  u8* into = record;
  m_FlashProgAPI_p->ImageBufGet(static_cast<u32>(page + o), &into, head);
  if (head < kExHeaderBytes) {
    into = record + head;
    m_FlashProgAPI_p->ImageBufGet(static_cast<u32>(page + PageBytes()), &into, kExHeaderBytes - head);
  }
  mtk::ToDeviceOrder(record, kExHeaderBytes, m_dev_word_size);
}

bool MtkWctScheme::ExBlockByte(u32 r) const {
  const u64 blocks = std::min<u64>(kExBlocks, u64{m_PartStart[1]} + m_PartSize[1] - (m_ex_header0 == 0 ? 0 : m_PartStart[1]));
  return (r >= kExBlocksAt && r < kExBlocksAt + 4 * blocks) || (r >= kExLastAt && r < kExLastAt + 4);
}

void MtkWctScheme::WriteBlockMap(const GeneratedPage& gen, int dut, u8* page) const {
  const u64 first = u64{m_PartStart[gen.index]} + gen.first + 1;
  for (u32 k = 0; k < gen.entries; ++k) hw::StoreLE32(page + 4 * k, Value(dut, first + k));
}

void MtkWctScheme::WriteMappingTable(const GeneratedPage& gen, int dut, u8* page) const {
  const u32 entries = std::min<u32>(m_usBadBlkFound[dut], m_pRemapList[dut] ? m_blk_bad_max : 0);
  mtk::WriteMappingTablePage(page, m_mainarea_sz_bytes, gen.first, gen.index, m_regions[gen.index].mappingTableSize,
                             m_pRemapList[dut].Get(), entries);
}

u32 MtkWctScheme::Value(int dut, u64 logBlk) const {
  if (!Fmd5()) return Phys(dut, logBlk);
  return logBlk < m_dev_blocks ? m_dwMapTableIdx[dut][logBlk] : kNoBlock;
}

void MtkWctScheme::WriteRegionHeader(const GeneratedPage& gen, int dut, u8* page) const {
  mtk::RegionHeaderWrite(page, m_BadBlksInRegion[dut][gen.index]);
}
