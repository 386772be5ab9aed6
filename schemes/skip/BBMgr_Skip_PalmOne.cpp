#include "schemes/skip/BBMgr_Skip_PalmOne.h"

#include <algorithm>

#include "SourcePos.h"
#include "bbm/SchemeRegistration.h"
#include "bbm/Translation.h"
#include "ecc/Crc.h"
#include "hw/ByteOrder.h"
#include "ose/Ose.h"

BB_SCHEME_REGISTRATION(Skip_PalmOne, "Skip PalmOne", "BBMgr_Skip_PalmOne.cpp", BBMgr_Skip_PalmOne::kId,
                       BBMgr_Skip_PalmOne::Construct)

namespace {
constexpr char kSrcFile[] = "..\\bbmgr_skip_palmone.cpp";
constexpr u16 kEveryDut = 0xF;
constexpr u32 kListMagicHead = 0xCEFAADBA;
constexpr u32 kListMagicTail = 0xAFDEFECA;
constexpr u32 kCountAt = 4;
constexpr u32 kListAt = 8;
constexpr u32 kLargeMainBytes = 2048;
constexpr u32 kEarlyBlocks = 4;
constexpr u32 kEarlyBadAllowed = 2;
// The list and its tail stay clear of the last main-area word, which the CRC takes in.
constexpr u32 kListOverhead = 12 + 4;
}  // namespace

BadBlockMgr* BBMgr_Skip_PalmOne::Construct(BB_SCHEME_PARAMS* params) {
  return ConstructInPool<BBMgr_Skip_PalmOne>(params);
}

void BBMgr_Skip_PalmOne::MarkOffsetSet() { m_bbmark_offset = m_page_size == kLargeMainBytes ? 0 : 5; }

u32 BBMgr_Skip_PalmOne::CrcAt() const { return m_mainarea_sz_bytes + (m_mainarea_sz_bytes == kLargeMainBytes ? 1 : 0); }

void BBMgr_Skip_PalmOne::Initialize() {
  BadBlockMgr::Initialize();
  if (m_dev_word_size != 1)
    FailF(ALG_ERR_CONFIG, SRC_POS, "The bad-block list page is defined for an 8-bit bus, not %u bits",
          m_dev_data_width);
  // A socket over its limit is still listed when the host lets the job go on.
  if (kListOverhead + 4 * (u64{m_blk_bad_max} + 1) > m_mainarea_sz_bytes)
    FailF(ALG_ERR_CONFIG, SRC_POS, "A %u-byte main area cannot hold a list of %u bad blocks", m_mainarea_sz_bytes,
          m_blk_bad_max + 1);
  if (CrcAt() + 4 > m_page_sz_bytes)
    FailF(ALG_ERR_CONFIG, SRC_POS, "A %u-byte spare area cannot hold the list page's CRC", m_spare_sz_bytes);
  for (HostMem<u8>& page : m_pListPage)
    if (!page) page = HostMemGet<u8>(m_page_sz_bytes);
  std::fill_n(m_dwListCount, MAX_SOCKET_NUM, 0u);
}

void BBMgr_Skip_PalmOne::BlockNumTranslate(u32 logBlk, u32 phys[MAX_SOCKET_NUM]) {
  Translation::SkipWalk(*this, logBlk, phys, 0, kEveryDut);
}

u32 BBMgr_Skip_PalmOne::NumBlocksProgGet() { return std::min(m_img_blocks, m_dev_blocks - m_blk_bad_max); }

u32 BBMgr_Skip_PalmOne::NumBlocksReadGet() { return NumBlocksProgGet(); }

bool BBMgr_Skip_PalmOne::BadBlocksReadNotify() {
  const bool end = BadBlockMgr::BadBlocksReadNotify();
  MapBlocks();
  return end;
}

void BBMgr_Skip_PalmOne::MapBlocks() {
  for (int dut = 0; dut < MAX_SOCKET_NUM; ++dut) {
    u32 early = 0;
    for (u32 j = 0; j < m_usBadBlkFound[dut]; ++j) {
      if (m_pBadBlkTable[dut][j].dwBlkNum >= kEarlyBlocks || ++early <= kEarlyBadAllowed) continue;
      // The host's answer does not change the power-up's result.
      SocketFailReport(dut, "Too many early bad blocks on Skt%d",
                       static_cast<int>(SocketNumChange(static_cast<u32>(dut) + 1)));
    }
    m_dwListCount[dut] = m_usBadBlkFound[dut];
  }
}

void BBMgr_Skip_PalmOne::BuildListPage(int dut) {
  u8* page = m_pListPage[dut].Get();
  std::fill_n(page, m_page_sz_bytes, u8{0xFF});
  hw::StoreBE32(page, kListMagicHead);
  const u32 count = m_dwListCount[dut];
  hw::StoreLE32(page + kCountAt, count);
  for (u32 i = 0; i < count; ++i) hw::StoreLE32(page + kListAt + 4 * i, m_pBadBlkTable[dut][i].dwBlkNum & 0xFFFFu);
  hw::StoreBE32(page + kListAt + 4 * count, kListMagicTail);
  hw::StoreLE32(page + CrcAt(), ecc::calc_crc(page, static_cast<int>(m_mainarea_sz_bytes)));
}

void BBMgr_Skip_PalmOne::PageDataGet(u32 blk, u32 page, DATA_MODE_E& mode, u8* data[MAX_SOCKET_NUM],
                                     ImagePageInfo& window) {
  if (blk != 0 || page != kListPage) return BadBlockMgr::PageDataGet(blk, page, mode, data, window);
  mode = DATA_MODE_SET;
  for (int dut = 0; dut < MAX_SOCKET_NUM; ++dut) {
    BuildListPage(dut);
    data[dut] = m_pListPage[dut].Get();
  }
}

BBMgr_Skip_PalmOne::~BBMgr_Skip_PalmOne() { ose::dbgprintf("BBMgr_Skip_PalmOne: dtor\n"); }
