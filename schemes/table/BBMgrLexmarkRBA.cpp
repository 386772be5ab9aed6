#include "schemes/table/BBMgrLexmarkRBA.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "SourcePos.h"
#include "alg/LM_Phapi.h"
#include "bbm/BbmText.h"
#include "bbm/SchemeChecks.h"
#include "bbm/SchemeRegistration.h"
#include "bbm/Selection.h"
#include "bbm/Translation.h"
#include "ecc/HammingWords.h"
#include "hw/ByteOrder.h"
#include "ose/Ose.h"
#include "schemes/table/ReservedPool.h"

BB_SCHEME_REGISTRATION(LexmarkRBA, "Lexmark RBA style", "BBMgr_Lexmark_RBA.cpp", BBMgrLexmarkRBA::kId,
                       BBMgrLexmarkRBA::Construct)

namespace {
constexpr char kSrcFile[] = "BBMgr_Lexmark_RBA";
constexpr char kNextBlockSetting[] = "Lex: Next Block of Reserved Area";
constexpr char kReservedSetting[] = "Lex: Number of Reserved blocks";

// Offsets in the table image; the header fields keep theirs in page 0.
constexpr u32 kIdentAt = 68;
constexpr u32 kBlockSizeAt = 72;
constexpr u32 kDeviceSizeAt = 76;
constexpr u32 kBadMaxAt = 104;
constexpr u32 kTableOffsetAt = 108;
constexpr u32 kMainBytesAt = 132;
constexpr u32 kEntriesAt = 176;
constexpr u32 kEntryBytes = 4;
struct HeaderRange {
  u32 at, bytes;
};
constexpr HeaderRange kHeaderRanges[] = {{kIdentAt, 12}, {kBadMaxAt, 8}, {kMainBytesAt, 4}};

constexpr u32 kSectorBytes = 512;
constexpr u32 kSectorCodeBytes = 16;
constexpr u16 kEmptySlot = 0xFFFF;
}  // namespace

BBMgrLexmarkRBA::BBMgrLexmarkRBA(u32 devBlocks, u32 imgBlocks, u32 pagesPerBlock, u32 blkBadMax, u32 mainWords,
                                 u32 spareWords, FlashProgAPI* api, u8 busBits, u32 dieAvailStart, u32 dieImgStart,
                                 u32 dieAvailEnd, u32 dieImgEnd, u32 devMaxUserSize, u32 bbmarkOffset)
    : BadBlockMgr(devBlocks, imgBlocks, pagesPerBlock, blkBadMax, mainWords, spareWords, api, busBits, dieAvailStart,
                  dieImgStart, dieAvailEnd, dieImgEnd, devMaxUserSize, bbmarkOffset),
      m_reserved_blocks(blkBadMax),
      m_reserved_end(devBlocks) {
  ose::dbgprintf("BBMgrLexmarkRBA: ctor\n");
}

BBMgrLexmarkRBA::~BBMgrLexmarkRBA() {
  ose::dbgprintf("BBMgrLexmarkRBA: dtor\n");
  for (int dut = 0; dut < MAX_SOCKET_NUM; ++dut) {
    m_pReplaceBlk[dut].Reset();
    m_pTablePage[dut].Reset();
    m_pOutPage[dut].Reset();
  }
  m_BadBlockInfo_p.Reset();
}

const BBMgrLexmarkRBA::EntriesPlace* BBMgrLexmarkRBA::EntriesPlaceGet() const {
  static constexpr EntriesPlace kSmallPageEntries = {30, 0, 0};
  static constexpr EntriesPlace kLargePageEntries = {63, 1024, 2};
  if (m_mainarea_sz_bytes == 512) return &kSmallPageEntries;
  if (m_mainarea_sz_bytes == 2048) return &kLargePageEntries;
  return nullptr;
}

void BBMgrLexmarkRBA::Initialize() {
  BadBlockMgr::Initialize();
  FeaturesRead();
  const EntriesPlace* place = EntriesPlaceGet();
  m_table_offset = place != nullptr ? place->page * m_mainarea_sz_bytes + place->at : 0;
  TableFitCheck();
  SchemeChecks::ReservedPoolCheck(
      *this, {s64{m_reserved_end} - m_reserved_blocks, m_reserved_end, kNextBlockSetting, m_reserved_end},
      NumBlocksProgGet(), SRC_POS);
  if (m_reserved_blocks > 0)
    Selection::BlockRangeEnableSet(*this, BLOCK_OP_PROGRAM, m_dev_blocks - 1, m_dev_blocks - m_reserved_blocks, 0);
  m_FlashProgAPI_p->BlockEnableCommit();
  BuffersGet();
}

