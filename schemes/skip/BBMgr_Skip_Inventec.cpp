#include "schemes/skip/BBMgr_Skip_Inventec.h"

#include "bbm/SchemeRegistration.h"

namespace {
constexpr char kSrcFile[] = "..\\badblockmgr.cpp";
constexpr u32 kRequiredGoodBlocks = 10;
// StdNand marks this scheme's bad blocks with a pattern made for large pages only.
constexpr u32 kMarkedPageMainWords = 2048;
}  // namespace

BB_SCHEME_REGISTRATION(Skip_Inventec, "Skip_Inventec", "BBMgr_Skip_Inventec.cpp", BBMgr_Skip_Inventec::kId,
                       BBMgr_Skip_Inventec::Construct)

void BBMgr_Skip_Inventec::ReadRequiredGoodRange() {
  if (m_page_size != kMarkedPageMainWords)
    FailF(ALG_ERR_CONFIG, SRC_POS, "Pages of %u main words cannot be marked bad by this scheme; it needs %u",
          m_page_size, kMarkedPageMainWords);
  m_dwReqGoodStart = 0;
  m_dwReqGoodCount = kRequiredGoodBlocks;
}
