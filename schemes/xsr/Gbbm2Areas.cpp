#include "schemes/xsr/Gbbm2Areas.h"

#include <algorithm>
#include <string>

#include "bbm/BbmText.h"
#include "bbm/SchemeChecks.h"
#include "bbm/Translation.h"

#define SCHEME_POS static_cast<u16>(__LINE__), SrcFile()

namespace {
constexpr const char* kSFUnlockedStart = "Unlocked area: Start block";
}  // namespace

void Gbbm2Areas::ReadLimitSettings(u32 structureBlocks) {
  SFValueGetPrivate(kSFUnlockedStart, &m_UnlockedAreaStartBlk, SCHEME_POS);
  SFValueGetPrivate(m_spec_func_RBA_size, &m_usRBABlkAmount, SCHEME_POS);
  // Refused before the limit wraps.
  if (m_usRBABlkAmount < structureBlocks)
    FailF(ALG_ERR_SETTING, SCHEME_POS, "RBA area: Number of blocks = %u cannot hold the %u structure blocks",
          m_usRBABlkAmount, structureBlocks);
  m_blk_bad_max = m_usRBABlkAmount - structureBlocks;
}

void Gbbm2Areas::ReadAreaStarts() {
  SFValueGetPrivate(m_spec_func_RBA_start, &m_usRBAStartNo, SCHEME_POS);
  SFValueGetPrivate(m_spec_func_RBA_size, &m_usRBABlkAmount, SCHEME_POS);
  m_FlashProgAPI_p->EvtLogPost(bbm::Format("m_usRBAStartNo=%d, m_usRBABlkAmount=%d", static_cast<int>(m_usRBAStartNo),
                                           static_cast<int>(m_usRBABlkAmount))
                                   .c_str());
  SFValueGetPrivate(m_spec_func_UBA_start, &m_usUBAStartNo, SCHEME_POS);
  m_FlashProgAPI_p->EvtLogPost(bbm::Format("m_usUBAStartNo=%d", static_cast<int>(m_usUBAStartNo)).c_str());
}

void Gbbm2Areas::PostUnlockedStart() {
  m_FlashProgAPI_p->EvtLogPost(
      bbm::Format("m_UnlockedAreaStartBlk=%d", static_cast<int>(m_UnlockedAreaStartBlk)).c_str());
}

void Gbbm2Areas::UserBlocksCount() {
  SchemeChecks::RBA_UBA_Check(*this, {m_usRBAStartNo, m_usRBABlkAmount, m_usUBAStartNo, m_UnlockedAreaStartBlk},
                              SchemeChecks::RBA_UBA_ALL);
  const u32 outsideUba = m_usUBAStartNo + (m_usRBAStartNo > m_usUBAStartNo ? m_usRBABlkAmount : 0);
  if (m_img_blocks < outsideUba)
    FailF(ALG_ERR_SETTING, SCHEME_POS, "Image of %u blocks is shorter than the %u blocks outside the UBA", m_img_blocks,
          outsideUba);
  m_usUBABlkAmount = m_img_blocks - outsideUba;
}

void Gbbm2Areas::BlocksEnable(u32 first, u32 end) {
  for (u32 b = first; b < end; ++b) {
    m_FlashProgAPI_p->BlockEnableSet(BLOCK_OP_PROGRAM, b, 1);
    m_FlashProgAPI_p->BlockEnableSet(BLOCK_OP_ERASE, b, 1);
  }
  m_FlashProgAPI_p->BlockEnableCommit();
}

u32 Gbbm2Areas::NumBlocksReadGet() { return m_usUBABlkAmount; }

u32 Gbbm2Areas::NumWordsProgPerPageGet(u32 blk, u32) {
  return m_prog_spare_area != 0 || blk >= m_usUBABlkAmount ? m_page_size + m_spare_sz_words : m_page_size;
}

u32 Gbbm2Areas::NumWordsReadPerPageGet(u32, u32) {
  return m_prog_spare_area == 1 ? m_page_size + m_spare_sz_words : m_page_size;
}

bool Gbbm2Areas::ListedBad(int dut, u32 blk) const {
  return Translation::Listed(*this, dut, blk);
}

u32 Gbbm2Areas::NextGood(int dut, u32 blk, int step) const {
  while (ListedBad(dut, blk)) blk += static_cast<u32>(step);
  return blk;
}

void Gbbm2Areas::ReplacementsAssign(int dut, u32 down, u32 up) {
  for (u32 i = 0; i < m_usBadBlkFound[dut]; ++i) {
    BadBlkTable& e = m_pBadBlkTable[dut][i];
    if (e.dwBlkNum < m_UnlockedAreaStartBlk) {
      e.dwReplBlk = NextGood(dut, down, -1);
      down = e.dwReplBlk - 1;
    } else if (e.dwBlkNum < m_usRBAStartNo) {
      e.dwReplBlk = NextGood(dut, up, 1);
      up = e.dwReplBlk + 1;
    } else {
      e.dwReplBlk = e.dwBlkNum;
    }
  }
  if (up - 1 >= down + 1) Fail(ALG_ERR_CONFIG, SCHEME_POS, "RBA table overflow");
}

void Gbbm2Areas::UserBlockTranslate(u32 logBlk, u32 phys[MAX_SOCKET_NUM]) {
  u64 p = u64{logBlk} + m_usUBAStartNo;
  if (m_usUBAStartNo <= m_usRBAStartNo && m_usRBAStartNo <= p) p += m_usRBABlkAmount;
  if (p >= m_dev_blocks) Fail(ALG_ERR_SETTING, SCHEME_POS, "effective block number exceeds device size");
  for (int dut = 0; dut < MAX_SOCKET_NUM; ++dut) {
    const BadBlkTable* list = m_pBadBlkTable[dut].get();
    const BadBlkTable* end = list + m_usBadBlkFound[dut];
    const BadBlkTable* e = std::find_if(list, end, [p](const BadBlkTable& t) { return t.dwBlkNum == p; });
    phys[dut] = e != end ? e->dwReplBlk : static_cast<u32>(p);
  }
}
