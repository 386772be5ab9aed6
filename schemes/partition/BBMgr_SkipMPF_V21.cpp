#include "schemes/partition/BBMgr_SkipMPF_V21.h"

#include "SourcePos.h"
#include "bbm/SchemeRegistration.h"
#include "ose/Ose.h"

namespace {
constexpr char kSrcFile[] = "..\\bbmgr_skipmpf_v21.cpp";
constexpr u32 kDefaultSpecialStart = 509;
constexpr u32 kDefaultSpecialEnd = 3708;
}  // namespace

BB_SCHEME_REGISTRATION(SkipMPF_V21, "Skip with Partition V21 style", "BBMgr_SkipMPF_V21.cpp", BBMgr_SkipMPF_V21::kId,
                       BBMgr_SkipMPF_V21::Construct)

u32 BBMgr_SkipMPF_V21::ReadPartitions() {
  m_dwSpecialStart = kDefaultSpecialStart;
  m_dwSpecialEnd = kDefaultSpecialEnd;
  m_FlashProgAPI_p->SFValueGet("SWP: Special Range Start Block", &m_dwSpecialStart);
  m_FlashProgAPI_p->SFValueGet("SWP: Special Range End Block", &m_dwSpecialEnd);
  if (((m_dwSpecialEnd - m_dwSpecialStart + 1) & 1u) != 0)
    Fail(ALG_ERR_SETTING, SRC_POS, "The special Range must have even number of blocks!");
  m_maps.PlacePairsIn(m_dwSpecialStart, m_dwSpecialEnd);
  return SmpPartitionsRead(m_parts.Arrays());
}

BBMgr_SkipMPF_V21::~BBMgr_SkipMPF_V21() { ose::dbgprintf("BBMgr_SkipMPF_V21: dtor\n"); }
