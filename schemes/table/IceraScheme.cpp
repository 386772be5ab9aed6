#include "schemes/table/IceraScheme.h"

#include <algorithm>
#include <cstring>

#include "SourcePos.h"
#include "alg/LM_Phapi.h"
#include "bbm/SchemeChecks.h"
#include "bbm/Translation.h"
#include "ecc/Crc.h"
#include "hw/ByteOrder.h"
#include "ose/Ose.h"

namespace {
constexpr char kSrcFile[] = "BBMgr_ICERA";
constexpr const char* SPNAMEs_FILESYSTEMPRTs_START_BLK[] = {
    "ICERA: Filesystem Start Block", "ICERA: Filesystem 2nd Partition Start Block",
    "ICERA: Filesystem 3rd Partition Start Block", "ICERA: Filesystem 4th Partition Start Block",
    "ICERA: Filesystem 5th Partition Start Block"};
constexpr const char* SPNAMEs_FILESYSTEMPRTs_DATABLKs[] = {
    "ICERA: Filesystem 1st Partition Blocks", "ICERA: Filesystem 2nd Partition Blocks",
    "ICERA: Filesystem 3rd Partition Blocks", "ICERA: Filesystem 4th Partition Blocks",
    "ICERA: Filesystem 5th Partition Blocks"};
constexpr u32 kHeaderPage = 0;
constexpr u32 kBitmapPage = 1;
constexpr u32 kChecksumFrom = 4;
constexpr u32 kChecksumEnd = 60;
constexpr u32 kDeviceBlocksAt = 16;
constexpr u32 kCopyAt = 20;
constexpr u32 kBootEntriesAt = 24;
constexpr u32 kBootEntries = 4;
}  // namespace

void IceraScheme::Initialize() {
  ose::dbgprintf("%s::Initialize ()\n", ClassName());
  ose::dbgprintf("m_mainarea_sz_bytes = #%d, m_spare_sz_bytes = #%d, m_page_sz_bytes = #%d\n",
                 static_cast<int>(m_mainarea_sz_bytes), static_cast<int>(m_spare_sz_bytes),
                 static_cast<int>(m_page_sz_bytes));
  BadBlockMgr::Initialize();
  GeometryCheck();
  ReadSettings();
  if (s64{m_dwMaxBBallowedWithinHeaderArea} >= s64{m_dwNumHeaderCpy} - 1)
    Fail(ALG_ERR_SETTING, SRC_POS, "Too many BB allowed in header area!");
  // Blocks from here on are taken out of programming and translated: they must lie in the device.
  if (m_dwImageFSStartBlock > m_dev_blocks)
    FailF(ALG_ERR_SETTING, SRC_POS, "\"ICERA: Filesystem Start Block\" %u lies past the device's %u blocks.",
          m_dwImageFSStartBlock, m_dev_blocks);
  ReadPartitions();
  SetAllowances();
  const u64 bootBlocks = u64{m_dwNumHeaderCpy} + u64{m_dwBootCodeBlocks} * m_dwBootCodeCopies;
  if (m_dwImageFSStartBlock < bootBlocks) Fail(ALG_ERR_SETTING, SRC_POS, "Filesystem start block error");
  m_dwBootSpare = static_cast<u32>(m_dwImageFSStartBlock - bootBlocks);
  for (int dut = 0; dut < MAX_SOCKET_NUM; ++dut) {
    for (HostMem<u8>* page : {&m_pHeaderPage[dut], &m_pBitmapPage[dut], &m_pEccPage[dut]})
      if (!*page) *page = HostMemGet<u8>(m_page_sz_bytes);
  }
  SelectBlocks();
  ReservedAreaCheck();
  m_FlashProgAPI_p->BlockEnableCommit();
  if (!m_BadBlockInfo_p) m_BadBlockInfo_p = HostMemGet<u8>(m_dev_blocks);
  LogSettings();
}

