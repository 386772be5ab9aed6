#include "schemes/partition/BBMgr_BH200_Broadcom.h"

#include <algorithm>

#include "SourcePos.h"
#include "bbm/SchemeRegistration.h"
#include "ose/Ose.h"

BB_SCHEME_REGISTRATION(BH200_Broadcom, "BroadCom XOR Remapping", "BBMgr_BH200_Broadcom.cpp",
                       BBMgr_BH200_Broadcom::kId, BBMgr_BH200_Broadcom::Construct)

namespace {
constexpr char kSrcFile[] = "..\\bbmgr_bh200_broadcom.cpp";
constexpr u64 kRemapMask = 0x1FC00000;
constexpr u64 kSmallDevice = 0x08000000;   // 128 MiB
constexpr u64 kMiddleDevice = 0x10000000;  // 256 MiB
constexpr u32 kSmallDeviceStart = 0x18000000;
constexpr u32 kMiddleDeviceStart = 0x10000000;
}  // namespace

// No mark-code table: the default mark checks.
const PartitionSchemeForm BBMgr_BH200_Broadcom::kForm = {Selection::UnusedBlockOrder::GapsDescending, nullptr,
                                                         kQmpNotEnoughOnDut};

u64 BBMgr_BH200_Broadcom::BlockBytes() const { return u64{m_page_size} * m_dev_word_size * m_pages_per_blk; }

// In 64 bits: the device's bytes and every block's address exceed 32 bits on devices from 4 GiB.
u32 BBMgr_BH200_Broadcom::LogicalOf(u32 phys) const {
  return static_cast<u32>((((phys * BlockBytes()) ^ kRemapMask) - m_dwStartOffset) / BlockBytes());
}

u32 BBMgr_BH200_Broadcom::PhysicalOf(u32 logBlk) const {
  return static_cast<u32>(((logBlk * BlockBytes() + m_dwStartOffset) ^ kRemapMask) / BlockBytes());
}

u32 BBMgr_BH200_Broadcom::ReadPartitions() {
  const u32 count = QmpPartitionScheme::ReadPartitions();
  const u64 deviceBytes = BlockBytes() * m_dev_blocks;
  m_dwStartOffset = deviceBytes <= kSmallDevice    ? kSmallDeviceStart
                    : deviceBytes <= kMiddleDevice ? kMiddleDeviceStart
                                                   : 0;
  ose::dbgprintf("m_dev_blocks = %d, m_dwStartOffset = 0x%4X\n", static_cast<int>(m_dev_blocks), m_dwStartOffset);
  WindowCheck();
  return count;
}

// Below 128 MiB, or between the window's sizes, some logical blocks would lie past the device.
void BBMgr_BH200_Broadcom::WindowCheck() const {
  for (u32 logBlk = 0; logBlk < m_dev_blocks; ++logBlk) {
    const u32 phys = PhysicalOf(logBlk);
    if (phys >= m_dev_blocks || LogicalOf(phys) != logBlk)
      FailF(ALG_ERR_CONFIG, SRC_POS,
            "XOR remapping needs a main area of 128 MiB, 256 MiB or a multiple of 512 MiB in blocks of a power of "
            "two bytes; logical block %u of this device has no physical block.",
            logBlk);
  }
}

void BBMgr_BH200_Broadcom::Initialize() {
  QmpPartitionScheme::Initialize();
  m_logListEntries = std::min(m_blk_bad_max, m_dev_blocks) + 1;
  for (HostMem<BadBlkTable>& list : m_pLogBadBlk)
    if (!list) list = HostMemGet<BadBlkTable>(m_logListEntries);
}

void BBMgr_BH200_Broadcom::LogicalListsBuild(PartitionMaps::SocketLists& lists) {
  for (int dut = 0; dut < MAX_SOCKET_NUM; ++dut) {
    BadBlkTable* logical = m_pLogBadBlk[dut].Get();
    const u32 count = std::min(m_usBadBlkFound[dut], m_logListEntries);
    for (u32 k = 0; k < count; ++k) logical[k] = {LogicalOf(m_pBadBlkTable[dut][k].dwBlkNum), 0};
    std::sort(logical, logical + count,
              [](const BadBlkTable& a, const BadBlkTable& b) { return a.dwBlkNum < b.dwBlkNum; });
    lists.list[dut] = logical;
    lists.listed[dut] = count;
  }
}

void BBMgr_BH200_Broadcom::MapBlocks() {
  PartitionMaps::SocketLists lists{};
  LogicalListsBuild(lists);
  QmpPartitionScheme::MapBlocks(&lists);
  // Logical blocks walked past the device have no physical block.
  for (int dut = 0; dut < MAX_SOCKET_NUM; ++dut) {
    u32* map = m_maps.Map(dut);
    for (u32 logBlk = 0; logBlk < m_dev_blocks; ++logBlk)
      if (map[logBlk] != kNoBlock) map[logBlk] = map[logBlk] < m_dev_blocks ? PhysicalOf(map[logBlk]) : kNoBlock;
  }
}

BBMgr_BH200_Broadcom::~BBMgr_BH200_Broadcom() { ose::dbgprintf("BBMgr_BH200_Broadcom: dtor\n"); }
