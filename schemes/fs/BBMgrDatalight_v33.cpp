#include "schemes/fs/BBMgrDatalight_v33.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "SourcePos.h"
#include "bbm/BbmText.h"
#include "bbm/SchemeRegistration.h"
#include "ecc/Crc.h"
#include "hw/ByteOrder.h"
#include "ose/Ose.h"

BB_SCHEME_REGISTRATION(Datalight_v33, "Datalight FlashFX Pro 3.3", "BBMgr_Datalight_v33.cpp", BBMgrDatalight_v33::kId,
                       BBMgrDatalight_v33::Construct)

namespace {
constexpr char kSrcFile[] = "BBMgr_Datalight_v33";
constexpr u32 kReservePer1024 = 24;
constexpr u32 kHeaderBlocks = 2;
constexpr u32 kTableAt = 48;
constexpr u32 kCrcAt = 44;
constexpr u32 kHeaderBlockFlag = 0x10000000u;
constexpr char kMemoryText[] = "NO enough memory gotten\n";
}  // namespace

BBMgrDatalight_v33::BBMgrDatalight_v33(u32 devBlocks, u32 imgBlocks, u32 pagesPerBlock, u32 blkBadMax, u32 mainWords,
                                       u32 spareWords, FlashProgAPI* api, u8 busBits, u32 dieAvailStart,
                                       u32 dieImgStart, u32 dieAvailEnd, u32 dieImgEnd, u32 devMaxUserSize,
                                       u32 bbmarkOffset)
    : BadBlockMgr(devBlocks, imgBlocks, pagesPerBlock, blkBadMax, mainWords, spareWords, api, busBits, dieAvailStart,
                  dieImgStart, dieAvailEnd, dieImgEnd, devMaxUserSize, bbmarkOffset) {
  std::fill_n(m_HeaderPhyBlock, MAX_SOCKET_NUM, devBlocks - 2);
  std::fill_n(m_HeaderPhyBlockNext, MAX_SOCKET_NUM, devBlocks - 1);
}

BBMgrDatalight_v33::~BBMgrDatalight_v33() { ose::dbgprintf("BBMgrDatalight_v33: dtor\n"); }

void BBMgrDatalight_v33::Log(const std::string& line) { MgrLogMsg(line.c_str(), static_cast<int>(line.size())); }

void BBMgrDatalight_v33::Initialize() {
  u32 reserve = static_cast<u32>(u64{m_dev_blocks} * kReservePer1024 / 1024);
  u32 allowed = 0;
  if (m_FlashProgAPI_p->SFValueGet("BB: max allowed", &allowed) && allowed < m_dev_blocks) reserve = allowed;
  m_blk_bad_max = reserve;
  m_ReservedAreaBlocks = reserve + kHeaderBlocks;
  m_dwSerialNumber = 0;
  m_FlashProgAPI_p->SFValueGet("Serial Number", &m_dwSerialNumber);
  BadBlockMgr::Initialize();
  m_dwBMPSize = kTableAt + 4 * m_ReservedAreaBlocks;
  // The header block and the image blocks it stands among must exist, and the table must fit the block.
  if (m_img_blocks < kHeaderBlocks || m_img_blocks > m_dev_blocks || m_ReservedAreaBlocks > m_dev_blocks)
    FailF(ALG_ERR_SETTING, SRC_POS, "The image's %u blocks and the reserve of %u blocks do not fit the device's %u",
          m_img_blocks, reserve, m_dev_blocks);
  if (HeaderPages() > m_pages_per_blk)
    FailF(ALG_ERR_SETTING, SRC_POS, "The bad block header needs %u pages, a block has %u", HeaderPages(),
          m_pages_per_blk);
  for (int dut = 0; dut < MAX_SOCKET_NUM; ++dut) {
    m_pHeaderBuf[dut].reset(new u8[m_dwBMPSize + m_page_sz_bytes]);
    m_pHeaderPage[dut].reset(new u8[m_page_sz_bytes]);
    std::memset(m_pHeaderBuf[dut].get(), 0xFF, m_dwBMPSize + m_page_sz_bytes);
    std::memset(m_pHeaderPage[dut].get(), 0xFF, m_page_sz_bytes);
  }
  if (m_img_blocks < m_dev_blocks)
    Log(
        bbm::Format("WARNNING!!!!Only #%d blocks had been supported by the algo while this chips has #%d blocks, "
                    "Please note the block#%dth within your data file have to be empty, otherwise this BBM CANNOT work "
                    "properly!\n",
                    m_img_blocks, m_dev_blocks, m_img_blocks - 2));
  Log(
      bbm::Format("Please note the blocks from #%d to #%d of data file will be truncated as this is bad block reserved "
                  "area!\n",
                  m_dev_blocks - m_blk_bad_max, m_dev_blocks - 1));
  ProgrammedBlocksSelect();
  Log("Please NOTE that LOAD FROM MASTER with this BBM might cannot work!\n");
}

