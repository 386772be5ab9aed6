#include "schemes/fs/MtkImageScheme.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "SourcePos.h"
#include "bbm/BbmText.h"
#include "bbm/SchemeChecks.h"
#include "bbm/Selection.h"
#include "hw/ByteOrder.h"
#include "ose/Ose.h"
#include "schemes/fs/MtkPages.h"

namespace {
constexpr char kSrcFile[] = "..\\BBMgr_MTK.cpp";
constexpr u32 kLargePageWords = 2048;

// Boot header: eight 64-byte records, each with the blocks of logical blocks 1 to 6 as u16 from byte 50.
constexpr u32 kBootRecords = 8;
constexpr u32 kBootRecordBytes = 64;
constexpr u32 kBootBlocksAt = 50;
constexpr u32 kBootBlocks = 6;
// Partition records: ten of 16 bytes, the block at 8, the tag at 12; the count behind them.
constexpr u32 kTableRecords = 10;
constexpr u32 kRecordBytes = 16;
constexpr u32 kRecordBlockAt = 8;
constexpr u32 kRecordTagAt = 12;
constexpr u32 kTableCountAt = 160;
constexpr u32 kTagBytes = 4;
}  // namespace

void MtkImageScheme::ReadSetting(u32 i, const char* what, u32* value) {
  SFValueGetPrivate(bbm::Format("MTK Partition %u %s", i + 1, what).c_str(), value, SRC_POS);
}

void MtkImageScheme::Initialize() {
  BadBlockMgr::Initialize();
  for (u32 i = 0; i < kPartitions; ++i) {
    ReadPartition(i);
    // A start at the device end would index one past every map.
    if (m_PartStart[i] != kPartitionUnused && m_PartStart[i] >= m_dev_blocks)
      Fail(ALG_ERR_SETTING, SRC_POS, "Partition Address exceeds device size.");
    ChooseFsPartition(i);
  }
  ReadMoreSettings();
  if (!m_fsChosen) m_FS_Start = m_dev_blocks;
  if (SchemeForm().traces)
    ose::dbgprintf("m_region_num = %d, m_logical_blk_num = %d, m_Codepart_num = %d\n", static_cast<int>(m_fs.regions),
                   static_cast<int>(m_fs.logicalBlocks), static_cast<int>(m_Codepart_num));
  CheckLayout();
  m_maps.Alloc(*this);
  for (int dut = 0; dut < MAX_SOCKET_NUM; ++dut) {
    if (!m_pPageBuf[dut]) m_pPageBuf[dut].reset(new u8[m_page_sz_bytes]);
    std::fill_n(m_pPageBuf[dut].get(), m_page_sz_bytes, u8{0xFF});
    if (m_FS_Used && !m_BadBlksInRegion[dut]) m_BadBlksInRegion[dut].reset(new u32[m_fs.regions]());
  }
  SelectBlocks();
}

void MtkImageScheme::ChooseFsPartition(u32 i) {
  if (m_fsChosen || m_PartCodeFlag[i] != 0) return;
  m_fsChosen = true;
  if (m_PartStart[i] == kPartitionUnused) {
    m_FS_Start = m_dev_blocks;
    return;
  }
  m_FS_Used = true;
  m_FS_Start = m_PartStart[i];
  m_Codepart_num = i;
  m_fs = {m_PartStart[i], m_PartSize[i] / mtk::kRegionBlocks, FsLogicalBlocks(i), m_PartStart[i]};
}

void MtkImageScheme::CheckCodePartition(u32 i) const {
  if (m_PartStart[i] == kPartitionUnused)
    FailF(ALG_ERR_SETTING, SRC_POS, "MTK Partition %u lies ahead of the FS partition but its Start is 0xFFFFFFFF.",
          i + 1);
  // A block map lists the blocks behind the partition's first one, up to one past its size.
  const bool blockMap = m_PartMFlag[i] == 1 && m_PartCodeFlag[i] == 1;
  if (u64{m_PartStart[i]} + m_PartSize[i] + (blockMap ? 1 : 0) > m_dev_blocks)
    FailF(ALG_ERR_SETTING, SRC_POS, "MTK Partition %u Size %u reaches past the device end.", i + 1, m_PartSize[i]);
}

