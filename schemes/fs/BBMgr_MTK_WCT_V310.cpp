#include "schemes/fs/BBMgr_MTK_WCT_V310.h"

#include <algorithm>
#include <cstring>

#include "SourcePos.h"
#include "bbm/BbmText.h"
#include "bbm/SchemeRegistration.h"
#include "bbm/Selection.h"
#include "ose/Ose.h"
#include "schemes/fs/MtkPages.h"

BB_SCHEME_REGISTRATION(MTK_WCT_V310, "MTK WCT/SE2/CS5 Style V310", "BBMgr_MTK_WCT_V310.cpp", BBMgr_MTK_WCT_V310::kId,
                       BBMgr_MTK_WCT_V310::Construct)

namespace {
constexpr char kSrcFile[] = "..\\BBMgr_MTK_WCT_V310.cpp";
constexpr u32 kIndicatorByte = 512;
constexpr u32 kRemarkTextMax = kIndicatorByte;  // the text ends before the indicator
constexpr u32 kSocketActive = 1;
}  // namespace

BadBlockMgr* BBMgr_MTK_WCT_V310::Construct(BB_SCHEME_PARAMS* params) {
  ose::dbgprintf("BBMgr_MTK_WCT_V310: ctor\n");
  return ConstructInPool<BBMgr_MTK_WCT_V310>(params);
}

BBMgr_MTK_WCT_V310::~BBMgr_MTK_WCT_V310() { ose::dbgprintf("BBMgr_MTK_WCT_V310: dtor\n"); }

mtk::ImShape BBMgr_MTK_WCT_V310::Shape() const {
  return {m_mainarea_sz_bytes, m_page_sz_bytes, m_pages_per_blk, m_dev_blocks,
          m_dev_blocks - std::min(m_blk_bad_max, m_dev_blocks), m_dev_word_size, m_dev_data_width};
}

void BBMgr_MTK_WCT_V310::FailWith(const mtk::ImFault& fault) const {
  BadBlockMgr::Fail(fault.code, SRC_POS, fault.text.c_str());
}

u32 BBMgr_MTK_WCT_V310::NumBlocksProgGet() { return Shape().progBlocks; }

void BBMgr_MTK_WCT_V310::Initialize() {
  BadBlockMgr::Initialize();
  for (std::vector<u8>& result : m_pBIResult) result.assign(m_dev_blocks, 0);
  if (NumBlocksProgGet() > 0) Selection::BlockRangeEnableSet(*this, BLOCK_OP_PROGRAM, NumBlocksProgGet() - 1, 0, 0);
  m_im = std::make_unique<mtk::ImFile>(Shape(), [this](u32 offset, u8* dst, u32 length) {
    return m_FlashProgAPI_p->ImageBufGet(offset, &dst, length);
  });
  if (const mtk::ImFault fault = m_im->Read()) FailWith(fault);
  ose::dbgprintf("BBMgr_MTK_WCT_V310::Initialize() pageSize %d fdmVer %d \n", m_im->Header().pageSize,
                 m_im->Header().fdmVersion);
  ose::dbgprintf("BBMgr_MTK_WCT_V310::Initialize() m_codeImageCnt %d m_fsImageCnt %d \n", m_im->CodeImageCount(),
                 m_im->FsImageCount());
  std::vector<std::pair<u32, u32>> fsRanges;
  if (m_im->FsImageCount() > 0) {
    ose::dbgprintf("BBMgr_MTK_WCT_V310::InitFSData() Start\n");
    if (const mtk::ImFault fault = mtk::ReadFsImages(*m_im, m_fs, fsRanges)) FailWith(fault);
  }
  SelectBlocks(fsRanges);
  m_pCommonPage.assign(m_page_sz_bytes, 0xFF);
  for (std::vector<u8>& buf : m_pPageBuf) buf.assign(m_page_sz_bytes, 0xFF);
  ReadRemarkFeatures();
}

