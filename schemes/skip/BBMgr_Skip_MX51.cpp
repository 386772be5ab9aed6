#include "schemes/skip/BBMgr_Skip_MX51.h"

#include <algorithm>
#include <cstring>

#include "SourcePos.h"
#include "bbm/PageData.h"
#include "bbm/SchemeRegistration.h"
#include "bbm/Translation.h"
#include "bbm/WorkSpace.h"
#include "ecc/Bch13.h"
#include "hw/ByteOrder.h"
#include "ose/Ose.h"

BB_SCHEME_REGISTRATION(Skip_MX51, "Skip_MX51", "BBMgr_Skip_MX51.cpp", BBMgr_Skip_MX51::kId, BBMgr_Skip_MX51::Construct)

namespace {
constexpr char kSrcFile[] = "..\\bbmgr_skip_mx51.cpp";
constexpr u32 kMainBytes = 4096;
constexpr u32 kSpareBytes = 224;
constexpr u32 kCopies = 1 + MAX_SOCKET_NUM;

// Page 0 of the boot pages: sections of 512 data, 12 spare and 14 check bytes; little-endian numbers.
constexpr u32 kDpsSignature = 0x400DB1B1;
constexpr u32 kBootMarkAt = 40;
constexpr u8 kBootMark[] = {0x02, 0x00, 0x00, 0xCB};
constexpr u32 kLastUserBlockAt = 52;
constexpr u32 kOneAt[] = {56, 60};
constexpr u32 kBadCountAt = 68;
constexpr u32 kTagUnused = 255;
constexpr u32 kSectionBytes = 538;
constexpr u32 kCodedBytes = 524;
constexpr u32 kCodeBytes = 14;
constexpr u32 kCodedSections = 2;
// Entry j's page offset: every 48 bytes of the logical layout, which steps over section 0's spare and code.
constexpr u32 EntryAt(u32 j) {
  const u32 logical = 96 + 48 * j;
  return logical <= 512 ? logical : logical + 26;
}

// The bad-block page: "BADT", the count and the list, then its code.
constexpr u8 kBadtSignature[] = {0x42, 0x41, 0x44, 0x54};
constexpr u32 kBadtCountAt = 4;
constexpr u32 kBadtListAt = 8;
constexpr u32 kBadtMaxEntries = (kCodedBytes - kBadtListAt) / 4;

constexpr u32 kMarkCodes = 200;
constexpr BadBlockMgr::MarkTables::MarkOffsetRule kMarkOffsetRules[] = {{0, 0}, {2, 96}, {3, 183}};

// The code over the 524 bytes at `at`, stored right after them; the routine writes 16 bytes, so it works in a
// buffer of its own and the bytes behind the code stay as they are.
void StoreCode(u8* at) {
  u8 code[16];
  ecc::ECC_Skip_MX51_14BYTE(at, code);
  std::memcpy(at + kCodedBytes, code, kCodeBytes);
}
}  // namespace

void BBMgr_Skip_MX51::Constructed() {
  m_dwMainBytes = m_page_size * m_dev_word_size;
  m_dwSpareBytes = m_spare_sz_words * m_dev_word_size;
  m_dwPageBytes = m_dwMainBytes + m_dwSpareBytes;
  m_dwBlockBytes = m_dwPageBytes * m_pages_per_blk;
  m_dwBootBytes = kBootPages * m_dwPageBytes;
  MarkTables::MarkOffsetOverride(*this, kMainBytes, kMarkOffsetRules, 3);
  ose::dbgprintf("page pattern: %d + %d\n", static_cast<int>(m_dwMainBytes), static_cast<int>(m_dwSpareBytes));
}

BadBlockMgr* BBMgr_Skip_MX51::Construct(BB_SCHEME_PARAMS* params) { return ConstructInPool<BBMgr_Skip_MX51>(params); }

void BBMgr_Skip_MX51::Initialize() {
  BadBlockMgr::Initialize();
  if (m_dwMainBytes != kMainBytes || m_dwSpareBytes != kSpareBytes) {
    ose::dbgprintf("BBM Skip_MX51 only support device with 4096 + 224 bytes page size.\n");
    Fail(ALG_ERR_ADDRESS, SRC_POS, "");
  }
  if (m_dev_blocks < u64{m_blk_bad_max} + kBootBlocks + 1)
    FailF(ALG_ERR_CONFIG, SRC_POS, "%u blocks cannot hold a user area, %u reserve blocks and the boot area",
          m_dev_blocks, m_blk_bad_max);
  if (m_blk_bad_max > kBadtMaxEntries)
    FailF(ALG_ERR_CONFIG, SRC_POS, "The bad-block page lists at most %u blocks, the bad-block limit is %u",
          kBadtMaxEntries, m_blk_bad_max);
  for (HostMem<u32>& map : m_pMapTable)
    if (!map) map = HostMemGet<u32>(m_dev_blocks);
  SelectAreas();
  ReadBootPages();
  ReadBootTable();
  BuildMarkTable();
  for (HostMem<u8>& buffer : m_pPageBuf) {
    if (buffer) continue;
    buffer = HostMem<u8>(m_FlashProgAPI_p, m_dwPageBytes);
    if (!buffer) Fail(ALG_ERR_SETTING, SRC_POS, "No Enough memory allocated\n");
  }
}