void MtkImageScheme::CheckLayout() const {
  const mtk::PageShape shape = Shape();
  const u32 spareNeeded = mtk::MinSpareBytes(shape.large, Version2());
  if (shape.mainBytes < mtk::kMinMainBytes || shape.spareBytes < spareNeeded)
    FailF(ALG_ERR_CONFIG, SRC_POS, "The MTK page layout needs a main area of %u bytes and a spare area of %u bytes.",
          mtk::kMinMainBytes, spareNeeded);
  for (u32 i = 0; i < MappedPartitions(); ++i) CheckCodePartition(i);
  if (!m_FS_Used) return;
  const u32 fs = m_Codepart_num;
  if (u64{m_PartStart[fs]} + m_PartSize[fs] > m_dev_blocks)
    FailF(ALG_ERR_SETTING, SRC_POS, "MTK Partition %u Size %u reaches past the device end.", fs + 1, m_PartSize[fs]);
  if (m_fs.logicalBlocks > u64{mtk::kRegionUsable} * m_fs.regions)
    FailF(ALG_ERR_SETTING, SRC_POS, "MTK Partition %u holds %u FS blocks, its %u regions at most %u.", fs + 1,
          m_fs.logicalBlocks, m_fs.regions, mtk::kRegionUsable * m_fs.regions);
}

void MtkImageScheme::SelectBlocks() {
  if (m_FS_Used) SelectAroundFsArea();
  if (DeselectUnmappedCodeBlocks() || m_FS_Used) m_FlashProgAPI_p->BlockEnableCommit();
}

void MtkImageScheme::SelectAroundFsArea() const {
  // The first block of every code partition holds a generated page.
  for (u32 k = 0; k < m_Codepart_num; ++k) m_FlashProgAPI_p->BlockEnableSet(BLOCK_OP_PROGRAM, m_PartStart[k], 1);
  if (m_fs.regions > 0)
    Selection::BlockRangeEnableSet(*this, BLOCK_OP_PROGRAM, m_fs.HeaderBlock(m_fs.regions - 1), m_fs.HeaderBlock(0), 1);
  const u32 codeEnd = CodeEnd();
  if (SchemeForm().traces)
    ose::dbgprintf("nBlk = %d, m_FS_Start = %d\n", static_cast<int>(codeEnd), static_cast<int>(m_FS_Start));
  if (codeEnd < m_FS_Start) Selection::BlockRangeEnableSet(*this, BLOCK_OP_PROGRAM, m_FS_Start - 1, codeEnd, 0);
  // The FS map table is read from the image, never programmed.
  const u32 tableBlock = m_fs.TableBlock();
  if (SchemeForm().traces)
    ose::dbgprintf("nBlk = %d, m_dev_blocks = %d\n", static_cast<int>(tableBlock), static_cast<int>(m_dev_blocks));
  if (tableBlock < m_dev_blocks)
    Selection::BlockRangeEnableSet(*this, BLOCK_OP_PROGRAM, m_dev_blocks - 1, tableBlock, 0);
}

u32 MtkImageScheme::CodeEnd() const {
  if (m_Codepart_num == 0) return 0;
  const u32 last = m_Codepart_num - 1;
  return m_PartStart[last] + m_PartSize[last];
}

u32 MtkImageScheme::NumBlocksProgGet() { return m_dev_blocks - m_blk_bad_max; }

void MtkImageScheme::BlockNumTranslate(u32 logBlk, u32 phys[MAX_SOCKET_NUM]) {
  if (logBlk >= m_dev_blocks) Fail(ALG_ERR_ADDRESS, SRC_POS, "");
  for (int dut = 0; dut < MAX_SOCKET_NUM; ++dut) {
    phys[dut] = m_maps.Map(dut)[logBlk];
    if (phys[dut] == kNoBlock) {
      ose::dbgprintf("unused %d blk in %d has called\n", static_cast<int>(logBlk), dut);
      phys[dut] = m_dev_blocks - 1;
    } else if (phys[dut] >= m_dev_blocks) {
      Fail(ALG_ERR_ADDRESS, SRC_POS, "");
    }
  }
}

bool MtkImageScheme::BadBlocksReadNotify() {
  u16 rejected = 0;
  if (SchemeChecks::MaxBadBlocksCheck(*this, m_blk_bad_max, "Found too many bad blocks: %d, on DUT%d, max allowed is %d \n",
                                      SocketShown::Reversed, rejected))
    return true;
  bool end = false;
  for (int dut = 0; dut < MAX_SOCKET_NUM; ++dut) {
    if ((rejected & (1u << dut)) != 0) continue;
    MapCode(dut);
    if (m_FS_Used && AreaOverfull(dut, end)) rejected = static_cast<u16>(rejected | 1u << dut);
  }
  if (!end) MapFs(rejected);
  return end;
}

