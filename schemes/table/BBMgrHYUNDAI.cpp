#include "schemes/table/BBMgrHYUNDAI.h"

#include <algorithm>
#include <cstring>

#include "SourcePos.h"
#include "bbm/BbmText.h"
#include "bbm/SchemeChecks.h"
#include "bbm/SchemeRegistration.h"
#include "bbm/Selection.h"
#include "bbm/Translation.h"
#include "ecc/Hamming.h"
#include "hw/ByteOrder.h"
#include "ose/Ose.h"
#include "schemes/table/ImageReach.h"

BB_SCHEME_REGISTRATION(HYUNDAI, "HYUNDAI", "BBMgr_HyundaiTelecom.cpp", BBMgrHYUNDAI::kId, BBMgrHYUNDAI::Construct)

namespace {
constexpr char kSrcFile[] = "BBMgr_HyundaiTelecom";
constexpr u32 kEntriesAt = 4;
constexpr u32 kEntryBytes = 4;
constexpr u32 kSpareImageBytes = 64;
constexpr u32 kEccAt = 6;
constexpr u32 kEccBytes = 3;
constexpr u32 kEccMainBytes = 512;
}  // namespace

BBMgrHYUNDAI::~BBMgrHYUNDAI() {
  ose::dbgprintf("BBMgrHYUNDAI: dtor\n");
  for (int dut = 0; dut < MAX_SOCKET_NUM; ++dut) {
    m_pBBTPage[dut].Reset();
    m_pBlockMap[dut].Reset();
  }
}

void BBMgrHYUNDAI::Initialize() {
  const u32 reserve = kRbaPer1024 * (m_dev_blocks / 1024);
  m_usRBAStart = m_dev_blocks - reserve - kTableBlocks;
  m_bbt_block[0] = m_dev_blocks - 2;
  m_bbt_block[1] = m_dev_blocks - 1;
  ose::dbgprintf("%d , %d \n", static_cast<int>(m_bbt_block[0]), static_cast<int>(m_bbt_block[1]));
  m_rba_blocks = m_dev_blocks - m_usRBAStart - kTableBlocks;
  m_FlashProgAPI_p->EvtLogPost(bbm::Format("Device Total Blocks=%d, Reserved Area Blocks = %d",
                                           static_cast<int>(m_dev_blocks), static_cast<int>(m_rba_blocks))
                                   .c_str());
  m_uba_start = 0;
  m_FlashProgAPI_p->EvtLogPost(bbm::Format("User Block Start=%d", static_cast<int>(m_uba_start)).c_str());
  AreaCheck();
  m_blk_bad_max = std::min(m_blk_bad_max, m_rba_blocks);
  BadBlockMgr::Initialize();
  m_page_bytes = m_dev_word_size * (m_page_size + m_spare_sz_words);
  PageFitCheck();
  for (int dut = 0; dut < MAX_SOCKET_NUM; ++dut) {
    m_pBlockMap[dut] = SchemeMemGet<u32>(m_dev_blocks);
    std::memset(m_pBlockMap[dut].Get(), 0xFF, sizeof(u32) * m_dev_blocks);
    m_pBBTPage[dut] = SchemeMemGet<u8>(m_page_bytes);
    std::memset(m_pBBTPage[dut].Get(), 0xFF, m_page_bytes);
  }
  SelectionSet();
}

// The host hands out pages of the image only, so the table blocks are programmed only when the image
// reaches them.
void BBMgrHYUNDAI::AreaCheck() const {
  using Checks = SchemeChecks;
  SchemeChecks::RBA_UBA_Check(*this, {m_usRBAStart, m_rba_blocks, m_uba_start, 0},
                              Checks::RBA_UBA_IMAGE_IN_DEVICE | Checks::RBA_UBA_UBA_IN_DEVICE |
                                  Checks::RBA_UBA_RBA_IN_DEVICE | Checks::RBA_UBA_UBA_OUTSIDE_RBA);
  const u64 imageBytes = table::ImageBytesGet(m_FlashProgAPI_p);
  const u64 blockBytes = u64{m_pages_per_blk} * m_dev_word_size * (m_page_size + m_spare_sz_words);
  if (imageBytes <= blockBytes * m_bbt_block[1])
    FailF(ALG_ERR_SETTING, SRC_POS, "Image of %llu bytes ends before the bad block table blocks %u and %u",
          static_cast<unsigned long long>(imageBytes), m_bbt_block[0], m_bbt_block[1]);
}

