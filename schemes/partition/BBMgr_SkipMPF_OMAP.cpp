#include "schemes/partition/BBMgr_SkipMPF_OMAP.h"

#include "SourcePos.h"
#include "bbm/PageData.h"
#include "bbm/SchemeRegistration.h"
#include "bbm/WorkSpace.h"
#include "ose/Ose.h"

namespace {
constexpr char kSrcFile[] = "..\\bbmgr_skipmpf_omap.cpp";
}  // namespace

BB_SCHEME_REGISTRATION(SkipMPF_OMAP, "Skip with Partition style", "BBMgr_SkipMPF_OMAP.cpp", BBMgr_SkipMPF_OMAP::kId,
                       BBMgr_SkipMPF_OMAP::Construct)

u32 BBMgr_SkipMPF_OMAP::ReadPartitions() {
  const u32 count = SmpPartitionsRead(m_parts.Arrays());
  if (count == 0) Fail(ALG_ERR_SETTING, SRC_POS, "\"SMP Partition Number\" is 0, the boot partition is missing.");
  return count;
}

void BBMgr_SkipMPF_OMAP::SelectBlocks() {
  // The boot partition's last block stays empty unless a bad block moves the copies onto it.
  const u32 bootEnd = m_parts.end[0];
  for (u32 blk = m_parts.start[0]; blk < bootEnd; ++blk) m_FlashProgAPI_p->BlockEnableSet(BLOCK_OP_PROGRAM, blk, 1);
  m_FlashProgAPI_p->BlockEnableSet(BLOCK_OP_PROGRAM, bootEnd, 0);
  m_parts.length[0] = m_parts.blocks[0] - 1;
  const PartitionTable rest = {m_parts.start + 1, m_parts.end + 1, m_parts.length + 1, m_parts.count - 1};
  Selection::DisableUnusedBlocks(*this, rest, kForm.order, m_parts.gap + 1);
}

void BBMgr_SkipMPF_OMAP::Initialize() {
  PartitionSkipScheme::Initialize();
  TakeBootCopy();
}

void BBMgr_SkipMPF_OMAP::TakeBootCopy() {
  const u32 blockBytes = m_page_sz_bytes * m_pages_per_blk;
  m_pWorkSpace = WorkSpace::WorkSpaceTables(*this, blockBytes, nullptr);
  u8* copy = m_pWorkSpace;
  if (m_FlashProgAPI_p->ImageBufGet(0, &copy, blockBytes) < blockBytes)
    Fail(ALG_ERR_SETTING, SRC_POS, "The image is shorter than the boot block.");
}

void BBMgr_SkipMPF_OMAP::PageDataGet(u32 blk, u32 page, DATA_MODE_E& mode, u8* data[MAX_SOCKET_NUM],
                                     ImagePageInfo& window) {
  if (blk > m_parts.end[0]) {
    BadBlockMgr::PageDataGet(blk, page, mode, data, window);
    return;
  }
  // One copy for every socket.
  PageData::PerDutPageData(*this, mode, data, m_pWorkSpace, 0, page);
}

BBMgr_SkipMPF_OMAP::~BBMgr_SkipMPF_OMAP() { ose::dbgprintf("BBMgr_SkipMPF_OMAP: dtor\n"); }
