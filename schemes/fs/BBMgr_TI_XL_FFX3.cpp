#include "schemes/fs/BBMgr_TI_XL_FFX3.h"

#include <algorithm>

#include "SourcePos.h"
#include "bbm/BbmText.h"
#include "bbm/SchemeRegistration.h"
#include "bbm/Translation.h"
#include "ose/Ose.h"

BB_SCHEME_REGISTRATION(TI_XL_FFX3, "TI X-Loader and FFX3.0", "BBMgr_TI_XL_FFX3.cpp", BBMgr_TI_XL_FFX3::kId,
                       BBMgr_TI_XL_FFX3::Construct)

namespace {
constexpr char kSrcFile[] = "BBMgr_TI_XL_FFX3";
}  // namespace

BBMgr_TI_XL_FFX3::BBMgr_TI_XL_FFX3(u32 devBlocks, u32 imgBlocks, u32 pagesPerBlock, u32 blkBadMax, u32 mainWords,
                                   u32 spareWords, FlashProgAPI* api, u8 busBits, u32 dieAvailStart, u32 dieImgStart,
                                   u32 dieAvailEnd, u32 dieImgEnd, u32 devMaxUserSize, u32 bbmarkOffset)
    : FlashFxMapScheme(devBlocks, imgBlocks, pagesPerBlock, blkBadMax, mainWords, spareWords, api, busBits,
                       dieAvailStart, dieImgStart, dieAvailEnd, dieImgEnd, devMaxUserSize, bbmarkOffset, kSrcFile) {}

BBMgr_TI_XL_FFX3::~BBMgr_TI_XL_FFX3() { ose::dbgprintf("BBMgr_TI_XL_FFX3: dtor\n"); }

// The device's own bad-block limit.
u32 BBMgr_TI_XL_FFX3::ReserveBlocks() const { return m_blk_bad_max; }

// The file system's size less its share for replacements, the block's main-area words, that share.
flashfx::BmpHeader BBMgr_TI_XL_FFX3::MapHeader() const {
  const u32 fsBlocks = m_dev_blocks - m_dwFSStart;
  const u32 fsReserve = static_cast<u32>(u64{fsBlocks} * 3 / 128);
  return {fsBlocks - fsReserve, (m_page_size * m_pages_per_blk) & 0xFFFFu, fsReserve};
}

bool BBMgr_TI_XL_FFX3::HasSpecialBBmark() { return false; }

void BBMgr_TI_XL_FFX3::Initialize() {
  MapAreaSetUp();
  PartitionsRead();
  PartitionsCheck();
  m_dwImg1Pad = m_dwImg2Start - m_dwImg1Start - m_dwImg1Size;
  m_dwImg2Pad = m_dwFSStart - m_dwImg2Start - m_dwImg2Size;
  for (auto& table : m_pMapTable)
    if (!table) table = HostMemGet<u32>(m_dev_blocks);
  PaddingDeselect();
}

void BBMgr_TI_XL_FFX3::PartitionsRead() {
  const struct {
    const char* name;
    u32* value;
  } kSettings[] = {{"TI Parition: 1st Image Start Block", &m_dwImg1Start},
                   {"TI Partition: 2nd Image Start Block", &m_dwImg2Start},
                   {"TI Partition: FS Image Start Block", &m_dwFSStart},
                   {"TI Partition: 1st Image Code Size (blocks)", &m_dwImg1Size},
                   {"TI Partition: 2nd Image Code Size (blocks)", &m_dwImg2Size}};
  for (const auto& setting : kSettings) m_FlashProgAPI_p->SFValueGet(setting.name, setting.value);
  m_FlashProgAPI_p->EvtLogPost(
      bbm::Format("1st ptn, start at blk #%d, total #%d blks\n", m_dwImg1Start, m_dwImg1Size).c_str());
  m_FlashProgAPI_p->EvtLogPost(
      bbm::Format("2nd ptn, start at blk #%d, total #%d blks\n", m_dwImg2Start, m_dwImg2Size).c_str());
  m_FlashProgAPI_p->EvtLogPost(bbm::Format("FFX ptn, start at blk #%d\n", m_dwFSStart).c_str());
}

// An image larger than its partition would wrap its padding, and a file system that starts past the blocks
// below the reserved area would take the map blocks' numbers.
void BBMgr_TI_XL_FFX3::PartitionsCheck() const {
  if (m_dwImg1Start >= m_dwImg2Start || m_dwImg2Start >= m_dwFSStart)
    Fail(ALG_ERR_SETTING, SRC_POS, "Image 1 followed by 2 then File System");
  if (m_dwImg1Size > m_dwImg2Start - m_dwImg1Start)
    FailF(ALG_ERR_SETTING, SRC_POS, "Image 1 of %u blocks does not fit the %u blocks before image 2", m_dwImg1Size,
          m_dwImg2Start - m_dwImg1Start);
  if (m_dwImg2Size > m_dwFSStart - m_dwImg2Start)
    FailF(ALG_ERR_SETTING, SRC_POS, "Image 2 of %u blocks does not fit the %u blocks before the file system",
          m_dwImg2Size, m_dwFSStart - m_dwImg2Start);
  if (m_dwFSStart > m_dwBMPBlock)
    FailF(ALG_ERR_SETTING, SRC_POS, "The file system start %u lies past the %u blocks below the reserved area",
          m_dwFSStart, m_dwBMPBlock);
}