void IceraScheme::GeometryCheck() const {
  // Every 528-byte sector keeps its code in 16 spare bytes of its own; the bitmap has one bit per block.
  if (m_page_sz_bytes % kSectorBytes != 0 || m_spare_sz_bytes < kSpareBytesPerSector * Sectors())
    FailF(ALG_ERR_CONFIG, SRC_POS, "ICERA needs pages of whole 528-byte sectors, the device has %u + %u bytes.",
          m_mainarea_sz_bytes, m_spare_sz_bytes);
  if (m_dev_blocks > 8 * u64{m_mainarea_sz_bytes})
    FailF(ALG_ERR_CONFIG, SRC_POS, "The ICERA bitmap holds %u blocks, the device has %u.", 8 * m_mainarea_sz_bytes,
          m_dev_blocks);
}

void IceraScheme::ReadSettings() {
  m_dwNumHeaderCpy = 4;
  m_dwMaxBBallowedWithinHeaderArea = 0;
  m_dwBootCodeBlocks = 1;
  m_dwBootCodeCopies = 4;
  m_dwImageFSStartBlock = 16;
  m_FlashProgAPI_p->SFValueGet("ICERA: Header Copies", &m_dwNumHeaderCpy);
  m_FlashProgAPI_p->SFValueGet("ICERA: Boot Code Blocks", &m_dwBootCodeBlocks);
  m_FlashProgAPI_p->SFValueGet("ICERA: Boot Code Copies", &m_dwBootCodeCopies);
  m_FlashProgAPI_p->SFValueGet(SPNAMEs_FILESYSTEMPRTs_START_BLK[0], &m_dwImageFSStartBlock);
  m_FlashProgAPI_p->SFValueGet("ICERA: Max BB in Header Area", &m_dwMaxBBallowedWithinHeaderArea);
}

u32 IceraScheme::Programmed() const { return std::min(m_img_blocks, m_dev_blocks - m_blk_bad_max); }

void IceraScheme::ReadPartitions() {
  const u32 n = Programmed();
  for (u32 j = 0; j < kFsPartitions; ++j) {
    u32 start = m_dwImageFSStartBlock;
    if (j > 0) {
      u32 value = 0;
      const bool given = m_FlashProgAPI_p->SFValueGet(SPNAMEs_FILESYSTEMPRTs_START_BLK[j], &value);
      start = given && m_dwFSStart[j - 1] < value && value < n ? value : n;
    }
    m_dwFSStart[j] = start;
    // A partition that starts at or past the programmed blocks holds none.
    const u32 room = start < n ? n - start : 0;
    u32 blocks = 0;
    const bool given = m_FlashProgAPI_p->SFValueGet(SPNAMEs_FILESYSTEMPRTs_DATABLKs[j], &blocks);
    m_dwFSDataBlocks[j] = given && blocks != 0 && blocks < room ? blocks : room;
  }
}

void IceraScheme::SetAllowances() {
  const u32 n = Programmed();
  for (u32 j = 0; j < kFsPartitions; ++j) {
    if (!IsUsed(j)) continue;
    s64 allowance = m_blk_bad_max;
    for (u32 k = 0; k < kFsPartitions; ++k) {
      if (m_dwFSStart[k] <= m_dwFSStart[j] || m_dwFSStart[k] >= n) continue;
      // Signed: a partition whose data reach the next one's start has no room for bad blocks at all.
      allowance = s64{m_dwFSStart[k]} - (s64{m_dwFSStart[j]} + m_dwFSDataBlocks[j]);
      if (allowance < 0) {
        ose::dbgprintf("ERROR, current FS partition[#%d], start blok = #%d, used data blocks = #%d, bb max = #%d\n",
                       static_cast<int>(j), static_cast<int>(m_dwFSStart[j]), static_cast<int>(m_dwFSDataBlocks[j]),
                       static_cast<int>(allowance));
        ose::dbgprintf("ERROR, next FS partition[#%d], start blok = #%d\n", static_cast<int>(k),
                       static_cast<int>(m_dwFSStart[k]));
        Fail(ALG_ERR_SETTING, SRC_POS, "FS partition settings overlapped!");
      }
      break;
    }
    m_dwFSBBMax[j] = static_cast<u32>(allowance);
  }
}

void IceraScheme::SelectBlocks() const {
  for (u32 blk = m_dwImageFSStartBlock - m_dwBootSpare; blk < m_dwImageFSStartBlock; ++blk)
    m_FlashProgAPI_p->BlockEnableSet(BLOCK_OP_PROGRAM, blk, 0);
  for (u32 blk = m_dwImageFSStartBlock; blk < Programmed(); ++blk)
    if (FindFSPartition(blk) < 0) m_FlashProgAPI_p->BlockEnableSet(BLOCK_OP_PROGRAM, blk, 0);
}

