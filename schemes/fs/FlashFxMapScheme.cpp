#include "schemes/fs/FlashFxMapScheme.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "alg/LM_Phapi.h"
#include "bbm/BbmText.h"
#include "bbm/SchemeChecks.h"

namespace {
// The reserve is this share of the device, in 1/1024.
constexpr u32 kReservePer1024 = 24;
constexpr u32 kBmpCopies = 2;
constexpr u32 kMarkCodes = 7;
constexpr u32 kMarkedWords[] = {0, 2};
}  // namespace

#define SCHEME_POS static_cast<u16>(__LINE__), m_srcFile

FlashFxMapScheme::FlashFxMapScheme(u32 devBlocks, u32 imgBlocks, u32 pagesPerBlock, u32 blkBadMax, u32 mainWords,
                                   u32 spareWords, FlashProgAPI* api, u8 busBits, u32 dieAvailStart, u32 dieImgStart,
                                   u32 dieAvailEnd, u32 dieImgEnd, u32 devMaxUserSize, u32 bbmarkOffset,
                                   const char* srcFile)
    : BadBlockMgr(devBlocks, imgBlocks, pagesPerBlock, blkBadMax, mainWords, spareWords, api, busBits, dieAvailStart,
                  dieImgStart, dieAvailEnd, dieImgEnd, devMaxUserSize, bbmarkOffset),
      m_srcFile(srcFile),
      m_dwLastBlock(devBlocks - 1) {}

void FlashFxMapScheme::Initialize() {
  MapAreaSetUp();
  if (HasSpecialBBmark()) SpecialMarkBuild();
  const u64 userBytes = u64{m_page_size + m_spare_sz_words} * m_dev_word_size * m_dwBMPBlock * m_pages_per_blk;
  m_FlashProgAPI_p->EvtLogPost(
      bbm::Format("Max user data size = %llu bytes", static_cast<unsigned long long>(userBytes)).c_str());
}

u32 FlashFxMapScheme::ReserveBlocks() const { return static_cast<u32>(u64{m_dev_blocks} * kReservePer1024 / 1024); }

flashfx::BmpHeader FlashFxMapScheme::MapHeader() const {
  return {m_dwRBAStart, flashfx::BlockSizeCode(MainBytes() * m_pages_per_blk), m_dwRBASize};
}

void FlashFxMapScheme::MapAreaSetUp() {
  m_blk_bad_max = ReserveBlocks();
  BadBlockMgr::Initialize();
  std::fill_n(m_usBadBlkFound, MAX_SOCKET_NUM, 0u);
  m_dwPageBytes = (m_page_size + m_spare_sz_words) * m_dev_word_size;
  for (auto& copies : m_pBMPBuf)
    for (auto& page : copies) page.reset(new u8[m_dwPageBytes]);
  m_pBlankPage.reset(new u8[m_dwPageBytes]);
  std::memset(m_pBlankPage.get(), 0xFF, m_dwPageBytes);
  m_dwRBAStart = m_dev_blocks - m_blk_bad_max;
  m_dwRBASize = m_blk_bad_max;
  AreaChecks();
  m_dwBMPBlock = m_img_blocks - m_dwRBASize;
  for (u32 copy = 0; copy < kBmpCopies; ++copy)
    m_FlashProgAPI_p->BlockEnableSet(BLOCK_OP_PROGRAM, m_dwBMPBlock + copy, 1);
  m_FlashProgAPI_p->BlockEnableCommit();
}

// A reserve larger than the image would wrap the map blocks' place, and one larger than the map would put
// entries past the page.
void FlashFxMapScheme::AreaChecks() const {
  using Checks = SchemeChecks;
  Checks::RBA_UBA_Check(*this, {m_dwRBAStart, m_dwRBASize, 0, 0},
                        Checks::RBA_UBA_IMAGE_IN_DEVICE | Checks::RBA_UBA_UBA_IN_DEVICE |
                            Checks::RBA_UBA_RBA_IN_DEVICE | Checks::RBA_UBA_UBA_OUTSIDE_RBA);
  if (m_dwRBASize > m_img_blocks)
    FailF(ALG_ERR_SETTING, SCHEME_POS, "The reserved area of %u blocks exceeds the image's %u blocks", m_dwRBASize,
          m_img_blocks);
  const u32 entries = flashfx::MapEntries(MainBytes());
  if (m_dwRBASize > entries)
    FailF(ALG_ERR_SETTING, SCHEME_POS, "The reserved area of %u blocks exceeds the block map's %u entries", m_dwRBASize,
          entries);
}

