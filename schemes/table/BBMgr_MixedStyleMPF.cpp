#include "schemes/table/BBMgr_MixedStyleMPF.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "SourcePos.h"
#include "alg/LM_Phapi.h"
#include "bbm/BbmText.h"
#include "bbm/SchemeRegistration.h"
#include "bbm/Translation.h"
#include "bbm/TwoBitTable.h"
#include "ecc/ReedSolomon.h"
#include "ose/Ose.h"

namespace {
constexpr char kSrcFile[] = "..\\bbmgr_mixedstylempf.cpp";
constexpr char kBuildTime[] = __DATE__ " " __TIME__;
constexpr u32 kNotGiven = 0xFFFFFFFFu;
constexpr u32 kStyleBits = 0x7F;
constexpr u32 kNoPaddingBit = 0x80;
constexpr u32 kAttributeLowByte = 0xFF;
constexpr u32 kAttributeNoMax = 0xFFFF;
// Within a 528-byte sector: the spare area's signature and parity; page byte 1040 is sector 1's spare byte 0.
constexpr u32 kSignatureOffset = 514;
constexpr u32 kParityOffset = 518;
constexpr u32 kVersionOffset = 1040;
constexpr u8 kTableVersion = 0x01;
constexpr u32 kBlocksPerSector = ecc::kBbmapDataBytes * BadBlockMgr::TwoBitTable::kBlocksPerByte;
constexpr u32 kBlocksPerMainByte = 4;
constexpr u8 kErased = 0xFF;
}  // namespace

BB_SCHEME_REGISTRATION(MixedStyleMPF, "Mixed style Multiple Partition", "BBMgr_MixedStyleMPF.cpp",
                       BBMgr_MixedStyleMPF::kId, BBMgr_MixedStyleMPF::Construct)

BBMgr_MixedStyleMPF::BBMgr_MixedStyleMPF(u32 devBlocks, u32 imgBlocks, u32 pagesPerBlock, u32 blkBadMax, u32 mainWords,
                                         u32 spareWords, FlashProgAPI* api, u8 busBits, u32 dieAvailStart,
                                         u32 dieImgStart, u32 dieAvailEnd, u32 dieImgEnd, u32 devMaxUserSize,
                                         u32 bbmarkOffset)
    : BadBlockMgr(devBlocks, imgBlocks, pagesPerBlock, blkBadMax, mainWords, spareWords, api, busBits, dieAvailStart,
                  dieImgStart, dieAvailEnd, dieImgEnd, devMaxUserSize, bbmarkOffset) {
  ose::dbgprintf("BBMgr_MixedStyleMPF: construct\n");
}

BadBlockMgr* BBMgr_MixedStyleMPF::Construct(BB_SCHEME_PARAMS* params) {
  return ConstructInPool<BBMgr_MixedStyleMPF>(params);
}

BBMgr_MixedStyleMPF::~BBMgr_MixedStyleMPF() { ose::dbgprintf("BBMgr_MixedStyleMPF: dtor\n"); }

// --- settings ---

void BBMgr_MixedStyleMPF::Initialize() {
  ose::dbgprintf("*******StdNand was built at %s*******************\n", kBuildTime);
  BadBlockMgr::Initialize();
  m_BBMapBlock = kNoBlock;
  // The BBMAP pages are laid out for an 8-bit bus only.
  if (m_dev_word_size != 1) Fail(ALG_ERR_CONFIG, SRC_POS, "Mixed style for 16bit device has not been implemented yet.");
  for (HostMem<u8>& page : m_pBBMapPage)
    if (!page) page = HostMemGet<u8>(m_page_bytes);
  if (!m_pSwapPage) m_pSwapPage = HostMemGet<u8>(m_page_bytes);
  for (u32 k = 0; k < kPartitions; ++k) ReadPartition(k);
  DropUnpaddedSpares();
  CheckAndLogPartitions();
  PostLine("style: 0x00, None; 0x01, skip bb; 0x02, BB map skip; 0x03, BB map none; other, not supportted!\n");
  PlanMapPages();
  SelectBlocks();
  if (!m_BadBlockInfo_p) m_BadBlockInfo_p = HostMem<u8>(m_FlashProgAPI_p, m_dev_blocks);
  if (!m_BadBlockInfo_p) Fail(ALG_ERR_ASSERT, SRC_POS, "assert failed: m_BadBlockInfo_p");
  m_disturbBlankCheck = AnyPartitionOfStyle(kStyleNone, kStyleMapNone);
  LogMarkLocation();
}

