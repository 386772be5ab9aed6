#include "schemes/fs/BBMgr_PantechH9_Skip.h"

#include <algorithm>
#include <cstring>

#include "SourcePos.h"
#include "bbm/SchemeRegistration.h"
#include "ecc/ReedSolomon.h"
#include "hw/ByteOrder.h"
#include "ose/Ose.h"

BB_SCHEME_REGISTRATION(PantechH9_Skip, "Pantech Bad Block Management", "BBMgr_PantechH9_Skip.cpp",
                       BBMgr_PantechH9_Skip::kId, BBMgr_PantechH9_Skip::Construct)

const char* const BBMgr_PantechH9_Skip::m_sBootDMSSSize = "Pantech_Skip: Boot and DMSS Size (in blocks)";
const char* const BBMgr_PantechH9_Skip::m_sData1Size = "Pantech_Skip: Data 1 Size (in blocks)";
const char* const BBMgr_PantechH9_Skip::m_sData2Size = "Pantech_Skip: Data 2 Size (in blocks)";
const char BBMgr_PantechH9_Skip::m_nand_nfs_id[8] = {'O', 'K', 'N', 'F', 'S', '1', 'S', '0'};
const char BBMgr_PantechH9_Skip::m_OKNFS_SYS_VER[19] = "OKNFS_SYS_FAT_100S";

namespace {
constexpr char kSrcFile[] = "..\\bbmgr_pantechh9_skip.cpp";

constexpr u32 kDrive1Start = 384;
constexpr u32 kDrive2Start = 1024;
constexpr u32 kDrive2SelectionEnd = 2047;
constexpr u32 kDriveLimit[BBMgr_PantechH9_Skip::kDrives] = {384, 640, 1023};
// The drives' fixed places need the whole of the first 2,048 blocks.
constexpr u32 kMinDeviceBlocks = 2048;
constexpr u32 kMainBytes = 2048;
constexpr u32 kSpareBytes = 64;

constexpr u32 kParamsAt = 512;
constexpr u32 kParams[] = {3, 13, 11};
constexpr u32 kDriveRecordAt = 528;
constexpr u32 kDriveRecordStride = 164;
constexpr u32 kDriveRecords[BBMgr_PantechH9_Skip::kDrives][3] = {
    {0x00010001, 16, 6128}, {0x00010001, 6144, 10240}, {0x00010001, 16384, 16384}};
constexpr u32 kSectionAt = 2560;
constexpr u32 kSectionStride = 2048;
constexpr u32 kSectionCountAt = 8;
constexpr u32 kSectionListAt = 12;
constexpr u32 kSectionEndAt = 2040;
constexpr u32 kSectionEntries = (kSectionEndAt - kSectionListAt) / 4;
constexpr u32 kVersionTailAt = 15872;
constexpr u32 kBlockUnit = 16;  // a drive section counts in units of 16 per block

constexpr u32 kSectors = 4;
constexpr u32 kSectorData = 512;
constexpr u32 kMessageBytes = 520;
constexpr u32 kSectorBytes = 528;
// On the first two pages four system-block bytes ride in sector 0's spare bytes.
constexpr u32 kMovedPages = 2;
constexpr u32 kMovedAt = 2000;
constexpr u32 kMovedBytes = 4;
}  // namespace

BadBlockMgr* BBMgr_PantechH9_Skip::Construct(BB_SCHEME_PARAMS* params) {
  return ConstructInPool<BBMgr_PantechH9_Skip>(params);
}

void BBMgr_PantechH9_Skip::Initialize() {
  GeometryCheck();
  ReadDriveSizes();
  m_DriveStart[0] = kDrive1Start;
  m_DriveStart[1] = kDrive2Start;
  m_DriveStart[2] = kDrive2SelectionEnd;
  for (auto& map : m_BlockMap)
    if (!map) {
      map = HostMemGet<u32>(m_dev_blocks);
      std::fill_n(map.Get(), m_dev_blocks, kPadding);
    }
  SelectDriveBlocks();
  BadBlockMgr::Initialize();
  ose::dbgprintf("Initialize Function Out\n");
}

void BBMgr_PantechH9_Skip::GeometryCheck() const {
  if (m_mainarea_sz_bytes != kMainBytes || m_spare_sz_bytes != kSpareBytes)
    FailF(ALG_ERR_CONFIG, SRC_POS, "The system block needs pages of %u + %u bytes, not %u + %u", kMainBytes,
          kSpareBytes, m_mainarea_sz_bytes, m_spare_sz_bytes);
  if (m_dev_blocks < kMinDeviceBlocks)
    FailF(ALG_ERR_CONFIG, SRC_POS, "The device has %u blocks, fewer than the %u its drives need", m_dev_blocks,
          kMinDeviceBlocks);
  // A drive section of the system block lists at most kSectionEntries bad blocks.
  if (m_blk_bad_max + 1 > kSectionEntries)
    FailF(ALG_ERR_SETTING, SRC_POS, "Bad block limit %u too large: a drive section holds %u bad blocks",
          m_blk_bad_max, kSectionEntries);
}