// Only a 16-bit bus gets a table: the good-mark byte 1 of words 0 and 2.
void FlashFxMapScheme::SpecialMarkBuild() {
  u16* table = m_mark.Storage(*this, kMarkCodes);
  std::fill_n(table, kMarkCodes - 1, static_cast<u16>(SBBM_NO_CHECK));
  table[kMarkCodes - 1] = SBBM_END;
  for (u32 word : kMarkedWords) table[word] = SBBM_BYTE1_FF_GOOD;
}

bool FlashFxMapScheme::HasSpecialBBmark() { return m_dev_word_size == 2; }

u16* FlashFxMapScheme::GetSpecialBBmark() { return m_mark.Codes(); }

u32 FlashFxMapScheme::NumBlocksProgGet() { return m_dwBMPBlock + kBmpCopies; }

// The map blocks are programmed and verified, never read back.
u32 FlashFxMapScheme::NumBlocksReadGet() { return m_dwBMPBlock; }

void FlashFxMapScheme::BlockNumTranslate(u32 logBlk, u32 phys[MAX_SOCKET_NUM]) {
  for (int dut = 0; dut < MAX_SOCKET_NUM; ++dut) {
    if (logBlk >= m_dwBMPBlock) {
      phys[dut] = m_dwBMPPhyBlock[dut] + (logBlk - m_dwBMPBlock);
      continue;
    }
    phys[dut] = logBlk;
    for (u32 i = 0; i < m_usBadBlkFound[dut]; ++i)
      if (m_pBadBlkTable[dut][i].dwBlkNum == logBlk) {
        phys[dut] = m_pBadBlkTable[dut][i].dwReplBlk;
        break;
      }
  }
}

void FlashFxMapScheme::PageDataGet(u32 blk, u32 page, DATA_MODE_E& mode, u8* data[MAX_SOCKET_NUM],
                                   ImagePageInfo& window) {
  if (blk < m_dwBMPBlock) {
    BadBlockMgr::PageDataGet(blk, page, mode, data, window);
    return;
  }
  const u32 copy = blk - m_dwBMPBlock;
  if (copy >= kBmpCopies) ExcErrorMsg(ALG_ERR_ASSERT, SCHEME_POS, "assert failed: bmp_copy<2 && bmp_copy>=0");
  if (page != 0) {
    mode = DATA_MODE_GANG;
    std::fill_n(data, MAX_SOCKET_NUM, m_pBlankPage.get());
    return;
  }
  mode = DATA_MODE_SET;
  for (int dut = 0; dut < MAX_SOCKET_NUM; ++dut) data[dut] = m_bmpReady[dut] ? BmpPage(dut, copy) : nullptr;
}

bool FlashFxMapScheme::BadBlocksReadNotify() { return BadBlockMgr::BadBlocksReadNotify() || MapPagesBuild(); }

bool FlashFxMapScheme::MapPagesBuild() {
  std::fill_n(m_bmpReady, MAX_SOCKET_NUM, false);
  std::fill_n(m_dwBMPPhyBlock, MAX_SOCKET_NUM, m_dev_blocks - kBmpCopies);
  return BMPBufferGenerate();
}

bool FlashFxMapScheme::ReserveCheck(int dut) {
  const u32 n = m_usBadBlkFound[dut];
  const u32 shown = ShownSocket(dut, SocketShown::Ordinal);
  bool end = false;
  if (n > m_blk_bad_max || u64{n} + 2 > m_dwRBASize)
    end = SocketFailReport(dut, "Reserved block array too small, need:%d blocks on DUT%d \n", n, shown);
  if (u64{n} + 2 > flashfx::MapEntries(MainBytes()))
    end = SocketFailReport(dut, "Map table is too small for %d blocks on DUT%d \n", n, shown) || end;
  return end;
}

