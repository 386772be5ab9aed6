#include "schemes/fs/BBMgr_MTK_FDM45.h"

#include <algorithm>
#include <cstring>

#include "SourcePos.h"
#include "bbm/SchemeRegistration.h"
#include "bbm/Selection.h"
#include "hw/ByteOrder.h"
#include "schemes/fs/MtkFota.h"
#include "ose/Ose.h"

BB_SCHEME_REGISTRATION(MTK_FDM45, "MTK NAND FDM 4.5", "BBMgr_MTK_FDM45.cpp", BBMgr_MTK_FDM45::kId,
                       BBMgr_MTK_FDM45::Construct)

namespace {
constexpr char kSrcFile[] = "..\\BBMgr_MTK_FDM45.cpp";
constexpr u32 kFotaPartitionCount = 2;  // partitions 1 and 2 are not in the FOTA lists
}  // namespace

const MtkImageScheme::Form BBMgr_MTK_FDM45::kForm = {false, 4};

BadBlockMgr* BBMgr_MTK_FDM45::Construct(BB_SCHEME_PARAMS* params) {
  // Traced here: the class takes its base's constructors.
  ose::dbgprintf("BBMgr_MTK_FDM45: ctor\n");
  return ConstructInPool<BBMgr_MTK_FDM45>(params);
}

void BBMgr_MTK_FDM45::ReadPartition(u32 i) {
  ReadSetting(i, "Start", &m_PartStart[i]);
  ReadSetting(i, "Size", &m_PartSize[i]);
  ReadSetting(i, "CodeFlag", &m_PartCodeFlag[i]);
  ReadSetting(i, "MRFlag", &m_PartMFlag[i]);
  ReadSetting(i, "Max blocks", &m_PartMaxBlocks[i]);
}

void BBMgr_MTK_FDM45::ReadMoreSettings() {
  SFValueGetPrivate("Version", &m_Version, SRC_POS);
  SFValueGetPrivate("Feature set", &m_FeatureSet, SRC_POS);
}

const char* BBMgr_MTK_FDM45::Tag(u32 j) const {
  if (m_PartMFlag[j] == 1) return "ENFB";
  return m_PartMFlag[j] == 2 ? "RESB" : nullptr;
}

BBMgr_MTK_FDM45::FotaRun BBMgr_MTK_FDM45::Run() const {
  // An unused partition has no blocks to place, so it ends the run as a partition that is not code does.
  u32 end = kFotaPartitionCount;
  while (end < kPartitions && m_PartCodeFlag[end] == 1 && m_PartStart[end] != kPartitionUnused) ++end;
  u32 first = kFotaPartitionCount;
  while (first < end && m_PartMaxBlocks[first] == 0) ++first;
  return {first, end};
}

u32 BBMgr_MTK_FDM45::MappedPartitions() const {
  const FotaRun run = Run();
  return Fota() && run.Any() ? std::max(m_Codepart_num, run.end) : m_Codepart_num;
}

void BBMgr_MTK_FDM45::MapCodeArea(int dut, const mtk::BadList& bad, u32* map) const {
  const FotaRun run = Run();
  if (!Fota() || !run.Any()) return MtkImageScheme::MapCodeArea(dut, bad, map);
  for (u32 i = 0; i < m_PartStart[run.first]; ++i) map[i] = bad.GoodBlock(0, i);
  for (u32 i = run.first; i < run.end; ++i) {
    const u32 start = PlacedStart(dut, i);
    for (u32 k = 0; k < m_PartSize[i]; ++k) map[m_PartStart[i] + k] = bad.GoodBlock(start, k);
  }
}

u32 BBMgr_MTK_FDM45::PlacedStart(int dut, u32 i) const {
  const u32 prev = i - 1;
  const u64 from = m_PartMaxBlocks[prev] != 0 ? u64{Phys(dut, m_PartStart[prev])} + m_PartMaxBlocks[prev]
                                               : u64{LastPhys(dut, prev)} + 1;
  return static_cast<u32>(std::min<u64>(from, kNoBlock));
}

MtkImageScheme::CodeRun BBMgr_MTK_FDM45::LastCodeRun(int dut) const {
  const FotaRun run = Run();
  if (!Fota() || !run.Any()) return MtkImageScheme::LastCodeRun(dut);
  const u32 last = run.end - 1;
  return {PlacedStart(dut, last), m_PartSize[last]};
}

bool BBMgr_MTK_FDM45::DeselectUnmappedCodeBlocks() {
  const FotaRun run = Run();
  if (!Fota() || !run.Any()) return false;
  // Between the placed partitions and behind the last one no logical block has a physical one.
  u64 blk = m_PartStart[run.first];
  for (u32 i = run.first; i <= run.end; ++i) {
    const u64 next = i < run.end ? m_PartStart[i] : m_FS_Start;
    if (next > blk) Selection::BlockRangeEnableSet(*this, BLOCK_OP_PROGRAM, static_cast<u32>(next - 1), static_cast<u32>(blk), 0);
    if (i < run.end) blk = std::max<u64>(blk, u64{m_PartStart[i]} + m_PartSize[i]);
  }
  return true;
}

MtkImageScheme::GeneratedPage BBMgr_MTK_FDM45::CodeAreaPage(u32 blk, u32 page) const {
  if (!Fota()) return MtkImageScheme::CodeAreaPage(blk, page);
  if (blk == m_PartStart[1]) {
    static constexpr PageKind kFotaPages[] = {PageKind::FotaHeader, PageKind::FotaList, PageKind::FotaPartition};
    if (page < 3) return {kFotaPages[page]};
  }
  return BlockMapPage(blk, page);
}

void BBMgr_MTK_FDM45::WriteFields(const GeneratedPage& gen, int dut, u8* page) const {
  switch (gen.kind) {
    case PageKind::FotaHeader:
      return mtk::WriteFotaMagic(page);
    case PageKind::FotaList: return WriteFotaList(dut, page);
    case PageKind::FotaPartition: return WritePartitionRecords(dut, page, kFotaPartitionCount, 4);
    default: return MtkImageScheme::WriteFields(gen, dut, page);
  }
}

void BBMgr_MTK_FDM45::WriteSpare(const GeneratedPage& gen, int dut, u8* page) const {
  if (gen.kind == PageKind::FotaHeader) return;
  if (!Version2()) return MtkImageScheme::WriteSpare(gen, dut, page);
  mtk::SetSpareAreaValues_Ver2(page, Shape(), gen.kind == PageKind::RegionHeader);
}

void BBMgr_MTK_FDM45::WriteFotaList(int dut, u8* page) const {
  mtk::FotaRecord records[mtk::kFotaRecords] = {};
  for (u32 j = kFotaPartitionCount; j < m_Codepart_num && j < kFotaPartitionCount + mtk::kFotaRecords; ++j) {
    records[j - kFotaPartitionCount] = mtk::MakeFotaRecord(Phys(dut, m_PartStart[j]), LastPhys(dut, j), m_PartMaxBlocks[j]);
  }
  u8 slot[mtk::kFotaSlotBytes];
  std::memset(slot, 0xFF, sizeof slot);
  mtk::WriteFotaSpacePage(page, m_Codepart_num - kFotaPartitionCount, records, slot);
}

BBMgr_MTK_FDM45::~BBMgr_MTK_FDM45() { ose::dbgprintf("BBMgr_MTK_FDM45: dtor\n"); }
