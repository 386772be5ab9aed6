#include "schemes/table/BBMgrFS.h"

#include <algorithm>
#include <cstring>

#include "SourcePos.h"
#include "bbm/BbmText.h"
#include "bbm/SchemeChecks.h"
#include "bbm/SchemeRegistration.h"
#include "bbm/Translation.h"
#include "hw/ByteOrder.h"
#include "ose/Ose.h"
#include "schemes/table/ListedReplacement.h"

BB_SCHEME_REGISTRATION(FS, "File System style", "BBMgr_FS.cpp", BBMgrFS::kId, BBMgrFS::Construct)

namespace {
constexpr char kSrcFile[] = "BBMgr_FS";
constexpr u32 kPairBytes = 4;
}  // namespace

BBMgrFS::~BBMgrFS() {
  ose::dbgprintf("BBMgrFS: dtor\n");
  for (int dut = 0; dut < MAX_SOCKET_NUM; ++dut) {
    m_pMapPage[dut].Reset();
    m_pOutPage[dut].Reset();
  }
}

void BBMgrFS::Initialize() {
  m_FlashProgAPI_p->EvtLogPost("No image page get.\n");
  m_usRBABlkAmount = m_blk_bad_max;
  BadBlockMgr::Initialize();
  m_fs_page_bytes = m_dev_word_size * (m_page_size + m_spare_sz_words);
  MapBuffersGet();
  m_needed_good_blk_start = 0;
  m_needed_good_blk_size = 1;
  std::fill_n(m_usBadBlkFound, MAX_SOCKET_NUM, 0u);
  // A limit above the device would put the area's start below block 0.
  if (m_usRBABlkAmount > m_dev_blocks)
    FailF(ALG_ERR_SETTING, SRC_POS, "Max bad blocks %u exceed the device's %u blocks", m_usRBABlkAmount, m_dev_blocks);
  m_usRBAStartNo = m_dev_blocks - m_usRBABlkAmount;
  m_FlashProgAPI_p->EvtLogPost(bbm::Format("m_usRBAStartNo=%d, m_usRBABlkAmount=%d", static_cast<int>(m_usRBAStartNo),
                                           static_cast<int>(m_usRBABlkAmount))
                                   .c_str());
  m_FlashProgAPI_p->EvtLogPost(bbm::Format("m_usUBAStartNo=%d", static_cast<int>(kUBAStartNo)).c_str());
  AreaCheck();
  MapFitCheck();
  const u64 userBytes = u64{m_fs_page_bytes} * (m_dev_blocks - m_usRBABlkAmount) * m_pages_per_blk;
  const u32 shownBytes = static_cast<u32>(std::min<u64>(userBytes, 0xFFFFFFFFu));
  m_FlashProgAPI_p->EvtLogPost(bbm::Format("Max user data size = %d bytes", static_cast<int>(shownBytes)).c_str());
  UserDataSizeCheck(shownBytes);
}

void BBMgrFS::MapBuffersGet() {
  for (int dut = 0; dut < MAX_SOCKET_NUM; ++dut) {
    if (!m_pMapPage[dut]) {
      m_pMapPage[dut] = HostMem<u8>(m_FlashProgAPI_p, m_fs_page_bytes);
      if (!m_pMapPage[dut]) Fail(ALG_ERR_SETTING, SRC_POS, "Allocation of FS map Failed.");
      std::memset(m_pMapPage[dut].Get(), 0xFF, m_fs_page_bytes);
    }
    if (!m_pOutPage[dut]) {
      m_pOutPage[dut] = HostMem<u8>(m_FlashProgAPI_p, m_fs_page_bytes);
      if (!m_pOutPage[dut]) Fail(ALG_ERR_SETTING, SRC_POS, "Allocation of FS map page 0 Failed.");
    }
  }
}

void BBMgrFS::AreaCheck() const {
  using Checks = SchemeChecks;
  SchemeChecks::RBA_UBA_Check(*this, {m_usRBAStartNo, m_usRBABlkAmount, kUBAStartNo, 0},
                              Checks::RBA_UBA_IMAGE_IN_DEVICE | Checks::RBA_UBA_UBA_IN_DEVICE |
                                  Checks::RBA_UBA_RBA_IN_DEVICE | Checks::RBA_UBA_UBA_OUTSIDE_RBA);
}

// A full map must stay in the main area, clear of the spare area and the bad-block mark there.
void BBMgrFS::MapFitCheck() const {
  if (kMapStart + u64{kPairBytes} * m_usRBABlkAmount > m_mainarea_sz_bytes)
    FailF(ALG_ERR_SETTING, SRC_POS, "Max bad blocks %u: a map of %u pairs does not fit the %u-byte main area",
          m_usRBABlkAmount, m_usRBABlkAmount, m_mainarea_sz_bytes);
}

