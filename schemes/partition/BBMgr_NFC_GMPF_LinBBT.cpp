#include "schemes/partition/BBMgr_NFC_GMPF_LinBBT.h"

#include <cstring>

#include "bbm/BbmText.h"
#include "bbm/SchemeRegistration.h"
#include "bbm/TwoBitTable.h"
#include "ecc/ReedSolomon.h"
#include "ose/Ose.h"

BB_SCHEME_REGISTRATION(NFC_GMPF_LinBBT, "Multi-Partition w NFC an BBT", "BBMgr_NFC_GMPF_LinBBT.cpp",
                       BBMgr_NFC_GMPF_LinBBT::kId, BBMgr_NFC_GMPF_LinBBT::Construct)

namespace {
constexpr char kSrcFile[] = "BBMgr_NFC_GMPF_LinBBT";
// The mark of word 0 and of byte 53 on an 8-bit bus, of words 0 and 5 on a 16-bit bus.
const BadBlockMgr::MarkCodeTable::FixedMarkForm kMarks = {64, {53, 1}, {5, 1}};
constexpr u32 kSignatureOffset = 512;
constexpr u32 kVersionOffset = 516;
constexpr u8 kTableVersion = 0x01;
constexpr u8 kErased = 0xFF;
}  // namespace

const PartitionSchemeForm BBMgr_NFC_GMPF_LinBBT::kForm = {
    Selection::UnusedBlockOrder::DataOnly, nullptr, "Not enough blocks in partition %d on DUT%d \n", &kMarks};

BBMgr_NFC_GMPF_LinBBT::~BBMgr_NFC_GMPF_LinBBT() { ose::dbgprintf("BBMgr_NFC_GMPF_LinBBT: dtor\n"); }

void BBMgr_NFC_GMPF_LinBBT::Initialize() {
  GeometryCheck();
  QmpPartitionScheme::Initialize();
  FindTableBlock();
  for (HostMem<u8>& page : m_pBBTPage) {
    if (page) continue;
    page = HostMem<u8>(m_FlashProgAPI_p, m_page_sz_bytes);
    if (!page) Fail(ALG_ERR_SETTING, static_cast<u16>(__LINE__), kSrcFile, "No Enough memory allocated\n");
    // A socket never built (refused at its first scan) goes out erased rather than with stale memory.
    std::memset(page.Get(), kErased, m_page_sz_bytes);
  }
}

// The table's 512 entry bytes hold 2,048 blocks: the entries of more would run onto the pattern and parity.
void BBMgr_NFC_GMPF_LinBBT::GeometryCheck() const {
  if (m_dev_blocks > kTableMaxBlocks || m_page_sz_bytes < kSectorBytes)
    FailF(ALG_ERR_CONFIG, static_cast<u16>(__LINE__), kSrcFile,
          "The bad-block table holds %u blocks in a page of %u bytes at least; the device has %u blocks and "
          "pages of %u bytes.",
          kTableMaxBlocks, kSectorBytes, m_dev_blocks, m_page_sz_bytes);
}

// The last used partition holds the tables, unless it starts where the first one does.
void BBMgr_NFC_GMPF_LinBBT::FindTableBlock() {
  m_BBTBlock = m_dev_blocks;
  for (u32 k = 0; k < kPartitions; ++k)
    if (m_parts.start[k] != kPartitionUnused) m_BBTBlock = m_parts.start[k];
  if (m_BBTBlock == m_parts.start[0]) m_BBTBlock = m_dev_blocks;
}

void BBMgr_NFC_GMPF_LinBBT::BlockNumTranslate(u32 logBlk, u32 phys[MAX_SOCKET_NUM]) {
  m_maps.Translate(*this, logBlk, phys);
  for (int dut = 0; dut < MAX_SOCKET_NUM; ++dut)
    if (phys[dut] >= m_dev_blocks) Fail(ALG_ERR_ADDRESS, static_cast<u16>(__LINE__), kSrcFile, "");
}

int BBMgr_NFC_GMPF_LinBBT::FillBadBlocksWithZeros() { return 1; }

bool BBMgr_NFC_GMPF_LinBBT::BadBlocksReadNotify() {
  if (BadBlockMgr::BadBlocksReadNotify()) return true;
  bool ended = false;
  for (int dut = 0; dut < MAX_SOCKET_NUM; ++dut) {
    if (m_usBadBlkFound[dut] <= m_blk_bad_max) {
      BuildTable(dut);
      continue;
    }
    m_FlashProgAPI_p->EvtLogPost(
        bbm::Format("Found too many bad blocks: %d, on DUT%d, max allowed is %d \n",
                    static_cast<int>(m_usBadBlkFound[dut]), static_cast<int>(SocketNumChange(static_cast<u32>(dut) + 1)),
                    static_cast<int>(m_blk_bad_max))
            .c_str());
    if (m_FlashProgAPI_p->DUTFailReport(AlgorithmTypes::DEV_OP_DEVICE, static_cast<u8>(1u << dut), 0, 1) == 0)
      ended = true;
  }
  MapBlocks();
  return ended;
}

// The pattern and version in device byte order; the entries as bytes on either bus.
void BBMgr_NFC_GMPF_LinBBT::BuildTable(int dut) {
  u8* page = m_pBBTPage[dut].Get();
  std::memset(page, kErased, m_page_sz_bytes);
  std::memcpy(page + kSignatureOffset, TwoBitTable::kMainPattern, TwoBitTable::kPatternBytes);
  page[kVersionOffset] = kTableVersion;
  if (m_dev_word_size == 2) BBMgr_SwapEndian(page + kSignatureOffset, 6, nullptr, 16);
  TwoBitTable::Build(*this, dut, page, kSignatureOffset);
  ecc::calc_ecc(page, page + kSignatureOffset);
  ose::dbgprintf("BBT parity DUT%d: %02X %02X %02X %02X %02X %02X %02X %02X %02X\n", dut, page[519], page[520],
                 page[521], page[522], page[523], page[524], page[525], page[526], page[527]);
}

void BBMgr_NFC_GMPF_LinBBT::PageDataGet(u32 blk, u32 page, DATA_MODE_E& mode, u8* data[MAX_SOCKET_NUM],
                                        ImagePageInfo& window) {
  if (blk >= NumBlocksProgGet() || page >= m_pages_per_blk)
    Fail(ALG_ERR_ADDRESS, static_cast<u16>(__LINE__), kSrcFile, "");
  mode = DATA_MODE_GANG;
  BadBlockMgr::PageDataGet(blk, page, mode, data, window);
  if (blk < m_BBTBlock || page != 0) return;
  ose::dbgprintf("\n Location of BBT is Block# %d; page %d\n", static_cast<int>(blk), static_cast<int>(page));
  mode = DATA_MODE_SET;
  for (int dut = 0; dut < MAX_SOCKET_NUM; ++dut) data[dut] = m_pBBTPage[dut].Get();
}

// A table page read back lands in the image like any other page.
void BBMgr_NFC_GMPF_LinBBT::PageDataGetRead(u32 blk, u32 page, u8*& dst, ImagePageInfo& window) {
  DATA_MODE_E mode = DATA_MODE_GANG;
  u8* data[MAX_SOCKET_NUM] = {};
  BadBlockMgr::PageDataGet(blk, page, mode, data, window);
  dst = data[0];
}