void BBMgr_Skip_MX51::SelectAreas() {
  const u32 firstBoot = m_dev_blocks - kBootBlocks;
  for (u32 blk = LastUserBlock() + 1; blk < firstBoot; ++blk)
    m_FlashProgAPI_p->BlockEnableSet(BLOCK_OP_PROGRAM, blk, 0);
  for (u32 blk = firstBoot + 1; blk < m_dev_blocks; ++blk) m_FlashProgAPI_p->BlockEnableSet(BLOCK_OP_PROGRAM, blk, 1);
  m_FlashProgAPI_p->BlockEnableCommit();
}

void BBMgr_Skip_MX51::ReadBootPages() {
  m_pWorkSpace = WorkSpace::WorkSpaceTables(*this, kCopies * m_dwBootBytes, nullptr);
  const u64 at = u64{m_dev_blocks - kBootBlocks} * m_dwBlockBytes;
  u8* destination = m_pWorkSpace;
  const u32 read =
      at > 0xFFFFFFFFu ? 0 : m_FlashProgAPI_p->ImageBufGet(static_cast<u32>(at), &destination, m_dwBootBytes);
  if (read < m_dwBootBytes)
    FailF(ALG_ERR_SETTING, SRC_POS, "The image ends before the boot pages of block %u", m_dev_blocks - kBootBlocks);
  u8 signature[4];
  hw::StoreLE32(signature, kDpsSignature);
  if (std::memcmp(m_pWorkSpace, signature, sizeof signature) != 0) {
    m_FlashProgAPI_p->EvtLogPost("Wrong DPS Signature in data file");
    ose::dbgprintf("Wrong DPS Signature.\n");
    Fail(ALG_ERR_ADDRESS, SRC_POS, "");
  }
}

void BBMgr_Skip_MX51::ReadBootTable() {
  for (u32 j = 0; j < kBootEntries; ++j) {
    m_dwDpsEntry[j].tag = hw::LoadLE32(m_pWorkSpace + EntryAt(j) + 4);
    m_dwDpsEntry[j].block = hw::LoadLE32(m_pWorkSpace + EntryAt(j) + 8);
    if (m_dwDpsEntry[j].tag != kTagUnused && m_dwDpsEntry[j].block >= m_dev_blocks)
      FailF(ALG_ERR_SETTING, SRC_POS, "Boot table entry %u names block %u, outside the device", j,
            m_dwDpsEntry[j].block);
    if (j > 0 && m_dwDpsEntry[j].block == 0 && m_dwDpsEntry[j - 1].block != 0) m_dwBBTBlock = m_dwDpsEntry[j - 1].block;
  }
}

void BBMgr_Skip_MX51::BuildMarkTable() {
  if (m_mark.Codes() != nullptr) return;
  u16* table = m_mark.Storage(*this, kMarkCodes);
  std::fill_n(table, kMarkCodes, static_cast<u16>(SPMARK_NO_CHECK));
  table[kMarkCodes - 1] = SPMARK_END;
  u32 valid = 0;
  u32 position = 0;
  m_FlashProgAPI_p->SFValueGet("Special BB Mark Valid", &valid);
  m_FlashProgAPI_p->SFValueGet("Bad Block Marker Offset", &position);
  u16 code;
  if (m_dev_word_size == 1)
    code = SPMARK_BYTE1_FF_GOOD;
  else if (m_dev_word_size == 2)
    code = SPMARK_WORD_FF_GOOD;
  else
    Fail(ALG_ERR_SETTING, SRC_POS, "device data width specified neither 16 nor 8!?");
  table[0] = code;
  if (valid == 0) return;
  if (position >= kMarkCodes - 1)
    FailF(ALG_ERR_SETTING, SRC_POS, "Bad block mark position %u is outside the mark table (%u entries)", position,
          kMarkCodes);
  table[position] = code;
}

u32 BBMgr_Skip_MX51::NumBlocksProgGet() { return m_dev_blocks; }

u32 BBMgr_Skip_MX51::NumBlocksReadGet() { return NumBlocksProgGet(); }

void BBMgr_Skip_MX51::BlockNumTranslate(u32 logBlk, u32 phys[MAX_SOCKET_NUM]) {
  if (logBlk >= m_dev_blocks) Fail(ALG_ERR_ADDRESS, SRC_POS, "");
  for (int dut = 0; dut < MAX_SOCKET_NUM; ++dut) phys[dut] = m_pMapTable[dut].Get()[logBlk];
}

void BBMgr_Skip_MX51::NewDevicesNotify() {
  BadBlockMgr::NewDevicesNotify();
  for (int dut = 0; dut < MAX_SOCKET_NUM; ++dut) std::memcpy(BootCopy(dut + 1), BootCopy(0), m_dwBootBytes);
}