bool MtkImageScheme::AreaOverfull(int dut, bool& end) {
  const mtk::BadList bad = BadListOf(dut);
  const u32 inFs = bad.CountIn(m_fs.start, m_fs.LastBlock());
  if (inFs > m_fs.Allowance()) return RejectOverfull(dut, "FS", inFs, m_fs.Allowance(), end);
  // Code pushed up to the FS start would be programmed over region 0.
  const CodeRun run = LastCodeRun(dut);
  if (run.blocks == 0) return false;
  const s64 spare = s64{m_FS_Start} - static_cast<s64>(run.from) - run.blocks;
  const u32 inCode = run.from < m_FS_Start ? bad.CountIn(static_cast<u32>(run.from), m_FS_Start - 1) : 0;
  return s64{inCode} > spare && RejectOverfull(dut, "code", inCode, spare, end);
}

bool MtkImageScheme::RejectOverfull(int dut, const char* area, u32 bad, s64 allowed, bool& end) {
  end |= SocketFailReport(dut, "Found too many bad blocks in %s area: %d, on DUT%d, max allowed is %d \n", area,
                          static_cast<int>(bad), static_cast<int>(ShownSocket(dut, SocketShown::Reversed)),
                          static_cast<int>(allowed));
  return true;
}

std::vector<u32> MtkImageScheme::ReadFsMapTable() const {
  // Values the image does not deliver read as 0.
  std::vector<u8> bytes(u64{m_fs.logicalBlocks} * 4, 0);
  if (bytes.empty()) return {};
  u8* into = bytes.data();
  const u64 offset = u64{m_page_sz_bytes} * m_pages_per_blk * m_fs.TableBlock();
  m_FlashProgAPI_p->ImageBufGet(static_cast<u32>(offset), &into, static_cast<u32>(bytes.size()));
  std::vector<u32> table(m_fs.logicalBlocks);
  for (std::size_t l = 0; l < table.size(); ++l) table[l] = hw::LoadLE32(bytes.data() + 4 * l);
  return table;
}

void MtkImageScheme::MapCode(int dut) {
  u32* map = m_maps.Map(dut);
  std::fill_n(map, m_dev_blocks, kNoBlock);
  MapCodeArea(dut, BadListOf(dut), map);
}

void MtkImageScheme::MapFs(u16 rejected) {
  const std::vector<u32> table = m_FS_Used ? ReadFsMapTable() : std::vector<u32>{};
  for (int dut = 0; dut < MAX_SOCKET_NUM; ++dut) {
    u32* map = m_maps.Map(dut);
    if ((rejected & (1u << dut)) != 0) {
      std::fill_n(map, m_dev_blocks, kNoBlock);
      continue;
    }
    if (!m_FS_Used) continue;
    const std::string fault =
        mtk::MapFsArea(m_fs, BadListOf(dut), table.data(), m_BadBlksInRegion[dut].get(), map, SchemeForm().traces, dut);
    if (!fault.empty()) Fail(ALG_ERR_SETTING, SRC_POS, fault.c_str());
  }
}

void MtkImageScheme::MapCodeArea(int, const mtk::BadList& bad, u32* map) const {
  for (u32 i = 0; i < m_FS_Start; ++i) map[i] = bad.GoodBlock(0, i);
}

MtkImageScheme::CodeRun MtkImageScheme::LastCodeRun(int) const { return {0, std::min(CodeEnd(), m_FS_Start)}; }

u32 MtkImageScheme::Phys(int dut, u64 logBlk) const { return logBlk < m_dev_blocks ? m_maps.Map(dut)[logBlk] : kNoBlock; }

mtk::PageShape MtkImageScheme::Shape() const {
  return {m_mainarea_sz_bytes, m_spare_sz_bytes, m_page_size == kLargePageWords};
}

