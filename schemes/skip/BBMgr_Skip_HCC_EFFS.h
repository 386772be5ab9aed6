#pragma once
#include "HostMemory.h"
#include "schemes/skip/SkipVariant.h"

// The plain skip with a bad-block list page for the HCC EFFS file system in the last page of logical block 0:
// the socket's list behind a head magic and a CRC, and a spare area with the list page's code and a magic.
class BBMgr_Skip_HCC_EFFS : public SkipVariant<BBMgr_Skip_HCC_EFFS> {
 public:
  using SkipVariant::SkipVariant;
  static constexpr u32 kId = 166;
  static constexpr const char* kDtorTrace = "BBMgr_Skip_HCC_EFFS: dtor\n";

  // Refuses (552) a page that cannot hold the list page's fields or a socket's list over its bad-block limit.
  void Initialize() override;
  void PageDataGet(u32 blk, u32 page, DATA_MODE_E& mode, u8* data[MAX_SOCKET_NUM], ImagePageInfo& window) override;
  // The list pages are built whatever the checks decide.
  bool BadBlocksReadNotify() override;

 private:
  void BuildListPage(int dut);

  HostMem<u8> m_pListPage[MAX_SOCKET_NUM];
};
