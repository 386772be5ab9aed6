#include "schemes/xsr/XsrPiaScheme.h"

#include <algorithm>

#include "bbm/BbmText.h"
#include "ose/Ose.h"

#define SCHEME_POS static_cast<u16>(__LINE__), SchemeForm().srcFile

namespace {
constexpr const char* kPartFieldNames[] = {"ID", "Attribute", "Start", "Length"};
constexpr const char* kSFStartSizeFormat = "Partition Table Format start size";
}  // namespace

u32 XsrPiaScheme::NumBlocksReadGet() { return NumBlocksProgGet(); }

void XsrPiaScheme::InitializePartInfo() {
  u32 n = 0;
  while (n < xsr::kMaxPartitions && PartitionRead(n)) ++n;
  m_partsRead = n;
  if (n < xsr::kMaxPartitions) PartitionListPost();
  u32 entries = n;
  if (SchemeForm().firstPartitionImplied)
    entries = 1 + static_cast<u32>(std::count_if(m_partRead, m_partRead + n,
                                                 [](const xsr::PartitionEntry& p) { return p.dwStart != 0; }));
  ose::dbgprintf("m_partition_num = %d\n", static_cast<int>(entries));
  // Every entry of the partition page must come from a partition that was read.
  if (entries > n)
    FailF(ALG_ERR_SETTING, SCHEME_POS, "%u partition entries need more partitions than the %u read", entries, n);
  m_partition_num = static_cast<u8>(entries);
}

bool XsrPiaScheme::PartitionRead(u32 n) {
  xsr::PartitionEntry& p = m_partRead[n];
  u32* fields[] = {&p.dwID, &p.dwAttribute, &p.dwStart, &p.dwLength};
  for (u32 f = 0; f < 4; ++f)
    if (!PartitionFeatureGet(bbm::Format("Partition %u %s", n + 1, kPartFieldNames[f]), fields[f])) return false;
  return true;
}

bool XsrPiaScheme::PartitionFeatureGet(const std::string& name, u32* value) {
  try {
    SFValueGetPrivate(name.c_str(), value, SCHEME_POS);
  } catch (...) {
    // The mandatory reader raises nothing but its report of the missing feature, in whatever form the host
    // gives it; that report only ends the list.
    return false;
  }
  return true;
}

void XsrPiaScheme::PartitionListPost() {
  const u32 n = m_partsRead;
  m_FlashProgAPI_p->EvtLogPost(bbm::Format("Partition info number is %d \n", static_cast<int>(n)).c_str());
  if (n == 0) return;
  const xsr::PartitionEntry& last = m_partRead[n - 1];
  const std::string line = bbm::Format(
      "Last partition info = %d, ID = %4X, Attribute = %4X, Start = %4X, m_Length = %4X, \n", static_cast<int>(n),
      last.dwID, last.dwAttribute, last.dwStart, last.dwLength);
  MgrLogMsg(line.c_str(), static_cast<int>(line.size()));
}

u32 XsrPiaScheme::PageKinds() const { return SchemeForm().emptyMapPage ? xsr::kEmptyMap + 1 : xsr::kLockedMap + 1; }

void XsrPiaScheme::PageBuffersAllocate() {
  CommonBuffersAllocate();
  m_pageStore.assign(std::size_t{PageKinds()} * MAX_SOCKET_NUM * m_PageBufBytes, 0xFF);
  for (u32 kind = 0; kind < PageKinds(); ++kind)
    for (int dut = 0; dut < MAX_SOCKET_NUM; ++dut)
      m_pPage[kind][dut] = m_pageStore.data() + (std::size_t{kind} * MAX_SOCKET_NUM + dut) * m_PageBufBytes;
}

bool XsrPiaScheme::BadBlocksReadNotify() {
  std::fill_n(m_socketSkipped, MAX_SOCKET_NUM, false);
  return BadBlockMgr::BadBlocksReadNotify() || SocketChecks() || PCBBufferGenerate();
}

