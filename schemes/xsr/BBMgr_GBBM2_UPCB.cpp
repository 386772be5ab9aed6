#include "schemes/xsr/BBMgr_GBBM2_UPCB.h"

#include <algorithm>
#include <cstdint>
#include <string>

#include "SourcePos.h"
#include "bbm/BbmText.h"
#include "bbm/SchemeRegistration.h"
#include "hw/ByteOrder.h"
#include "ose/Ose.h"

namespace {
constexpr char kSrcFile[] = "..\\bbmgr_gbbm2_upcb.cpp";
constexpr const char* kSFLpcbLocation = "LPCB location in image file";
constexpr const char* kLocationLines[] = {
    "m_LPCB_Location=0, Next block after UPCB#2",
    "m_LPCB_Location=1, Last block of device image",
    "m_LPCB_Location=2, Last block of device image (DLL handle)",
};
constexpr u32 kPartnerAt = 10;
}  // namespace

BB_SCHEME_REGISTRATION(GBBM2_UPCB, "Samsung GBBM2_UPCB", "BBMgr_GBBM2_UPCB.cpp", BBMgr_GBBM2_UPCB::kId,
                       BBMgr_GBBM2_UPCB::Construct)

BadBlockMgr* BBMgr_GBBM2_UPCB::Construct(BB_SCHEME_PARAMS* params) {
  return ConstructInPool<BBMgr_GBBM2_UPCB>(params);
}

const Gbbm2Scheme::Form& BBMgr_GBBM2_UPCB::SchemeForm() const {
  static const Form kForm = {kSrcFile, true};
  return kForm;
}

void BBMgr_GBBM2_UPCB::ReadMoreSettings() {
  SFValueGetPrivate(kSFLpcbLocation, &m_LPCB_Location, SRC_POS);
  if (m_LPCB_Location > kLastBlockHostRead) {
    m_FlashProgAPI_p->EvtLogPost(
        bbm::Format("Error: m_LPCB_Location = %d is larger than 2", static_cast<int>(m_LPCB_Location)).c_str());
    m_LPCB_Location = kNextBlock;
  }
  m_FlashProgAPI_p->EvtLogPost(kLocationLines[m_LPCB_Location]);
  m_extraPage.assign(m_page_sz_bytes, 0xFF);
}

// The structure blocks are read back too.
u32 BBMgr_GBBM2_UPCB::NumBlocksReadGet() { return m_usUBABlkAmount + kStructureBlocks; }

void BBMgr_GBBM2_UPCB::PageDataGetRead(u32 blk, u32 page, u8*& dst, ImagePageInfo& window) {
  if (m_LPCB_Location != kLastBlock || blk != m_usUBABlkAmount + kLpcb) {
    BadBlockMgr::PageDataGetRead(blk, page, dst, window);
    return;
  }
  DATA_MODE_E mode;
  u8* data[MAX_SOCKET_NUM];
  PageDataGetExtra(m_dev_blocks - 1, page, mode, data, window);
  dst = data[0];
}

void BBMgr_GBBM2_UPCB::PageDataGetExtra(u32 blk, u32 page, DATA_MODE_E& mode, u8* data[MAX_SOCKET_NUM],
                                        ImagePageInfo& window) {
  mode = DATA_MODE_GANG;
  const u64 offset = (u64{blk} * m_pages_per_blk + page) * m_page_sz_bytes;
  const u64 imageBytes = u64{m_img_blocks} * m_pages_per_blk * m_page_sz_bytes;
  // The host fetches by a 32-bit offset.
  if (offset >= imageBytes || page >= m_pages_per_blk || offset > UINT32_MAX) Fail(ALG_ERR_ADDRESS, SRC_POS, "");
  const u64 windowStart = u64{window.beg_data_offs_hi} << 32 | window.beg_data_offs_lo;
  const bool windowValid = window.beg_data_p != nullptr && window.end_data_p >= window.beg_data_p;
  u8* pageData = nullptr;
  if (windowValid && offset >= windowStart &&
      offset - windowStart + m_page_sz_bytes - 1 <= static_cast<u64>(window.end_data_p - window.beg_data_p)) {
    pageData = window.beg_data_p + (offset - windowStart);
  } else {
    pageData = m_extraPage.data();
    // A page the image ends inside of is no page.
    if (m_FlashProgAPI_p->ImageBufGet(static_cast<u32>(offset), &pageData, m_page_sz_bytes) < m_page_sz_bytes)
      Fail(ALG_ERR_ADDRESS, SRC_POS, "");
  }
  std::fill_n(data, MAX_SOCKET_NUM, pageData);
}

void BBMgr_GBBM2_UPCB::LargeStructurePageGet(StructureBlock k, u32 blk, u32 page, DATA_MODE_E& mode,
                                             u8* data[MAX_SOCKET_NUM], ImagePageInfo& window) {
  if (m_page_size != 1024 && m_page_size != 2048) UnsupportedPageSize(m_page_size == 256);
  if (page > 1) {
    FFPageGet(mode, data, DATA_MODE_GANG);
  } else if (page == 1) {
    MapPagesCompose(mode, data, k == kLpcb ? &SocketPages::lbmp : &SocketPages::ubmp);
  } else {
    HeaderPagesCompose(mode, data, k == kLpcb ? &SocketPages::lpcb : &SocketPages::upcb, BasePage(k, blk, window));
    if (k == kSecondUpcb) PartnerIsFirstUpcb();
  }
}

const u8* BBMgr_GBBM2_UPCB::BasePage(StructureBlock k, u32 blk, ImagePageInfo& window) {
  DATA_MODE_E mode;
  u8* data[MAX_SOCKET_NUM];
  if (k == kLpcb && m_LPCB_Location != kNextBlock)
    PageDataGetExtra(m_dev_blocks - 1, 0, mode, data, window);
  else
    BadBlockMgr::PageDataGet(blk, 0, mode, data, window);
  return data[0];
}

// The second UPCB's header names the first.
void BBMgr_GBBM2_UPCB::PartnerIsFirstUpcb() {
  const bool exchanged = ByteOrderStepApplies();
  for (int dut = 0; dut < MAX_SOCKET_NUM; ++dut) {
    const u16 partner = static_cast<u16>(m_first_UPCB_blk[dut]);
    for (u32 copy = 0; copy < 2; ++copy) {
      u8* field = m_pages[dut].compose.data() + copy * xsr::kSectorBytes + kPartnerAt;
      if (exchanged)
        hw::StoreBE16(field, partner);
      else
        hw::StoreLE16(field, partner);
    }
  }
}

BBMgr_GBBM2_UPCB::~BBMgr_GBBM2_UPCB() { ose::dbgprintf("BBMgr_GBBM2_UPCB: dtor\n"); }
