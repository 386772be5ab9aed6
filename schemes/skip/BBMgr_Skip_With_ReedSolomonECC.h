#pragma once
#include "bbm/BBMgr_Skip.h"

// The skip walk over one logical block more than the image's share of the device; the re-mark scheme
// (BBMgr_MTK6516) places that block at the device end, this one skips it like the others.
class BBMgr_Skip_With_ReedSolomonECC : public BBMgr_Skip {
 public:
  static constexpr u32 kId = 242;
  using BBMgr_Skip::BBMgr_Skip;
  static BadBlockMgr* Construct(BB_SCHEME_PARAMS* params);
  ~BBMgr_Skip_With_ReedSolomonECC() override;

  void Initialize() override;
  // The data blocks leave one good block over on a socket at its bad-block limit: the extra block fits.
  u32 NumBlocksProgGet() override;
  u32 NumBlocksReadGet() override;
  bool BadBlocksReadNotify() override;

 protected:
  // After a bad-block scan has been reported, with the result of its checks.
  bool ScanReported(bool end);

  bool m_bSetBBTable = false;  // a bad-block scan has been reported
};
