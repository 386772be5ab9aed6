#include "schemes/partition/BBMgr_MPF_BTTS.h"

#include <cstring>

#include "SourcePos.h"
#include "bbm/BbmText.h"
#include "bbm/PageData.h"
#include "bbm/SchemeRegistration.h"
#include "bbm/Selection.h"
#include "bbm/WorkSpace.h"
#include "ecc/Bch13.h"
#include "ecc/Crc.h"
#include "hw/ByteOrder.h"
#include "ose/Ose.h"

namespace {
constexpr char kSrcFile[] = "..\\bbmgr_mpf_btts.cpp";
constexpr u32 kPagesPerDut = 2;  // list, status
constexpr u32 kListCopies = 3;   // pages 0 to 2 of block 0
constexpr u32 kStatusPage = 3;
constexpr u8 kListMagic[] = {0xBA, 0xDD, 0xB1, 0x0C};
constexpr u8 kStatusMagic[] = {'S', 'T', 'A', 'T'};
constexpr u32 kHeaderBytes = 6;  // magic and count
constexpr u32 kCrcBytes = 2;
constexpr u32 kStatusZerosOffset = 0x4F2;
constexpr u32 kStatusCrcOffset = 0x7E4;
// The spare bytes the four sectors' parity reaches: 4 + 14 x 3 + 13.
constexpr u32 kSpareBytesUsed = 59;
constexpr u32 kLargestListedBlock = 0xFFFF;  // the list holds 16-bit block numbers
}  // namespace

BB_SCHEME_REGISTRATION(MPF_BTTS, "Skip MPF BTSS", "BBMgr_MPF_BTTS.cpp", BBMgr_MPF_BTTS::kId,
                       BBMgr_MPF_BTTS::Construct)

BadBlockMgr* BBMgr_MPF_BTTS::Construct(BB_SCHEME_PARAMS* params) { return ConstructInPool<BBMgr_MPF_BTTS>(params); }

void BBMgr_MPF_BTTS::Initialize() {
  BadBlockMgr::Initialize();
  QmpPartitionsRead(m_parts.Arrays(), kPartitions, kGenericMpfSettings);
  m_parts.count = kPartitions;
  ReadAttributes();
  GeometryCheck();
  SelectBlocks();
  m_pWorkSpace = WorkSpace::WorkSpaceTables(*this, MAX_SOCKET_NUM * kPagesPerDut * m_page_sz_bytes, nullptr);
  m_maps.Alloc(*this);
}

void BBMgr_MPF_BTTS::ReadAttributes() {
  for (u32 k = 0; k < kPartitions; ++k)
    SFValueGetPrivate(bbm::Format("QMP Partition %u Attribute", k + 1).c_str(), &m_dwPartAttr[k], SRC_POS);
}

void BBMgr_MPF_BTTS::GeometryCheck() const {
  if (m_mainarea_sz_bytes != kMainBytes || m_spare_sz_bytes < kSpareBytesUsed)
    FailF(ALG_ERR_CONFIG, SRC_POS, "Skip MPF BTSS needs pages of %u main and at least %u spare bytes.", kMainBytes,
          kSpareBytesUsed);
  if (m_dev_blocks > kLargestListedBlock + 1)
    FailF(ALG_ERR_CONFIG, SRC_POS, "Skip MPF BTSS lists blocks up to %u, the device has %u.", kLargestListedBlock,
          m_dev_blocks);
  // A list one entry longer than the limit (the entry that fails the socket) still fits the main area.
  if (kHeaderBytes + 2 * (u64{m_blk_bad_max} + 1) + kCrcBytes > kMainBytes)
    FailF(ALG_ERR_CONFIG, SRC_POS, "Skip MPF BTSS cannot list %u bad blocks in one page.", m_blk_bad_max);
}

