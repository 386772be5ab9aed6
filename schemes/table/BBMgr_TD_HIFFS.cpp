#include "schemes/table/BBMgr_TD_HIFFS.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "SourcePos.h"
#include "bbm/BbmText.h"
#include "bbm/SchemeRegistration.h"
#include "bbm/Selection.h"
#include "bbm/Translation.h"
#include "hw/ByteOrder.h"
#include "ose/Ose.h"
#include "schemes/table/ListedReplacement.h"
#include "schemes/table/ImageReach.h"

BB_SCHEME_REGISTRATION(TD_HIFFS, "MTK_MTD_MP", "BBMgr_TD_HIFFS.cpp", BBMgr_TD_HIFFS::kId, BBMgr_TD_HIFFS::Construct)

namespace {
constexpr char kSrcFile[] = "BBMgr_TD_HIFFS";
constexpr u32 kLimitMax = 120;
constexpr u32 kEntriesAt = 12;
constexpr u32 kEntryBytes = 4;
constexpr u32 kZerosAt = 492;
constexpr u32 kChecksumAt = 508;
constexpr u32 kCopyNumberAt = 4;
constexpr u8 kSignature[] = {0x0E, 0xC7, 0xB3, 0x5D};
constexpr u8 kMapBlockEntry = 0xFC;
constexpr u8 kBadBlockEntry = 0xF9;
// The entries of a limit of M cover M + 2 blocks and must end before the trailing zeros.
constexpr u32 kLimitThatFits = (kZerosAt - kEntriesAt) / kEntryBytes - 2;

u32 SectorChecksum(const u8* sector) {
  u32 sum = 0;
  for (u32 at = 0; at < kChecksumAt; at += 4) sum += hw::LoadLE32(sector + at);
  return sum;
}
}  // namespace

BBMgr_TD_HIFFS::~BBMgr_TD_HIFFS() { ose::dbgprintf("BBMgr_TD_HIFFS: dtor\n"); }

void BBMgr_TD_HIFFS::Initialize() {
  BadBlockMgr::Initialize();
  ose::dbgprintf("BBMgr_TD_HIFFS::Initialize()\n");
  if (m_mainarea_sz_bytes < kSectorBytes)
    FailF(ALG_ERR_CONFIG, SRC_POS, "A %u-byte main area cannot hold the 512-byte bad block map sector",
          m_mainarea_sz_bytes);
  for (int dut = 0; dut < MAX_SOCKET_NUM; ++dut) {
    for (auto* sector : {&m_pMapSector1[dut], &m_pMapSector2[dut]}) {
      if (*sector) continue;
      sector->reset(new (std::nothrow) u8[m_page_sz_bytes]);
      if (!*sector) Fail(ALG_ERR_SETTING, SRC_POS, "Allocation of the bad block map sector Failed.");
      std::memset(sector->get(), 0xFF, m_page_sz_bytes);
    }
  }
  LimitCheck();
  const u32 above = NumBlocksProgGet() - m_blk_bad_max;
  m_map_blk_1 = above - 1;
  m_map_blk_2 = above - 2;
  const std::string notice = bbm::Format(
      "The two sectors(#%d, #%d) of sector table are reserved as 'BBM map blocks' and there should be empty in your "
      "data file\n",
      static_cast<int>(m_map_blk_1), static_cast<int>(m_map_blk_2));
  MgrLogMsg(notice.c_str(), static_cast<int>(notice.size()));
  m_reserve_start = m_dev_blocks - m_blk_bad_max - 2;
  ImageCheck();
  SelectionSet();
}