void BBMgrLexmarkRBA::FeaturesRead() {
  MandatoryRead("Lex: Manufactory ID", &m_manufactory_id);
  MandatoryRead("Lex: Device ID", &m_device_id);
  MandatoryRead(kReservedSetting, &m_reserved_blocks);
  if (m_reserved_blocks > m_dev_blocks)
    FailF(ALG_ERR_SETTING, SRC_POS, "the value of '%s' is over range!", kReservedSetting);
  m_FlashProgAPI_p->SFValueGet(kNextBlockSetting, &m_reserved_end);
  m_FlashProgAPI_p->SFValueGet("Lex: Data Swap Mode", &m_swap_mode);
  ErrorBitsRead();
}

void BBMgrLexmarkRBA::MandatoryRead(const char* name, u32* value) const {
  if (!m_FlashProgAPI_p->SFValueGet(name, value))
    FailF(ALG_ERR_SETTING, SRC_POS, "Missed Special Feature '%s'", name);
}

void BBMgrLexmarkRBA::ErrorBitsRead() {
  u32 value = static_cast<u32>(m_max_error_bits);
  m_FlashProgAPI_p->SFValueGet("Max Error Bits Per Block", &value);
  m_max_error_bits = static_cast<int>(value);
  const std::string budget = bbm::Format("Only #%d error-bits allowed at maximum per block\n", m_max_error_bits);
  MgrLogMsg(budget.c_str(), static_cast<int>(budget.size()));
  value = 0;
  m_FlashProgAPI_p->SFValueGet("No Error Bits Area: Start Block", &value);
  m_no_err_start = static_cast<int>(value);
  value = 0;
  m_FlashProgAPI_p->SFValueGet("No Error Bits Area: Num Blocks", &value);
  m_no_err_blocks = static_cast<int>(value);
  const std::string area =
      bbm::Format("#%d Block(s) from #%d DO NOT allow error-bits\n", m_no_err_blocks, m_no_err_start);
  MgrLogMsg(area.c_str(), static_cast<int>(area.size()));
}

// The entries page must exist in the block, the sector code must fit the spare area, and every entry the
// area can need must fit the table image and the entries page.
void BBMgrLexmarkRBA::TableFitCheck() const {
  if (m_page_sz_bytes < kEntriesAt)
    FailF(ALG_ERR_CONFIG, SRC_POS, "A page of %u bytes cannot hold the bad block table's header", m_page_sz_bytes);
  const EntriesPlace* place = EntriesPlaceGet();
  if (place != nullptr && place->page >= m_pages_per_blk)
    FailF(ALG_ERR_CONFIG, SRC_POS, "The bad block table's entries page %u needs %u pages per block, the device has %u",
          place->page, place->page + 1, m_pages_per_blk);
  if (place != nullptr && kSectorCodeBytes * (place->sector + 1) > m_spare_sz_bytes)
    FailF(ALG_ERR_CONFIG, SRC_POS, "The bad block table's sector code needs %u spare bytes, the device has %u",
          kSectorCodeBytes * (place->sector + 1), m_spare_sz_bytes);
  const u64 capacity = EntryCapacity(place);
  if (m_reserved_blocks > capacity)
    FailF(ALG_ERR_SETTING, SRC_POS, "'%s' = %u: the bad block table page holds at most %llu entries",
          kReservedSetting, m_reserved_blocks, static_cast<unsigned long long>(capacity));
}

u64 BBMgrLexmarkRBA::EntryCapacity(const EntriesPlace* place) const {
  const u64 inImage = (m_page_sz_bytes - kEntriesAt) / kEntryBytes;
  return place != nullptr ? std::min<u64>(inImage, (m_mainarea_sz_bytes - place->at) / kEntryBytes) : inImage;
}

void BBMgrLexmarkRBA::BuffersGet() {
  for (int dut = 0; dut < MAX_SOCKET_NUM; ++dut) {
    m_pReplaceBlk[dut] = TableMemGet<u32>(std::max(m_reserved_blocks, 1u));
    m_pTablePage[dut] = TableMemGet<u8>(m_page_sz_bytes);
    m_pOutPage[dut] = TableMemGet<u8>(m_page_sz_bytes);
  }
  m_BadBlockInfo_p = HostMem<u8>(m_FlashProgAPI_p, m_dev_blocks);
  if (!m_BadBlockInfo_p) ExcErrorMsg(ALG_ERR_ASSERT, SRC_POS, "assert failed: m_BadBlockInfo_p");
}

template <class T>
HostMem<T> BBMgrLexmarkRBA::TableMemGet(u32 count) const {
  HostMem<T> memory(m_FlashProgAPI_p, count);
  if (!memory) Fail(ALG_ERR_SETTING, SRC_POS, "No Enough memory allocated\n");
  return memory;
}

void BBMgrLexmarkRBA::BlockNumTranslate(u32 logBlk, u32 phys[MAX_SOCKET_NUM]) { BlockNumTranslate(logBlk, phys, 0); }