// How many pages of each map block the read-back takes, checked against the device.
void BBMgr_MixedStyleMPF::PlanMapPages() {
  const u32 blocksPerPage = kBlocksPerMainByte * m_mainarea_sz_bytes;
  m_BBTablepagesPerBlock = static_cast<u32>((u64{m_dev_blocks} + blocksPerPage - 1) / blocksPerPage);
  const u32 first = FirstMapPartition();
  m_BBTablepages = first == kPartitions ? 0 : m_BBTablepagesPerBlock * m_PartLength[first];
  CheckMapGeometry();
  ose::dbgprintf("m_BBTablepagesPerBlock = #%d, m_BBTablepages = #%d\n", static_cast<int>(m_BBTablepagesPerBlock),
                 static_cast<int>(m_BBTablepages));
}

// Only logged: where a mark would lie in the last whole sector's spare area.
void BBMgr_MixedStyleMPF::LogMarkLocation() {
  m_bbmarkmask = 0xFF00;
  m_bbmarkloc = static_cast<u16>(Sectors() * kSectorBytes - 15);
  const int location =
      (static_cast<int>(m_bbmarkloc) - static_cast<int>(m_mainarea_sz_words)) / static_cast<int>(m_dev_word_size);
  PostLine(bbm::Format("BB Mark Location = #%d, m_bbmarkmask = 0x%X\n", location, static_cast<unsigned>(m_bbmarkmask)));
}

void BBMgr_MixedStyleMPF::ReadPartition(u32 k) {
  const u32 number = k + 1;
  const auto setting = [this, number](const char* what, u32& value) {
    return m_FlashProgAPI_p->SFValueGet(bbm::Format("QMP Partition %u %s", number, what).c_str(), &value);
  };
  u32 value = 0;
  m_PartStart[k] = setting("Start", value) ? value : kNotGiven;
  m_PartDataStart[k] = m_PartStart[k];
  m_PartEnd[k] = setting("End", value) ? value : kNotGiven;
  m_PartLength[k] = setting("Length", value) ? value : 0;
  u32 attribute = 0;
  const bool hasAttribute = setting("Attribute", attribute);
  // Of the style and maxBB settings only all ones counts: no style, no limit.
  const bool noStyle = setting("Style", value) && value == kNotGiven;
  const bool styleInAttribute = hasAttribute && (attribute & kAttributeLowByte) != kAttributeLowByte;
  m_PartStyle[k] = noStyle ? kNotGiven : styleInAttribute ? attribute & kStyleBits : kStyleSkip;
  m_PartNoPadding[k] = !noStyle && styleInAttribute && (attribute & kNoPaddingBit) != 0;
  const bool noLimit = setting("maxBB", value) && value == kNotGiven;
  const bool maxInAttribute = hasAttribute && (attribute >> 16) != kAttributeNoMax;
  m_PartMaxBB[k] = noLimit ? kNotGiven : maxInAttribute ? attribute >> 16 : DefaultMaxBB(k);
}

u32 BBMgr_MixedStyleMPF::DefaultMaxBB(u32 k) const {
  const u32 span = m_PartEnd[k] - m_PartStart[k];
  switch (m_PartStyle[k]) {
    case kStyleNone:
      return span;
    case kStyleMapNone:
      return span == 0 ? 0 : span - 1;
    default:
      return span - m_PartLength[k] + 1;
  }
}

// A partition packed without padding leaves its spare blocks out of the image: the data of every partition
// above it starts that much earlier.
void BBMgr_MixedStyleMPF::DropUnpaddedSpares() {
  for (u32 j = 0; j < kPartitions; ++j) {
    if (!IsPartitionUsed(j) || !m_PartNoPadding[j]) continue;
    const u32 spares = m_PartEnd[j] - m_PartStart[j] - m_PartLength[j] + 1;
    for (u32 k = 0; k < kPartitions; ++k)
      if (IsPartitionUsed(k) && m_PartStart[k] > m_PartStart[j]) m_PartDataStart[k] -= spares;
  }
}

