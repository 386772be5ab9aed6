#include "schemes/partition/BBMgr_MPF_Uboot.h"

#include <algorithm>
#include <cstring>

#include "SourcePos.h"
#include "bbm/BbmText.h"
#include "bbm/PageData.h"
#include "bbm/SchemeRegistration.h"
#include "ecc/ReedSolomon.h"

BB_SCHEME_REGISTRATION(MPF_Uboot, "Multiple Partition Uboot", "BBMgr_MPF_Uboot.cpp", BBMgr_MPF_Uboot::kId,
                       BBMgr_MPF_Uboot::Construct)

namespace {
constexpr char kSrcFile[] = "..\\bbmgr_mpf_uboot.cpp";
constexpr u32 kSectorBytes = 512;
constexpr u32 kSectorSpareBytes = 16;
constexpr u32 kChunkBytes = kSectorBytes + kSectorSpareBytes;
// The controller's mark bytes in page 0: the first and sixth spare byte of sector 0 and where a page's spare
// area starts outside the controller's layout.
constexpr std::array<u32, BadBlockMgr::TwoBitTable::PageCheck::kPositions> kMarkBytes = {512, 517, 2048};
constexpr u8 kErased = 0xFF;
}  // namespace

BadBlockMgr* BBMgr_MPF_Uboot::Construct(BB_SCHEME_PARAMS* params) { return ConstructInPool<BBMgr_MPF_Uboot>(params); }

void BBMgr_MPF_Uboot::Prepare() {
  if (m_dev_data_width != 8 || m_mainarea_sz_bytes != kMainBytes || m_spare_sz_bytes != kSpareBytes ||
      m_dev_blocks < kTableAreaBlocks)
    FailF(ALG_ERR_CONFIG, SRC_POS,
          "Multiple Partition Uboot needs an 8-bit bus, pages of %u + %u bytes and %u blocks at least; the device "
          "has %u bits, %u + %u bytes and %u blocks.",
          kMainBytes, kSpareBytes, kTableAreaBlocks, m_dev_data_width, m_mainarea_sz_bytes, m_spare_sz_bytes,
          m_dev_blocks);
  m_pBlankPage.assign(m_page_sz_bytes, kErased);
  m_pPageBuf.assign(std::size_t{MAX_SOCKET_NUM} * m_page_sz_bytes, kErased);
  m_pTablePage.assign(m_page_sz_bytes, kErased);
  m_markCheck.Prepare(*this, m_page_sz_bytes, kMarkBytes);
}

void BBMgr_MPF_Uboot::Initialize() {
  BBMgr_GenericMPF::Initialize();
  // Rounded up: a block whose two bits fall past the main area would be left out of the table.
  if ((u64{m_dev_blocks} + TwoBitTable::kBlocksPerByte - 1) / TwoBitTable::kBlocksPerByte > m_mainarea_sz_bytes)
    Fail(ALG_ERR_SETTING, static_cast<u16>(__LINE__),
         "Bad block manager does not support creating tables larger than 1 page.", "");
  TableBlocksOutsideThePartitions();
  for (u32 blk = FirstTableBlock(); blk < m_dev_blocks; ++blk) {
    m_FlashProgAPI_p->BlockEnableSet(BLOCK_OP_PROGRAM, blk, 1);
    m_FlashProgAPI_p->BlockEnableCommit();
  }
}

// A partition's data or spares on a table block would be written over by the table, or the other way round.
void BBMgr_MPF_Uboot::TableBlocksOutsideThePartitions() const {
  for (u32 k = 0; k < kPartitions; ++k)
    if (m_parts.start[k] != kPartitionUnused && m_parts.end[k] >= FirstTableBlock())
      FailF(ALG_ERR_SETTING, SRC_POS, "Partition %u reaches into the bad-block table blocks %u and %u.", k + 1,
            FirstTableBlock(), m_dev_blocks - 1);
}

void BBMgr_MPF_Uboot::BlockNumTranslate(u32 logBlk, u32 phys[MAX_SOCKET_NUM]) {
  if (logBlk >= FirstTableBlock() && logBlk < m_dev_blocks) {
    std::fill_n(phys, MAX_SOCKET_NUM, logBlk);
    return;
  }
  BBMgr_GenericMPF::BlockNumTranslate(logBlk, phys);
}

