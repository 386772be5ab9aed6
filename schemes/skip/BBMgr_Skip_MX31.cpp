#include "schemes/skip/BBMgr_Skip_MX31.h"

#include <algorithm>
#include <cstring>

#include "SourcePos.h"
#include "bbm/MarkTables.h"
#include "bbm/PageData.h"
#include "bbm/SchemeRegistration.h"
#include "bbm/Translation.h"
#include "bbm/WorkSpace.h"
#include "ecc/Hamming.h"
#include "hw/ByteOrder.h"

BB_SCHEME_REGISTRATION(Skip_MX31, "Skip_MX31", "BBMgr_Skip_MX31.cpp", BBMgr_Skip_MX31::kId, BBMgr_Skip_MX31::Construct)

namespace {
constexpr char kSrcFile[] = "..\\bbmgr_skip_mx31.cpp";
constexpr u32 kMainBytes = 2048;
constexpr u32 kPageBytes = 2048 + 64;
constexpr u16 kEveryDut = 0xF;
constexpr u32 kCopies = 1 + MAX_SOCKET_NUM;
constexpr BadBlockMgr::MarkTables::MarkOffsetRule kMarkOffsetRules[] = {{1, 48}};

// The workspace: little-endian words in sectors of 512 data and 16 spare bytes.
constexpr u8 kSignature[] = {0xB1, 0xB1, 0x0D, 0x40};
constexpr u32 kFirstReserveAt = 52;
constexpr u32 kBadCountAt = 68;
constexpr u32 kUnusedFlag = 0xFF;
constexpr u32 kSectorBytes = kPageBytes / 4;
constexpr u32 kSectorData = 512;
constexpr u32 kCodedSectors = 12;
// Reference k's place: every 48 bytes, stepping over the first sector's spare bytes.
constexpr u32 ReferenceAt(u32 k) {
  const u32 at = 96 + 48 * k;
  return at > kSectorData ? at + 16 : at;
}
}  // namespace

void BBMgr_Skip_MX31::Constructed() { MarkTables::MarkOffsetOverride(*this, kMainBytes, kMarkOffsetRules, 1); }

void BBMgr_Skip_MX31::Initialize() {
  BadBlockMgr::Initialize();
  GeometryCheck();
  for (HostMem<u32>& map : m_pBlockMap)
    if (!map) map = HostMemGet<u32>(m_dev_blocks);
  SelectAreas();
  ReadWorkspace();
  ReadReferences();
}

void BBMgr_Skip_MX31::GeometryCheck() {
  if (m_dev_word_size != 1 || m_page_sz_bytes != kPageBytes)
    FailF(ALG_ERR_CONFIG, SRC_POS, "The boot workspace is defined for 8-bit 2048 + 64-byte pages, not %u-bit %u-byte",
          m_dev_data_width, m_page_sz_bytes);
  if (m_pages_per_blk < kBootPages)
    FailF(ALG_ERR_CONFIG, SRC_POS, "The boot workspace takes %u pages, a block has %u", kBootPages, m_pages_per_blk);
  if (m_dev_blocks < u64{m_blk_bad_max} + kBootBlocks + 1)
    FailF(ALG_ERR_CONFIG, SRC_POS, "%u blocks cannot hold an image area, %u reserve blocks and the boot area",
          m_dev_blocks, m_blk_bad_max);
}

// The reserve between the image area and the boot area is not programmed.
void BBMgr_Skip_MX31::SelectAreas() {
  for (u32 blk = 0; blk < m_dev_blocks; ++blk) {
    const bool programmed = blk < FirstReserveBlock() || blk >= m_dev_blocks - kBootBlocks;
    m_FlashProgAPI_p->BlockEnableSet(BLOCK_OP_PROGRAM, blk, programmed ? 1 : 0);
  }
  m_FlashProgAPI_p->BlockEnableCommit();
}

void BBMgr_Skip_MX31::ReadWorkspace() {
  m_pWorkSpace = WorkSpace::WorkSpaceTables(*this, kCopies * kBootBytes, nullptr);
  const u32 firstBoot = m_dev_blocks - kBootBlocks;
  const u64 at = u64{firstBoot} * m_page_sz_bytes * m_pages_per_blk;
  u8* destination = m_pWorkSpace;
  const u32 read = at > 0xFFFFFFFFu ? 0 : m_FlashProgAPI_p->ImageBufGet(static_cast<u32>(at), &destination, kBootBytes);
  if (read < kBootBytes)
    FailF(ALG_ERR_SETTING, SRC_POS, "The image ends before the boot workspace in block %u", firstBoot);
  if (std::memcmp(m_pWorkSpace, kSignature, sizeof kSignature) != 0) Fail(ALG_ERR_ADDRESS, SRC_POS, "");
}