void IceraScheme::ReservedAreaCheck() {
  for (u32& found : m_usBadBlkFound) found = 0;
  m_dwRBAStart = m_dev_blocks - m_blk_bad_max;
  m_dwRBASize = m_blk_bad_max;
  m_dwUBAStart = 0;
  using Checks = SchemeChecks;
  Checks::RBA_UBA_Check(*this, {m_dwRBAStart, m_dwRBASize, m_dwUBAStart, 0},
                        Checks::RBA_UBA_IMAGE_IN_DEVICE | Checks::RBA_UBA_UBA_IN_DEVICE |
                            Checks::RBA_UBA_RBA_IN_DEVICE | Checks::RBA_UBA_UBA_OUTSIDE_RBA);
  m_dwUBASize = m_dwUBAStart < m_dwRBAStart ? m_img_blocks - m_dwUBAStart - m_dwRBASize : m_img_blocks - m_dwUBAStart;
}

void IceraScheme::LogSettings() const {
  ose::dbgprintf("%s:\n", ClassName());
  ose::dbgprintf("m_dwNumHeaderCpy = #%d, m_dwMaxBBallowedWithinHeaderArea = #%d\n",
                 static_cast<int>(m_dwNumHeaderCpy), static_cast<int>(m_dwMaxBBallowedWithinHeaderArea));
  ose::dbgprintf("m_dwBootCodeBlocks = #%d, m_dwBootCodeCopies = #%d, m_dwImageFSStartBlock = #%d\n",
                 static_cast<int>(m_dwBootCodeBlocks), static_cast<int>(m_dwBootCodeCopies),
                 static_cast<int>(m_dwImageFSStartBlock));
  for (u32 j = 0; j < kFsPartitions; ++j)
    if (IsUsed(j))
      ose::dbgprintf("FS partition[#%d], start blok = #%d, used data blocks = #%d, bb max = #%d\n",
                     static_cast<int>(j), static_cast<int>(m_dwFSStart[j]), static_cast<int>(m_dwFSDataBlocks[j]),
                     static_cast<int>(m_dwFSBBMax[j]));
}

int IceraScheme::FindFSPartition(u32 blk) const {
  for (u32 j = 0; j < kFsPartitions; ++j)
    if (IsUsed(j) && m_dwFSStart[j] <= blk && blk < u64{m_dwFSStart[j]} + m_dwFSDataBlocks[j])
      return static_cast<int>(j);
  return -1;
}

u32 IceraScheme::NumBlocksProgGet() { return Programmed(); }

u32 IceraScheme::NumBlocksReadGet() { return NumBlocksProgGet(); }

void IceraScheme::BlockNumTranslate(u32 logBlk, u32 phys[MAX_SOCKET_NUM]) {
  if (logBlk < m_dwNumHeaderCpy) {
    std::fill_n(phys, MAX_SOCKET_NUM, logBlk);
    return;
  }
  if (logBlk < m_dwImageFSStartBlock) {
    BlockNumTranslate_Skip(logBlk, phys, m_dwNumHeaderCpy);
    return;
  }
  const int j = FindFSPartition(logBlk);
  BlockNumTranslate_Skip(logBlk, phys, j < 0 ? m_dwImageFSStartBlock : m_dwFSStart[j]);
}

u32 IceraScheme::BootBlock(u32 blk, int dut) {
  u32 phys[MAX_SOCKET_NUM];
  BlockNumTranslate_Skip(blk, phys, m_dwNumHeaderCpy);
  return phys[dut];
}

