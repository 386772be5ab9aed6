#include "schemes/table/BBMgr_GMPF_NFC_IMX_ECC_BBT.h"

#include <cstring>

#include "bbm/SchemeRegistration.h"
#include "bbm/TwoBitTable.h"
#include "ecc/Hamming.h"

BB_SCHEME_REGISTRATION(GMPF_NFC_IMX_ECC_BBT, "Generic MPF NFC_IMX_ECC & BBT", "BBMgr_GMPF_NFC_IMX_ECC_BBT.cpp",
                       BBMgr_GMPF_NFC_IMX_ECC_BBT::kId, BBMgr_GMPF_NFC_IMX_ECC_BBT::Construct)

namespace {
constexpr u32 kParityDataBytes = 512;
constexpr u32 kSignatureBytes = 6;  // pattern, version, 0xFF
constexpr u32 kPageParityOffset = kSignatureBytes;
constexpr u32 kSignatureParityOffset = kSignatureBytes + 3;
constexpr u32 kTableBytesAfterEntries = kSignatureParityOffset + 2;
}  // namespace

const NfcTableScheme::Traits BBMgr_GMPF_NFC_IMX_ECC_BBT::kTraits = {
    "GMPF_NFC_IMX_ECC- PreProgram (BB-table) Block # %d ", false, false, 0, 2};

BadBlockMgr* BBMgr_GMPF_NFC_IMX_ECC_BBT::Construct(BB_SCHEME_PARAMS* params) {
  return ConstructInPool<BBMgr_GMPF_NFC_IMX_ECC_BBT>(params);
}

void BBMgr_GMPF_NFC_IMX_ECC_BBT::Announce() {
  Post("BBMgr_GMPF_NFC_IMX_ECC_BBT was built on %s %s", __DATE__, __TIME__);
}

// The entries end where the pattern begins, and the page parity covers 512 bytes; the last four blocks are
// searched.
void BBMgr_GMPF_NFC_IMX_ECC_BBT::GeometryCheck() const {
  const u32 q = SignatureOffset();
  const u32 tableBlocks = q * TwoBitTable::kBlocksPerByte;
  if (m_page_sz_bytes < kParityDataBytes || m_page_sz_bytes < q + kTableBytesAfterEntries ||
      m_dev_blocks > tableBlocks || m_dev_blocks < kSearchedBlocks)
    FailF(ALG_ERR_CONFIG, static_cast<u16>(__LINE__), m_srcFile,
          "The bad-block table needs pages of %u bytes at least and %u to %u blocks; the device has %u bytes and "
          "%u blocks.",
          kParityDataBytes, kSearchedBlocks, tableBlocks, m_page_sz_bytes, m_dev_blocks);
}

u32 BBMgr_GMPF_NFC_IMX_ECC_BBT::SignatureOffset() const { return m_page_size / 4; }
u32 BBMgr_GMPF_NFC_IMX_ECC_BBT::EntryByteAt(u32 j) const { return j; }

bool BBMgr_GMPF_NFC_IMX_ECC_BBT::MapReportsWanted() {
  ReadDebugLevel();
  return m_DebugLevel != 0;
}

void BBMgr_GMPF_NFC_IMX_ECC_BBT::AnnounceSearch(int index, u32) {
  if (index != 0) return;
  Post("GMPF_NFC_IMX_ECC- Searching BBTABLE pageindex:#%d %x", index, m_page_size);
  ReadDebugLevel();
}

void BBMgr_GMPF_NFC_IMX_ECC_BBT::OwnBlockListed(int dut, u32 blk, int index) {
  if (m_DebugLevel == 0) return;
  const bool enable = m_DebugLevel > 1;
  Post(enable ? "BBmark found: s:%d b:%d i:%d, Enabling Erase & Program for BBTABLE block."
              : "BBmark found: s:%d b:%d i:%d, Disabling Erase & Program for BBTABLE block.",
       dut, static_cast<int>(blk), index);
  TableBlockEnables(enable ? 1 : 0);
}

void BBMgr_GMPF_NFC_IMX_ECC_BBT::PageDataGet(u32 blk, u32 page, DATA_MODE_E& mode, u8* data[MAX_SOCKET_NUM],
                                             ImagePageInfo& window) {
  BadBlockMgr::PageDataGet(blk, page, mode, data, window);
  mode = DATA_MODE_GANG;
  if (blk != m_dev_blocks - 1 || page != 0) return;
  mode = DATA_MODE_SET;
  for (HostMem<u8>& buffer : m_pBBTPage) std::memcpy(buffer.Get(), data[0], m_page_sz_bytes);
  const u8 signature[kSignatureBytes] = {'B', 'b', 't', '0', kTableVersion, kErased};
  if (std::memcmp(m_pBBTPage[0].Get(), signature, kSignatureBytes) != 0) {
    Post("BB-TABLE not found in image.bin - %d", static_cast<int>(page));
    Refuse(ALG_ERR_CONFIG, static_cast<u16>(__LINE__), "Bbt0 Signature not found in image.bin");
  }
  for (int dut = 0; dut < MAX_SOCKET_NUM; ++dut) {
    BuildTable(dut, m_pBBTPage[dut].Get());
    data[dut] = m_pBBTPage[dut].Get();
  }
}

// On a 16-bit bus both parities are those of the page as it goes out, pairs exchanged.
void BBMgr_GMPF_NFC_IMX_ECC_BBT::BuildTable(int dut, u8* page) {
  const u32 q = SignatureOffset();
  TwoBitTable::Build(*this, dut, page, q);
  std::memcpy(page + q, TwoBitTable::kMainPattern, TwoBitTable::kPatternBytes);
  page[q + TwoBitTable::kPatternBytes] = kTableVersion;
  page[q + TwoBitTable::kPatternBytes + 1] = kErased;
  if (m_dev_word_size == 2) BBMgr_SwapEndian(page, m_page_sz_bytes, nullptr, 16);
  const u32 pageParity = ecc::make_ecc_512byte(page);
  const u32 signatureParity = ecc::make_ecc_3byte(page + q);
  for (u32 i = 0; i < 3; ++i) page[q + kPageParityOffset + i] = static_cast<u8>(pageParity >> (8 * i));
  for (u32 i = 0; i < 2; ++i) page[q + kSignatureParityOffset + i] = static_cast<u8>(signatureParity >> (8 * i));
}