void BBMgr_MixedStyleMPF::CheckAndLogPartitions() {
  for (u32 k = 0; k < kPartitions; ++k) {
    if (!IsPartitionUsed(k)) continue;
    if (m_PartEnd[k] > m_dev_blocks && m_PartEnd[k] != kNotGiven)
      Fail(ALG_ERR_SETTING, SRC_POS, "Partition End Address exceeds device size.");
    PostLine(bbm::Format("Partition#%d: ", static_cast<int>(k)) +
             bbm::Format("start = 0x%X, end = 0x%X, length = 0x%X, (datafile start = #%d) ", m_PartStart[k],
                         m_PartEnd[k], m_PartLength[k], static_cast<int>(m_PartDataStart[k])) +
             (m_PartNoPadding[k] ? "NO PADDING " : "") +
             bbm::Format("style = 0x%X, maxBB = #%d [IN BLOCK]\n", m_PartStyle[k], static_cast<int>(m_PartMaxBB[k])));
  }
}

// The BBMAP pages need whole sectors, and their read-back reads the map partition's blocks as they are.
void BBMgr_MixedStyleMPF::CheckMapGeometry() const {
  const u32 k = FirstMapPartition();
  if (k == kPartitions) return;
  if (Sectors() == 0)
    FailF(ALG_ERR_CONFIG, SRC_POS, "BBMAP pages need pages of at least %u bytes, the device has %u.", kSectorBytes,
          m_page_bytes);
  if (m_BBTablepagesPerBlock > m_pages_per_blk)
    FailF(ALG_ERR_CONFIG, SRC_POS, "The BBMAP pages of %u blocks need %u pages a block, the device has %u.",
          m_dev_blocks, m_BBTablepagesPerBlock, m_pages_per_blk);
  const s64 first = FirstTableBlock();
  const s64 last = first + m_PartLength[k] - 1;
  if (first < 0 || last >= s64{m_dev_blocks})
    FailF(ALG_ERR_SETTING, SRC_POS, "Partition#%u: its BBMAP blocks %lld to %lld exceed device size.", k,
          static_cast<long long>(first), static_cast<long long>(last));
}

// Blocks in no partition are not programmed; the map blocks are, and the last of them is exchanged with block 0.
void BBMgr_MixedStyleMPF::SelectBlocks() {
  FlashProgAPI& host = *m_FlashProgAPI_p;
  const u32 count = NumBlocksProgGet();
  for (u32 blk = 0; blk < count; ++blk) {
    const u32 k = FindPartition(blk);
    if (k == kPartitions) {
      host.BlockEnableSet(BLOCK_OP_PROGRAM, blk, 0);
      host.BlockEnableCommit();
    } else if (IsMapPartition(k)) {
      m_BBMapBlock = blk;
      ose::dbgprintf("Found BBMAP block, setting program flag for block #%d\n", static_cast<int>(blk));
      host.BlockEnableSet(BLOCK_OP_PROGRAM, blk, 1);
      host.BlockEnableCommit();
    }
  }
}

// An event-log line may be longer than the log takes: it goes in pieces.
void BBMgr_MixedStyleMPF::PostLine(const std::string& line) { MgrLogMsg(line.c_str(), static_cast<int>(line.size())); }

bool BBMgr_MixedStyleMPF::IsPartitionUsed(u32 k) const {
  return m_PartStart[k] != kNotGiven && m_PartLength[k] != 0 && m_PartLength[k] != kNotGiven;
}

bool BBMgr_MixedStyleMPF::IsMapPartition(u32 k) const {
  return IsPartitionUsed(k) && (m_PartStyle[k] == kStyleMapSkip || m_PartStyle[k] == kStyleMapNone);
}

bool BBMgr_MixedStyleMPF::AnyPartitionOfStyle(u32 style, u32 other) const {
  for (u32 k = 0; k < kPartitions; ++k)
    if (IsPartitionUsed(k) && (m_PartStyle[k] == style || m_PartStyle[k] == other)) return true;
  return false;
}

u32 BBMgr_MixedStyleMPF::FirstMapPartition() const {
  u32 k = 0;
  while (k < kPartitions && !IsMapPartition(k)) ++k;
  return k;
}

// A reverse-skip partition holds the last Length blocks up to its end, any other its image blocks from its data
// start; either only within its own blocks.
u32 BBMgr_MixedStyleMPF::FindPartition(u32 blk) const {
  for (u32 k = 0; k < kPartitions; ++k) {
    if (!IsPartitionUsed(k) || blk < m_PartStart[k] || blk > m_PartEnd[k]) continue;
    const bool holds = m_PartStyle[k] == kStyleMapSkip
                           ? s64{blk} > s64{m_PartEnd[k]} - s64{m_PartLength[k]}
                           : blk >= m_PartDataStart[k] && u64{blk} < u64{m_PartDataStart[k]} + m_PartLength[k];
    if (holds) return k;
  }
  return kPartitions;
}