void BBMgr_PantechH9_Skip::ReadDriveSizes() {
  static const char* const kTooLarge[kDrives] = {"Too many bytes in Boot and DMSS Code", "Data 1 Size too large",
                                                 "Data 2 Size too large"};
  const char* const names[kDrives] = {m_sBootDMSSSize, m_sData1Size, m_sData2Size};
  for (u32 d = 0; d < kDrives; ++d) {
    u32 size = 0;
    if (!m_FlashProgAPI_p->SFValueGet(names[d], &size)) size = 0;
    if (size > kDriveLimit[d]) Fail(ALG_ERR_SETTING, SRC_POS, kTooLarge[d]);
    m_DriveSize[d] = size;
  }
}

void BBMgr_PantechH9_Skip::SelectDriveBlocks() const {
  FlashProgAPI* host = m_FlashProgAPI_p;
  for (u32 b = m_DriveSize[0]; b < kDrive1Start; ++b) host->BlockEnableSet(BLOCK_OP_PROGRAM, b, 0);
  for (u32 b = kDrive1Start + m_DriveSize[1]; b < kDrive2Start; ++b) host->BlockEnableSet(BLOCK_OP_PROGRAM, b, 0);
  for (u32 b = kDrive2Start + m_DriveSize[2]; b < kDrive2SelectionEnd; ++b)
    host->BlockEnableSet(BLOCK_OP_PROGRAM, b, 0);
  host->BlockEnableSet(BLOCK_OP_PROGRAM, 0, 1);
  host->BlockEnableCommit();
}

u32 BBMgr_PantechH9_Skip::NumBlocksProgGet() {
  return std::min(m_img_blocks, m_dev_blocks > m_blk_bad_max ? m_dev_blocks - m_blk_bad_max : 0);
}

u32 BBMgr_PantechH9_Skip::NumBlocksReadGet() { return NumBlocksProgGet(); }

void BBMgr_PantechH9_Skip::BlockNumTranslate(u32 logBlk, u32 phys[MAX_SOCKET_NUM]) {
  for (int dut = 0; dut < MAX_SOCKET_NUM; ++dut) {
    const u32 block = logBlk < m_dev_blocks ? m_BlockMap[dut][logBlk] : kPadding;
    if (block == kPadding) Fail(ALG_ERR_SETTING, SRC_POS, "A bad block (unused) padding sector is being translated.");
    phys[dut] = block;
  }
}

void BBMgr_PantechH9_Skip::PageDataGet(u32 blk, u32 page, DATA_MODE_E& mode, u8* data[MAX_SOCKET_NUM],
                                       ImagePageInfo& window) {
  ose::dbgprintf("PageDataGet Function Out BlockNum = %d, PageNum = %d\n", static_cast<int>(blk),
                 static_cast<int>(page));
  BadBlockMgr::PageDataGet(blk, page, mode, data, window);
  if (blk != 0 || page >= kSystemPages || !m_SystemPages[0]) return;
  mode = DATA_MODE_SET;
  for (int dut = 0; dut < MAX_SOCKET_NUM; ++dut) data[dut] = m_SystemPages[dut].Get() + kSystemPageBytes * page;
}

bool BBMgr_PantechH9_Skip::BadBlocksReadNotify() {
  // The base refuses a socket over the bad-block limit and holds its list to the limit.
  if (BadBlockMgr::BadBlocksReadNotify()) return true;
  BMPBufferGenerate();
  return false;
}

void BBMgr_PantechH9_Skip::BMPBufferGenerate() {
  for (int dut = 0; dut < MAX_SOCKET_NUM; ++dut) {
    init_system_block(dut);
    fill_h9_system_parameters(dut);
    MapBlocks(dut);
    gen_nand_system_block_image(dut);
  }
}

void BBMgr_PantechH9_Skip::init_system_block(int dut) {
  if (!m_SystemBlock[dut] && !m_SystemPages[dut]) {
    m_SystemBlock[dut] = HostMemGet<u8>(kSystemBlockBytes);
    m_SystemPages[dut] = HostMemGet<u8>(kSystemPages * kSystemPageBytes);
  }
  std::memset(m_SystemBlock[dut].Get(), 0xFF, kSystemBlockBytes);
  std::memset(m_SystemPages[dut].Get(), 0xFF, kSystemPages * kSystemPageBytes);
  m_CurSystemBlock = m_SystemBlock[dut].Get();
}