void BBMgrLexmarkRBA::BlockNumTranslate(u32 logBlk, u32 phys[MAX_SOCKET_NUM], u32) {
  Translation::ReplacementChain(*this, logBlk, phys, table::ReplacementArrays(m_pReplaceBlk).data());
}

u32 BBMgrLexmarkRBA::NumBlocksProgGet() { return std::min(m_img_blocks, m_dev_blocks - m_reserved_blocks); }

u32 BBMgrLexmarkRBA::NumBlocksReadGet() { return NumBlocksProgGet(); }

bool BBMgrLexmarkRBA::BadBlocksReadNotify() {
  u16 rejected = 0;
  const bool end = table::PoolLimitCheck(*this, m_reserved_blocks, rejected);
  if (end && rejected == 0) return true;
  for (int dut = 0; dut < MAX_SOCKET_NUM; ++dut) {
    // A socket the area cannot serve keeps no replacements and no table: its blocks translate to themselves.
    if ((rejected & (1u << dut)) != 0) {
      m_usBadBlkFound[dut] = 0;
      std::memset(m_pTablePage[dut].Get(), 0xFF, m_page_sz_bytes);
      continue;
    }
    for (u32 j = 0; j < m_usBadBlkFound[dut]; ++j) m_pReplaceBlk[dut][j] = m_reserved_end - (j + 1);
    TableImageBuild(dut);
  }
  return end;
}

void BBMgrLexmarkRBA::TableImageBuild(int dut) {
  u8* table = m_pTablePage[dut].Get();
  std::memset(table, 0xFF, m_page_sz_bytes);
  const u32 blockSize = m_mainarea_sz_words * m_pages_per_blk;
  Store32(table + kIdentAt, (m_manufactory_id & 0xFF) | (m_device_id & 0xFF) << 8);
  Store32(table + kBlockSizeAt, blockSize);
  Store32(table + kDeviceSizeAt, m_dev_blocks * blockSize);
  Store32(table + kBadMaxAt, m_blk_bad_max);
  Store32(table + kTableOffsetAt, m_table_offset);
  Store32(table + kMainBytesAt, m_mainarea_sz_bytes);
  for (u32 j = 0; j < m_usBadBlkFound[dut]; ++j)
    Store32(table + kEntriesAt + kEntryBytes * j,
            (m_pBadBlkTable[dut][j].dwBlkNum & 0xFFFF) << 16 | (m_pReplaceBlk[dut][j] & 0xFFFF));
}

void BBMgrLexmarkRBA::PageDataGet(u32 blk, u32 page, DATA_MODE_E& mode, u8* data[MAX_SOCKET_NUM],
                                  ImagePageInfo& window) {
  if (blk >= NumBlocksProgGet() || page >= m_pages_per_blk) Fail(ALG_ERR_ADDRESS, SRC_POS, "");
  mode = DATA_MODE_GANG;
  BadBlockMgr::PageDataGet(blk, page, mode, data, window);
  const EntriesPlace* place = EntriesPlaceGet();
  if (blk != 0 || place == nullptr || (page != 0 && page != place->page)) return;
  // Rebuilt at every call, so that program and verify see the same page; the buffers lie outside the image
  // window, so the image's mark check passes over the sector code's 0x00 at the mark position.
  mode = DATA_MODE_SET;
  for (int dut = 0; dut < MAX_SOCKET_NUM; ++dut) data[dut] = TablePageFill(dut, data[dut], page, *place);
}

// The page is composed in device byte order and handed out as the bus takes it.
u8* BBMgrLexmarkRBA::TablePageFill(int dut, u8* image, u32 page, const EntriesPlace& place) {
  u8* out = m_pOutPage[dut].Get();
  const u8* table = m_pTablePage[dut].Get();
  BBMgr_SwapEndian(image, 0, out, 0);
  if (page == 0) {
    for (const HeaderRange& r : kHeaderRanges) std::memcpy(out + r.at, table + r.at, r.bytes);
    SectorCodeWrite(out, 0);
  } else {
    std::memcpy(out + place.at, table + kEntriesAt, kEntryBytes * m_usBadBlkFound[dut]);
    SectorCodeWrite(out, place.sector);
  }
  BBMgr_SwapEndian(out, 0, nullptr, 0);
  return out;
}

// 0x00, the CRC byte three times and the ECC word three times, over the sector read in reversed groups of four.
void BBMgrLexmarkRBA::SectorCodeWrite(u8* page, u32 sector) const {
  const u8* data = page + kSectorBytes * sector;
  u8 reversed[kSectorBytes];
  for (u32 k = 0; k < kSectorBytes; k += 4) std::reverse_copy(data + k, data + k + 4, reversed + k);
  u32 code = 0;
  u8 crc = 0;
  ecc::GenerateECCandCRC_512(reversed, &code, &crc);
  u8* out = page + m_mainarea_sz_bytes + kSectorCodeBytes * sector;
  out[0] = 0x00;
  std::fill_n(out + 1, 3, crc);
  for (u32 copy = 0; copy < 3; ++copy) hw::StoreLE32(out + 4 + 4 * copy, code);
}