// --- translation and page data ---

u32 BBMgr_MixedStyleMPF::NumBlocksProgGet() { return std::min(m_img_blocks, m_dev_blocks); }

u32 BBMgr_MixedStyleMPF::NumBlocksReadGet() { return NumBlocksProgGet(); }

u32 BBMgr_MixedStyleMPF::WalkBlock(u32 blk) const {
  if (m_BBMapBlock == kNoBlock) return blk;
  const HOST_OP_INFO* op = m_FlashProgAPI_p->CurOperationGet();
  if (op == nullptr || (op->dwOperation != HOST_OP_PROGRAM && op->dwOperation != HOST_OP_VERIFY)) return blk;
  if (blk == 0) return m_BBMapBlock;
  return blk == m_BBMapBlock ? 0 : blk;
}

void BBMgr_MixedStyleMPF::BlockNumTranslate(u32 logBlk, u32 phys[MAX_SOCKET_NUM]) {
  const u32 blk = WalkBlock(logBlk);
  const u32 k = FindPartition(blk);
  if (k == kPartitions) Fail(ALG_ERR_ADDRESS, SRC_POS, "");
  const u32 devBlk = DeviceBlock(k, blk);
  std::fill_n(phys, MAX_SOCKET_NUM, devBlk);
  switch (m_PartStyle[k]) {
    case kStyleNone:
    case kStyleMapNone:
      return;
    case kStyleSkip:
      BlockNumTranslate_Skip(devBlk, phys, m_PartStart[k]);
      return;
    case kStyleMapSkip:
      Skip_Rev(devBlk, phys, m_PartEnd[k]);
      return;
    default:
      Fail(ALG_ERR_ADDRESS, SRC_POS, "");
  }
}

void BBMgr_MixedStyleMPF::Skip_Rev(u32 logBlk, u32 phys[MAX_SOCKET_NUM], u32 end) {
  Translation::ReverseSkipWalk(*this, logBlk, phys, end, ActiveDUTMaskGet());
}

void BBMgr_MixedStyleMPF::PageDataGet(u32 blk, u32 page, DATA_MODE_E& mode, u8* data[MAX_SOCKET_NUM],
                                      ImagePageInfo& window) {
  const u32 walked = WalkBlock(blk);
  if (walked != blk)
    SwapPageGet(walked, page, mode, data);
  else
    BadBlockMgr::PageDataGet(blk, page, mode, data, window);
  const u32 k = FindPartition(walked);
  if (k == kPartitions) return;
  const u32 devBlk = DeviceBlock(k, walked);
  if (m_PartStyle[k] == kStyleNone || m_PartStyle[k] == kStyleMapNone) SkipBadSockets(devBlk, mode, data);
  if (!IsMapPartition(k) || !IsMapPage(page)) return;
  mode = DATA_MODE_SET;
  for (int dut = 0; dut < MAX_SOCKET_NUM; ++dut) {
    if (data[dut] == nullptr) continue;
    BuildMapPage(dut, data[dut], devBlk, page);
    data[dut] = m_pBBMapPage[dut].Get();
  }
}

// The exchanged block's page may lie outside the window: the host copies it.
void BBMgr_MixedStyleMPF::SwapPageGet(u32 blk, u32 page, DATA_MODE_E& mode, u8* data[MAX_SOCKET_NUM]) {
  mode = DATA_MODE_GANG;
  const u64 offset = (u64{page} + u64{blk} * m_pages_per_blk) * m_page_sz_bytes;
  u8* into = m_pSwapPage.Get();
  // A page the image does not hold whole would go out as whatever the buffer held before.
  if (offset > UINT32_MAX ||
      m_FlashProgAPI_p->ImageBufGet(static_cast<u32>(offset), &into, m_page_sz_bytes) < m_page_sz_bytes)
    FailF(ALG_ERR_ADDRESS, SRC_POS, "The image ends before page %u of block #%u.", page, blk);
  std::fill_n(data, MAX_SOCKET_NUM, into);
}