void BBMgr_TD_HIFFS::LimitCheck() {
  if (m_blk_bad_max > kLimitMax) {
    m_FlashProgAPI_p->EvtLogPost(
        bbm::Format("ERROR: ONLY 120 bad blocks at maximum supported!, but currently m_blk_bad_max = #%d\n",
                    static_cast<int>(m_blk_bad_max))
            .c_str());
    Fail(ALG_ERR_SETTING, SRC_POS, "Too many bad block allowed");
  }
  if (m_blk_bad_max > kLimitThatFits)
    FailF(ALG_ERR_SETTING, SRC_POS, "Max bad blocks %u: the map sector holds the entries of %u at most",
          m_blk_bad_max, kLimitThatFits);
  if (u64{m_blk_bad_max} + 2 >= NumBlocksProgGet())
    FailF(ALG_ERR_SETTING, SRC_POS, "Max bad blocks %u leave no room for the map blocks in %u blocks", m_blk_bad_max,
          NumBlocksProgGet());
}

// The host hands out pages of the image only, so the map sectors are programmed only when it reaches them.
void BBMgr_TD_HIFFS::ImageCheck() const {
  const u64 blockBytes = u64{m_pages_per_blk} * m_page_sz_bytes;
  const u64 imageBytes = table::ImageBytesGet(m_FlashProgAPI_p);
  if (imageBytes <= blockBytes * std::max(m_map_blk_1, m_map_blk_2))
    FailF(ALG_ERR_SETTING, SRC_POS, "Image of %llu bytes ends before the BBM map blocks %u and %u",
          static_cast<unsigned long long>(imageBytes), m_map_blk_1, m_map_blk_2);
}

// The image's blocks inside the reserve, but for the map blocks, would land on replacement blocks.
void BBMgr_TD_HIFFS::SelectionSet() {
  for (u32 blk : {m_map_blk_1, m_map_blk_2}) m_FlashProgAPI_p->BlockEnableSet(BLOCK_OP_PROGRAM, blk, 1);
  m_FlashProgAPI_p->BlockEnableCommit();
  const u32 programmed = NumBlocksProgGet();
  const u32 firstLeftOut = std::max(m_reserve_start, std::max(m_map_blk_1, m_map_blk_2) + 1);
  if (firstLeftOut >= programmed) return;
  Selection::BlockRangeEnableSet(*this, BLOCK_OP_PROGRAM, programmed - 1, firstLeftOut, 0);
  m_FlashProgAPI_p->BlockEnableCommit();
}

void BBMgr_TD_HIFFS::BlockNumTranslate(u32 logBlk, u32 phys[MAX_SOCKET_NUM]) {
  if (logBlk >= NumBlocksProgGet()) Fail(ALG_ERR_ADDRESS, SRC_POS, "");
  for (int dut = 0; dut < MAX_SOCKET_NUM; ++dut) {
    phys[dut] = table::ListedReplacement(m_pBadBlkTable[dut].get(), m_usBadBlkFound[dut], logBlk);
    if (logBlk == m_map_blk_1) phys[dut] = m_Map_PhyBlk_1[dut];
    if (logBlk == m_map_blk_2) phys[dut] = m_Map_PhyBlk_2[dut];
    if (phys[dut] >= m_dev_blocks) Fail(ALG_ERR_ADDRESS, SRC_POS, "");
  }
}

u32 BBMgr_TD_HIFFS::NumBlocksProgGet() { return std::min(m_img_blocks, m_dev_blocks); }

u32 BBMgr_TD_HIFFS::NumBlocksReadGet() { return NumBlocksProgGet(); }

void BBMgr_TD_HIFFS::PageDataGet(u32 blk, u32 page, DATA_MODE_E& mode, u8* data[MAX_SOCKET_NUM],
                                 ImagePageInfo& window) {
  BadBlockMgr::PageDataGet(blk, page, mode, data, window);
  mode = DATA_MODE_GANG;
  if (page != 0 || (blk != m_map_blk_1 && blk != m_map_blk_2)) return;
  mode = DATA_MODE_SET;
  for (int dut = 0; dut < MAX_SOCKET_NUM; ++dut)
    data[dut] = (blk == m_map_blk_1 ? m_pMapSector1[dut] : m_pMapSector2[dut]).get();
}