void BBMgrFS::BlockNumTranslate(u32 logBlk, u32 phys[MAX_SOCKET_NUM]) {
  if (logBlk >= NumBlocksProgGet()) Fail(ALG_ERR_ADDRESS, SRC_POS, "");
  for (int dut = 0; dut < MAX_SOCKET_NUM; ++dut) {
    phys[dut] = table::ListedReplacement(m_pBadBlkTable[dut].get(), m_usBadBlkFound[dut], logBlk);
    if (phys[dut] >= m_dev_blocks) Fail(ALG_ERR_ADDRESS, SRC_POS, "");
  }
}

u32 BBMgrFS::NumBlocksProgGet() { return std::min(m_img_blocks, m_dev_blocks - m_usRBABlkAmount); }

u32 BBMgrFS::NumBlocksReadGet() { return NumBlocksProgGet(); }

bool BBMgrFS::BadBlocksReadNotify() {
  if (BadBlockMgr::BadBlocksReadNotify()) return true;
  return BMPBufferGenerate();
}

bool BBMgrFS::BMPBufferGenerate() {
  bool end = false;
  for (int dut = 0; dut < MAX_SOCKET_NUM; ++dut) {
    if (m_usBadBlkFound[dut] > 0 && m_pBadBlkTable[dut][0].dwBlkNum == 0) {
      m_FlashProgAPI_p->EvtLogPost(bbm::Format("Block 0 for map table is bad on DUT%d.",
                                               static_cast<int>(ShownSocket(dut, SocketShown::Ordinal)))
                                       .c_str());
      end |= !m_FlashProgAPI_p->DUTFailReport(AlgorithmTypes::DEV_OP_DEVICE, static_cast<u8>(1u << dut), 0, 0);
    }
    // The base checks cut a longer list to the area's size, but bad blocks inside the area can still leave
    // too few good ones.
    if (!ReplacementsAssign(dut)) {
      end |= PoolTooSmall(dut);
      continue;
    }
    MapPageBuild(dut);
  }
  return end;
}

// The socket keeps no replacements and an empty map; true when the host ends the job.
bool BBMgrFS::PoolTooSmall(int dut) {
  m_FlashProgAPI_p->EvtLogPost(bbm::Format("Reserved block array too small, too many bad blocks, need:%d blocks on DUT%d \n",
                                           static_cast<int>(m_usBadBlkFound[dut]),
                                           static_cast<int>(ShownSocket(dut, SocketShown::Ordinal)))
                                   .c_str());
  for (u32 j = 0; j < m_usBadBlkFound[dut]; ++j) m_pBadBlkTable[dut][j].dwReplBlk = m_pBadBlkTable[dut][j].dwBlkNum;
  std::memset(m_pMapPage[dut].Get() + kMapStart, 0xFF, m_fs_page_bytes - kMapStart);
  return !m_FlashProgAPI_p->DUTFailReport(AlgorithmTypes::DEV_OP_DEVICE, static_cast<u8>(1u << dut), 0, 1);
}

bool BBMgrFS::ReplacementsAssign(int dut) {
  for (u32 j = 0; j < m_usBadBlkFound[dut]; ++j) {
    const u32 repl = Translation::RankedPoolBlock(*this, dut, j + 1, m_usRBAStartNo, Translation::PoolDirection::Upward);
    if (repl == kNoBlock) return false;
    m_pBadBlkTable[dut][j].dwReplBlk = repl;
  }
  return true;
}

void BBMgrFS::MapPageBuild(int dut) {
  u8* map = m_pMapPage[dut].Get();
  std::memset(map + kMapStart, 0xFF, m_fs_page_bytes - kMapStart);
  for (u32 j = 0; j < m_usBadBlkFound[dut]; ++j) {
    u8* pair = map + kMapStart + kPairBytes * j;
    Store16(pair, static_cast<u16>(m_pBadBlkTable[dut][j].dwBlkNum));
    Store16(pair + 2, static_cast<u16>(m_pBadBlkTable[dut][j].dwReplBlk));
  }
}

void BBMgrFS::Store16(u8* at, u16 value) const {
  if (m_dev_word_size == 2 && !m_FlashProgAPI_p->OptionGet(OPTION_WORD_BYTE_ORDER))
    hw::StoreBE16(at, value);
  else
    hw::StoreLE16(at, value);
}

void BBMgrFS::PageDataGet(u32 blk, u32 page, DATA_MODE_E& mode, u8* data[MAX_SOCKET_NUM], ImagePageInfo& window) {
  BadBlockMgr::PageDataGet(blk, page, mode, data, window);
  mode = DATA_MODE_GANG;
  if (blk != 0 || page != 0) return;
  mode = DATA_MODE_SET;
  for (int dut = 0; dut < MAX_SOCKET_NUM; ++dut) {
    u8* out = m_pOutPage[dut].Get();
    std::memcpy(out, data[dut], m_fs_page_bytes);
    std::memcpy(out + kMapStart, m_pMapPage[dut].Get() + kMapStart, m_fs_page_bytes - kMapStart);
    data[dut] = out;
  }
}