// The entries stay in the main area, and the spare code needs a full 512-byte sector and its three bytes.
void BBMgrHYUNDAI::PageFitCheck() const {
  const u64 tableEnd = kEntriesAt + u64{kEntryBytes} * m_blk_bad_max;
  if (tableEnd > m_mainarea_sz_bytes || m_mainarea_sz_bytes < kEccMainBytes || m_spare_sz_bytes < kEccAt + kEccBytes)
    FailF(ALG_ERR_CONFIG, SRC_POS, "A table of %u entries and its ECC do not fit a page of %u + %u bytes",
          m_blk_bad_max, m_mainarea_sz_bytes, m_spare_sz_bytes);
}

template <class T>
HostMem<T> BBMgrHYUNDAI::SchemeMemGet(u32 count) const {
  HostMem<T> memory(m_FlashProgAPI_p, count);
  if (!memory) Fail(ALG_ERR_SETTING, SRC_POS, "Allocation of HYUNDAI bad block map Failed.");
  return memory;
}

void BBMgrHYUNDAI::SelectionSet() const {
  for (u32 blk : m_bbt_block) {
    m_FlashProgAPI_p->BlockEnableSet(BLOCK_OP_PROGRAM, blk, 1);
    ose::dbgprintf("%d devices set enabled for BBT program\n", static_cast<int>(blk));
  }
  m_FlashProgAPI_p->BlockEnableCommit();
  if (m_rba_blocks > 0) Selection::BlockRangeEnableSet(*this, BLOCK_OP_PROGRAM, m_bbt_block[0] - 1, m_usRBAStart, 0);
  m_FlashProgAPI_p->BlockEnableCommit();
}

void BBMgrHYUNDAI::BlockNumTranslate(u32 logBlk, u32 phys[MAX_SOCKET_NUM]) {
  if (logBlk >= m_dev_blocks) Fail(ALG_ERR_ADDRESS, SRC_POS, "");
  for (int dut = 0; dut < MAX_SOCKET_NUM; ++dut) phys[dut] = m_pBlockMap[dut][logBlk];
}

u32 BBMgrHYUNDAI::NumBlocksProgGet() { return m_dev_blocks; }

u32 BBMgrHYUNDAI::NumBlocksReadGet() { return NumBlocksProgGet(); }

bool BBMgrHYUNDAI::BadBlocksReadNotify() {
  if (BadBlockMgr::BadBlocksReadNotify()) return true;
  bool end = false;
  for (int dut = 0; dut < MAX_SOCKET_NUM; ++dut) {
    end |= MapBlocks(dut);
    BMPBufferGenerate(dut);
  }
  return end;
}

// True when the host ends the job over a socket whose user-area bad blocks the area cannot all replace.
bool BBMgrHYUNDAI::MapBlocks(int dut) {
  bool end = false;
  if (!ReplacementsAssign(dut)) {
    m_FlashProgAPI_p->EvtLogPost(bbm::Format("Not enough blocks for reserved %d on DUT%d \n",
                                             static_cast<int>(m_rba_blocks),
                                             static_cast<int>(ShownSocket(dut, SocketShown::Reversed)))
                                     .c_str());
    end = !m_FlashProgAPI_p->DUTFailReport(AlgorithmTypes::DEV_OP_DEVICE, static_cast<u8>(1u << dut), 0, 1);
  }
  u32* map = m_pBlockMap[dut].Get();
  for (u32 k = 0; k < m_dev_blocks; ++k) map[k] = m_uba_start + k;
  for (u32 j = 0; j < m_usBadBlkFound[dut]; ++j) {
    const BadBlkTable& entry = m_pBadBlkTable[dut][j];
    if (entry.dwBlkNum <= m_usRBAStart && entry.dwReplBlk != 0) map[entry.dwBlkNum] = entry.dwReplBlk;
  }
  TableBlocksCheck(dut);
  return end;
}

