#include "schemes/partition/BBMgr_SkipMPF_MLC.h"

#include <algorithm>

#include "bbm/SchemeRegistration.h"
#include "ose/Ose.h"

BB_SCHEME_REGISTRATION(SkipMPF_MLC, "Multiple Parition Skip for MLC", "BBMgr_SkipMPF_MLC.cpp",
                       BBMgr_SkipMPF_MLC::kId, BBMgr_SkipMPF_MLC::Construct)

const PartitionSchemeForm BBMgr_SkipMPF_MLC::kForm = {Selection::UnusedBlockOrder::GapsDescending,
                                                      &MarkCodeTable::kMarkTable64, kQmpNotEnoughOnDut};

void BBMgr_SkipMPF_MLC::PageDataGet(u32 blk, u32 page, DATA_MODE_E& mode, u8* data[MAX_SOCKET_NUM],
                                    ImagePageInfo& window) {
  BadBlockMgr::PageDataGet(blk, page, mode, data, window);
  const HOST_OP_INFO* op = m_FlashProgAPI_p->CurOperationGet();
  if (op == nullptr || op->dwOperation != HOST_OP_PROGRAM) return;
  // The whole page on either bus width: a page with data in its second half is written.
  const u8* bytes = data[0];
  if (!std::all_of(bytes, bytes + m_page_sz_bytes, [](u8 b) { return b == 0xFF; })) return;
  std::fill_n(data, MAX_SOCKET_NUM, nullptr);
  ose::dbgprintf("Page Skip on Blk = %d, Page = %d\n", static_cast<int>(blk), static_cast<int>(page));
}

BBMgr_SkipMPF_MLC::~BBMgr_SkipMPF_MLC() { ose::dbgprintf("BBMgr_SkipMPF_MLC: dtor\n"); }