void IceraScheme::BuildHeaderPage(int dut, u32 blk, const u8* imagePage) {
  u8* header = m_pHeaderPage[dut].Get();
  std::memcpy(header, imagePage, m_page_sz_bytes);
  BBMgr_SwapEndian(header, m_page_sz_bytes, nullptr, 0);
  hw::StoreLE32(header + kDeviceBlocksAt, m_dev_blocks);
  hw::StoreLE32(header + kCopyAt, blk & 0xFF);
  for (u32 k = 0; k < kBootEntries; ++k)
    hw::StoreLE32(header + kBootEntriesAt + 4 * k, BootBlock(m_dwNumHeaderCpy + k * m_dwBootCodeBlocks, dut));
  PatchBootEntries(header, dut);
  hw::StoreLE32(header, ecc::CalculateChecksumI4(header + kChecksumFrom, kChecksumEnd - kChecksumFrom));
}

void IceraScheme::BuildBitmapPage(int dut) {
  u8* bitmap = m_pBitmapPage[dut].Get();
  std::memset(bitmap, 0x00, m_mainarea_sz_bytes);
  std::memset(bitmap + m_mainarea_sz_bytes, 0xFF, m_spare_sz_bytes);
  for (u32 i = 0; i < m_usBadBlkFound[dut]; ++i) {
    const u32 blk = m_pBadBlkTable[dut][i].dwBlkNum;
    bitmap[blk / 8] = static_cast<u8>(bitmap[blk / 8] | 1u << (blk % 8));
  }
}

void IceraScheme::PatchBootEntries(u8*, int) {}

u8* IceraScheme::CodedCopy(int dut, const u8* busPage) {
  u8* page = m_pEccPage[dut].Get();
  std::memcpy(page, busPage, m_page_sz_bytes);
  AddSectorCode(page);
  BBMgr_SwapEndian(page, m_page_sz_bytes, nullptr, 0);
  return page;
}

void IceraScheme::PageDataGet(u32 blk, u32 page, DATA_MODE_E& mode, u8* data[MAX_SOCKET_NUM],
                              ImagePageInfo& window) {
  BadBlockMgr::PageDataGet(blk, page, mode, data, window);
  if (blk >= m_dwNumHeaderCpy) return;
  if (page == kHeaderPage || page == kBitmapPage) {
    const u8* image = data[0];
    mode = DATA_MODE_SET;
    for (int dut = 0; dut < MAX_SOCKET_NUM; ++dut) {
      if (page == kHeaderPage)
        BuildHeaderPage(dut, blk, image);
      else
        BuildBitmapPage(dut);
      data[dut] = CodedCopy(dut, page == kHeaderPage ? m_pHeaderPage[dut].Get() : m_pBitmapPage[dut].Get());
    }
  }
  if (m_dwMaxBBallowedWithinHeaderArea == 0) return;
  // A header copy on a bad block is left out on that socket.
  for (int dut = 0; dut < MAX_SOCKET_NUM; ++dut) {
    if (!Translation::Listed(*this, dut, blk)) continue;
    if (mode == DATA_MODE_GANG) std::fill_n(data + 1, MAX_SOCKET_NUM - 1, data[0]);
    mode = DATA_MODE_SET;
    data[dut] = nullptr;
  }
}

bool IceraScheme::AreaLimitsFail(int dut) {
  const int shown = static_cast<int>(ShownSocket(dut, SocketShown::Reversed));
  u32 inHeader = 0;
  u32 inBoot = 0;
  u32 inPartition[kFsPartitions] = {};
  for (u32 i = 0; i < m_usBadBlkFound[dut]; ++i) {
    const u32 blk = m_pBadBlkTable[dut][i].dwBlkNum;
    if (blk < m_dwNumHeaderCpy) ++inHeader;
    if (blk >= m_dwNumHeaderCpy && blk < m_dwImageFSStartBlock) ++inBoot;
    for (u32 j = 0; j < kFsPartitions; ++j)
      if (IsUsed(j) && blk >= m_dwFSStart[j] &&
          blk < u64{m_dwFSStart[j]} + m_dwFSDataBlocks[j] + m_dwFSBBMax[j])
        ++inPartition[j];
  }
  if (inHeader > m_dwMaxBBallowedWithinHeaderArea)
    return SocketFailReport(dut,
                            "There are too many bad blocks(%d) within header copy area on DUT%d, only #%d BB "
                            "allowed\n",
                            static_cast<int>(inHeader), shown, static_cast<int>(m_dwMaxBBallowedWithinHeaderArea));
  if (inBoot > m_dwBootSpare)
    return SocketFailReport(dut,
                            "There are too many bad blocks(%d) within boot code copy area on DUT%d, only #%d BB "
                            "allowed\n",
                            static_cast<int>(inBoot), shown, static_cast<int>(m_dwBootSpare));
  for (u32 j = 0; j < kFsPartitions; ++j)
    if (IsUsed(j) && inPartition[j] > m_dwFSBBMax[j] &&
        SocketFailReport(dut,
                         "There are too many bad blocks(%d) within FS partition(%d) on DUT%d, only #%d BB allowed\n",
                         static_cast<int>(inPartition[j]), static_cast<int>(j), shown,
                         static_cast<int>(m_dwFSBBMax[j])))
      return true;
  return false;
}

