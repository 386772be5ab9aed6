#include "schemes/fs/BBMgrDatalight_v3MVECC.h"

#include <algorithm>
#include <vector>

#include "SourcePos.h"
#include "bbm/SchemeRegistration.h"
#include "ecc/HammingSixByte.h"
#include "ose/Ose.h"

BB_SCHEME_REGISTRATION(Datalight_v3MVECC, "FlashFX Pro 3.0 with MarvelECC", "BBMgr_Datalight_v3_MVECC.cpp",
                       BBMgrDatalight_v3MVECC::kId, BBMgrDatalight_v3MVECC::Construct)

namespace {
constexpr char kSrcFile[] = "BBMgr_Datalight_v3_MVECC";
constexpr u32 kSectorBytes = 512;
constexpr u32 kCodeBytes = 6;
constexpr u32 kCodesFrom = 40;
}  // namespace

BBMgrDatalight_v3MVECC::BBMgrDatalight_v3MVECC(u32 devBlocks, u32 imgBlocks, u32 pagesPerBlock, u32 blkBadMax,
                                               u32 mainWords, u32 spareWords, FlashProgAPI* api, u8 busBits,
                                               u32 dieAvailStart, u32 dieImgStart, u32 dieAvailEnd, u32 dieImgEnd,
                                               u32 devMaxUserSize, u32 bbmarkOffset)
    : FlashFxMapScheme(devBlocks, imgBlocks, pagesPerBlock, blkBadMax, mainWords, spareWords, api, busBits,
                       dieAvailStart, dieImgStart, dieAvailEnd, dieImgEnd, devMaxUserSize, bbmarkOffset, kSrcFile) {}

BBMgrDatalight_v3MVECC::~BBMgrDatalight_v3MVECC() { ose::dbgprintf("BBMgrDatalight_v3MVECC: dtor\n"); }

// The sector codes must end inside the spare area.
void BBMgrDatalight_v3MVECC::Initialize() {
  FlashFxMapScheme::Initialize();
  const u32 needed = kCodesFrom + kCodeBytes * (MainBytes() / kSectorBytes);
  if (m_spare_sz_bytes < needed)
    FailF(ALG_ERR_SETTING, SRC_POS, "The sector ECCs need %u spare bytes, the device has %u", needed,
          m_spare_sz_bytes);
}

// The size checks come first, so that a walk never starts on a socket the reserved area cannot serve.
bool BBMgrDatalight_v3MVECC::BMPBufferGenerate() {
  std::vector<u32> map(flashfx::MapEntries(MainBytes()));
  for (int dut = 0; dut < MAX_SOCKET_NUM; ++dut) {
    if (ReserveCheck(dut)) return true;
    std::fill(map.begin(), map.end(), flashfx::kMapFree);
    Walk walk = {map.data(), 0};
    const u32 upper = TopWalk(dut, walk);
    ReplacementsWalk(dut, walk, upper);
    BmpPagesWrite(dut, map.data(), upper - 1);
    for (u32 copy = 0; copy < 2; ++copy) SectorCodesWrite(BmpPage(dut, copy));
  }
  return false;
}

// Listed blocks at the top, highest first: one right at the candidate is passed, one just below it is passed
// together with the good candidate above it.
u32 BBMgrDatalight_v3MVECC::TopWalk(int dut, Walk& walk) const {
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

void BBMgrDatalight_v3MVECC::ReplacementsWalk(int dut, Walk& walk, u32 upper) {
  s64 candidate = s64{upper} - 2;
  for (u32 j = 0; j < m_usBadBlkFound[dut] && m_pBadBlkTable[dut][j].dwBlkNum <= m_dwRBAStart; ++j, --candidate) {
    for (u32 i = m_usBadBlkFound[dut]; i-- > 0;)
      if (candidate >= m_dwRBAStart && m_pBadBlkTable[dut][i].dwBlkNum == candidate) {
        Mark(walk, flashfx::kMapReservedBad);
        --candidate;
      }
    BelowReserveCheck(dut, candidate);
    BadBlkTable& entry = m_pBadBlkTable[dut][j];
    entry.dwReplBlk = static_cast<u32>(candidate);
    if (entry.dwBlkNum < m_dwRBAStart) Mark(walk, flashfx::kMapReplaces | entry.dwBlkNum);
  }
}

// Entries go in walking order: each describes the block below the previous one.
void BBMgrDatalight_v3MVECC::Mark(Walk& walk, u32 value) const { walk.map[walk.next++] = value; }

// A socket whose walk would leave the reserved area ends the operation before an image block is handed out.
void BBMgrDatalight_v3MVECC::BelowReserveCheck(int dut, s64 blk) const {
  if (blk < m_dwRBAStart)
    FailF(ALG_ERR_SETTING, SRC_POS, "The reserved area cannot hold the block map and the replacements of DUT%u",
          ShownSocket(dut, SocketShown::Ordinal));
}

// Over the page as the bus sends it; on a 16-bit bus each pair of the code is stored exchanged.
void BBMgrDatalight_v3MVECC::SectorCodesWrite(u8* page) const {
  for (u32 sector = 0; sector < MainBytes() / kSectorBytes; ++sector) {
    u8 code[kCodeBytes];
    ecc::ECC_Monahans_6BYTE(page + kSectorBytes * sector, code, static_cast<u8>(m_dev_word_size));
    if (m_dev_word_size == 2)
      for (u32 b = 0; b < kCodeBytes; b += 2) std::swap(code[b], code[b + 1]);
    std::copy(code, code + kCodeBytes, page + MainBytes() + kCodesFrom + kCodeBytes * sector);
  }
}
