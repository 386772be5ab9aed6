#include "bbm/PageData.h"

#include "SourcePos.h"

namespace {
constexpr char kSrcFile[] = "..\\badblockmgr.cpp";
}  // namespace

u8* BadBlockMgr::PageData::PageInWindow(const BadBlockMgr& s, u64 offset, const ImagePageInfo& window) {
  // The window holds the image from its own offset on; only the low 32 bits of the offset count, so a page
  // before the window wraps to far behind its end.
  const u32 intoWindow = static_cast<u32>(offset) - window.beg_data_offs_lo;
  const bool windowValid = window.beg_data_p != nullptr && window.end_data_p >= window.beg_data_p;
  if (!windowValid || u64{intoWindow} + s.m_page_sz_bytes - 1 > static_cast<u64>(window.end_data_p - window.beg_data_p))
    s.Fail(ALG_ERR_ADDRESS, SRC_POS, "");
  return window.beg_data_p + intoWindow;
}

void BadBlockMgr::PageData::PerDutPageData(const BadBlockMgr& s, DATA_MODE_E& mode, u8* data[MAX_SOCKET_NUM], u8* base,
                                           u32 dutStride, u32 page) {
  mode = DATA_MODE_SET;
  for (int dut = 0; dut < MAX_SOCKET_NUM; ++dut)
    data[dut] = base + u64{dutStride} * static_cast<u32>(dut) + u64{page} * s.m_page_sz_bytes;
}
