// Free-page analysis: which pages of an image block hold only erased data, so that the program can leave
// them, or the block's erased tail, unwritten.
#include <algorithm>

#include "stdnand/StdNand.h"

namespace {
constexpr u16 kNoFreeRun = 0xFFFF;
}  // namespace

u32 StdNand::s_LastFreeCheckBlock = ~u32{0};

// The tables hold whole bytes of page bits for the image blocks; a block not wholly in them is never skipped.
bool StdNand::FreeTablesCover(u32 logBlock) const {
  const u64 tableBits = u64{m_ImgBlocks} * m_PagesPerBlock / 8 * 8;
  return logBlock < m_ImgBlocks && (u64{logBlock} + 1) * m_PagesPerBlock <= tableBits && m_pPageFreeStatus &&
         m_pBlockLastFreeSpaceBgnPage;
}

bool StdNand::PageFreeBitGet(u32 logBlock, u32 page) const {
  const u32 bit = logBlock * m_PagesPerBlock + page;
  return (m_pPageFreeStatus[bit / 8] & (1u << (bit % 8))) != 0;
}

void StdNand::PageFreeBitSet(u32 logBlock, u32 page, bool isFree) {
  const u32 bit = logBlock * m_PagesPerBlock + page;
  const u8 flag = static_cast<u8>(1u << (bit % 8));
  m_pPageFreeStatus[bit / 8] =
      static_cast<u8>(isFree ? m_pPageFreeStatus[bit / 8] | flag : m_pPageFreeStatus[bit / 8] & ~flag);
}

// Each block is analysed when the walk reaches it, so its tables hold the data about to be written; a
// die loop meeting the same block again does not repeat it.
u32 StdNand::CheckBlockFreePages(ImagePageInfo& window, u32 logBlock) {
  if (logBlock == s_LastFreeCheckBlock) return 1;
  s_LastFreeCheckBlock = logBlock;
  if ((!m_bSkipFreePages && !m_bSkipLastFreeSpace) || !FreeTablesCover(logBlock)) return 1;
  for (u32 page = 0; page < m_PagesPerBlock; ++page) {
    const u32 words = m_bb_mgr_p->NumWordsProgPerPageGet(logBlock, page);
    DATA_MODE_E mode = DATA_MODE_E::DATA_MODE_GANG;
    u8* data[MAX_SOCKET_NUM] = {};
    m_bb_mgr_p->PageDataGet(logBlock, page, mode, data, window);
    PageFreeBitSet(logBlock, page, false);
    if (mode == DATA_MODE_E::DATA_MODE_GANG && data[0] != nullptr && words <= 0xFFFF)
      CheckPageFree(data[0], logBlock, page, static_cast<u16>(words));
  }
  if (m_bSkipLastFreeSpace) LastFreeSpaceFind(logBlock);
  return 1;
}

void StdNand::LastFreeSpaceFind(u32 logBlock) {
  m_pBlockLastFreeSpaceBgnPage[logBlock] = kNoFreeRun;
  for (u32 page = m_PagesPerBlock; page-- > 0 && PageFreeBitGet(logBlock, page);)
    m_pBlockLastFreeSpaceBgnPage[logBlock] = static_cast<u16>(page);
}

bool StdNand::SkipPageAsFree(u32 logBlock, u32 page) {
  if (!FreeTablesCover(logBlock)) return false;
  if (m_bSkipFreePages) return PageFreeBitGet(logBlock, page);
  return m_bSkipLastFreeSpace && page >= m_pBlockLastFreeSpaceBgnPage[logBlock];
}

u32 StdNand::CheckPageFree(const u8* data, u32 logBlock, u32 page, u16 words) {
  if (!FreeTablesCover(logBlock)) return 1;
  const u8* end = data + u32{words} * (m_DataWidth / 8u);
  if (std::all_of(data, end, [](u8 byte) { return byte == 0xFF; })) PageFreeBitSet(logBlock, page, true);
  return 1;
}
