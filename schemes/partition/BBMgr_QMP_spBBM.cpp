#include "schemes/partition/BBMgr_QMP_spBBM.h"

#include <algorithm>
#include <new>

#include "SourcePos.h"
#include "bbm/BbmText.h"
#include "bbm/SchemeRegistration.h"
#include "ose/Ose.h"

BB_SCHEME_REGISTRATION(QMP_spBBM, "QMP with Special BB Mark", "BBMgr_QMP_spBBM.cpp", BBMgr_QMP_spBBM::kId,
                       BBMgr_QMP_spBBM::Construct)

namespace {
constexpr char kSrcFile[] = "..\\bbmgr_qmp_spbbm.cpp";
constexpr u16 kCompareLowByte = 0xFF00;
constexpr u16 kCompareWord = 0x0000;
constexpr u16 kSocketBits = 0x0F;
}  // namespace

BadBlockMgr* BBMgr_QMP_spBBM::Construct(BB_SCHEME_PARAMS* params) { return ConstructInPool<BBMgr_QMP_spBBM>(params); }

void BBMgr_QMP_spBBM::Trace(const char* line) { ose::dbgprintf("%s", line); }

void BBMgr_QMP_spBBM::Initialize() {
  Trace("BBMgr_QMP_spBBM Initialize()\n");
  BBMgr_QualcommMPF::Initialize();
  if (!m_BBTable) m_BBTable.reset(new (std::nothrow) u8[m_dev_blocks]);
  if (!m_BBTable)
    Fail(ALG_ERR_SETTING, static_cast<u16>(__LINE__), "Not Enough Available Memory., NULL == m_BBTable\n", "");
  MarkLocationRead();
  PostMarkLocation();
}

void BBMgr_QMP_spBBM::MarkLocationRead() {
  // Each value is taken only inside its range, which for the page count and the byte count depends on the
  // values taken before.
  // A count of 0 would compare nothing and find every block good, factory bad blocks included.
  const auto read = [this](const char* name, u16 fallback, u64 highest, bool isCount) {
    u32 value = fallback;
    if (!m_FlashProgAPI_p->SFValueGet(name, &value) || value > highest) return fallback;
    if (isCount && value == 0)
      FailF(ALG_ERR_SETTING, SRC_POS, "\"%s\" is 0: the bad-block mark would never be compared.", name);
    return static_cast<u16>(value);
  };
  m_usBBMPage = read("BBM location Page within Block", 0, u64{m_pages_per_blk} - 1, false);
  m_usBBMPages = read("BBM location Pages", 2, u64{m_pages_per_blk} - m_usBBMPage, true);
  m_usBBMLocation = read("BBM location in Main Area", 0, u64{m_mainarea_sz_words} - 1, false);
  m_usBBMBytes = read("BBM bytes in Main Area", static_cast<u16>(m_dev_word_size),
                      (u64{m_mainarea_sz_words} - m_usBBMLocation) * m_dev_word_size, true);
  if (u64{m_usBBMPage} + m_usBBMPages > m_pages_per_blk)
    FailF(ALG_ERR_SETTING, SRC_POS, "The bad-block mark pages %u to %u run past the block of %u pages.", m_usBBMPage,
          m_usBBMPage + m_usBBMPages - 1u, m_pages_per_blk);
}

void BBMgr_QMP_spBBM::PostMarkLocation() {
  const auto post = [this](const std::string& line) { MgrLogMsg(line.c_str(), static_cast<int>(line.size())); };
  post("If use the BBM specified BBM detection, then:\n");
  post(bbm::Format("BB location in Main Area: #%d(byte or word, depends on device, 0 based), takes #%d bytes\n",
                   m_usBBMLocation, m_usBBMBytes));
  post(bbm::Format("In page #%d to #%d, (0 based) of each block\n", m_usBBMPage, m_usBBMPage + m_usBBMPages - 1));
  post("----------------------------------------------\n");
}

int BBMgr_QMP_spBBM::BB_QueryStyle() { return BBMARK_PAGECHECK; }

int BBMgr_QMP_spBBM::BB_InitialHandleBBMark() {
  std::fill_n(m_BBTable.get(), m_dev_blocks, u8{0});
  return 1;
}

int BBMgr_QMP_spBBM::BB_MarkGetNumPages(int) { return m_usBBMPages; }

template <class Step>
void BBMgr_QMP_spBBM::ForEachMarkEntry(Step step) const {
  if (m_dev_data_width == 8) {
    for (u32 k = 0; k < m_usBBMBytes; ++k) step(m_usBBMLocation + k, kCompareLowByte);
  } else if (m_dev_data_width == 16) {
    // A mark of an odd byte count ends in the low byte of its last word.
    for (u32 k = 0; k < m_usBBMBytes; k += 2)
      step(m_usBBMLocation + k / 2, k + 1 < m_usBBMBytes ? kCompareWord : kCompareLowByte);
  } else {
    Fail(ALG_ERR_SETTING, static_cast<u16>(__LINE__), "DEVICE WIDTH not supported!\n", "");
  }
}

int BBMgr_QMP_spBBM::BB_MarkQueryPage(int check, int, int& page, u16* compData, u16* compMask) {
  page = m_usBBMPage + check;
  // The whole main area is preset on either bus width: nothing but the mark is compared.
  std::fill_n(compData, m_page_size, u16{0xFFFF});
  std::fill_n(compMask, m_page_size, u16{0xFFFF});
  ForEachMarkEntry([compMask](u32 entry, u16 mask) { compMask[entry] = mask; });
  return 1;
}

u16 BBMgr_QMP_spBBM::BB_MarkAnalyzePageResult(int, int blk, u16* result) {
  u16 bad = 0;
  ForEachMarkEntry([&bad, result](u32 entry, u16) { bad = static_cast<u16>(bad | result[entry]); });
  bad &= kSocketBits;
  m_BBTable[static_cast<u32>(blk)] = static_cast<u8>(m_BBTable[static_cast<u32>(blk)] | bad);
  return bad;
}

bool BBMgr_QMP_spBBM::BB_GetBadBlockInfo(u8* info) {
  std::copy_n(m_BBTable.get(), m_dev_blocks, info);
  return true;
}

BBMgr_QMP_spBBM::~BBMgr_QMP_spBBM() { Trace("BBMgr_QMP_spBBM Destruct()\n"); }