void XsrPiaScheme::PartitionTableBuild() {
  if (m_partition_num == 0) return;
  u32 inBytes = 0;
  SFValueGetPrivate(kSFStartSizeFormat, &inBytes, SCHEME_POS);
  const u32 blockBytes = m_pages_per_blk * m_page_size * m_dev_word_size;
  for (u32 i = 0; i < m_partition_num; ++i) {
    m_partTable[i] = m_partRead[i];
    if (inBytes == 0) continue;
    m_partTable[i].dwStart /= blockBytes;
    m_partTable[i].dwLength /= blockBytes;
  }
}

bool XsrPiaScheme::PCBBufferGenerate() {
  PartitionTableBuild();
  if (CalculateReplacementBlks()) return true;
  bool end = false;
  for (int dut = 0; dut < MAX_SOCKET_NUM; ++dut) {
    if (m_socketSkipped[dut]) continue;
    for (u32 kind = 0; kind < PageKinds(); ++kind) std::fill_n(m_pPage[kind][dut], m_PageBufBytes, 0xFF);
    if (m_usBadBlkFound[dut] > xsr::kMapEntriesPerSector) {
      end |= SocketFail(dut, "Map table is too small for %d blocks on DUT%d \n", m_usBadBlkFound[dut]);
      continue;
    }
    BuildSocketPages(dut);
  }
  return end;
}

void XsrPiaScheme::BuildSocketPages(int dut) {
  const Form& form = SchemeForm();
  const auto at = [this, dut](xsr::PageKind kind) { return m_pPage[kind][dut]; };
  const xsr::BadList list = BadListOf(dut);
  const xsr::MapAreas areas{m_UnlockedAreaStartBlk, m_usRBAStartNo, m_LockedAreaStartBlk};
  xsr::PcbHeaderWrite(at(xsr::kUpcbHeader), xsr::kUpcbSignature, m_structureBlk[kSecondUpcb][dut]);
  xsr::PartitionPageWrite(at(xsr::kPartitionPage), m_partTable, m_partition_num, form.partitionVersion);
  xsr::PcbHeaderWrite(at(xsr::kLpcbHeader), xsr::kLpcbSignature, m_structureBlk[form.lpcbPartner][dut]);
  xsr::SingleSectorMapWrite(at(xsr::kUnlockedMap), list, xsr::kUnlockedMap, areas);
  xsr::SingleSectorMapWrite(at(xsr::kLockedMap), list, xsr::kLockedMap, areas);
  if (form.emptyMapPage) xsr::SingleSectorMapWrite(at(xsr::kEmptyMap), {nullptr, 0}, xsr::kLockedMap, areas);
  for (u32 kind = 0; kind < PageKinds(); ++kind) {
    const auto k = static_cast<xsr::PageKind>(kind);
    FinishPage(at(k), k);
  }
}

void XsrPiaScheme::LargeStructurePageGet(StructureBlock k, u32 page, DATA_MODE_E& mode, u8* data[MAX_SOCKET_NUM]) {
  const bool upcb = k == kFirstUpcb;
  const int head = upcb ? xsr::kUpcbHeader : xsr::kLpcbHeader;
  const xsr::PageKind map = upcb ? xsr::kUnlockedMap : xsr::kLockedMap;
  if (page == 0) {
    const Pick tail = upcb ? Pick{-1, 0, -1} : Pick{xsr::kPartitionPage, 0, xsr::kPartitionPage};
    Compose(mode, data, {{{head, 0, head}, {head, 0, head}, tail, tail}});
  } else if (page == 1) {
    MapPagesCompose(mode, data, map);
  } else {
    FFPageGet(mode, data);
  }
}

void XsrPiaScheme::MapPagesCompose(DATA_MODE_E& mode, u8* data[MAX_SOCKET_NUM], xsr::PageKind map) {
  if (SchemeForm().emptyMapPage) {
    const int e = xsr::kEmptyMap;
    Compose(mode, data, {{{map, 0, map}, {map, 0, map}, {e, 0, e}, {e, 0, e}}});
    return;
  }
  for (int dut = 0; dut < MAX_SOCKET_NUM; ++dut) {
    std::vector<u8>& out = m_pComposePage[dut];
    std::fill(out.begin(), out.end(), 0xFF);
    xsr::ComposeMapPage(out.data(), m_pPage[map][dut]);
    data[dut] = out.data();
  }
  mode = DATA_MODE_SET;
}
