#include "schemes/skip/BBMgr_Skip_DPS.h"

#include <algorithm>

#include "SourcePos.h"
#include "bbm/SchemeRegistration.h"
#include "bbm/Translation.h"
#include "ecc/Hamming.h"
#include "hw/ByteOrder.h"
#include "ose/Ose.h"

BB_SCHEME_REGISTRATION(Skip_DPS, "Skip with DPS", "BBMgr_Skip_DPS.cpp", BBMgr_Skip_DPS::kId,
                       BBMgr_Skip_DPS::Construct)

namespace {
constexpr char kSrcFile[] = "..\\bbmgr_skip_dps.cpp";
constexpr u16 kEveryDut = 0xF;

// The DPS page: four sections of 512 data and 16 spare bytes; little-endian numbers.
constexpr u32 kSections = 4;
constexpr u32 kSectionData = 512;
constexpr u32 kSectionBytes = 528;
constexpr u32 kDpsPageBytes = kSections * kSectionBytes;
constexpr u32 kSectionCodeAt = 518;  // in the section's spare bytes, 3 bytes
constexpr u32 kBootBlockAt = 52;
constexpr u32 kBadCountAt = 68;
constexpr u32 kEntries = 15;      // an ascending run of image blocks
constexpr u32 kMaxRun = 14;
constexpr u32 kTopEntryAt = 840;  // a block taken from the top of the device

// Entry j's page offset: every 48 bytes of the logical layout, which steps over section 0's spare bytes.
constexpr u32 EntryAt(u32 j) { return j <= 8 ? 104 + 48 * j : 120 + 48 * j; }

constexpr u32 kMarkCodes = 56;
constexpr u32 kMarkWord = 53;
}  // namespace

BadBlockMgr* BBMgr_Skip_DPS::Construct(BB_SCHEME_PARAMS* params) { return ConstructInPool<BBMgr_Skip_DPS>(params); }

void BBMgr_Skip_DPS::Initialize() {
  BadBlockMgr::Initialize();
  GeometryCheck();
  BuildMarkTable();
  for (HostMem<u8>& buffer : m_pPageBuf) {
    if (buffer) continue;
    buffer = HostMem<u8>(m_FlashProgAPI_p, m_page_sz_bytes);
    if (!buffer) Fail(ALG_ERR_SETTING, SRC_POS, "Allocation of DPS Failed.");
  }
}

void BBMgr_Skip_DPS::GeometryCheck() {
  if (m_page_sz_bytes < kDpsPageBytes)
    FailF(ALG_ERR_CONFIG, SRC_POS, "A page of %u bytes cannot hold the DPS page of %u bytes", m_page_sz_bytes,
          kDpsPageBytes);
  if (NumBlocksProgGet() < kDpsBlocks)
    FailF(ALG_ERR_CONFIG, SRC_POS, "%u blocks to program cannot hold the %u DPS blocks", NumBlocksProgGet(),
          kDpsBlocks);
}

void BBMgr_Skip_DPS::BuildMarkTable() {
  if (m_mark.Codes() != nullptr) return;
  if (m_dev_word_size != 1) Fail(ALG_ERR_SETTING, SRC_POS, "device data width specified niether 16 nor 8!?");
  u16* table = m_mark.Storage(*this, kMarkCodes);
  std::fill_n(table, kMarkCodes, static_cast<u16>(SPMARK_NO_CHECK));
  table[0] = table[kMarkWord] = SPMARK_BYTE1_FF_GOOD;
  table[kMarkWord + 1] = SPMARK_END;
}

u32 BBMgr_Skip_DPS::NumBlocksProgGet() {
  return std::min(m_img_blocks, m_dev_blocks > m_blk_bad_max ? m_dev_blocks - m_blk_bad_max : 0);
}

u32 BBMgr_Skip_DPS::NumBlocksReadGet() { return NumBlocksProgGet() - kDpsBlocks; }

