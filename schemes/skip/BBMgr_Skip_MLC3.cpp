#include "schemes/skip/BBMgr_Skip_MLC3.h"

#include <algorithm>

#include "bbm/SchemeRegistration.h"

BB_SCHEME_REGISTRATION(Skip_MLC3, "Skip bad blocks MLC3", "BBMgr_Skip_MLC3.cpp", BBMgr_Skip_MLC3::kId,
                       BBMgr_Skip_MLC3::Construct)

bool BBMgr_Skip_MLC3::HostIsProgramming() const {
  const HOST_OP_INFO* op = m_FlashProgAPI_p->CurOperationGet();
  return op != nullptr && op->dwOperation == HOST_OP_PROGRAM;
}

void BBMgr_Skip_MLC3::PageDataGet(u32 blk, u32 page, DATA_MODE_E& mode, u8* data[MAX_SOCKET_NUM],
                                  ImagePageInfo& window) {
  BadBlockMgr::PageDataGet(blk, page, mode, data, window);
  if (!HostIsProgramming() || !std::all_of(data[0], data[0] + m_page_sz_bytes, [](u8 b) { return b == 0xFF; }))
    return;
  std::fill_n(data, MAX_SOCKET_NUM, nullptr);
  ose::dbgprintf("Page Skip on Blk = %d, Page = %d\n", static_cast<int>(blk), static_cast<int>(page));
}
