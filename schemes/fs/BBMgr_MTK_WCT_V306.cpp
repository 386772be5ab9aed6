#include "schemes/fs/BBMgr_MTK_WCT_V306.h"

#include "bbm/SchemeRegistration.h"

BB_SCHEME_REGISTRATION(MTK_WCT_V306, "MTK WCT/SE2/CS5 Style V306", "BBMgr_MTK_WCT_V306.cpp",
                       BBMgr_MTK_WCT_V306::kId, BBMgr_MTK_WCT_V306::Construct)

namespace {
constexpr char kSrcFile[] = "..\\BBMgr_MTK_WCT_V306.cpp";
constexpr u16 kBImageLine = 652;
constexpr u16 kUImageLine = 658;
constexpr u32 kAttrRotated = 0x40;  // FMD5: the first block goes last; format 1: also block maps
constexpr u32 kFormat1BlockMapBits = 0x01 | kAttrRotated;
constexpr u32 kSlotBImageAt = 8;
}  // namespace

const MtkWctScheme::Form BBMgr_MTK_WCT_V306::kForm = {kSrcFile, 466, 491, false, false, true, kFormat1BlockMapBits,
                                                    false, kAttrRotated};

BadBlockMgr* BBMgr_MTK_WCT_V306::Construct(BB_SCHEME_PARAMS* params) {
  return ConstructInPool<BBMgr_MTK_WCT_V306>(params);
}

void BBMgr_MTK_WCT_V306::NewDevicesNotify() {
  MtkWctScheme::NewDevicesNotify();
  ClearRemapLists();
}

void BBMgr_MTK_WCT_V306::CheckImageOrder() {
  for (u32 i = 0; i + 1 < m_num_code_partitions; ++i) {
    if ((m_PartAttr[i] & kAttrBImage) != 0) Fail(ALG_ERR_SETTING, kBImageLine, kSrcFile, "B-Image is not the last code image");
    if ((m_PartAttr[i] & kAttrUImage) == 0) continue;
    if (!BImageLast()) Fail(ALG_ERR_SETTING, kUImageLine, kSrcFile, "U-Image is not the last code image");
    m_UImageIdx = static_cast<s32>(i);
  }
}

bool BBMgr_MTK_WCT_V306::BImageLast() const {
  return m_num_code_partitions > 0 && (m_PartAttr[m_num_code_partitions - 1] & kAttrBImage) != 0;
}

u32 BBMgr_MTK_WCT_V306::FotaLimit() const {
  return m_num_code_partitions - (Format() == 1 && BImageLast() ? 1 : 0);
}

u32 BBMgr_MTK_WCT_V306::FotaSkipped() const {
  // A U-Image at index 0 is none.
  const bool listed = m_UImageIdx > 0 && static_cast<u32>(m_UImageIdx) < FotaLimit();
  return listed ? static_cast<u32>(m_UImageIdx) : kNoBlock;
}

void BBMgr_MTK_WCT_V306::FillSpaceSlot(int dut, u8* slot) const {
  if (FotaSkipped() != kNoBlock) StoreFirstAndLast(dut, FotaSkipped(), slot);
  if (BImageLast()) StoreFirstAndLast(dut, m_num_code_partitions - 1, slot + kSlotBImageAt);
}