// The area is walked down from its top; a listed area block is passed over and counts as used. A user-area
// bad block the walk cannot serve keeps replacement 0 and its own block in the map.
bool BBMgrHYUNDAI::ReplacementsAssign(int dut) {
  const u32 top = m_bbt_block[0] - 1;
  u32 rank = 0;
  u32 lowestUsed = top + 1;
  bool served = true;
  for (u32 j = 0; j < m_usBadBlkFound[dut]; ++j) {
    BadBlkTable& entry = m_pBadBlkTable[dut][j];
    entry.dwReplBlk = 0;
    if (entry.dwBlkNum > m_usRBAStart) continue;
    const u32 repl = Translation::RankedPoolBlock(*this, dut, ++rank, top, Translation::PoolDirection::Downward);
    if (repl == kNoBlock || repl <= m_usRBAStart) {
      served = false;
      continue;
    }
    entry.dwReplBlk = repl;
    lowestUsed = repl;
    ose::dbgprintf("Skt#%d: fill a Replace Block of Invalid Block:: InvalidBlock#%d, RelocatedBlock#%d\n", dut,
                   static_cast<int>(entry.dwBlkNum), static_cast<int>(repl));
  }
  m_bad_blk_cnt[dut] = static_cast<u16>(top + 1 - lowestUsed);
  return served;
}

void BBMgrHYUNDAI::TableBlocksCheck(int dut) const {
  for (u32 j = 0; j < m_usBadBlkFound[dut]; ++j) {
    const u32 blk = m_pBadBlkTable[dut][j].dwBlkNum;
    if (!IsTableBlock(blk)) continue;
    m_FlashProgAPI_p->EvtLogPost(bbm::Format("Not enough blocks for bad block table area %d on DUT%d \n",
                                             static_cast<int>(blk),
                                             static_cast<int>(ShownSocket(dut, SocketShown::Reversed)))
                                     .c_str());
    m_FlashProgAPI_p->DUTFailReport(AlgorithmTypes::DEV_OP_DEVICE, static_cast<u8>(1u << dut), 0, 1);
  }
}

void BBMgrHYUNDAI::BMPBufferGenerate(int dut) {
  u8* page = m_pBBTPage[dut].Get();
  std::memset(page, 0xFF, m_page_bytes);
  hw::StoreBE16(page, kTag);
  hw::StoreLE16(page + 2, m_bad_blk_cnt[dut]);
  u32 at = kEntriesAt;
  for (u32 j = 0; j < m_usBadBlkFound[dut]; ++j) {
    const BadBlkTable& entry = m_pBadBlkTable[dut][j];
    if (IsTableBlock(entry.dwBlkNum)) continue;
    hw::StoreLE16(page + at, static_cast<u16>(entry.dwBlkNum));
    hw::StoreLE16(page + at + 2, static_cast<u16>(entry.dwReplBlk));
    at += kEntryBytes;
  }
  u8 spare[kSpareImageBytes];
  std::memset(spare, 0xFF, sizeof spare);
  SetSpareAreaValues(page, spare);
  // A spare area smaller than the 64-byte image takes only what it holds.
  std::memcpy(page + m_mainarea_sz_bytes, spare, std::min(kSpareImageBytes, m_spare_sz_bytes));
}

void BBMgrHYUNDAI::SetSpareAreaValues(u8* page, u8* spare) const { ecc::Calculate_ECC(page, spare + kEccAt); }

void BBMgrHYUNDAI::PageDataGet(u32 blk, u32 page, DATA_MODE_E& mode, u8* data[MAX_SOCKET_NUM],
                               ImagePageInfo& window) {
  BadBlockMgr::PageDataGet(blk, page, mode, data, window);
  mode = DATA_MODE_GANG;
  if (!IsTableBlock(blk) || page != 0) return;
  ose::dbgprintf("Map Block = %d\n", static_cast<int>(blk));
  mode = DATA_MODE_SET;
  for (int dut = 0; dut < MAX_SOCKET_NUM; ++dut) data[dut] = m_pBBTPage[dut].Get();
}