void BBMgr_PantechH9_Skip::fill_h9_system_parameters(int dut) {
  u8* sys = m_SystemBlock[dut].Get();
  std::memcpy(sys, m_OKNFS_SYS_VER, sizeof m_OKNFS_SYS_VER);
  std::memcpy(sys + kVersionTailAt, m_OKNFS_SYS_VER, sizeof m_OKNFS_SYS_VER);
  for (u32 i = 0; i < 3; ++i) hw::StoreLE32(sys + kParamsAt + 4 * i, kParams[i]);
  for (u32 d = 0; d < kDrives; ++d) {
    for (u32 i = 0; i < 3; ++i) hw::StoreLE32(sys + kDriveRecordAt + kDriveRecordStride * d + 4 * i, kDriveRecords[d][i]);
    u8* section = sys + kSectionAt + kSectionStride * d;
    std::memcpy(section, m_nand_nfs_id, sizeof m_nand_nfs_id);
    std::memcpy(section + kSectionEndAt, m_nand_nfs_id, sizeof m_nand_nfs_id);
  }
}

// Drive 0 always holds logical block 0, the system block, even when its size setting is 0.
u32 BBMgr_PantechH9_Skip::DriveBlocks(u32 drive) {
  if (drive == 0) return std::max<u32>(m_DriveSize[0], 1);
  if (drive == 1) return m_DriveSize[1];
  const u32 end = NumBlocksProgGet();
  return end > kDrive2Start ? end - kDrive2Start : 0;
}

void BBMgr_PantechH9_Skip::MapBlocks(int dut) {
  ose::dbgprintf("MapBlocks Function In Socket Count = %d\n", dut);
  std::fill_n(m_BlockMap[dut].Get(), m_dev_blocks, kPadding);
  std::fill_n(m_BadCount, kDrives, 0u);
  const u32 badCount = m_usBadBlkFound[dut];
  u32 bad[kSectionEntries];
  for (u32 i = 0; i < badCount; ++i) bad[i] = m_pBadBlkTable[dut][i].dwBlkNum;
  std::sort(bad, bad + badCount);
  static const char kOverflow[] = "Device Block in block map exceeds device FS start.";
  const u32 first[kDrives] = {0, kDrive1Start, kDrive2Start};
  const u32 driveEnd[kDrives] = {kDrive1Start, kDrive2Start, m_dev_blocks};
  u32 cursor = 0;
  for (u32 d = 0; d < kDrives; ++d) {
    const u32 last = MapDrive(dut, first[d], DriveBlocks(d), bad, badCount, cursor);
    if (last != kPadding && last >= driveEnd[d]) Fail(ALG_ERR_SETTING, SRC_POS, kOverflow);
  }
  for (u32 d = 0; d < kDrives; ++d)
    hw::StoreLE32(m_CurSystemBlock + kSectionAt + kSectionStride * d + kSectionCountAt, m_BadCount[d]);
}

u32 BBMgr_PantechH9_Skip::MapDrive(int dut, u32 first, u32 count, const u32* bad, u32 badCount, u32& cursor) {
  // Bad blocks in the previous drive's unused blocks lie behind this drive and are not its own.
  while (cursor < badCount && bad[cursor] < first) ++cursor;
  u32 block = first;
  u32 last = kPadding;
  for (u32 l = first; l < first + count; ++l, ++block) {
    for (; cursor < badCount && bad[cursor] == block; ++cursor, ++block) add_bad_block(getLogicalPartion(block), block);
    // The walk stops at the device end rather than hand out a block past it.
    if (block >= m_dev_blocks) return block;
    m_BlockMap[dut][l] = block;
    last = block;
  }
  return last;
}

void BBMgr_PantechH9_Skip::add_bad_block(u32 drive, u32 block) {
  ose::dbgprintf("add_bad_block drive = %d, bad_block = %d\n", static_cast<int>(drive), static_cast<int>(block));
  u8* section = m_CurSystemBlock + kSectionAt + kSectionStride * drive;
  hw::StoreLE32(section + kSectionListAt + 4 * m_BadCount[drive], block * kBlockUnit);
  ++m_BadCount[drive];
}

u32 BBMgr_PantechH9_Skip::getLogicalPartion(u32 block) {
  if (block >= kDrive2Start) return 2;
  return block >= kDrive1Start ? 1 : 0;
}

void BBMgr_PantechH9_Skip::gen_nand_system_block_image(int dut) {
  const u8* sys = m_SystemBlock[dut].Get();
  for (u32 page = 0; page < kSystemPages; ++page) {
    const u8* pageData = sys + kMainBytes * page;
    u8* out = m_SystemPages[dut].Get() + kSystemPageBytes * page;
    for (u32 k = 0; k < kSectors; ++k) {
      u8 message[kMessageBytes];
      std::memcpy(message, pageData + kSectorData * k, kSectorData);
      std::memset(message + kSectorData, 0xFF, kMessageBytes - kSectorData);
      if (page < kMovedPages && k == 0) std::memcpy(message + kSectorData, pageData + kMovedAt, kMovedBytes);
      if (page < kMovedPages && k == kMovedAt / kSectorData)
        std::memset(message + kMovedAt % kSectorData, 0xFF, kMovedBytes);
      ecc::shm_gen_ecc520(message, out + kSectorBytes * k);
    }
  }
}

BBMgr_PantechH9_Skip::~BBMgr_PantechH9_Skip() { ose::dbgprintf("BBMgr_PantechH9_Skip: dtor\n"); }
