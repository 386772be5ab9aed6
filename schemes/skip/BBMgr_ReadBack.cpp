#include "schemes/skip/BBMgr_ReadBack.h"

#include <algorithm>
#include <string>
#include <vector>

#include "SourcePos.h"
#include "bbm/BbmText.h"
#include "bbm/PageData.h"
#include "bbm/SchemeRegistration.h"
#include "bbm/Translation.h"
#include "ose/Ose.h"

namespace {
constexpr char kSrcFile[] = "..\\bbmgr_readback.cpp";
constexpr const char* kSFReadBadBlocks = "BBM RB: Read Bad Blocks";
constexpr const char* kSFMoveReadBlocks = "BBM RB: Move Read Blocks";
constexpr const char* kSFChipBlocksFrom = "BBM RB: Read Chip Blocks From";
constexpr const char* kSFTotalReadBlocks = "BBM RB: Total Read Blocks";
constexpr const char* kSFMarkStyle = "BBM RB: BB Mark Style";
constexpr const char* kSFMarkLocation = "BBM RB: BB Mark Location";
// Room the mark table takes beyond one code per spare word.
constexpr u32 kMarkTableReserve = 10;
const std::string kExclamations(58, '!');
}  // namespace

BB_SCHEME_REGISTRATION(ReadBack, "BBM_ReadBack", "BBMgr_ReadBack.cpp", BBMgr_ReadBack::kId, BBMgr_ReadBack::Construct)

BadBlockMgr* BBMgr_ReadBack::Construct(BB_SCHEME_PARAMS* params) { return ConstructInPool<BBMgr_ReadBack>(params); }

void BBMgr_ReadBack::Initialize() {
  PostBanner();
  BadBlockMgr::Initialize();
  m_bReadBadBlocks = 0;
  m_bMoveReadBlocks = 0;
  m_dwChipStartBlock = 0;
  m_dwReadBlocks = std::min(m_img_blocks, m_dev_blocks);
  m_bDefaultBBMark = 1;
  ReadWindowSettings();
  ReadMarkSettings();
  PostSummary();
}

void BBMgr_ReadBack::ReadWindowSettings() {
  const auto flag = [this](const char* name) {
    u32 value = 0;
    return static_cast<u8>(m_FlashProgAPI_p->SFValueGet(name, &value) && value != 0);
  };
  m_bReadBadBlocks = flag(kSFReadBadBlocks);
  m_bMoveReadBlocks = flag(kSFMoveReadBlocks);

  const u32 inPlace = m_dwReadBlocks;
  u32 start = 0;
  m_FlashProgAPI_p->SFValueGet(kSFChipBlocksFrom, &start);
  m_dwChipStartBlock = start < (m_bMoveReadBlocks ? m_dev_blocks : inPlace) ? start : 0;
  start = m_dwChipStartBlock;

  u32 total = 0;
  const bool totalGiven = m_FlashProgAPI_p->SFValueGet(kSFTotalReadBlocks, &total);
  if (m_bMoveReadBlocks) {
    // Without a count the window still ends at the device's last block.
    const bool fits = totalGiven && total != 0 && total <= m_img_blocks && u64{start} + total <= m_dev_blocks;
    m_dwReadBlocks = std::min(fits ? total : m_dev_blocks - start, m_img_blocks);
  } else if (totalGiven) {
    m_dwReadBlocks = total != 0 && u64{start} + total <= inPlace ? total : inPlace - start;
  }
}

void BBMgr_ReadBack::ReadMarkSettings() {
  u32 style = 0;
  m_FlashProgAPI_p->SFValueGet(kSFMarkStyle, &style);
  if (style == 0) return;
  u32 location = 0;
  if (!m_FlashProgAPI_p->SFValueGet(kSFMarkLocation, &location))
    Fail(ALG_ERR_SETTING, SRC_POS, "'BBM RB: BB Mark Location' missed");
  if (location >= m_spare_sz_words) Fail(ALG_ERR_SETTING, SRC_POS, "'BBM RB: BB Mark Location' has bad value");
  const u32 entries = m_spare_sz_words + kMarkTableReserve;
  u16* table = m_mark.Storage(*this, entries);
  std::fill_n(table, location, static_cast<u16>(SPMARK_NO_CHECK));
  table[location] = static_cast<u16>(style);
  std::fill(table + location + 1, table + entries, static_cast<u16>(SPMARK_END));
  m_bDefaultBBMark = 0;
  const std::string line =
      bbm::Format("BB mark located at #%dth of spare area, style is 0x%X\n", static_cast<int>(location), style);
  MgrLogMsg(line.c_str(), static_cast<int>(line.size()));
}

void BBMgr_ReadBack::PostBanner() {
  const std::string texts[] = {
      "BBMgr_ReadBack::Initialize()\n",
      "\n" + kExclamations + "\n",
      "This BBM can only be used for 'Load Master' or 'Read Job'\n",
      "If you machine get dead while read or verify, Please ask Orvelant Algo Engineer\n",
      "wether the algo had handled the NULL return of data_p of PageDataGet() and PageDataGetRead() properly\n",
      "\nAnd, it's prefered to close the 'partial download' feature\n",
      kExclamations + "\n\n",
  };
  // The host takes lines of at most 85 characters; longer texts are cut.
  for (const std::string& text : texts) MgrLogMsg(text.c_str(), static_cast<int>(text.size()));
}