void MtkImageScheme::PageDataGet(u32 blk, u32 page, DATA_MODE_E& mode, u8* data[MAX_SOCKET_NUM],
                                 ImagePageInfo& window) {
  BadBlockMgr::PageDataGet(blk, page, mode, data, window);
  const GeneratedPage gen = SelectPage(blk, page);
  if (gen.kind == PageKind::Image) return;
  mtk::HandOutSocketPages(data[0], m_page_sz_bytes, m_dev_word_size, m_pPageBuf, data, [&](int dut, u8* page) {
    WriteFields(gen, dut, page);
    WriteSpare(gen, dut, page);
  });
  mode = DATA_MODE_SET;
}

MtkImageScheme::GeneratedPage MtkImageScheme::SelectPage(u32 blk, u32 page) const {
  if (blk < m_FS_Start) {
    if (blk == 0 && page == 0) return {PageKind::BootHeader};
    return CodeAreaPage(blk, page);
  }
  if (m_FS_Used && page == 0 && blk >= m_fs.HeaderBlock(0) && blk < m_fs.TableBlock())
    return {PageKind::RegionHeader, blk - m_fs.HeaderBlock(0)};
  return {};
}

MtkImageScheme::GeneratedPage MtkImageScheme::CodeAreaPage(u32 blk, u32 page) const {
  if (blk == m_PartStart[1] && page == m_pages_per_blk - 1) return {PageKind::PartitionTable};
  return BlockMapPage(blk, page);
}

MtkImageScheme::GeneratedPage MtkImageScheme::BlockMapPage(u32 blk, u32 page) const {
  for (u32 i = 0; i < m_Codepart_num; ++i) {
    if (m_PartStart[i] != blk || m_PartMFlag[i] != 1 || m_PartCodeFlag[i] != 1) continue;
    const u64 perPage = m_page_size / 4;
    const u64 first = perPage * page;
    if (first > m_PartSize[i]) return {};
    return {PageKind::BlockMap, i, static_cast<u32>(first),
            static_cast<u32>(std::min<u64>(perPage, m_PartSize[i] - first))};
  }
  return {};
}

void MtkImageScheme::WriteFields(const GeneratedPage& gen, int dut, u8* page) const {
  switch (gen.kind) {
    case PageKind::BootHeader: return WriteBootHeader(dut, page);
    case PageKind::PartitionTable: return WritePartitionRecords(dut, page, 1, SchemeForm().countBytes);
    case PageKind::BlockMap: return WriteBlockMap(gen, dut, page);
    case PageKind::RegionHeader: return WriteRegionHeader(gen, dut, page);
    default: return;
  }
}

void MtkImageScheme::WriteSpare(const GeneratedPage& gen, int dut, u8* page) const {
  const bool header = gen.kind == PageKind::RegionHeader;
  mtk::SetSpareAreaValues(page, Shape(), header, header ? HeaderValue(gen, dut) : 0);
}

void MtkImageScheme::WriteBootHeader(int dut, u8* page) const {
  for (u32 g = 0; g < kBootRecords; ++g) {
    for (u32 j = 1; j <= kBootBlocks; ++j) {
      const u32 phys = j < m_PartSize[0] ? Phys(dut, j) : 0;
      hw::StoreLE16(page + kBootRecordBytes * g + kBootBlocksAt + 2 * (j - 1), static_cast<u16>(phys));
    }
  }
}

void MtkImageScheme::WritePartitionRecords(int dut, u8* page, u32 first, u32 countBytes) const {
  for (u32 j = first; j < first + kTableRecords; ++j) {
    u8* record = page + kRecordBytes * (j - first);
    hw::StoreLE32(record + kRecordBlockAt, j < m_Codepart_num ? Phys(dut, m_PartStart[j]) : 0);
    const char* tag = Tag(j);
    if (tag != nullptr) std::memcpy(record + kRecordTagAt, tag, kTagBytes);
  }
  const u32 count = m_Codepart_num - first;
  if (countBytes == 2)
    hw::StoreLE16(page + kTableCountAt, static_cast<u16>(count));
  else
    hw::StoreLE32(page + kTableCountAt, count);
}

void MtkImageScheme::WriteBlockMap(const GeneratedPage& gen, int dut, u8* page) const {
  const u64 first = u64{m_PartStart[gen.index]} + gen.first + 1;
  for (u32 k = 0; k < gen.entries; ++k) hw::StoreLE32(page + 4 * k, Phys(dut, first + k));
}

void MtkImageScheme::WriteRegionHeader(const GeneratedPage& gen, int dut, u8* page) const {
  mtk::RegionHeaderWrite(page, m_BadBlksInRegion[dut][gen.index]);
}