void BBMgr_TI_XL_FFX3::PaddingDeselect() const {
  for (u32 blk = m_dwImg1Start + m_dwImg1Size; blk < m_dwImg2Start; ++blk)
    m_FlashProgAPI_p->BlockEnableSet(BLOCK_OP_PROGRAM, blk, 0);
  for (u32 blk = m_dwImg2Start + m_dwImg2Size; blk < m_dwFSStart; ++blk)
    m_FlashProgAPI_p->BlockEnableSet(BLOCK_OP_PROGRAM, blk, 0);
  m_FlashProgAPI_p->BlockEnableCommit();
}

bool BBMgr_TI_XL_FFX3::BadBlocksReadNotify() {
  if (BadBlockMgr::BadBlocksReadNotify()) return true;
  bool end = false;
  for (int dut = 0; dut < MAX_SOCKET_NUM; ++dut) end = PaddingReport(dut) || end;
  if (end) return true;
  MapBlocks();
  return MapPagesBuild();
}

// The blocks before image 1 have no padding: a bad one there would push them into image 1.
bool BBMgr_TI_XL_FFX3::PaddingReport(int dut) {
  const u32 n = m_usBadBlkFound[dut];
  const u32 shown = ShownSocket(dut, SocketShown::Reversed);
  if (n > m_blk_bad_max)
    return SocketFailReport(dut, "Found too many bad blocks: %d, on DUT%d, max allowed is %d \n", n, shown,
                            m_blk_bad_max);
  const u32 before = ListedBelow(dut, m_dwImg1Start);
  if (before != 0)
    return SocketFailReport(dut, "There are %d bad blocks before Image 1 on DUT%d, which has no padding \n", before,
                            shown);
  const u32 image1 = ListedBelow(dut, m_dwImg2Start);
  const u32 image2 = ListedBelow(dut, m_dwFSStart) - image1;
  if (m_dwImg1Pad < image1)
    return SocketFailReport(
        dut, "There are too many bad blocks in Image 1 on the device need:%d blocks of padding on DUT%d \n", image1,
        shown);
  if (m_dwImg2Pad < image2)
    return SocketFailReport(
        dut, "There are too many bad blocks in Image 2 on the device need:%d blocks of padding on DUT%d \n", image2,
        shown);
  return false;
}

u32 BBMgr_TI_XL_FFX3::ListedBelow(int dut, u32 blk) const {
  return blk == 0 ? 0 : static_cast<u32>(Translation::ListedBetween(*this, dut, 0, blk - 1));
}

void BBMgr_TI_XL_FFX3::MapBlocks() {
  for (int dut = 0; dut < MAX_SOCKET_NUM; ++dut) {
    std::fill_n(m_pMapTable[dut].Get(), m_dev_blocks, 0u);
    RegionMap(dut, {0, 0, m_dwImg1Start});
    RegionMap(dut, {m_dwImg1Start, m_dwImg1Start, m_dwImg1Size});
    RegionMap(dut, {m_dwImg2Start, m_dwImg2Start, m_dwImg2Size});
  }
}

void BBMgr_TI_XL_FFX3::RegionMap(int dut, const Region& region) {
  u32 phys = region.physStart;
  for (u32 k = 0; k < region.blocks; ++k, ++phys) {
    while (Translation::Listed(*this, dut, phys)) ++phys;
    m_pMapTable[dut][region.logStart + k] = phys;
  }
}

void BBMgr_TI_XL_FFX3::BlockNumTranslate(u32 logBlk, u32 phys[MAX_SOCKET_NUM]) {
  FlashFxMapScheme::BlockNumTranslate(logBlk, phys);
  if (logBlk >= m_dwFSStart) return;
  for (int dut = 0; dut < MAX_SOCKET_NUM; ++dut) phys[dut] = m_pMapTable[dut][logBlk];
}

// The boot images skip their bad blocks: only file-system blocks are replaced, their entries relative to its start.
bool BBMgr_TI_XL_FFX3::BMPBufferGenerate() {
  return WalkedMapPagesBuild(m_dwFSStart, [](u32 blk, u32 fsStart) {
    return flashfx::InsertParityBit(blk - fsStart, 31, 32, flashfx::kParityOdd);
  });
}