// The header, its table and the rest of the page they end in.
u32 BBMgrDatalight_v33::HeaderPages() const { return m_dwBMPSize / MainBytes() + 1; }

// The image blocks in the reserved area are not written; the header block always is.
void BBMgrDatalight_v33::ProgrammedBlocksSelect() const {
  for (u32 k = 0; k < m_blk_bad_max; ++k) {
    const u32 blk = m_dev_blocks - 1 - k;
    if (blk < m_img_blocks && blk != m_img_blocks - 2) m_FlashProgAPI_p->BlockEnableSet(BLOCK_OP_PROGRAM, blk, 0);
  }
  m_FlashProgAPI_p->BlockEnableSet(BLOCK_OP_PROGRAM, m_img_blocks - 2, 1);
  m_FlashProgAPI_p->BlockEnableCommit();
}

u32 BBMgrDatalight_v33::NumBlocksProgGet() { return m_img_blocks; }

u32 BBMgrDatalight_v33::NumBlocksReadGet() { return NumBlocksProgGet(); }

void BBMgrDatalight_v33::BlockNumTranslate(u32 logBlk, u32 phys[MAX_SOCKET_NUM]) {
  for (int dut = 0; dut < MAX_SOCKET_NUM; ++dut) {
    phys[dut] = logBlk;
    if (logBlk == m_img_blocks - 2) {
      phys[dut] = m_HeaderPhyBlock[dut];
      continue;
    }
    for (u32 i = 0; i < m_usBadBlkFound[dut]; ++i)
      if (m_pBadBlkTable[dut][i].dwBlkNum == logBlk) {
        phys[dut] = m_pBadBlkTable[dut][i].dwReplBlk;
        break;
      }
  }
}

bool BBMgrDatalight_v33::BadBlocksReadNotify() {
  if (BadBlockMgr::BadBlocksReadNotify()) return true;
  std::fill_n(m_headerReady, MAX_SOCKET_NUM, false);
  for (int dut = 0; dut < MAX_SOCKET_NUM; ++dut) {
    if (HeaderBlocksPlace(dut)) return true;
    ReplacementsPlace(dut);
  }
  return BMPBufferGenerate() != 0;
}

u32 BBMgrDatalight_v33::BelowListed(int dut, u32 from, bool& moved) const {
  moved = false;
  for (bool matched = true; matched && from > 0;) {
    matched = false;
    for (u32 i = 0; i < m_usBadBlkFound[dut]; ++i)
      if (m_pBadBlkTable[dut][i].dwBlkNum == from && from > 0) {
        --from;
        matched = moved = true;
      }
  }
  return from;
}

// A socket whose header blocks cannot be found in the reserved area is reported and gets no header pages.
bool BBMgrDatalight_v33::HeaderBlocksPlace(int dut) {
  const u32 first = m_dev_blocks - m_blk_bad_max;
  bool moved = false;
  m_HeaderPhyBlockNext[dut] = BelowListed(dut, m_dev_blocks - 1, moved);
  if (moved && m_HeaderPhyBlockNext[dut] <= first)
    return SocketFailReport(dut, "FAILED to found m_HeaderPhyBlockNext at dut%d", dut);
  m_HeaderPhyBlock[dut] = BelowListed(dut, m_HeaderPhyBlockNext[dut] - 1, moved);
  if (moved && m_HeaderPhyBlock[dut] < first)
    return SocketFailReport(dut, "FAILED to found m_HeaderPhyBlock at dut%d", dut);
  m_headerReady[dut] = true;
  return false;
}

