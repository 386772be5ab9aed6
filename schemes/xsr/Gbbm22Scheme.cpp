#include "schemes/xsr/Gbbm22Scheme.h"

#include <algorithm>
#include <cstring>

#include "bbm/BbmText.h"
#include "bbm/WorkSpace.h"
#include "ose/Ose.h"

#define SCHEME_POS static_cast<u16>(__LINE__), SchemeForm().srcFile

namespace {
constexpr const char* kSFPartCount = "NumOfPartEntry";
constexpr const char* kPartFieldNames[] = {"ID", "Attribute", "Start", "Length"};
constexpr u32 kTraceBlock = 511;
}  // namespace

void Gbbm22Scheme::InitializePartInfo() {
  SFValueGetPrivate(kSFPartCount, &m_NumOfPartEntry, SCHEME_POS);
  if (m_NumOfPartEntry > xsr::kMaxPartitions)
    FailF(ALG_ERR_SETTING, SCHEME_POS, "NumOfPartEntry = %u is more than the %u partitions", m_NumOfPartEntry,
          xsr::kMaxPartitions);
  for (u32 n = 0; n < m_NumOfPartEntry; ++n) {
    u32* fields[] = {&m_part[n].dwID, &m_part[n].dwAttribute, &m_part[n].dwStart, &m_part[n].dwLength};
    for (u32 f = 0; f < 4; ++f)
      SFValueGetPrivate(bbm::Format("Partition %u %s", n + 1, kPartFieldNames[f]).c_str(), fields[f], SCHEME_POS);
  }
}

void Gbbm22Scheme::Initialize() {
  InitializePartInfo();
  ReadLimitSettings(kStructureBlocks);
  BadBlockMgr::Initialize();
  m_ucDevBusWidth = static_cast<u8>(m_dev_word_size * 8);
  PlacePageBuffers();
  ReadAreaStarts();
  PostUnlockedStart();
  ReadEpiaSettings();
  UserBlocksCount();
  // The structure blocks' own numbers when the image starts at block 0 and covers the device.
  BlocksEnable(m_usRBAStartNo, m_usRBAStartNo + kStructureBlocks);
}

void Gbbm22Scheme::PlacePageBuffers() {
  CommonBuffersAllocate();
  u32 size = 0;
  u8* ws = WorkSpace::WorkSpaceTables(*this, kPageKinds * MAX_SOCKET_NUM * m_PageBufBytes, &size);
  for (u32 kind = 0; kind < kPageKinds; ++kind)
    for (int dut = 0; dut < MAX_SOCKET_NUM; ++dut) {
      m_pPage[kind][dut] = ws + (kind * MAX_SOCKET_NUM + dut) * m_PageBufBytes;
      std::fill_n(m_pPage[kind][dut], m_PageBufBytes, 0xFF);
    }
}

void Gbbm22Scheme::ReadEpiaSettings() {
  SFValueGetPrivate("EPIAID", &m_EPIAID, SCHEME_POS);
  SFValueGetPrivate("EPIASize", &m_EPIASize, SCHEME_POS);
  // The host's text may be shorter than the field: copy no further than its end.
  const auto text = [this](const char* name, std::string& into) {
    const char* t = nullptr;
    if (!m_FlashProgAPI_p->SFStringGet(name, &t) || t == nullptr) return false;
    into.assign(t, strnlen(t, xsr::kEpiaTextBytes));
    return true;
  };
  m_hasEPIAInf1 = text("EPIAInf1", m_EPIAInf1);
  m_hasEPIAInf2 = text("EPIAInf2", m_EPIAInf2);
}

bool Gbbm22Scheme::BadBlocksReadNotify() {
  // A socket taken out stays out, also from a rebuild, until the next power-up.
  std::fill_n(m_socketSkipped, MAX_SOCKET_NUM, false);
  return BadBlockMgr::BadBlocksReadNotify() || PCBBufferGenerate();
}

