#pragma once
#include "schemes/skip/SkipVariant.h"

// The skip scheme for MLC devices that must not be written where the image holds an erased page: while the
// host programs, a page whose every byte is 0xFF is left out on all sockets. A verify still compares it.
class BBMgr_Skip_MLC3 : public SkipVariant<BBMgr_Skip_MLC3> {
 public:
  using SkipVariant::SkipVariant;
  static constexpr u32 kId = 139;
  static constexpr const char* kDtorTrace = "BBMgr_Skip_MLC3: dtor\n";

  void PageDataGet(u32 blk, u32 page, DATA_MODE_E& mode, u8* data[MAX_SOCKET_NUM], ImagePageInfo& window) override;

 private:
  bool HostIsProgramming() const;
};
