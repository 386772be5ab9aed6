#pragma once
#include "schemes/fs/MtkWctScheme.h"

// The MTK WCT/SE2/CS5 image with its developer traces. In format 1 a U-Image may only close the code
// partitions; it is named in the FOTA space page's slot and left out of the lists.
class BBMgr_MTK_WCT : public MtkWctScheme {
 public:
  static constexpr u32 kId = 178;
  using MtkWctScheme::MtkWctScheme;
  static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params);
  ~BBMgr_MTK_WCT() override;

 protected:
  static const Form kForm;
  const Form& SchemeForm() const override { return kForm; }
  void CheckImageOrder() override;
  u32 FotaLimit() const override;
  void FillSpaceSlot(int dut, u8* slot) const override;

 private:
  bool UImageLast() const;
};