void BBMgr_MTK_WCT_V310::SelectBlocks(const std::vector<std::pair<u32, u32>>& fsRanges) {
  const auto enable = [this](u32 from, u32 to) {
    if (to > from) Selection::BlockRangeEnableSet(*this, BLOCK_OP_PROGRAM, to - 1, from, 1);
  };
  const auto enableEntry = [&enable](const mtk::ImEntry& e) { enable(e.start, e.start + e.blocks); };
  for (const auto& range : fsRanges) enable(range.first, range.second);
  std::for_each(m_im->Boot().begin(), m_im->Boot().end(), enableEntry);
  std::for_each(m_im->Images().begin(), m_im->Images().begin() + m_im->CodeImageCount(), enableEntry);
  if (m_FlashProgAPI_p->BlockEnableGet(BLOCK_OP_PROGRAM, 0)) {
    Fail(ALG_ERR_SETTING, SRC_POS, "DummyBlk shouldn't be programmed!");
  }
  enable(0, 1);
  m_FlashProgAPI_p->BlockEnableCommit();
}

void BBMgr_MTK_WCT_V310::ReadRemarkFeatures() {
  const char* text = nullptr;
  if (m_FlashProgAPI_p->SFStringGet("MTK: Rmark pattern", &text) && text != nullptr) {
    // The text goes into page 0 ahead of the indicator; a longer one would overwrite it.
    const std::size_t length = strnlen(text, kRemarkTextMax + 1);
    if (length > kRemarkTextMax) {
      Fail(ALG_ERR_SETTING, SRC_POS, "\"MTK: Rmark pattern\" is longer than 512 characters.");
    }
    m_remarkText.assign(text, length);
    ose::dbgprintf("MTK: Rmark pattern: %s\n", m_remarkText.c_str());
  }
  u32 indicator = 0;
  if (m_FlashProgAPI_p->SFValueGet("MTK: Rmark pattern BI", &indicator)) {
    ose::dbgprintf("MTK: Rmark pattern BI: 0x%X\n", indicator);
    m_goodBi[1] = static_cast<u16>(indicator);
  }
}

void BBMgr_MTK_WCT_V310::NewDevicesNotify() {
  BadBlockMgr::NewDevicesNotify();
  for (int dut = 0; dut < MAX_SOCKET_NUM; ++dut) {
    m_place[dut] = {};
    m_fsSocket[dut] = {};
    m_placed[dut] = false;
  }
}

bool BBMgr_MTK_WCT_V310::PlaceSocket(int dut) {
  const mtk::BadList bad{m_pBadBlkTable[dut].get(), m_usBadBlkFound[dut]};
  const mtk::PlaceResult result = mtk::PlaceImCode(*m_im, m_dev_blocks, m_pages_per_blk, bad, m_place[dut]);
  const u32 shown = SocketNumChange(static_cast<u32>(dut) + 1);
  if (result == mtk::PlaceResult::NoGoodBlock) return SocketFailReport(dut, "No good block left on SKT %u \n", shown);
  if (result == mtk::PlaceResult::NotEnoughBlocks ||
      (!m_fs.empty() && !mtk::PlaceFs(m_fs, Shape(), m_place[dut], m_fsSocket[dut]))) {
    return SocketFailReport(dut, "Not enough blocks on SKT %u \n", shown);
  }
  m_placed[dut] = true;
  return false;
}

bool BBMgr_MTK_WCT_V310::BadBlocksReadNotify() {
  if (BadBlockMgr::BadBlocksReadNotify()) return true;
  for (int dut = 0; dut < MAX_SOCKET_NUM; ++dut) {
    if (PlaceSocket(dut)) return true;
  }
  return false;
}

void BBMgr_MTK_WCT_V310::BlockNumTranslate(u32 logBlk, u32 phys[MAX_SOCKET_NUM]) {
  for (int dut = 0; dut < MAX_SOCKET_NUM; ++dut) {
    const std::vector<u32>& map = m_place[dut].phyMap;
    phys[dut] = logBlk < map.size() ? map[logBlk] : kNoBlock;
    if (phys[dut] == kNoBlock) {
      ose::dbgprintf("unused %d blk has called\n", logBlk);
      phys[dut] = m_dev_blocks - 1;
    }
  }
}