void BBMgr_MixedStyleMPF::SkipBadSockets(u32 devBlk, DATA_MODE_E& mode, u8* data[MAX_SOCKET_NUM]) const {
  for (int dut = 0; dut < MAX_SOCKET_NUM; ++dut) {
    if (!Translation::Listed(*this, dut, devBlk)) continue;
    mode = DATA_MODE_SET;
    data[dut] = nullptr;
  }
}

void BBMgr_MixedStyleMPF::PageDataGetRead(u32 blk, u32 page, u8*& dst, ImagePageInfo& window) {
  DATA_MODE_E mode = DATA_MODE_GANG;
  u8* data[MAX_SOCKET_NUM] = {};
  BadBlockMgr::PageDataGet(blk, page, mode, data, window);
  dst = data[0];
}

bool BBMgr_MixedStyleMPF::BBMDisturbBlankCheck() { return m_disturbBlankCheck; }

// --- the BBMAP pages ---

bool BBMgr_MixedStyleMPF::IsMapPage(u32 page) const {
  return u64{page} * kBlocksPerMainByte * m_mainarea_sz_bytes <= m_dev_blocks;
}

u64 BBMgr_MixedStyleMPF::SectorFirstBlock(u32 page, u32 k) const {
  return u64{k} * kBlocksPerSector + u64{page} * kBlocksPerMainByte * m_mainarea_sz_bytes;
}

void BBMgr_MixedStyleMPF::BuildMapPage(int dut, const u8* imagePage, u32 devBlk, u32 page) {
  u8* out = m_pBBMapPage[dut].Get();
  std::memcpy(out, imagePage, m_page_bytes);
  const char* signature = devBlk + 1 == m_dev_blocks ? TwoBitTable::kMainPattern : TwoBitTable::kMirrorPattern;
  std::memcpy(out + kSignatureOffset, signature, TwoBitTable::kPatternBytes);
  for (u32 k = 0; k < Sectors(); ++k) {
    u8* sector = out + k * kSectorBytes;
    const u32 first = static_cast<u32>(std::min<u64>(SectorFirstBlock(page, k), kNoBlock));
    TwoBitTable::Build(*this, dut, sector, ecc::kBbmapDataBytes, first);
    ecc::BbmapSectorParity(sector, sector + kParityOffset);
  }
  if (Sectors() > 1) out[kVersionOffset] = kTableVersion;
}

int BBMgr_MixedStyleMPF::BB_QueryStyle() { return FirstMapPartition() == kPartitions ? BBMARK_DEFAULT : BBMARK_TABLE; }

int BBMgr_MixedStyleMPF::BB_InitialHandleBBMark() {
  std::fill_n(m_TablePageRead, MAX_SOCKET_NUM, -1);
  if (m_BadBlockInfo_p) std::memset(m_BadBlockInfo_p.Get(), 0, m_dev_blocks);
  return 1;
}

int BBMgr_MixedStyleMPF::BB_TableGetNumPages() { return static_cast<int>(m_BBTablepages); }

// The map partition's blocks from the first it holds, read as they are.
s64 BBMgr_MixedStyleMPF::FirstTableBlock() const {
  const u32 k = FirstMapPartition();
  if (m_PartStyle[k] == kStyleMapNone) return m_PartStart[k];
  return s64{m_PartEnd[k]} - m_PartLength[k] + 1;
}

int BBMgr_MixedStyleMPF::BB_TableQueryPage(int index, int& blk, int& page) {
  if (index < 0 || static_cast<u32>(index) >= m_BBTablepages) return 0;
  page = static_cast<int>(static_cast<u32>(index) % m_BBTablepagesPerBlock);
  blk = static_cast<int>(FirstTableBlock() + static_cast<u32>(index) / m_BBTablepagesPerBlock);
  ose::dbgprintf("BBMgr_MixedStyleMPF::BB_TableQueryPage check blk#%d, page#%d(0 based)\n", blk, page);
  return 1;
}

int BBMgr_MixedStyleMPF::BB_TableAnalyzeResult(int index, u16* buf[MAX_SOCKET_NUM]) {
  if (index < 0 || static_cast<u32>(index) >= m_BBTablepages) return 0;
  const u32 page = static_cast<u32>(index) % m_BBTablepagesPerBlock;
  const u16 active = ActiveDUTMaskGet();
  const u32 words = m_page_size + m_spare_sz_words;
  for (int dut = 0; dut < MAX_SOCKET_NUM; ++dut) {
    if ((active & (1u << dut)) == 0) continue;
    u8* bytes = m_pBBMapPage[dut].Get();
    std::memset(bytes, kErased, m_page_sz_bytes);
    // An 8-bit bus delivers each byte in the low half of its entry.
    for (u32 w = 0; w < words; ++w) bytes[w] = static_cast<u8>(buf[dut][w]);
    ReadMapPage(dut, bytes, page);
  }
  return 1;
}

