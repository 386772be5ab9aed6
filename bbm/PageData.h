#pragma once
// Where a page's data comes from: its place in the host's image window, or per-socket copies a scheme keeps
// (in the work space or its own buffers).
#include "bbm/BadBlockMgr.h"

class BadBlockMgr::PageData {
 public:
  // Where the page at image offset `offset` lies in the window; error 40 unless the whole page lies inside it.
  static u8* PageInWindow(const BadBlockMgr& s, u64 offset, const ImagePageInfo& window);
  // DATA_MODE_SET with DUT d's copy at base + d x dutStride + page x m_page_sz_bytes.
  static void PerDutPageData(const BadBlockMgr& s, DATA_MODE_E& mode, u8* data[MAX_SOCKET_NUM], u8* base, u32 dutStride,
                             u32 page);
};