// --- bad-block detection: check 0 finds the erased indicator, check 1 the re-mark indicator ---

int BBMgr_MTK_WCT_V310::BB_QueryStyle() { return BBMARK_PAGECHECK; }

int BBMgr_MTK_WCT_V310::BB_MarkGetNumPages(int) { return 2; }

int BBMgr_MTK_WCT_V310::BB_MarkQueryPage(int check, int, int& page, u16* compData, u16* compMask) {
  page = check / 2;
  const u32 words = m_page_sz_bytes / m_dev_word_size;
  std::fill_n(compMask, words, u16{0xFFFF});
  std::fill_n(compData, words, u16{0xFFFF});
  const u16 indicator = m_goodBi[check != 0 ? 1 : 0];
  if (m_dev_word_size == 1) {
    compData[kIndicatorByte] = indicator & 0xFF;
    compData[kIndicatorByte + 1] = indicator >> 8;
    compMask[kIndicatorByte] = compMask[kIndicatorByte + 1] = 0xFF00;
  } else if (m_dev_word_size == 2) {
    compData[kIndicatorByte / 2] = indicator;
    compMask[kIndicatorByte / 2] = 0;
  } else {
    Fail(ALG_ERR_SETTING, SRC_POS, "Unsupported data width");
  }
  return 1;
}

u16 BBMgr_MTK_WCT_V310::BB_MarkAnalyzePageResult(int check, int blk, u16* result) {
  if (blk < 0 || static_cast<u32>(blk) >= m_dev_blocks) Fail(ALG_ERR_SETTING, SRC_POS, "Parament Error");
  const u16 failed = m_dev_word_size == 1 ? result[kIndicatorByte] & result[kIndicatorByte + 1]
                                          : result[kIndicatorByte / 2];
  m_pBIResult[check != 0 ? 1 : 0][static_cast<u32>(blk)] = static_cast<u8>(failed);
  return static_cast<u8>(failed);
}

// From the top block down: erased blocks were never re-marked; the first block that reads the re-mark
// indicator is the dummy block, which is good.
bool BBMgr_MTK_WCT_V310::FindRemarkedBlock(int dut) {
  const u8 bit = static_cast<u8>(1u << dut);
  for (s64 blk = s64{m_dev_blocks} - 1; blk >= 0; --blk) {
    if ((m_pBIResult[0][blk] & bit) == 0) return false;
    if ((m_pBIResult[1][blk] & bit) == 0) {
      m_pBIResult[0][blk] = static_cast<u8>(m_pBIResult[0][blk] & ~bit);
      return true;
    }
  }
  const std::string line = bbm::Format("BBMgr_MTK_WCT_V310::BB_GetBadBlockInfo BI != 0xFFFF && BI != 0x1234 on socket %u\n",
                                       SocketNumChange(static_cast<u32>(dut) + 1));
  m_FlashProgAPI_p->EvtLogPost(line.c_str());
  return false;
}

bool BBMgr_MTK_WCT_V310::BB_GetBadBlockInfo(u8* info) {
  m_bBBInfoFailed = false;
  for (int dut = 0; dut < MAX_SOCKET_NUM && !m_bBBInfoFailed; ++dut) {
    const u16 shown = static_cast<u16>(SocketNumChange(static_cast<u32>(dut) + 1));
    if (m_FlashProgAPI_p->SocketStateGet(shown) != kSocketActive) {
      ose::dbgprintf("Socket %d is not active !\n", dut);
      continue;
    }
    m_bBBInfoFailed = !FindRemarkedBlock(dut);
  }
  if (m_bBBInfoFailed) return false;
  std::copy(m_pBIResult[0].begin(), m_pBIResult[0].end(), info);
  return true;
}

// --- page data ---