void BBMgr_ReadBack::PostSummary() {
  const int first = static_cast<int>(m_dwChipStartBlock);
  const int last = static_cast<int>(m_dwChipStartBlock + m_dwReadBlocks - 1);
  std::vector<std::string> texts = {
      "\nAccording the default settings and/or the special feature settings, \n",
      "This BBM will work as below information: \n",
  };
  if (m_bReadBadBlocks) {
    texts.push_back("As enabled to read the bad block, Please pay attention to the below settings:\n");
    texts.push_back("___1st, If it's a OneNand device, please disable the 'Spare Area' and 'Hardware ECC';\n");
    texts.push_back("___2nd, Verify may have errors because of the error-bits;\n\n");
  }
  texts.push_back(bbm::Format(
      "Only blocks #%dth ~ #%dth of the chip will be read and other location of the image file is meaningless\n", first,
      last));
  if (m_bMoveReadBlocks)
    texts.push_back(
        bbm::Format("#%dth ~ #%dth blocks of the chip will located from 0th ~ #%dth blocks of the image file.\n", first,
                    last, static_cast<int>(m_dwReadBlocks) - 1));
  else
    texts.push_back(bbm::Format(
        "#%dth ~ #%dth blocks of the chip will located at the same location of the image file.\n", first, last));
  texts.push_back(
      "\nPlease Note that this BBM may automatically adjust some parameters if you settings had been over range!\n");
  for (const std::string& text : texts) MgrLogMsg(text.c_str(), static_cast<int>(text.size()));
}

u32 BBMgr_ReadBack::ChipBlock(u32 logBlk) const { return m_bMoveReadBlocks ? logBlk + m_dwChipStartBlock : logBlk; }

bool BBMgr_ReadBack::ListedBad(int dut, u32 chipBlk) const {
  return Translation::Listed(*this, dut, chipBlk);
}

bool BBMgr_ReadBack::InWindow(u32 blk) const {
  if (m_bMoveReadBlocks) return blk < m_dwReadBlocks;
  return blk >= m_dwChipStartBlock && blk - m_dwChipStartBlock < m_dwReadBlocks;
}

void BBMgr_ReadBack::BlockNumTranslate(u32 logBlk, u32 phys[MAX_SOCKET_NUM]) {
  // The socket lists hold chip blocks, so a moved window looks up the chip block.
  const u32 chipBlk = ChipBlock(logBlk);
  for (int dut = 0; dut < MAX_SOCKET_NUM; ++dut) {
    phys[dut] = chipBlk;
    if (m_bReadBadBlocks || !ListedBad(dut, chipBlk)) continue;
    phys[dut] = 0;
    ose::dbgprintf("BlockNumTranslate Bad block at dut #%d, block #%d\n", dut, static_cast<int>(chipBlk));
  }
}

u32 BBMgr_ReadBack::NumBlocksProgGet() {
  return m_bMoveReadBlocks ? m_dwReadBlocks : std::min(m_img_blocks, m_dev_blocks);
}

u32 BBMgr_ReadBack::NumBlocksReadGet() { return NumBlocksProgGet(); }

void BBMgr_ReadBack::PageDataGet(u32 blk, u32 page, DATA_MODE_E& mode, u8* data[MAX_SOCKET_NUM],
                                 ImagePageInfo& window) {
  mode = DATA_MODE_GANG;
  u8* dst = nullptr;
  PageDataGetRead(blk, page, dst, window);
  std::fill_n(data, MAX_SOCKET_NUM, dst);
}

void BBMgr_ReadBack::PageDataGetRead(u32 blk, u32 page, u8*& dst, ImagePageInfo& window) {
  dst = PageData::PageInWindow(*this, (u64{blk} * m_pages_per_blk + page) * m_page_sz_bytes, window);
  if (!InWindow(blk)) {
    if (page == 0)
      ose::dbgprintf(
          m_bMoveReadBlocks ? "PageDataGetRead Block #%d over range B\n" : "PageDataGetRead Block #%d over range A\n",
          static_cast<int>(blk));
    dst = nullptr;
    return;
  }
  if (m_bReadBadBlocks) return;
  for (int dut = 0; dut < MAX_SOCKET_NUM; ++dut) {
    if (!ListedBad(dut, ChipBlock(blk))) continue;
    if (page == 0)
      ose::dbgprintf("PageDataGetRead Bad block at dut #%d, block #%d\n", dut, static_cast<int>(ChipBlock(blk)));
    dst = nullptr;
    return;
  }
}

bool BBMgr_ReadBack::BadBlocksReadNotify() { return false; }

bool BBMgr_ReadBack::HasSpecialBBmark() { return m_bDefaultBBMark == 0; }

u16* BBMgr_ReadBack::GetSpecialBBmark() { return m_mark.Codes(); }

BBMgr_ReadBack::~BBMgr_ReadBack() { ose::dbgprintf("BBMgr_ReadBack: dtor\n"); }