// From the top down, the blocks of the header and the listed blocks passed; a listed block of the reserved area,
// its lowest block included, stands for itself. A replacement below the reserved area would land on image data: the
// operation ends.
void BBMgrDatalight_v33::ReplacementsPlace(int dut) {
  const u32 first = m_dev_blocks - m_blk_bad_max;
  s64 candidate = m_dev_blocks;
  for (u32 j = 0; j < m_usBadBlkFound[dut]; ++j) {
    BadBlkTable& entry = m_pBadBlkTable[dut][j];
    if (entry.dwBlkNum >= first) {
      entry.dwReplBlk = entry.dwBlkNum;
      continue;
    }
    --candidate;
    for (s64 before = -1; before != candidate;) {
      before = candidate;
      if (candidate == m_HeaderPhyBlockNext[dut]) --candidate;
      if (candidate == m_HeaderPhyBlock[dut]) --candidate;
      for (u32 i = m_usBadBlkFound[dut]; i-- > 0;)
        if (m_pBadBlkTable[dut][i].dwBlkNum == candidate) --candidate;
    }
    if (candidate < first)
      FailF(ALG_ERR_SETTING, SRC_POS, "The reserved area cannot hold the replacements of DUT%u",
            ShownSocket(dut, SocketShown::Ordinal));
    entry.dwReplBlk = static_cast<u32>(candidate);
  }
}

int BBMgrDatalight_v33::BMPBufferGenerate() {
  for (int dut = 0; dut < MAX_SOCKET_NUM; ++dut) {
    if (!m_pHeaderBuf[dut]) Fail(ALG_ERR_SETTING, SRC_POS, kMemoryText);
    if (m_headerReady[dut]) HeaderWrite(dut);
  }
  return 0;
}

void BBMgrDatalight_v33::HeaderWrite(int dut) {
  u8* header = m_pHeaderBuf[dut].get();
  std::memset(header, 0xFF, m_dwBMPSize + m_page_sz_bytes);
  std::memcpy(header, "dBBM5.00", 8);
  u8 sizeShift = 1;
  while ((u64{1} << sizeShift) < MainBytes()) ++sizeShift;
  hw::StoreLE32(header + 8, m_dwSerialNumber);
  hw::StoreLE32(header + 12, 12);
  hw::StoreLE16(header + 16, static_cast<u16>(m_pages_per_blk));
  header[18] = sizeShift;
  header[19] = 0;
  hw::StoreLE16(header + 20, static_cast<u16>(m_ReservedAreaBlocks));
  hw::StoreLE16(header + 22, 0);
  hw::StoreLE32(header + 24, m_dev_blocks - m_ReservedAreaBlocks);
  hw::StoreLE32(header + 28, m_ReservedAreaBlocks);
  hw::StoreLE32(header + 32, 1);
  hw::StoreLE32(header + 36, m_HeaderPhyBlockNext[dut] & 0x00FFFFFFu);
  hw::StoreLE32(header + 40, 0);
  hw::StoreLE32(header + kCrcAt, 0);
  const auto entryAt = [&](u32 blk) { return header + kTableAt + 4 * (m_dev_blocks - 1 - blk); };
  for (u32 i = 0; i < m_usBadBlkFound[dut]; ++i)
    hw::StoreLE32(entryAt(m_pBadBlkTable[dut][i].dwReplBlk), m_pBadBlkTable[dut][i].dwBlkNum & 0x0FFFFFFFu);
  for (u32 blk : {m_HeaderPhyBlockNext[dut], m_HeaderPhyBlock[dut]})
    hw::StoreLE32(entryAt(blk), kHeaderBlockFlag | blk);
  hw::StoreLE32(header + kCrcAt, ecc::CalcCRC32(header, m_dwBMPSize));
  BBMgr_SwapEndian(header, m_dwBMPSize, nullptr, 0);
}

void BBMgrDatalight_v33::PageDataGet(u32 blk, u32 page, DATA_MODE_E& mode, u8* data[MAX_SOCKET_NUM],
                                     ImagePageInfo& window) {
  BadBlockMgr::PageDataGet(blk, page, mode, data, window);
  if (blk != m_img_blocks - 2 || page >= HeaderPages()) return;
  mode = DATA_MODE_SET;
  const u8* image = data[0];
  for (int dut = 0; dut < MAX_SOCKET_NUM; ++dut) {
    if (!m_headerReady[dut]) {
      data[dut] = nullptr;
      continue;
    }
    u8* out = m_pHeaderPage[dut].get();
    std::memcpy(out, image, m_page_sz_bytes);
    std::memcpy(out, m_pHeaderBuf[dut].get() + page * MainBytes(), MainBytes());
    data[dut] = out;
  }
}