// Sector by sector while each carries a signature and its parity holds.
void BBMgr_MixedStyleMPF::ReadMapPage(int dut, const u8* bytes, u32 page) {
  for (u32 k = 0; k < Sectors() && SectorFirstBlock(page, k) <= m_dev_blocks; ++k) {
    const u8* sector = bytes + k * kSectorBytes;
    const u8* signature = sector + kSignatureOffset;
    if (std::memcmp(signature, TwoBitTable::kMainPattern, TwoBitTable::kPatternBytes) != 0 &&
        std::memcmp(signature, TwoBitTable::kMirrorPattern, TwoBitTable::kPatternBytes) != 0) {
      ose::dbgprintf("BBMgr_MixedStyleMPF::BB_TableAnalyzeResult signature check error\n");
      return;
    }
    u8 parity[ecc::kBbmapParityBytes];
    ecc::BbmapSectorParity(sector, parity);
    if (std::memcmp(parity, sector + kParityOffset, sizeof parity) != 0) {
      ose::dbgprintf("BBMgr_MixedStyleMPF::BB_TableAnalyzeResult ECC check error\n");
      return;
    }
    MarkListedBad(dut, sector, SectorFirstBlock(page, k));
    m_TablePageRead[dut] = std::max(m_TablePageRead[dut], static_cast<s32>(page));
  }
}

void BBMgr_MixedStyleMPF::MarkListedBad(int dut, const u8* sector, u64 firstBlock) {
  for (u32 entry = 0; entry < kBlocksPerSector; ++entry) {
    const u64 blk = firstBlock + entry;
    if (blk < m_dev_blocks && TwoBitTable::MarksBad(sector, entry))
      m_BadBlockInfo_p[blk] = static_cast<u8>(m_BadBlockInfo_p[blk] | (1u << dut));
  }
}

bool BBMgr_MixedStyleMPF::BB_GetBadBlockInfo(u8* info) {
  if (info == nullptr) return false;
  const u16 active = ActiveDUTMaskGet();
  for (int dut = 0; dut < MAX_SOCKET_NUM; ++dut)
    if ((active & (1u << dut)) != 0 && m_TablePageRead[dut] < static_cast<s64>(m_BBTablepagesPerBlock) - 1)
      return false;
  std::memcpy(info, m_BadBlockInfo_p.Get(), m_dev_blocks);
  return true;
}

// --- bad-block limits ---

bool BBMgr_MixedStyleMPF::BadBlocksReadNotify() {
  if (BadBlockMgr::BadBlocksReadNotify()) return true;
  for (int dut = 0; dut < MAX_SOCKET_NUM; ++dut) {
    u32 counts[kPartitions] = {};
    CountPartitionBadBlocks(dut, counts);
    for (u32 k = 0; k < kPartitions; ++k) {
      if (!IsPartitionUsed(k) || counts[k] <= m_PartMaxBB[k]) continue;
      PostLine(bbm::Format("There are too many bad blocks(%d) in partition#%d on DUT%d, only #%d BB allowed\n",
                           static_cast<int>(counts[k]), static_cast<int>(k), dut, static_cast<int>(m_PartMaxBB[k])));
      if (!m_FlashProgAPI_p->DUTFailReport(AlgorithmTypes::DEV_OP_BAD_BLOCK, static_cast<u8>(1u << dut), 0, 1))
        return true;
    }
  }
  return false;
}

// Each listed block counts for the first partition whose blocks hold it.
void BBMgr_MixedStyleMPF::CountPartitionBadBlocks(int dut, u32 counts[kPartitions]) const {
  for (u32 i = 0; i < m_usBadBlkFound[dut]; ++i) {
    const u32 blk = m_pBadBlkTable[dut][i].dwBlkNum;
    for (u32 k = 0; k < kPartitions; ++k) {
      if (!IsPartitionUsed(k) || blk < m_PartStart[k] || blk > m_PartEnd[k]) continue;
      ++counts[k];
      break;
    }
  }
}