bool BBMgr_TD_HIFFS::BadBlocksReadNotify() {
  if (BadBlockMgr::BadBlocksReadNotify()) return true;
  Translation::SkipWalk(*this, m_reserve_start + 1, m_Map_PhyBlk_1, m_reserve_start, 0);
  Translation::SkipWalk(*this, m_reserve_start, m_Map_PhyBlk_2, m_reserve_start, 0);
  ose::dbgprintf("m_Map_PhyBlk_1[dut 0 ~ 3] = 0x%X, 0x%X, 0x%X, 0x%X\n", m_Map_PhyBlk_1[0], m_Map_PhyBlk_1[1],
                 m_Map_PhyBlk_1[2], m_Map_PhyBlk_1[3]);
  ose::dbgprintf("m_Map_PhyBlk_2[dut 0 ~ 3] = 0x%X, 0x%X, 0x%X, 0x%X\n", m_Map_PhyBlk_2[0], m_Map_PhyBlk_2[1],
                 m_Map_PhyBlk_2[2], m_Map_PhyBlk_2[3]);
  for (int dut = 0; dut < MAX_SOCKET_NUM; ++dut) SocketMapBuild(dut);
  return false;
}

void BBMgr_TD_HIFFS::SocketMapBuild(int dut) {
  u8* copy2 = m_pMapSector2[dut].get();
  std::memcpy(copy2, kSignature, sizeof kSignature);
  copy2[kCopyNumberAt] = 1;
  std::memset(copy2 + kCopyNumberAt + 1, 0, kEntriesAt - kCopyNumberAt - 1);
  std::memset(copy2 + kEntriesAt, 0xFF, kZerosAt - kEntriesAt);
  for (u32 e = 0; e < m_blk_bad_max + 2; ++e) copy2[kEntriesAt + kEntryBytes * e + 3] = 0;
  ReplacementsAssign(dut, copy2);
  std::memset(copy2 + kZerosAt, 0, kChecksumAt - kZerosAt);
  const u32 checksum = SectorChecksum(copy2);
  hw::StoreLE32(copy2 + kChecksumAt, checksum);
  u8* copy1 = m_pMapSector1[dut].get();
  std::memcpy(copy1, copy2, kSectorBytes);
  copy1[kCopyNumberAt] = 0;
  hw::StoreLE32(copy1 + kChecksumAt, checksum - 1);
}

// The base checks keep a list to the limit, and every listed block takes one reserve block (its own or a
// replacement), so the two map blocks and all replacements stay inside the limit + 2 reserve blocks.
void BBMgr_TD_HIFFS::ReplacementsAssign(int dut, u8* sector) {
  Entry(sector, m_Map_PhyBlk_1[dut])[0] = kMapBlockEntry;
  Entry(sector, m_Map_PhyBlk_2[dut])[0] = kMapBlockEntry;
  u32 rank = 0;
  for (u32 j = 0; j < m_usBadBlkFound[dut]; ++j) {
    BadBlkTable& entry = m_pBadBlkTable[dut][j];
    if (entry.dwBlkNum >= m_reserve_start) {
      entry.dwReplBlk = entry.dwBlkNum;
      Entry(sector, entry.dwBlkNum)[0] = kBadBlockEntry;
      continue;
    }
    entry.dwReplBlk =
        Translation::RankedPoolBlock(*this, dut, ++rank, m_dev_blocks - 1, Translation::PoolDirection::Downward);
    u8* slot = Entry(sector, entry.dwReplBlk);
    slot[0] = static_cast<u8>(entry.dwBlkNum);
    slot[1] = static_cast<u8>(entry.dwBlkNum >> 8);
    slot[2] = static_cast<u8>(entry.dwBlkNum >> 16);
  }
}

u8* BBMgr_TD_HIFFS::Entry(u8* sector, u32 blk) const {
  return sector + kEntriesAt + kEntryBytes * (blk - m_reserve_start);
}
