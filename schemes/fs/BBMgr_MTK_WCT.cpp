#include "schemes/fs/BBMgr_MTK_WCT.h"

#include "bbm/SchemeRegistration.h"
#include "ose/Ose.h"

BB_SCHEME_REGISTRATION(MTK_WCT, "MTK WCT/SE2/CS5 Style", "BBMgr_MTK_WCT.cpp", BBMgr_MTK_WCT::kId,
                       BBMgr_MTK_WCT::Construct)

namespace {
constexpr char kSrcFile[] = "..\\BBMgr_MTK_WCT.cpp";
constexpr u16 kUImageLine = 650;
}  // namespace

const MtkWctScheme::Form BBMgr_MTK_WCT::kForm = {kSrcFile, 457, 481, true, true, false, 0x01, true, 0};

BadBlockMgr* BBMgr_MTK_WCT::Construct(BB_SCHEME_PARAMS* params) {
  // Traced here: the class takes its base's constructors.
  ose::dbgprintf("BBMgr_MTK_WCT: ctor\n");
  return ConstructInPool<BBMgr_MTK_WCT>(params);
}

BBMgr_MTK_WCT::~BBMgr_MTK_WCT() { ose::dbgprintf("BBMgr_MTK_WCT: dtor\n"); }

void BBMgr_MTK_WCT::CheckImageOrder() {
  for (u32 i = 0; i + 1 < m_num_code_partitions; ++i)
    if ((m_PartAttr[i] & kAttrUImage) != 0) Fail(ALG_ERR_SETTING, kUImageLine, kSrcFile, "U-Image is not the last code image");
}

bool BBMgr_MTK_WCT::UImageLast() const {
  return Format() == 1 && m_num_code_partitions > 0 && (m_PartAttr[m_num_code_partitions - 1] & kAttrUImage) != 0;
}

u32 BBMgr_MTK_WCT::FotaLimit() const { return m_num_code_partitions - (UImageLast() ? 1 : 0); }

void BBMgr_MTK_WCT::FillSpaceSlot(int dut, u8* slot) const {
  if (UImageLast()) StoreFirstAndLast(dut, m_num_code_partitions - 1, slot);
}