bool FlashFxMapScheme::NoBmpPairReport(int dut) {
  return SocketFailReport(dut, "No two free reserved blocks for the block map on DUT%d \n",
                          ShownSocket(dut, SocketShown::Ordinal));
}

void FlashFxMapScheme::BmpPagesWrite(int dut, const u32* map, u32 bmpBlock) {
  const flashfx::BmpShape shape = {MainBytes(), m_dwPageBytes, m_dev_word_size};
  const flashfx::BmpHeader header = MapHeader();
  for (u32 copy = 0; copy < kBmpCopies; ++copy) flashfx::BmpPageWrite(BmpPage(dut, copy), shape, header, map, copy);
  m_dwBMPPhyBlock[dut] = bmpBlock;
  m_bmpReady[dut] = true;
}

// The size checks come first, so that a walk never starts on a socket the reserved area cannot serve.
bool FlashFxMapScheme::WalkedMapPagesBuild(u32 areaStart, ReplacedEntry entryOf) {
  std::vector<u32> map(flashfx::MapEntries(MainBytes()));
  for (int dut = 0; dut < MAX_SOCKET_NUM; ++dut) {
    if (ReserveCheck(dut)) return true;
    std::fill(map.begin(), map.end(), flashfx::kMapFree);
    Walk walk = {map.data(), 0};
    const u32 upper = TopWalk(dut, walk);
    ReplacementsWalk(dut, walk, upper, areaStart, entryOf);
    BmpPagesWrite(dut, map.data(), upper - 1);
  }
  return false;
}

u32 FlashFxMapScheme::TopWalk(int dut, Walk& walk) const {
  u32 upper = m_dwLastBlock;
  for (u32 i = m_usBadBlkFound[dut]; i-- > 0;) {
    const u32 blk = m_pBadBlkTable[dut][i].dwBlkNum;
    const u32 passed = blk == upper ? 1 : blk + 1 == upper ? 2 : 0;
    if (passed == 0) break;
    for (u32 p = 0; p < passed; ++p) Mark(walk, flashfx::kMapReservedBad);
    upper -= passed;
  }
  BelowReserveCheck(dut, s64{upper} - 1);
  Mark(walk, flashfx::kMapBmpBlock);
  Mark(walk, flashfx::kMapBmpBlock);
  return upper;
}

void FlashFxMapScheme::ReplacementsWalk(int dut, Walk& walk, u32 upper, u32 areaStart, ReplacedEntry entryOf) {
  s64 candidate = s64{upper} - 2;
  for (u32 j = 0; j < m_usBadBlkFound[dut] && m_pBadBlkTable[dut][j].dwBlkNum <= m_dwRBAStart; ++j) {
    BadBlkTable& entry = m_pBadBlkTable[dut][j];
    if (entry.dwBlkNum < areaStart) continue;
    for (u32 i = m_usBadBlkFound[dut]; i-- > 0;)
      if (candidate >= m_dwRBAStart && m_pBadBlkTable[dut][i].dwBlkNum == candidate) {
        Mark(walk, flashfx::kMapReservedBad);
        --candidate;
      }
    BelowReserveCheck(dut, candidate);
    entry.dwReplBlk = static_cast<u32>(candidate--);
    if (entry.dwBlkNum < m_dwRBAStart) Mark(walk, entryOf(entry.dwBlkNum, areaStart));
  }
}

// A socket whose walk would leave the reserved area ends the operation before an image block is handed out.
void FlashFxMapScheme::BelowReserveCheck(int dut, s64 blk) const {
  if (blk < m_dwRBAStart)
    FailF(ALG_ERR_SETTING, SCHEME_POS, "The reserved area cannot hold the block map and the replacements of DUT%u",
          ShownSocket(dut, SocketShown::Ordinal));
}
