#include "schemes/skip/BBMgr_MTK6516.h"

#include <algorithm>
#include <utility>

#include "SourcePos.h"
#include "bbm/SchemeRegistration.h"
#include "hw/ByteOrder.h"
#include "ose/Ose.h"

BB_SCHEME_REGISTRATION(MTK6516, "MTK Android Nand Writer 6516", "BBMgr_MTK6516.cpp", BBMgr_MTK6516::kId,
                       BBMgr_MTK6516::Construct)

namespace {
constexpr char kSrcFile[] = "..\\bbmgr_mtk6516.cpp";
constexpr const char* kSFMarkPosition = "BB: mark position";
constexpr u32 kMarkPositionDefault = 0x0FFFFFFF;
constexpr u32 kDefaultMarkPosition = 24;  // 16-bit spare units
constexpr u32 kListEntryBytes = 4;
}  // namespace

constexpr char BBMgr_MTK6516::MARK[];

BadBlockMgr* BBMgr_MTK6516::Construct(BB_SCHEME_PARAMS* params) { return ConstructInPool<BBMgr_MTK6516>(params); }

void BBMgr_MTK6516::Initialize() {
  BadBlockMgr::Initialize();
  ReadMarkPosition();
  ListFitCheck(m_blk_bad_max);
  for (HostMem<u8>& buffer : m_pPageBuf) {
    if (buffer) continue;
    buffer = HostMemGet<u8>(m_page_sz_bytes);
    std::fill_n(buffer.Get(), m_page_sz_bytes, u8{0});
  }
  BuildMarkPage();
  m_wReMarkBlock = NumBlocksProgGet() - 1;
  m_FlashProgAPI_p->BlockEnableSet(BLOCK_OP_PROGRAM, m_wReMarkBlock, 1);
  m_FlashProgAPI_p->BlockEnableCommit();
  ose::dbgprintf("BBMgr_MTK6516::Initialize\n");
}

void BBMgr_MTK6516::ReadMarkPosition() {
  m_dwMarkPosition = 0;
  m_FlashProgAPI_p->SFValueGet(kSFMarkPosition, &m_dwMarkPosition);
  if (m_dwMarkPosition == kMarkPositionDefault) m_dwMarkPosition = kDefaultMarkPosition;
  const u64 markByte = 2 * (u64{m_mainarea_sz_bytes / 2} + m_dwMarkPosition);
  if (markByte >= m_page_sz_bytes)
    FailF(ALG_ERR_SETTING, SRC_POS, "BB: mark position %u puts the mark at byte %llu, outside the page of %u bytes",
          m_dwMarkPosition, static_cast<unsigned long long>(markByte), m_page_sz_bytes);
}

void BBMgr_MTK6516::ListFitCheck(u32 entries) const {
  if (u64{entries} * kListEntryBytes > m_page_sz_bytes)
    FailF(ALG_ERR_CONFIG, SRC_POS, "A list of %u bad blocks does not fit the re-mark block's page of %u bytes",
          entries, m_page_sz_bytes);
}

void BBMgr_MTK6516::BuildMarkPage() {
  if (m_markPage) return;
  m_blankPage = HostMemGet<u8>(m_page_sz_bytes);
  std::fill_n(m_blankPage.Get(), m_page_sz_bytes, u8{0xFF});
  m_markPage = HostMemGet<u8>(m_page_sz_bytes);
  u8* page = m_markPage.Get();
  std::fill_n(page, m_page_sz_bytes, u8{0xFF});
  std::copy_n(MARK, std::min(kMarkTextBytes, m_page_sz_bytes), page);
  page[2 * (m_mainarea_sz_bytes / 2 + m_dwMarkPosition)] = 0x00;
  // The text in device byte order: the pairs up to and with byte 41.
  if (m_dev_word_size == 2)
    for (u32 i = 0; i < kMarkTextBytes && i + 1 < m_page_sz_bytes; i += 2) std::swap(page[i], page[i + 1]);
}

void BBMgr_MTK6516::BlockNumTranslate(u32 logBlk, u32 phys[MAX_SOCKET_NUM], u32 from) {
  if (logBlk != m_wReMarkBlock) {
    BBMgr_Skip::BlockNumTranslate(logBlk, phys, from);
    return;
  }
  std::fill_n(phys, MAX_SOCKET_NUM, m_dev_blocks - 1);
}

bool BBMgr_MTK6516::IsMarkTextPage(u32 page) const {
  const u32 pages = m_pages_per_blk;
  return page == 0 || page == 1 || page + 4 == pages || page + 2 == pages;
}

void BBMgr_MTK6516::PageDataGet(u32 blk, u32 page, DATA_MODE_E& mode, u8* data[MAX_SOCKET_NUM],
                                ImagePageInfo& window) {
  BadBlockMgr::PageDataGet(blk, page, mode, data, window);
  if (blk != m_wReMarkBlock) return;
  if (page + 1 == m_pages_per_blk) {
    // Before the first scan there is no list: the image's page stands.
    if (!m_bSetBBTable) return;
    mode = DATA_MODE_SET;
    for (int dut = 0; dut < MAX_SOCKET_NUM; ++dut) data[dut] = m_pPageBuf[dut].Get();
    return;
  }
  std::fill_n(data, MAX_SOCKET_NUM, IsMarkTextPage(page) ? m_markPage.Get() : m_blankPage.Get());
}

bool BBMgr_MTK6516::BadBlocksReadNotify() {
  m_bSetBBTable = false;
  bool end = BadBlockMgr::BadBlocksReadNotify();
  end |= ReMarkBlockCheck();
  BuildListPages();
  ose::dbgprintf("MARK = %.*s\n", static_cast<int>(kMarkTextBytes), MARK);
  return ScanReported(end);
}

bool BBMgr_MTK6516::ReMarkBlockCheck() {
  bool end = false;
  const u32 last = m_dev_blocks - 1;
  for (int dut = 0; dut < MAX_SOCKET_NUM; ++dut) {
    const BadBlkTable* list = m_pBadBlkTable[dut].get();
    const bool lastBad = std::any_of(list, list + m_usBadBlkFound[dut],
                                     [last](const BadBlkTable& entry) { return entry.dwBlkNum == last; });
    if (lastBad)
      end |= SocketFailReport(dut, "Re-mark block %d is bad on Skt%d", static_cast<int>(last),
                              static_cast<int>(SocketNumChange(static_cast<u32>(dut) + 1)));
  }
  return end;
}

void BBMgr_MTK6516::BuildListPages() {
  for (int dut = 0; dut < MAX_SOCKET_NUM; ++dut) {
    ListFitCheck(m_usBadBlkFound[dut]);
    u8* page = m_pPageBuf[dut].Get();
    std::fill_n(page, m_page_sz_bytes, u8{0});
    for (u32 i = 0; i < m_usBadBlkFound[dut]; ++i)
      hw::StoreBE32(page + i * kListEntryBytes, m_pBadBlkTable[dut][i].dwBlkNum);
  }
}

bool BBMgr_MTK6516::NeedBBMStyleErase() { return true; }