void BBMgr_MPF_BTTS::SelectBlocks() const {
  Selection::DisableAllBlocks(*this);
  m_FlashProgAPI_p->BlockEnableSet(BLOCK_OP_PROGRAM, 0, 1);
  Selection::EnableDataBlocks(*this, m_parts.Table());
  m_FlashProgAPI_p->BlockEnableCommit();
}

void BBMgr_MPF_BTTS::MapBlocks() {
  m_maps.PartitionSkipMap(*this, m_parts.Table(), &m_parts.badCount[0][0], kPartitions,
                          "Not enough blocks in partition %d on DUT%d \n", SocketShown::Reversed);
}

u8* BBMgr_MPF_BTTS::ListPage(int dut) const {
  return m_pWorkSpace + u64{kPagesPerDut} * static_cast<u32>(dut) * m_page_sz_bytes;
}

u8* BBMgr_MPF_BTTS::StatusPage(int dut) const { return ListPage(dut) + m_page_sz_bytes; }

void BBMgr_MPF_BTTS::BuildPages(int dut) {
  u8* list = ListPage(dut);
  u8* status = StatusPage(dut);
  const u32 count = m_usBadBlkFound[dut];
  std::memcpy(list, kListMagic, sizeof kListMagic);
  hw::StoreBE16(list + 4, static_cast<u16>(count));
  for (u32 k = 0; k < count; ++k)
    hw::StoreBE16(list + kHeaderBytes + 2 * k, static_cast<u16>(m_pBadBlkTable[dut][k].dwBlkNum));
  std::memcpy(status, kStatusMagic, sizeof kStatusMagic);
  hw::StoreBE16(status + 4, static_cast<u16>(count));
  const u8 fields[] = {0x00, 0x01, 0x00, 0x01, 0, 0, 0, 0, 0, 0};
  std::memcpy(status + kHeaderBytes, fields, sizeof fields);
  std::memset(status + kStatusZerosOffset, 0, 4);
  const u32 listBytes = kHeaderBytes + 2 * count;
  hw::StoreLE16(list + listBytes, ecc::CalcCRC(list, listBytes));
  hw::StoreLE16(status + kStatusCrcOffset, ecc::CalcCRC(status, kStatusCrcOffset));
  for (u8* page : {list, status}) {
    ecc::CalcECC(page, page + m_mainarea_sz_bytes);
    // Laid out in device byte order; the bus stores byte pairs exchanged.
    BBMgr_SwapEndian(page, m_page_sz_bytes, nullptr, 0);
  }
}

bool BBMgr_MPF_BTTS::BadBlocksReadNotify() {
  const bool ended = BadBlockMgr::BadBlocksReadNotify();
  if (!ended) MapBlocks();
  std::memset(m_pWorkSpace, 0xFF, MAX_SOCKET_NUM * kPagesPerDut * m_page_sz_bytes);
  for (int dut = 0; dut < MAX_SOCKET_NUM; ++dut) BuildPages(dut);
  return ended;
}

void BBMgr_MPF_BTTS::BlockNumTranslate(u32 logBlk, u32 phys[MAX_SOCKET_NUM]) { m_maps.Translate(*this, logBlk, phys); }

u32 BBMgr_MPF_BTTS::NumBlocksProgGet() { return m_dev_blocks; }

void BBMgr_MPF_BTTS::PageDataGet(u32 blk, u32 page, DATA_MODE_E& mode, u8* data[MAX_SOCKET_NUM],
                                 ImagePageInfo& window) {
  if (blk != 0 || page > kStatusPage) {
    BadBlockMgr::PageDataGet(blk, page, mode, data, window);
    return;
  }
  u8* first = page < kListCopies ? ListPage(0) : StatusPage(0);
  PageData::PerDutPageData(*this, mode, data, first, kPagesPerDut * m_page_sz_bytes, 0);
}

BBMgr_MPF_BTTS::~BBMgr_MPF_BTTS() { ose::dbgprintf("BBMgr_MPF_BTTS: dtor\n"); }
