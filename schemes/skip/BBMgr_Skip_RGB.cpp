#include "schemes/skip/BBMgr_Skip_RGB.h"

#include <string>

#include "bbm/SchemeRegistration.h"

namespace {
constexpr char kSrcFile[] = "..\\badblockmgr.cpp";
}  // namespace

BB_SCHEME_REGISTRATION(Skip_RGB, "Skip with Required Good Blocks", "BBMgr_Skip_RGB.cpp", BBMgr_Skip_RGB::kId,
                       BBMgr_Skip_RGB::Construct)

void BBMgr_Skip_RGB::ReadRequiredGoodRange() {
  for (auto setting : {std::make_pair(m_spec_func_needed_good_blk_start, &m_dwReqGoodStart),
                       std::make_pair(m_spec_func_needed_good_blk_size, &m_dwReqGoodCount)})
    if (!m_FlashProgAPI_p->SFValueGet(setting.first, setting.second))
      Fail(ALG_ERR_SETTING, SRC_POS, (std::string("Missed Special Feature '") + setting.first + "'").c_str());
  ose::dbgprintf("RequiredGood Block start=#%d, Number of Required good block=#%d\n",
                 static_cast<int>(m_dwReqGoodStart), static_cast<int>(m_dwReqGoodCount));
}