void BBMgr_Skip_DPS::BlockNumTranslate(u32 logBlk, u32 phys[MAX_SOCKET_NUM]) { BlockNumTranslate(logBlk, phys, 0); }

void BBMgr_Skip_DPS::BlockNumTranslate(u32 logBlk, u32 phys[MAX_SOCKET_NUM], u32 from) {
  const u32 count = NumBlocksProgGet();
  if (logBlk + kDpsBlocks < count) {
    Translation::SkipWalk(*this, logBlk, phys, from, kEveryDut);
    return;
  }
  for (int dut = 0; dut < MAX_SOCKET_NUM; ++dut) phys[dut] = GoodBlockFromTop(dut, m_dev_blocks - count + logBlk);
}

u32 BBMgr_Skip_DPS::GoodBlockFromTop(int dut, u32 top) const {
  u32 block = top;
  for (u32 i = m_usBadBlkFound[dut]; i-- > 0 && m_pBadBlkTable[dut][i].dwBlkNum >= block;) --block;
  return block;
}

void BBMgr_Skip_DPS::PageDataGet(u32 blk, u32 page, DATA_MODE_E& mode, u8* data[MAX_SOCKET_NUM],
                                 ImagePageInfo& window) {
  BadBlockMgr::PageDataGet(blk, page, mode, data, window);
  mode = DATA_MODE_GANG;
  if (blk + kDpsBlocks < NumBlocksProgGet() || page != 0) return;
  mode = DATA_MODE_SET;
  const u8* image = data[0];
  for (int dut = 0; dut < MAX_SOCKET_NUM; ++dut) {
    u8* copy = m_pPageBuf[dut].Get();
    std::copy_n(image, m_page_sz_bytes, copy);
    PatchDpsPage(dut, copy);
    data[dut] = copy;
  }
}

void BBMgr_Skip_DPS::PatchDpsPage(int dut, u8* page) const {
  const BadBlkTable* bad = m_pBadBlkTable[dut].get();
  const u32 badCount = m_usBadBlkFound[dut];

  u32 bootBlock = hw::LoadLE32(page + kBootBlockAt);
  for (u32 i = 0; i < badCount && bad[i].dwBlkNum <= bootBlock; ++i) ++bootBlock;
  hw::StoreLE32(page + kBootBlockAt, bootBlock);
  hw::StoreLE32(page + kBadCountAt, badCount);

  u32 entry[kEntries];
  for (u32 j = 0; j < kEntries; ++j) entry[j] = hw::LoadLE32(page + EntryAt(j));
  u32 run = 1;
  while (run < kMaxRun && entry[run] > entry[run - 1]) ++run;
  for (u32 i = 0; i < badCount; ++i)
    for (u32 j = 0; j < run; ++j)
      if (entry[j] >= bad[i].dwBlkNum) ++entry[j];
  for (u32 j = 0; j < run; ++j) hw::StoreLE32(page + EntryAt(j), entry[j]);

  u32 top = hw::LoadLE32(page + kTopEntryAt);
  for (u32 i = badCount; i-- > 0;)
    if (bad[i].dwBlkNum >= top) --top;
  hw::StoreLE32(page + kTopEntryAt, top);

  for (u32 s = 0; s < kSections; ++s) {
    u8* section = page + s * kSectionBytes;
    u16 words[kSectionData / 2];
    for (u32 k = 0; k < kSectionData / 2; ++k) words[k] = hw::LoadLE16(section + 2 * k);
    const u32 code = ecc::make_ecc_256word(words);
    for (u32 b = 0; b < 3; ++b) section[kSectionCodeAt + b] = static_cast<u8>(code >> (8 * b));
  }
}

bool BBMgr_Skip_DPS::HasSpecialBBmark() { return true; }

u16* BBMgr_Skip_DPS::GetSpecialBBmark() { return m_mark.Codes(); }

BBMgr_Skip_DPS::~BBMgr_Skip_DPS() { ose::dbgprintf("BBMgr_Skip_DPS: dtor\n"); }
