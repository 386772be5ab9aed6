#include "schemes/table/BBMgr_Monahans_FX41_MIX.h"

#include <algorithm>
#include <cstddef>
#include <cstdio>

#include "SourcePos.h"
#include "bbm/BbmText.h"
#include "bbm/SchemeRegistration.h"
#include "ose/Ose.h"
#include "schemes/fs/BBMgrDatalight_v41.h"
#include "schemes/table/BBMgr_Monahans.h"

BB_SCHEME_REGISTRATION(Monahans_FX41_MIX, "Monahans_FX41_MIX", "BBMgr_Monahans_FX41_MIX.cpp",
                       BBMgr_Monahans_FX41_MIX::kId, BBMgr_Monahans_FX41_MIX::Construct)

namespace {
constexpr char kSrcFile[] = "BBMgr_Monahans_FX41_MIX.cpp";
constexpr u32 kPageMainBytes = 2048;
constexpr u32 kMapBlocks = 2;
constexpr u32 kOnChipEcc = 15;
constexpr u8 kMapStamp[] = {0xFF, 0xFF, 0x8A, 0x0C, 0x13, 0x0F, 0xBB, 0xBB};

constexpr std::size_t kPoolGrain = alignof(std::max_align_t);
constexpr std::size_t PoolBytes(std::size_t n) { return (n + kPoolGrain - 1) / kPoolGrain * kPoolGrain; }
static_assert(PoolBytes(sizeof(BBMgr_Monahans_FX41_MIX)) + PoolBytes(sizeof(BBMgr_Monahans)) +
                      PoolBytes(sizeof(BBMgrDatalight_v41)) <=
                  BadBlockMgr::kSchemeBudget,
              "the scheme and both children must fit the scheme budget together");
}  // namespace

BadBlockMgr* BBMgr_Monahans_FX41_MIX::Construct(BB_SCHEME_PARAMS* params) {
  return ConstructInPool<BBMgr_Monahans_FX41_MIX>(params);
}

BadBlockMgr* BBMgr_Monahans_FX41_MIX::Construct(BB_SCHEME_PARAMS* params, int id) {
  FlashProgAPI* host = params->pProgAPI;
  BBQueryFn query = nullptr;
  if (!GetBBSchemeCallBack(id, &query)) {
    char msg[48];
    std::snprintf(msg, sizeof msg, "%s ID=0x%2X", "Unsupported ", static_cast<unsigned>(id));
    HostFail(host, ALG_ERR_SETTING, SRC_POS, msg);
  }
  const char* name = nullptr;
  if (!BBSchemeGetName(query, &name)) HostFail(host, ALG_ERR_SETTING, SRC_POS, "Error, BBM not contructed");
  host->EvtLogPost(bbm::Format("Bad blocking scheme = %s", name).c_str());
  BadBlockMgr* child = nullptr;
  if (!BBSchemeContruct(query, params, &child)) HostFail(host, ALG_ERR_SETTING, SRC_POS, "Error, BBM not contructed");
  return child;
}

// Freed in the reverse order of their hand-out: the pool gives back its last buffer first.
BBMgr_Monahans_FX41_MIX::~BBMgr_Monahans_FX41_MIX() {
  ose::dbgprintf("BBMgr_Monahans_FX41_MIX: dtor\n");
  ChildFree(m_pFX41BBM);
  ChildFree(m_pMonahansBBM);
}

void BBMgr_Monahans_FX41_MIX::ChildFree(BadBlockMgr*& child) {
  if (child == nullptr) return;
  child->DeleteObj();
  child = nullptr;
}

void BBMgr_Monahans_FX41_MIX::Initialize() {
  ose::dbgprintf("BBMgr_Monahans_FX41_MIX::Initialize () m_dev_word_size = #%dByte\n", m_dev_word_size);
  BadBlockMgr::Initialize();
  if (m_mainarea_sz_bytes != kPageMainBytes)
    Fail(ALG_ERR_SETTING, SRC_POS, "Only 2048 page devices supportted by this BBM now");
  m_mon_area_blocks = 6;
  m_FlashProgAPI_p->SFValueGet("MONFX41_MIX: Monahans blocks", &m_mon_area_blocks);
  m_mon_reserved_blocks = m_mon_area_blocks - 1;
  m_FlashProgAPI_p->SFValueGet("MON: Number of Reserved blocks", &m_mon_reserved_blocks);
  const std::string areas = bbm::Format(
      "Monahans Managed Area takes #%d blocks(in the front of the chip) and reserved #%d blocks for BB(at the end "
      "of the chip)\n",
      m_mon_area_blocks, m_mon_reserved_blocks);
  MgrLogMsg(areas.c_str(), static_cast<int>(areas.size()));
  // Areas that leave no FlashFX area would hand the child a wrapped device size.
  if (u64{m_mon_area_blocks} + m_mon_reserved_blocks >= m_dev_blocks)
    Fail(ALG_ERR_SETTING, SRC_POS, "Monahans Managed Area and reserved blocks over range!");
  ChildrenBuild();
  ChildStart(Monahans());
  ChildStart(Fx41());
  const u32 mapStart = MapPairStart();
  m_FlashProgAPI_p->BlockEnableSet(BLOCK_OP_PROGRAM, mapStart, 1);
  m_FlashProgAPI_p->BlockEnableSet(BLOCK_OP_PROGRAM, mapStart + 1, 1);
  m_FlashProgAPI_p->BlockEnableCommit();
}