void BBMgrLexmarkRBA::PageDataGetRead(u32 blk, u32 page, u8*& dst, ImagePageInfo& window) {
  DATA_MODE_E mode = DATA_MODE_GANG;
  u8* data[MAX_SOCKET_NUM] = {};
  BadBlockMgr::PageDataGet(blk, page, mode, data, window);
  dst = data[0];
}

int BBMgrLexmarkRBA::BB_QueryStyle() { return BBMARK_TABLE; }

int BBMgrLexmarkRBA::BB_InitialHandleBBMark() {
  std::fill_n(m_table_read, MAX_SOCKET_NUM, -1);
  std::memset(m_BadBlockInfo_p.Get(), 0, m_dev_blocks);
  return 1;
}

int BBMgrLexmarkRBA::BB_TableGetNumPages() { return 1; }

// A main area without table pages has nothing to read back.
int BBMgrLexmarkRBA::BB_TableQueryPage(int index, int& blk, int& page) {
  const EntriesPlace* place = EntriesPlaceGet();
  if (index != 0 || place == nullptr) return 0;
  blk = 0;
  page = static_cast<int>(place->page);
  return 1;
}

int BBMgrLexmarkRBA::BB_TableAnalyzeResult(int index, u16* buf[MAX_SOCKET_NUM]) {
  const EntriesPlace* place = EntriesPlaceGet();
  if (index != 0 || place == nullptr) return 0;
  const u16 active = ActiveDUTMaskGet();
  for (int dut = 0; dut < MAX_SOCKET_NUM; ++dut)
    if ((active & (1u << dut)) != 0) StoredTableRead(dut, buf[dut], *place);
  return 1;
}

// Every slot the table can have written, in the byte order it was written in; a slot whose bad block reads
// all ones is empty.
void BBMgrLexmarkRBA::StoredTableRead(int dut, const u16* words, const EntriesPlace& place) {
  const u32 count = m_page_size + m_spare_sz_words;
  std::vector<u8> bus(2 * std::size_t{count});
  hw::StoreBE16Run(bus.data(), words, count);
  u8* table = m_pTablePage[dut].Get();
  std::memset(table, 0xFF, m_page_sz_bytes);
  BBTable_Flexmemcpy(table, bus.data(), count, 0);
  BBMgr_SwapEndian(table, 0, nullptr, 0);
  for (u32 slot = 0; slot < m_reserved_blocks; ++slot) {
    const u32 bad = Load32(table + place.at + kEntryBytes * slot) >> 16;
    if (bad == kEmptySlot) continue;
    if (bad >= m_dev_blocks)
      FailF(ALG_ERR_SETTING, SRC_POS, "The bad block table read on DUT%u names block %u past the device's %u blocks",
            ShownSocket(dut, SocketShown::Reversed), bad, m_dev_blocks);
    m_BadBlockInfo_p[bad] = static_cast<u8>(m_BadBlockInfo_p[bad] | 1u << dut);
  }
  m_table_read[dut] = 0;
}

bool BBMgrLexmarkRBA::BB_GetBadBlockInfo(u8* info) {
  if (info == nullptr) return false;
  const u16 active = ActiveDUTMaskGet();
  for (int dut = 0; dut < MAX_SOCKET_NUM; ++dut)
    if ((active & (1u << dut)) != 0 && m_table_read[dut] == -1) return false;
  std::memcpy(info, m_BadBlockInfo_p.Get(), m_dev_blocks);
  return true;
}

int BBMgrLexmarkRBA::ErrorBitsAllowedPerSector(int blk) {
  const s64 block = blk;
  return m_no_err_start <= block && block < s64{m_no_err_start} + m_no_err_blocks ? 0 : -1;
}

int BBMgrLexmarkRBA::TotallyErrorBitsAllowedInBlock(int) { return m_max_error_bits; }

void BBMgrLexmarkRBA::Store32(u8* at, u32 value) const {
  if (m_swap_mode == 2) {
    hw::StoreLE32(at, value);
  } else if (m_swap_mode == 1) {
    hw::StoreLE16(at, static_cast<u16>(value >> 16));
    hw::StoreLE16(at + 2, static_cast<u16>(value));
  } else {
    hw::StoreBE32(at, value);
  }
}

u32 BBMgrLexmarkRBA::Load32(const u8* at) const {
  if (m_swap_mode == 2) return hw::LoadLE32(at);
  if (m_swap_mode == 1) return u32{hw::LoadLE16(at)} << 16 | hw::LoadLE16(at + 2);
  return hw::LoadBE32(at);
}
