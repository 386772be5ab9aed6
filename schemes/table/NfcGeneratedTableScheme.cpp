#include "schemes/table/NfcGeneratedTableScheme.h"

#include <algorithm>
#include <cstring>

#include "alg/LM_Phapi.h"
#include "bbm/TwoBitTable.h"

namespace {
constexpr char kBuildTime[] = __DATE__ " " __TIME__;
constexpr u32 kSectorDataBytes = 512;
constexpr u32 kSignatureOffset = 512;
constexpr u32 kVersionOffset = 516;
constexpr u32 kParityOffset = 519;
constexpr u32 kBlocksPerSector = kSectorDataBytes * BadBlockMgr::TwoBitTable::kBlocksPerByte;
}  // namespace

const NfcTableScheme::Traits NfcGeneratedTableScheme::kTraits = {"PreProgram (BB-table) Block # %d ", true, true, 1,
                                                                 1};

void NfcGeneratedTableScheme::Announce() {
  m_FlashProgAPI_p->SFValueGet("BBT Enabled", &m_BBTEnabled);
  ReadDebugLevel();
  Post("%s was built on %s    Bbt-P?:%d dbg:%d", m_form.buildName, kBuildTime, static_cast<int>(m_BBTEnabled),
       static_cast<int>(m_DebugLevel));
}

// The two sectors of a table page hold the entries of 4,096 blocks; the last four blocks are searched.
void NfcGeneratedTableScheme::GeometryCheck() const {
  if (m_page_sz_bytes < 2 * kSectorBytes || m_dev_blocks > kTableMaxBlocks || m_dev_blocks < kSearchedBlocks)
    FailF(ALG_ERR_CONFIG, static_cast<u16>(__LINE__), m_srcFile,
          "The bad-block tables need pages of %u bytes at least and %u to %u blocks; the device has %u bytes and "
          "%u blocks.",
          2 * kSectorBytes, kSearchedBlocks, kTableMaxBlocks, m_page_sz_bytes, m_dev_blocks);
}

u32 NfcGeneratedTableScheme::SignatureOffset() const { return kSignatureOffset; }

u32 NfcGeneratedTableScheme::EntryByteAt(u32 j) const {
  return j + (TwoBitTable::kBlocksPerByte * j >= kBlocksPerSector ? kSectorBytes - kSectorDataBytes : 0);
}

void NfcGeneratedTableScheme::AnnounceSearch(int index, u32 blk) {
  if (m_DebugLevel != 0 && (index == 0 || (m_DebugLevel > 2 && index < 10)))
    Post("GMPF_NFC_BBT_ECC- Searching BB-tbl pageindex:#%d Blk#:%x Psize:%X", index, blk, m_page_size);
}

void NfcGeneratedTableScheme::PagePosted(int dut, u32 blk, int index, const u8* page) {
  if (m_DebugLevel > 1)
    Post("GMPF_NFC_BBT_ECC- Hello=>Dut:%d Page:%x indx:%d p_size:%x A_dut:%x dut:%x,%X %x", dut, blk, index,
         m_page_size, ActiveDUTMaskGet(), static_cast<unsigned>(dut), page[512], page[513]);
}

void NfcGeneratedTableScheme::OwnBlockListed(int dut, u32 blk, int index) {
  if (m_DebugLevel == 0) return;
  Post("BBmark found: s:%d b:%d i:%d, Enabling Erase & Program for BBTABLE block.", dut, static_cast<int>(blk), index);
  TableBlockEnables(1);
}

void NfcGeneratedTableScheme::PageDataGet(u32 blk, u32 page, DATA_MODE_E& mode, u8* data[MAX_SOCKET_NUM],
                                 ImagePageInfo& window) {
  BadBlockMgr::PageDataGet(blk, page, mode, data, window);
  mode = DATA_MODE_GANG;
  if (blk < m_dev_blocks - 2 || page != 0) return;
  Post("PageDataGet Blk:%d P:%d S:%d BBT-enabled? %X", static_cast<int>(blk), static_cast<int>(page),
       static_cast<int>(m_page_sz_bytes), static_cast<unsigned>(m_BBTEnabled));
  if (m_BBTEnabled != 0) return;
  mode = DATA_MODE_SET;
  for (HostMem<u8>& buffer : m_pBBTPage) std::memset(buffer.Get(), kErased, m_page_sz_bytes);
  const Table which = static_cast<Table>(m_dev_blocks - blk);
  const u16 active = ActiveDUTMaskGet();
  u8* image = data[0];
  for (int dut = 0; dut < MAX_SOCKET_NUM; ++dut) {
    data[dut] = image;
    if ((active & (1u << dut)) == 0) continue;
    BuildTable(dut, which, m_pBBTPage[dut].Get());
    data[dut] = m_pBBTPage[dut].Get();
  }
  if (m_DebugLevel != 0)
    Post("Added BB-TABLE in image.bin %d %d %x %x", static_cast<int>(blk), static_cast<int>(page), data[0][512],
         data[0][513]);
}