bool IceraScheme::BadBlocksReadNotify() {
  if (BadBlockMgr::BadBlocksReadNotify()) return true;
  bool result = false;
  for (int dut = 0; dut < MAX_SOCKET_NUM; ++dut) {
    const int shown = static_cast<int>(ShownSocket(dut, SocketShown::Reversed));
    if (m_usBadBlkFound[dut] > m_blk_bad_max) {
      if (SocketFailReport(dut, "Found too many bad blocks: %d, on DUT%d, max allowed is %d \n",
                           static_cast<int>(m_usBadBlkFound[dut]), shown, static_cast<int>(m_blk_bad_max)))
        result = true;
      continue;
    }
    if (!result && AreaLimitsFail(dut)) result = true;
  }
  return result;
}

bool IceraScheme::BBMDisturbBlankCheck() { return m_dwMaxBBallowedWithinHeaderArea != 0; }

int IceraScheme::BB_QueryStyle() { return BBMARK_TABLE; }

int IceraScheme::BB_InitialHandleBBMark() {
  m_lLastTablePage = -1;
  std::memset(m_BadBlockInfo_p.Get(), 0, m_dev_blocks);
  return 1;
}

int IceraScheme::BB_TableGetNumPages() { return static_cast<int>(m_dwNumHeaderCpy); }

int IceraScheme::BB_TableQueryPage(int index, int& blk, int& page) {
  if (index < 0 || static_cast<u32>(index) >= m_dwNumHeaderCpy) return 0;
  blk = index;
  page = static_cast<int>(kBitmapPage);
  return 1;
}

u8* IceraScheme::ReadBackPage(int dut, u16* read) {
  u8* page = m_pEccPage[dut].Get();
  // The scan hands each bus cycle's value; bus byte order takes bits 7-0 of a word first.
  for (u32 w = 0; w < m_page_size + m_spare_sz_words; ++w) {
    page[w * m_dev_word_size] = static_cast<u8>(read[w]);
    if (m_dev_word_size == 2) page[2 * w + 1] = static_cast<u8>(read[w] >> 8);
  }
  return page;
}

int IceraScheme::BB_TableAnalyzeResult(int index, u16* buf[MAX_SOCKET_NUM]) {
  if (index < 0 || static_cast<u32>(index) >= m_dwNumHeaderCpy) return 0;
  const u16 active = ActiveDUTMaskGet();
  for (int dut = 0; dut < MAX_SOCKET_NUM; ++dut) {
    if ((active & (1u << dut)) == 0) continue;
    if (!SectorCodeHolds(ReadBackPage(dut, buf[dut]), dut, index)) {
      m_FlashProgAPI_p->EvtLogPost("BB_TableAnalyzeResult ECC mismatch!\n");
      return 0;
    }
    const u8* bitmap = ReadBackPage(dut, buf[dut]);
    // The last bitmap byte may reach past the device's blocks.
    for (u32 blk = 0; blk < m_dev_blocks; ++blk)
      if ((bitmap[blk / 8] >> (blk % 8) & 1u) != 0)
        m_BadBlockInfo_p[blk] = static_cast<u8>(m_BadBlockInfo_p[blk] | 1u << dut);
  }
  m_lLastTablePage = index;
  return 1;
}

bool IceraScheme::BB_GetBadBlockInfo(u8* info) {
  if (info == nullptr || m_lLastTablePage != static_cast<int>(m_dwNumHeaderCpy) - 1) return false;
  std::memcpy(info, m_BadBlockInfo_p.Get(), m_dev_blocks);
  return true;
}