bool Gbbm22Scheme::PCBBufferGenerate() {
  if (CalculateReplacementBlks()) return true;
  bool end = false;
  for (int dut = 0; dut < MAX_SOCKET_NUM; ++dut) {
    if (m_socketSkipped[dut]) continue;
    for (xsr::PageKind kind : {xsr::kPartitionPage, xsr::kUnlockedMap, xsr::kLockedMap, xsr::kEpiaPage})
      std::fill_n(m_pPage[kind][dut], m_PageBufBytes, 0xFF);
    if (m_usBadBlkFound[dut] > 2 * xsr::kMapEntriesPerSector) {
      end |= SocketFail(dut, "Map table is too small for %d blocks on DUT%d \n", m_usBadBlkFound[dut]);
      continue;
    }
    BuildSocketPages(dut);
  }
  return end;
}

void Gbbm22Scheme::BuildSocketPages(int dut) {
  const auto at = [this, dut](xsr::PageKind kind) { return m_pPage[kind][dut]; };
  const xsr::BadList list = BadListOf(dut);
  const xsr::MapAreas areas{m_UnlockedAreaStartBlk, m_usRBAStartNo};
  const u32 mainBytes = m_page_size * m_dev_word_size;
  xsr::PcbHeaderWrite(at(xsr::kUpcbHeader), xsr::kUpcbSignature, m_structureBlk[kSecondUpcb][dut]);
  xsr::PartitionPageWrite(at(xsr::kPartitionPage), m_part, m_NumOfPartEntry);
  xsr::PcbHeaderWrite(at(xsr::kLpcbHeader), xsr::kLpcbSignature, m_structureBlk[kSecondLpcb][dut]);
  xsr::FourSectorMapWrite(at(xsr::kUnlockedMap), mainBytes, list, xsr::kUnlockedMap, areas);
  xsr::FourSectorMapWrite(at(xsr::kLockedMap), mainBytes, list, xsr::kLockedMap, areas);
  xsr::PcbHeaderWrite(at(xsr::kSecondUpcbHeader), xsr::kUpcbSignature, m_structureBlk[kFirstUpcb][dut]);
  xsr::EpiaPageWrite(at(xsr::kEpiaPage), m_EPIAID, m_EPIASize, m_hasEPIAInf1 ? m_EPIAInf1.c_str() : nullptr,
                     m_hasEPIAInf2 ? m_EPIAInf2.c_str() : nullptr);
  for (u32 kind = 0; kind < kPageKinds; ++kind) {
    const auto k = static_cast<xsr::PageKind>(kind);
    FinishPage(at(k), k);
  }
}

void Gbbm22Scheme::PageDataGet(u32 blk, u32 page, DATA_MODE_E& mode, u8* data[MAX_SOCKET_NUM], ImagePageInfo& window) {
  const bool structure = blk >= m_usUBABlkAmount && blk < NumBlocksProgGet();
  if (SchemeForm().rebuildsAtBlockZero && blk == 0 && page == 0) PCBBufferGenerate();
  if (structure && blk == kTraceBlock)
    ose::dbgprintf("block_num = 511, blk_num = %d\n", static_cast<int>(blk - m_usUBABlkAmount));
  Gbbm22Blocks::PageDataGet(blk, page, mode, data, window);
}

void Gbbm22Scheme::LargeStructurePageGet(StructureBlock k, u32 page, DATA_MODE_E& mode, u8* data[MAX_SOCKET_NUM]) {
  const int u = xsr::kUpcbHeader;
  if (page > 1) {
    FFPageGet(mode, data);
  } else if (k == kFirstLpcb) {
    const int head = page == 0 ? xsr::kLpcbHeader : xsr::kLockedMap;
    const int tail = page == 0 ? xsr::kPartitionPage : xsr::kLockedMap;
    const u32 tailSector = page == 0 ? 0 : 1;
    Compose(mode, data, {{{head, 0, head}, {head, 0, head}, {tail, tailSector, tail}, {tail, tailSector, tail}}});
  } else if (page == 1) {
    const int m = xsr::kUnlockedMap;
    Compose(mode, data, {{{m, 0, m}, {m, 0, m}, {m, 1, m}, {m, 1, m}}});
  } else {
    const int head = k == kFirstUpcb ? xsr::kUpcbHeader : xsr::kSecondUpcbHeader;
    const bool withEpia = m_page_size == 2048;
    const Pick tail = withEpia ? Pick{xsr::kEpiaPage, 0, u} : Pick{-1, 0, -1};
    Compose(mode, data, {{{head, 0, u}, {head, 0, u}, tail, tail}});
  }
}