bool BBMgr_Skip_MX51::BadBlocksReadNotify() {
  if (BadBlockMgr::BadBlocksReadNotify()) return true;
  BuildMaps();
  for (int dut = 0; dut < MAX_SOCKET_NUM; ++dut) PatchBootPages(dut);
  return UserAreaFitCheck();
}

void BBMgr_Skip_MX51::BuildMaps() {
  for (HostMem<u32>& map : m_pMapTable) std::fill_n(map.Get(), m_dev_blocks, kNoBlock);
  u32 phys[MAX_SOCKET_NUM];
  for (u32 k = 0; k < m_dev_blocks - m_blk_bad_max; ++k) {
    BBMgr_Skip::BlockNumTranslate(k, phys, 0);
    for (int dut = 0; dut < MAX_SOCKET_NUM; ++dut) m_pMapTable[dut].Get()[k] = phys[dut];
  }
  // The boot blocks count down from the top; one whose walk passes block 0 has no block.
  for (u32 k = m_dev_blocks - kBootBlocks; k < m_dev_blocks; ++k) {
    Translation::ReverseSkipWalk(*this, k, phys, m_dev_blocks - 1, 0);
    for (int dut = 0; dut < MAX_SOCKET_NUM; ++dut) m_pMapTable[dut].Get()[k] = phys[dut];
  }
}

bool BBMgr_Skip_MX51::UserAreaFitCheck() {
  bool end = false;
  const u32 last = LastUserBlock();
  for (int dut = 0; dut < MAX_SOCKET_NUM; ++dut) {
    const u32* map = m_pMapTable[dut].Get();
    if (map[last] < map[m_dev_blocks - kBootBlocks]) continue;
    end |= SocketFailReport(dut, "The boot area reaches the user area on Skt%d",
                            static_cast<int>(SocketNumChange(static_cast<u32>(dut) + 1)));
  }
  return end;
}

void BBMgr_Skip_MX51::PatchBootPages(int dut) {
  u8* page = BootCopy(dut + 1);
  const u32* map = m_pMapTable[dut].Get();
  std::memcpy(page + kBootMarkAt, kBootMark, sizeof kBootMark);
  hw::StoreLE32(page + kLastUserBlockAt, map[LastUserBlock()]);
  for (u32 at : kOneAt) hw::StoreLE32(page + at, 1);
  hw::StoreLE32(page + kBadCountAt, m_usBadBlkFound[dut]);
  for (u32 j = 0; j < kBootEntries; ++j) {
    const DpsEntry& entry = m_dwDpsEntry[j];
    if (entry.tag == kTagUnused) continue;
    hw::StoreLE32(page + EntryAt(j) + 8, map[entry.block]);
  }
  for (u32 s = 0; s < kCodedSections; ++s) StoreCode(page + s * kSectionBytes);
}

void BBMgr_Skip_MX51::PageDataGet(u32 blk, u32 page, DATA_MODE_E& mode, u8* data[MAX_SOCKET_NUM],
                                  ImagePageInfo& window) {
  BadBlockMgr::PageDataGet(blk, page, mode, data, window);
  if (blk >= m_dev_blocks - kBootBlocks) {
    if (page < kBootPages) PageData::PerDutPageData(*this, mode, data, BootCopy(1), m_dwBootBytes, page);
    return;
  }
  if (blk != m_dwBBTBlock || page != 0) return;
  const u8* image = data[0];
  mode = DATA_MODE_SET;
  BadBlockPages(data, image);
}

void BBMgr_Skip_MX51::BadBlockPages(u8* data[MAX_SOCKET_NUM], const u8* image) {
  for (int dut = 0; dut < MAX_SOCKET_NUM; ++dut) {
    u8* copy = m_pPageBuf[dut].Get();
    std::memcpy(copy, image, m_dwPageBytes);
    data[dut] = copy;
    const u32 count = m_usBadBlkFound[dut];
    if (count == 0) continue;
    for (u32 i = 0; i < sizeof kBadtSignature; ++i) {
      if (copy[i] != kBadtSignature[i] &&
          SocketFailReport(dut, "BBT Signature is not correct in SKT%d",
                           static_cast<int>(SocketNumChange(static_cast<u32>(dut) + 1))))
        return;
    }
    hw::StoreLE32(copy + kBadtCountAt, count);
    for (u32 i = 0; i < count; ++i) hw::StoreLE32(copy + kBadtListAt + 4 * i, m_pBadBlkTable[dut][i].dwBlkNum);
    StoreCode(copy);
  }
}

bool BBMgr_Skip_MX51::HasSpecialBBmark() { return true; }

u16* BBMgr_Skip_MX51::GetSpecialBBmark() { return m_mark.Codes(); }

BBMgr_Skip_MX51::~BBMgr_Skip_MX51() { ose::dbgprintf("BBMgr_Skip_MX51: dtor\n"); }