BBMgr_MTK_WCT_V310::Rule BBMgr_MTK_WCT_V310::CodeRule(u32 blk, u32 page, u32& image) const {
  const mtk::ImEntry& boot0 = m_im->Boot()[0];
  if (boot0.blocks > 0 && blk == boot0.start && page == 1) return Rule::Brlyt;
  const std::vector<mtk::ImEntry>& images = m_im->Images();
  if (images[0].blocks > 0 && blk == images[0].start) {
    if (page == 0) return Rule::Cbr;
    if (page == 2) return Rule::List;
    if (page == 3) return Rule::Space;
    return Rule::Image;
  }
  for (u32 i = 1; i < m_im->CodeImageCount(); ++i) {
    if (images[i].blocks > 0 && blk == images[i].start) {
      image = i;
      return Rule::MappingTable;
    }
  }
  return Rule::Image;
}

void BBMgr_MTK_WCT_V310::ToDeviceOrder(u8* page) const {
  mtk::ToDeviceOrder(page, m_page_sz_bytes, m_dev_word_size);
}

void BBMgr_MTK_WCT_V310::Finish(u8* page, u8* out) const {
  mtk::ConvertFormat(page, out, {m_mainarea_sz_bytes, m_page_sz_bytes, m_pages_per_blk}, true);
  ToDeviceOrder(out);
}

void BBMgr_MTK_WCT_V310::RemarkPage(u32 page, u8* out) const {
  if (page != 0) {
    std::fill_n(out, m_page_sz_bytes, u8{0xFF});
    return;
  }
  mtk::WriteRemarkPage(out, m_page_sz_bytes, m_remarkText.data(), static_cast<u32>(m_remarkText.size()), m_goodBi[1]);
  ToDeviceOrder(out);
}

void BBMgr_MTK_WCT_V310::PageDataGet(u32 blk, u32 page, DATA_MODE_E& mode, u8* data[MAX_SOCKET_NUM],
                                     ImagePageInfo& window) {
  if (blk == 0) {
    RemarkPage(page, m_pCommonPage.data());
    mode = DATA_MODE_GANG;
    std::fill_n(data, MAX_SOCKET_NUM, m_pCommonPage.data());
    return;
  }
  BadBlockMgr::PageDataGet(blk, page, mode, data, window);
  const u8* image = data[0];
  u32 codeImage = 0;
  const Rule rule = CodeRule(blk, page, codeImage);
  bool generated = false;
  for (int dut = 0; dut < MAX_SOCKET_NUM; ++dut) {
    const u8* fsPage = mtk::FsMapPage(m_fs, m_fsSocket[dut], Shape(), blk, page);
    u8* out = m_pPageBuf[dut].data();
    std::memcpy(m_pCommonPage.data(), fsPage != nullptr ? fsPage : image, m_page_sz_bytes);
    ToDeviceOrder(m_pCommonPage.data());
    if (fsPage != nullptr || Generate(rule, codeImage, page, dut, m_pCommonPage.data())) {
      Finish(m_pCommonPage.data(), out);
      generated = true;
    } else {
      mtk::ConvertFormat(image, out, {m_mainarea_sz_bytes, m_page_sz_bytes, m_pages_per_blk}, false);
    }
    data[dut] = out;
  }
  mode = generated ? DATA_MODE_SET : DATA_MODE_GANG;
}

bool BBMgr_MTK_WCT_V310::Generate(Rule rule, u32 image, u32 page, int dut, u8* buf) const {
  if (!m_placed[dut]) return false;  // a rejected socket is not programmed
  const mtk::ImPlacement& p = m_place[dut];
  switch (rule) {
    case Rule::Brlyt: mtk::WriteBrlytPage(buf, p); return true;
    case Rule::Cbr: mtk::WriteCbrPage(buf, p); return true;
    case Rule::List: mtk::WriteListPage(buf, *m_im, p); return true;
    case Rule::Space: mtk::WriteSpacePage(buf, *m_im, p, m_pages_per_blk); return true;
    case Rule::MappingTable: return mtk::WriteMappingTablePage(buf, *m_im, image, page, p, m_mainarea_sz_bytes);
    case Rule::Image: return false;
  }
  return false;
}
