#pragma once
#include "schemes/fs/MtkWctScheme.h"

// The MTK WCT/SE2/CS5 image of V306, without traces. In format 1 a B-Image may only close the code
// partitions, and a U-Image may stand before it: the FOTA space page names both in its slot and the lists
// leave the U-Image out. Ex-header pages keep their own block's bytes but the block numbers; attribute bit
// 0x40 moves an FMD5 partition's first block behind its last and also gives a format 1 partition block-map
// pages. Each power-up empties the FMD5 remap lists.
class BBMgr_MTK_WCT_V306 : public MtkWctScheme {
 public:
  static constexpr u32 kId = 185;
  using MtkWctScheme::MtkWctScheme;
  static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params);
  void NewDevicesNotify() override;

 protected:
  static const Form kForm;
  const Form& SchemeForm() const override { return kForm; }
  void CheckImageOrder() override;
  u32 FotaLimit() const override;
  u32 FotaSkipped() const override;
  void FillSpaceSlot(int dut, u8* slot) const override;

 private:
  bool BImageLast() const;

  s32 m_UImageIdx = -1;  // format 1: the U-Image ahead of a B-Image
};
