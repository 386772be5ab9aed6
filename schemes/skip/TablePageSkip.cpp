#include "schemes/skip/TablePageSkip.h"

#include <algorithm>
#include <cstring>

#include "bbm/PageData.h"
#include "hw/ByteOrder.h"

namespace {
constexpr u32 kNameBytes = 13;
constexpr u32 kCountAt = 16;
}  // namespace

void TablePageSkip::Initialize() {
  BadBlockMgr::Initialize();
  const char* file = TableForm().sourceFile;
  m_FlashProgAPI_p->SFValueGet(kOffsetSetting, &m_dwDevBlkOffset);
  if (u64{m_dwDevBlkOffset} + m_blk_bad_max + 1 > m_dev_blocks)
    FailF(ALG_ERR_SETTING, static_cast<u16>(__LINE__), file,
          "\"%s\" = %u leaves no block for the image on %u blocks with %u bad blocks allowed", kOffsetSetting,
          m_dwDevBlkOffset, m_dev_blocks, m_blk_bad_max);
  // A socket over its limit is still listed when the host lets the job go on.
  if (EntriesAt() + 2 * (u64{m_blk_bad_max} + 1) > m_page_sz_bytes)
    FailF(ALG_ERR_CONFIG, static_cast<u16>(__LINE__), file, "A %u-byte page cannot hold a table of %u bad blocks",
          m_page_sz_bytes, m_blk_bad_max + 1);
  if (m_pBBTablePage.empty()) m_pBBTablePage.resize(std::size_t{m_page_sz_bytes} * MAX_SOCKET_NUM);
  const u32 count = NumBlocksProgGet();
  if (TableForm().selectsTableBlock && count > 0) {
    m_FlashProgAPI_p->BlockEnableSet(BLOCK_OP_PROGRAM, count - 1, 1);
    m_FlashProgAPI_p->BlockEnableSet(BLOCK_OP_ERASE, count - 1, 1);
    m_FlashProgAPI_p->BlockEnableCommit();
  }
}

u32 TablePageSkip::NumBlocksReadGet() { return std::min(m_img_blocks, ImageRoom()); }

u32 TablePageSkip::NumBlocksProgGet() {
  const u32 room = ImageRoom();
  if (TableForm().imageEndsInTable && m_img_blocks <= room) return m_img_blocks;
  return std::min(m_img_blocks, room) + (m_dwDevBlkOffset == 0 ? 1 : 0);
}

void TablePageSkip::BlockNumTranslate(u32 logBlk, u32 phys[MAX_SOCKET_NUM]) {
  BBMgr_Skip::BlockNumTranslate(IsTableBlock(logBlk) ? 0 : logBlk + m_dwDevBlkOffset + 1, phys);
}

void TablePageSkip::PageDataGet(u32 blk, u32 page, DATA_MODE_E& mode, u8* data[MAX_SOCKET_NUM],
                                ImagePageInfo& window) {
  if (blk >= NumBlocksProgGet() || page >= m_pages_per_blk)
    Fail(ALG_ERR_ADDRESS, static_cast<u16>(__LINE__), TableForm().sourceFile, "");
  if (!IsTableBlock(blk)) return BadBlockMgr::PageDataGet(blk, page, mode, data, window);
  // Every page of the table block carries the same table page.
  PageData::PerDutPageData(*this, mode, data, m_pBBTablePage.data(), m_page_sz_bytes, 0);
}

bool TablePageSkip::BadBlocksReadNotify() {
  if (BadBlockMgr::BadBlocksReadNotify()) return true;
  for (int dut = 0; dut < MAX_SOCKET_NUM; ++dut) BuildTablePage(dut);
  return false;
}

void TablePageSkip::BuildTablePage(int dut) {
  u8* page = m_pBBTablePage.data() + std::size_t{m_page_sz_bytes} * static_cast<u32>(dut);
  const TablePageForm& form = TableForm();
  std::fill_n(page, m_page_sz_bytes, u8{0xFF});
  std::memcpy(page, form.tableName, kNameBytes);
  page[kNameBytes] = 0x00;
  const u32 count = m_usBadBlkFound[dut] + 1;
  if (form.countBytes == 1)
    page[kCountAt] = static_cast<u8>(count);
  else
    hw::StoreLE16(page + kCountAt, static_cast<u16>(count));
  std::fill_n(page + kCountAt + form.countBytes, 2, u8{0x00});
  for (u32 i = 0; i < m_usBadBlkFound[dut]; ++i)
    hw::StoreLE16(page + EntriesAt() + 2 * i, static_cast<u16>(m_pBadBlkTable[dut][i].dwBlkNum));
  // Device byte order: on a 16-bit bus each byte pair goes out exchanged.
  BBMgr_SwapEndian(page, m_page_sz_bytes, nullptr, 0);
}