void NfcGeneratedTableScheme::BuildTable(int dut, Table which, u8* page) {
  const char* pattern = which == kMain ? TwoBitTable::kMainPattern : TwoBitTable::kMirrorPattern;
  std::memcpy(page + kSignatureOffset, pattern, TwoBitTable::kPatternBytes);
  page[kVersionOffset] = kTableVersion;
  const auto& presets = m_form.presets[which - 1];
  std::copy(presets.begin(), presets.end(), page + kParityOffset);
  SelfCheck(which, page);
  AddEntries(dut, which, page);
  if (m_dev_word_size == 2) BBMgr_SwapEndian(page, m_page_sz_bytes, nullptr, 16);
  StoreParities(page);
}

// The parity routine against what it must give for the preset sector, before any entry is written.
void NfcGeneratedTableScheme::SelfCheck(Table which, u8* page) {
  std::array<u8, kPresetBytes> computed = {};
  std::copy_n(page + kParityOffset, kPresetBytes, computed.begin());
  SectorParity(page, 0, computed.data());
  if (m_DebugLevel != 0)
    Post("ecc-SanityChk %X %X %X %X %X %X %X %X %X", computed[0], computed[1], computed[2], computed[3], computed[4],
         computed[5], computed[6], computed[7], computed[8]);
  const auto& expected = m_form.blankParity[which - 1];
  for (u32 i = 0; i < m_form.parityBytes; ++i) {
    if (computed[i] == expected[i]) continue;
    Post("BB-TABLE ECC Calculation Error! %X %X %X ", static_cast<unsigned>(i), expected[i], computed[i]);
    Refuse(ALG_ERR_CONFIG, static_cast<u16>(__LINE__), "Bbt0 Signature has wrong ECC value.");
  }
}

void NfcGeneratedTableScheme::AddEntries(int dut, Table which, u8* page) {
  TwoBitTable::Build(*this, dut, page, kSectorDataBytes, 0);
  TwoBitTable::Build(*this, dut, page + kSectorBytes, kSectorDataBytes, kBlocksPerSector);
  if (m_DebugLevel <= 1) return;
  for (u32 i = 0; i < m_usBadBlkFound[dut]; ++i) {
    const u32 blk = m_pBadBlkTable[dut][i].dwBlkNum;
    const u32 at = blk / TwoBitTable::kBlocksPerByte + (blk >= kBlocksPerSector ? kSectorBytes - kSectorDataBytes : 0);
    Post("Dut: %x Tbl:%x: Adding B.Blk# %4d loc:%4x dat:%2x %2x", static_cast<unsigned>(4 - dut),
         static_cast<unsigned>(which), static_cast<int>(blk), at, page[at], blk % TwoBitTable::kBlocksPerByte);
  }
}

void NfcGeneratedTableScheme::StoreParities(u8* page) {
  std::array<u8, kPresetBytes> parity = {};
  SectorParity(page, 0, parity.data());
  std::copy_n(parity.begin(), m_form.parityBytes, page + kParityOffset);
  if (m_DebugLevel > 1)
    Post("ecc-tbl0Check %X %X %X %X %X %X %X %X %X", parity[0], parity[1], parity[2], parity[3], parity[4], parity[5],
         parity[6], parity[7], parity[8]);
  SectorParity(page, kSectorBytes, parity.data());
  std::copy_n(parity.begin(), m_form.parityBytes, page + kSectorBytes + kParityOffset);
  if (m_DebugLevel != 0)
    Post("ecc-tbl1Check %X %X %X %X %X %X %X %X %X", parity[0], parity[1], parity[2], parity[3], parity[4], parity[5],
         parity[6], parity[7], parity[8]);
}