void BBMgr_Skip_MX31::ReadReferences() {
  for (u32 k = 0; k < kReferences; ++k) {
    BlockRef& ref = m_BlockRefs[k];
    ref.dwFlag = hw::LoadLE32(m_pWorkSpace + ReferenceAt(k) + 4);
    ref.dwLogBlock = hw::LoadLE32(m_pWorkSpace + ReferenceAt(k) + 8);
    if (ref.dwFlag != kUnusedFlag && ref.dwLogBlock >= m_dev_blocks)
      FailF(ALG_ERR_SETTING, SRC_POS, "Boot workspace reference %u names block %u, outside the device", k,
            ref.dwLogBlock);
  }
}

u32 BBMgr_Skip_MX31::NumBlocksProgGet() { return m_dev_blocks; }

u32 BBMgr_Skip_MX31::NumBlocksReadGet() { return NumBlocksProgGet(); }

void BBMgr_Skip_MX31::BlockNumTranslate(u32 logBlk, u32 phys[MAX_SOCKET_NUM]) {
  if (logBlk >= m_dev_blocks) Fail(ALG_ERR_ADDRESS, SRC_POS, "");
  for (int dut = 0; dut < MAX_SOCKET_NUM; ++dut) phys[dut] = m_pBlockMap[dut].Get()[logBlk];
}

void BBMgr_Skip_MX31::PageDataGet(u32 blk, u32 page, DATA_MODE_E& mode, u8* data[MAX_SOCKET_NUM],
                                  ImagePageInfo& window) {
  if (blk < m_dev_blocks - kBootBlocks || page >= kBootPages)
    return BadBlockMgr::PageDataGet(blk, page, mode, data, window);
  PageData::PerDutPageData(*this, mode, data, Copy(1), kBootBytes, page);
}

// Each power-up patches fresh copies of the image's workspace.
void BBMgr_Skip_MX31::NewDevicesNotify() {
  BadBlockMgr::NewDevicesNotify();
  for (int dut = 0; dut < MAX_SOCKET_NUM; ++dut) std::memcpy(Copy(dut + 1), Copy(0), kBootBytes);
}

bool BBMgr_Skip_MX31::BadBlocksReadNotify() {
  if (BadBlockMgr::BadBlocksReadNotify()) return true;
  BuildMaps();
  for (int dut = 0; dut < MAX_SOCKET_NUM; ++dut) PatchWorkspace(dut);
  return false;
}

// The image area and the reserve skip up from block 0; the boot area counts good blocks down from the top,
// and a socket whose walk would pass block 0 ends the job (error 40).
void BBMgr_Skip_MX31::BuildMaps() {
  for (HostMem<u32>& map : m_pBlockMap) std::fill_n(map.Get(), m_dev_blocks, kNoBlock);
  u32 phys[MAX_SOCKET_NUM];
  for (u32 blk = 0; blk < m_dev_blocks - m_blk_bad_max; ++blk) {
    BBMgr_Skip::BlockNumTranslate(blk, phys, 0);
    for (int dut = 0; dut < MAX_SOCKET_NUM; ++dut) m_pBlockMap[dut].Get()[blk] = phys[dut];
  }
  for (u32 blk = m_dev_blocks - kBootBlocks; blk < m_dev_blocks; ++blk) {
    Translation::ReverseSkipWalk(*this, blk, phys, m_dev_blocks - 1, kEveryDut);
    for (int dut = 0; dut < MAX_SOCKET_NUM; ++dut) m_pBlockMap[dut].Get()[blk] = phys[dut];
  }
}

void BBMgr_Skip_MX31::PatchWorkspace(int dut) {
  u8* copy = Copy(dut + 1);
  const u32* map = m_pBlockMap[dut].Get();
  hw::StoreLE32(copy + kFirstReserveAt, map[FirstReserveBlock()]);
  hw::StoreLE32(copy + kBadCountAt, m_usBadBlkFound[dut]);
  for (u32 k = 0; k < kReferences; ++k)
    if (m_BlockRefs[k].dwFlag != kUnusedFlag) hw::StoreLE32(copy + ReferenceAt(k) + 8, map[m_BlockRefs[k].dwLogBlock]);
  for (u32 c = 0; c < kCodedSectors; ++c) {
    u8* sector = copy + c * kSectorBytes;
    const u32 data = ecc::make_ecc_512byte(sector);
    const u32 spare = ecc::make_ecc_3byte(sector + kSectorData);
    const u8 code[] = {static_cast<u8>(data), static_cast<u8>(data >> 8), static_cast<u8>(data >> 16),
                       static_cast<u8>(spare), static_cast<u8>(spare >> 8)};
    std::memcpy(sector + kSectorData + 6, code, sizeof code);
  }
}
