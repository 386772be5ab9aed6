#include "schemes/skip/BBMgr_Skip_HCC_EFFS.h"

#include <algorithm>
#include <cstring>

#include "SourcePos.h"
#include "bbm/SchemeRegistration.h"
#include "ecc/Crc.h"
#include "ecc/HammingWords.h"
#include "hw/ByteOrder.h"

BB_SCHEME_REGISTRATION(Skip_HCC_EFFS, "Skip HCC EFFS", "BBMgr_Skip_HCC_EFFS.cpp", BBMgr_Skip_HCC_EFFS::kId,
                       BBMgr_Skip_HCC_EFFS::Construct)

namespace {
constexpr char kSrcFile[] = "..\\bbmgr_skip_hcc_effs.cpp";
// The layout is fixed for a 2,048-byte main area; its spare fields end at byte 2,059.
constexpr u8 kHeadMagic[] = {0x42, 0x23, 0x1A, 0xBB};
constexpr u8 kSpareMagic[] = {0x53, 0x74, 0x98, 0x78};
constexpr u32 kCrcAt = 4;
constexpr u32 kCountAt = 8;
constexpr u32 kListAt = 10;
constexpr u32 kCoveredBytes = 2048;
constexpr u32 kCodeAt = 2052;
constexpr u32 kSpareMagicAt = 2056;
constexpr u32 kLayoutBytes = kSpareMagicAt + sizeof kSpareMagic;
}  // namespace

void BBMgr_Skip_HCC_EFFS::Initialize() {
  BadBlockMgr::Initialize();
  if (m_page_sz_bytes < kLayoutBytes)
    FailF(ALG_ERR_CONFIG, SRC_POS, "A %u-byte page cannot hold the %u-byte bad-block list page", m_page_sz_bytes,
          kLayoutBytes);
  // A socket over its limit is still listed when the host lets the job go on.
  if (kListAt + 2 * (u64{m_blk_bad_max} + 1) > kCoveredBytes)
    FailF(ALG_ERR_CONFIG, SRC_POS, "The bad-block list page cannot hold %u bad blocks", m_blk_bad_max + 1);
  for (HostMem<u8>& page : m_pListPage)
    if (!page) page = HostMemGet<u8>(m_page_sz_bytes);
}

bool BBMgr_Skip_HCC_EFFS::BadBlocksReadNotify() {
  const bool end = BadBlockMgr::BadBlocksReadNotify();
  for (int dut = 0; dut < MAX_SOCKET_NUM; ++dut) BuildListPage(dut);
  return end;
}

void BBMgr_Skip_HCC_EFFS::BuildListPage(int dut) {
  u8* page = m_pListPage[dut].Get();
  std::fill_n(page, m_page_sz_bytes, u8{0xFF});
  std::memcpy(page, kHeadMagic, sizeof kHeadMagic);
  std::memcpy(page + kSpareMagicAt, kSpareMagic, sizeof kSpareMagic);
  hw::StoreLE16(page + kCountAt, static_cast<u16>(m_usBadBlkFound[dut]));
  for (u32 i = 0; i < m_usBadBlkFound[dut]; ++i)
    hw::StoreLE16(page + kListAt + 2 * i, static_cast<u16>(m_pBadBlkTable[dut][i].dwBlkNum));
  ecc::CalculateECC_Page63_CRC32(page + kCrcAt, page + kCountAt, kCoveredBytes - kCountAt);
  ecc::CalculateECC_SpareArea(page + kCodeAt, page, kCoveredBytes);
  // Device byte order: on a 16-bit bus each byte pair goes out exchanged.
  BBMgr_SwapEndian(page, m_page_sz_bytes, nullptr, 0);
}

void BBMgr_Skip_HCC_EFFS::PageDataGet(u32 blk, u32 page, DATA_MODE_E& mode, u8* data[MAX_SOCKET_NUM],
                                      ImagePageInfo& window) {
  if (blk != 0 || page + 1 != m_pages_per_blk) return BadBlockMgr::PageDataGet(blk, page, mode, data, window);
  mode = DATA_MODE_SET;
  for (int dut = 0; dut < MAX_SOCKET_NUM; ++dut) data[dut] = m_pListPage[dut].Get();
}
