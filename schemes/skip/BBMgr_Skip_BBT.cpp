#include "schemes/skip/BBMgr_Skip_BBT.h"

#include <algorithm>

#include "SourcePos.h"
#include "bbm/PageData.h"
#include "bbm/SchemeRegistration.h"
#include "hw/ByteOrder.h"

BB_SCHEME_REGISTRATION(Skip_BBT, "Skip BBT", "BBMgr_Skip_BBT.cpp", BBMgr_Skip_BBT::kId, BBMgr_Skip_BBT::Construct)

namespace {
constexpr char kSrcFile[] = "..\\bbmgr_skip_bbt.cpp";
constexpr u32 kMapBlock = 0;
}  // namespace

void BBMgr_Skip_BBT::Initialize() {
  BadBlockMgr::Initialize();
  m_dwUsableBlocks = m_dev_blocks - m_blk_bad_max;
  if (m_blk_bad_max >= m_dev_blocks || u64{m_dwUsableBlocks} > u64{EntriesPerPage()} * m_pages_per_blk)
    FailF(ALG_ERR_CONFIG, SRC_POS, "A block of %u pages of %u map entries cannot map %u blocks with %u bad allowed",
          m_pages_per_blk, EntriesPerPage(), m_dev_blocks, m_blk_bad_max);
  u32 end = m_dev_blocks;
  m_FlashProgAPI_p->SFValueGet(kEndSetting, &end);
  m_usSpecialEnd = static_cast<u16>(end);
  SelectBlocks();
  for (HostMem<u16>& map : m_pMapTable)
    if (!map) map = HostMemGet<u16>(m_dwUsableBlocks + 1);
  for (HostMem<u16>& map : m_pMapTable) std::fill_n(map.Get(), m_dwUsableBlocks + 1, u16{0xFFFF});
  m_mapPages.resize(std::size_t{m_page_sz_bytes} * MAX_SOCKET_NUM);
}

// The image's tail from the end block on stays out; the map block is programmed even when the host left it out.
void BBMgr_Skip_BBT::SelectBlocks() {
  for (u32 blk = m_usSpecialEnd; blk < m_dev_blocks; ++blk) m_FlashProgAPI_p->BlockEnableSet(BLOCK_OP_PROGRAM, blk, 0);
  const u32 count = NumBlocksProgGet();
  if (count > 0) m_FlashProgAPI_p->BlockEnableSet(BLOCK_OP_PROGRAM, count - 1, 1);
  m_FlashProgAPI_p->BlockEnableCommit();
}

u32 BBMgr_Skip_BBT::NumBlocksProgGet() { return std::min(m_img_blocks, m_dev_blocks - m_blk_bad_max); }

u32 BBMgr_Skip_BBT::NumBlocksReadGet() { return NumBlocksProgGet(); }

void BBMgr_Skip_BBT::BlockNumTranslate(u32 logBlk, u32 phys[MAX_SOCKET_NUM], u32 from) {
  if (logBlk + 1 != NumBlocksProgGet()) return BBMgr_Skip::BlockNumTranslate(logBlk + 1, phys, from);
  std::fill_n(phys, MAX_SOCKET_NUM, kMapBlock);
}

bool BBMgr_Skip_BBT::BadBlocksReadNotify() {
  const bool end = BadBlockMgr::BadBlocksReadNotify();
  MapBlocks();
  return end;
}

// Entry U is never written to the device: it is not translated, so a socket with the whole allowance of bad
// blocks does not run past its device for it.
void BBMgr_Skip_BBT::MapBlocks() {
  for (HostMem<u16>& map : m_pMapTable) map.Get()[0] = kMapBlock;
  u32 phys[MAX_SOCKET_NUM];
  for (u32 j = 0; j + 1 < m_dwUsableBlocks; ++j) {
    BlockNumTranslate(j, phys, 0);
    for (int dut = 0; dut < MAX_SOCKET_NUM; ++dut) m_pMapTable[dut].Get()[j + 1] = static_cast<u16>(phys[dut]);
  }
}

void BBMgr_Skip_BBT::PageDataGet(u32 blk, u32 page, DATA_MODE_E& mode, u8* data[MAX_SOCKET_NUM],
                                 ImagePageInfo& window) {
  if (blk + 1 != NumBlocksProgGet()) return BadBlockMgr::PageDataGet(blk, page, mode, data, window);
  for (int dut = 0; dut < MAX_SOCKET_NUM; ++dut) BuildMapPage(dut, page);
  PageData::PerDutPageData(*this, mode, data, m_mapPages.data(), m_page_sz_bytes, 0);
}

// Entries most significant byte first: on a 16-bit bus each is one bus word.
void BBMgr_Skip_BBT::BuildMapPage(int dut, u32 page) {
  u8* out = m_mapPages.data() + std::size_t{m_page_sz_bytes} * static_cast<u32>(dut);
  std::fill_n(out, m_page_sz_bytes, u8{0xFF});
  const u64 first = u64{page} * EntriesPerPage();
  const u64 last = std::min<u64>(m_dwUsableBlocks, first + EntriesPerPage());
  for (u64 k = first; k < last; ++k) hw::StoreBE16(out + 2 * (k - first), m_pMapTable[dut].Get()[k]);
}