void BBMgr_Monahans_FX41_MIX::ChildrenBuild() {
  BB_SCHEME_PARAMS own = {m_dev_blocks,        m_img_blocks,      m_pages_per_blk,   m_blk_bad_max,
                          m_mainarea_sz_words, m_spare_sz_words,  m_FlashProgAPI_p,  static_cast<u8>(m_dev_data_width),
                          m_die_avail_start,   m_die_img_start,   m_die_avail_end,   m_die_img_end,
                          m_dev_max_user_size};
  if (m_pMonahansBBM == nullptr) m_pMonahansBBM = Construct(&own, static_cast<int>(BBMgr_Monahans::kId));
  BB_SCHEME_PARAMS reduced = own;
  reduced.dwDevBlocks = m_dev_blocks - OutsideFx41();
  reduced.dwImgBlocks = m_img_blocks > OutsideFx41() ? m_img_blocks - OutsideFx41() : 0;
  if (m_pFX41BBM == nullptr) m_pFX41BBM = Construct(&reduced, static_cast<int>(BBMgrDatalight_v41::kId));
}

void BBMgr_Monahans_FX41_MIX::ChildStart(BadBlockMgr& child) {
  child.Initialize();
  child.NewImageDataNotify();
}

BadBlockMgr& BBMgr_Monahans_FX41_MIX::Monahans() const {
  if (m_pMonahansBBM == nullptr) Fail(ALG_ERR_SETTING, SRC_POS, "Monahans not contructed");
  return *m_pMonahansBBM;
}

BadBlockMgr& BBMgr_Monahans_FX41_MIX::Fx41() const {
  if (m_pFX41BBM == nullptr) Fail(ALG_ERR_SETTING, SRC_POS, "FX41 not contructed");
  return *m_pFX41BBM;
}

u32 BBMgr_Monahans_FX41_MIX::MapPairStart() const {
  const u32 n = Fx41().NumBlocksProgGet();
  return m_mon_area_blocks + std::max(n, kMapBlocks) - kMapBlocks;
}

u32 BBMgr_Monahans_FX41_MIX::NumBlocksProgGet() {
  return std::min({Fx41().NumBlocksProgGet() + m_mon_area_blocks, m_dev_blocks, m_img_blocks});
}

u32 BBMgr_Monahans_FX41_MIX::NumBlocksReadGet() { return NumBlocksProgGet(); }

void BBMgr_Monahans_FX41_MIX::BlockNumTranslate(u32 logBlk, u32 phys[MAX_SOCKET_NUM]) {
  std::fill(phys, phys + MAX_SOCKET_NUM, logBlk);
  if (logBlk < m_mon_area_blocks) {
    Monahans().BlockNumTranslate(logBlk, phys);
    return;
  }
  if (logBlk >= m_dev_blocks - m_mon_reserved_blocks)
    Fail(ALG_ERR_SETTING, SRC_POS, "BlockNumTranslate() blk over range!");
  Fx41().BlockNumTranslate(logBlk - m_mon_area_blocks, phys);
  for (int dut = 0; dut < MAX_SOCKET_NUM; ++dut) phys[dut] += m_mon_area_blocks;
  if (logBlk >= MapPairStart())
    ose::dbgprintf("BlockNumTranslate blk = %d translated_block_nums[0] = %d\n", logBlk, phys[0]);
}

void BBMgr_Monahans_FX41_MIX::PageDataGet(u32 blk, u32 page, DATA_MODE_E& mode, u8* data[MAX_SOCKET_NUM],
                                          ImagePageInfo& window) {
  if (blk >= NumBlocksProgGet() || page >= m_pages_per_blk) Fail(ALG_ERR_ADDRESS, SRC_POS, "");
  mode = DATA_MODE_GANG;
  BadBlockMgr::PageDataGet(blk, page, mode, data, window);
  if (blk < MapPairStart() || page != 0) {
    Monahans().PageDataGet(blk, page, mode, data, window);
    return;
  }
  if (blk >= m_dev_blocks - m_mon_reserved_blocks)
    Fail(ALG_ERR_SETTING, SRC_POS, "PageDataGet() block_num over range!");
  Fx41().PageDataGet(blk - m_mon_area_blocks, 0, mode, data, window);
  for (int dut = 0; dut < MAX_SOCKET_NUM; ++dut)
    if (data[dut] != nullptr) std::copy(std::begin(kMapStamp), std::end(kMapStamp), data[dut] + m_mainarea_sz_bytes);
}

void BBMgr_Monahans_FX41_MIX::PageDataGetRead(u32 blk, u32 page, u8*& dst, ImagePageInfo& window) {
  DATA_MODE_E mode = DATA_MODE_GANG;
  u8* data[MAX_SOCKET_NUM] = {};
  BadBlockMgr::PageDataGet(blk, page, mode, data, window);
  dst = data[0];
}

int BBMgr_Monahans_FX41_MIX::ReportBadBlock(u16 dutMask, u32 blk) {
  const int result = BadBlockMgr::ReportBadBlock(dutMask, blk);
  if (result != 0) return result;
  const int monahans = Monahans().ReportBadBlock(dutMask, blk);
  if (blk < m_mon_area_blocks || blk >= m_dev_blocks - m_mon_reserved_blocks) return monahans;
  return Fx41().ReportBadBlock(dutMask, blk - m_mon_area_blocks);
}

void BBMgr_Monahans_FX41_MIX::NewDevicesNotify() {
  BadBlockMgr::NewDevicesNotify();
  Monahans().NewDevicesNotify();
  Fx41().NewDevicesNotify();
}

bool BBMgr_Monahans_FX41_MIX::BadBlocksReadNotify() {
  return BadBlockMgr::BadBlocksReadNotify() || Monahans().BadBlocksReadNotify() || Fx41().BadBlocksReadNotify();
}

int BBMgr_Monahans_FX41_MIX::QueryExpOnChipECCState(int blk) {
  return static_cast<u32>(blk) >= m_mon_area_blocks ? kOnChipEcc : 0;
}
