#include "schemes/skip/BBMgr_Skip_PRA.h"

#include <algorithm>

#include "SourcePos.h"
#include "bbm/SchemeChecks.h"
#include "bbm/SchemeRegistration.h"

namespace {
constexpr char kSrcFile[] = "..\\badblockmgr.cpp";
constexpr const char* kSFPrivateArea = "Blocks of Private Area";
}  // namespace

BB_SCHEME_REGISTRATION(Skip_PRA, "Skip Bad Blocks within PrivateArea", "BBMgr_Skip_PRA.cpp", BBMgr_Skip_PRA::kId,
                       BBMgr_Skip_PRA::Construct)

void BBMgr_Skip_PRA::Initialize() {
  ose::dbgprintf("BBMgr_Skip_PRA::Initialize ()\n");
  BadBlockMgr::Initialize();
  SchemeChecks::LargePageCheck(*this, SchemeChecks::SpareSizeUnit::Words);
  if (!m_FlashProgAPI_p->SFValueGet(kSFPrivateArea, &m_dwPrivateAreaBlocks))
    Fail(ALG_ERR_SETTING, SRC_POS, "Missed Special Feature 'Blocks of Private Area'");
  // Every socket within the bad-block limit must hold the whole area.
  if (u64{m_dwPrivateAreaBlocks} + m_blk_bad_max > m_dev_blocks)
    Fail(ALG_ERR_SETTING, SRC_POS, "the value of 'Blocks of Private Area' is over range!");
  ose::dbgprintf("Blocks of Private Area=#%d\n", static_cast<int>(m_dwPrivateAreaBlocks));
}

u32 BBMgr_Skip_PRA::NumBlocksProgGet() { return std::min(m_img_blocks, m_dwPrivateAreaBlocks); }