void BBMgr_MPF_Uboot::PageDataGet(u32 blk, u32 page, DATA_MODE_E& mode, u8* data[MAX_SOCKET_NUM],
                                  ImagePageInfo& window) {
  if (blk < FirstTableBlock()) {
    BadBlockMgr::PageDataGet(blk, page, mode, data, window);
    return;
  }
  if (page != 0) {
    mode = DATA_MODE_GANG;
    std::fill_n(data, MAX_SOCKET_NUM, m_pBlankPage.data());
    return;
  }
  GetBBTable(static_cast<Table>(m_dev_blocks - blk), mode, data);
}

void BBMgr_MPF_Uboot::GetBBTable(Table which, DATA_MODE_E& mode, u8* data[MAX_SOCKET_NUM]) {
  for (int dut = 0; dut < MAX_SOCKET_NUM; ++dut) GenerateBBTable(which, dut);
  PageData::PerDutPageData(*this, mode, data, m_pPageBuf.data(), m_page_sz_bytes, 0);
}

void BBMgr_MPF_Uboot::GenerateBBTable(Table which, int dut) {
  u8* page = m_pTablePage.data();
  std::fill(m_pTablePage.begin(), m_pTablePage.end(), kErased);
  TwoBitTable::Build(*this, dut, page, kMainBytes);
  const char* pattern = which == kMain ? TwoBitTable::kMainPattern : TwoBitTable::kMirrorPattern;
  std::memcpy(page + kMainBytes, pattern, TwoBitTable::kPatternBytes + 1);
  InsertECCInPage(m_pPageBuf.data() + std::size_t{static_cast<u32>(dut)} * m_page_sz_bytes);
}

void BBMgr_MPF_Uboot::InsertECCInPage(u8* interleaved) const {
  const u8* page = m_pTablePage.data();
  for (u32 sector = 0; sector < kMainBytes / kSectorBytes; ++sector) {
    u8* chunk = interleaved + sector * kChunkBytes;
    std::memcpy(chunk, page + sector * kSectorBytes, kSectorBytes);
    std::memcpy(chunk + kSectorBytes, page + kMainBytes + sector * kSectorSpareBytes, kSectorSpareBytes);
    ecc::calc_ecc(chunk, chunk + kSectorBytes);
  }
}

bool BBMgr_MPF_Uboot::BadBlocksReadNotify() {
  const bool ended = BBMgr_GenericMPF::BadBlocksReadNotify();
  TableAreaCheck();
  return ended;
}

void BBMgr_MPF_Uboot::TableAreaCheck() {
  const u32 areaStart = m_dev_blocks - kTableAreaBlocks;
  for (int dut = 0; dut < MAX_SOCKET_NUM; ++dut) {
    const BadBlkTable* list = m_pBadBlkTable[dut].get();
    const BadBlkTable* end = list + m_usBadBlkFound[dut];
    const BadBlkTable* inArea =
        std::find_if(list, end, [areaStart](const BadBlkTable& e) { return e.dwBlkNum >= areaStart; });
    if (inArea == end) continue;
    m_FlashProgAPI_p->EvtLogPost(bbm::Format("Device failed due to bad block in table area: skt:%d blkNum:%d", dut,
                                             static_cast<int>(inArea->dwBlkNum))
                                     .c_str());
    m_FlashProgAPI_p->DUTFailReport(AlgorithmTypes::DEV_OP_BAD_BLOCK, static_cast<u8>(1u << dut), 0, 0);
  }
}

int BBMgr_MPF_Uboot::BB_QueryStyle() { return BBMARK_PAGECHECK; }

int BBMgr_MPF_Uboot::BB_InitialHandleBBMark() {
  m_markCheck.Clear();
  return 1;
}

int BBMgr_MPF_Uboot::BB_MarkGetNumPages(int) { return 1; }

int BBMgr_MPF_Uboot::BB_MarkQueryPage(int check, int, int& page, u16* compData, u16* compMask) {
  page = check;
  m_markCheck.Query(compData, compMask);
  return 1;
}

u16 BBMgr_MPF_Uboot::BB_MarkAnalyzePageResult(int, int blk, u16* result) {
  m_markCheck.Analyze(static_cast<u32>(blk), result);
  return 0;
}

bool BBMgr_MPF_Uboot::BB_GetBadBlockInfo(u8* info) {
  m_markCheck.CopyMasks(info);
  return true;
}
