#include "schemes/skip/BBMgr_EMP_SDKR2A.h"

#include "bbm/BbmText.h"
#include "bbm/SchemeRegistration.h"

BB_SCHEME_REGISTRATION(EMP_SDKR2A, "EMP File System for SDKR2A", "BBMgr_EMP_SDKR2A.cpp", BBMgr_EMP_SDKR2A::kId,
                       BBMgr_EMP_SDKR2A::Construct)

void BBMgr_EMP_SDKR2A::Initialize() {
  BadBlockMgr::Initialize();
  FixedMarkTableBuild();
}

bool BBMgr_EMP_SDKR2A::BadBlocksReadNotify() {
  if (BadBlockMgr::BadBlocksReadNotify()) return true;
  static const char* const kStructureBlockBad[] = {"\tMBBS block of DUT%d\tis bad\n", "\tIFBS block of DUT%d\tis bad\n"};
  bool end = false;
  for (int dut = 0; dut < MAX_SOCKET_NUM; ++dut) {
    for (u32 i = 0; i < m_usBadBlkFound[dut]; ++i) {
      const u32 blk = m_pBadBlkTable[dut][i].dwBlkNum;
      if (blk > 1) continue;
      m_FlashProgAPI_p->EvtLogPost(
          bbm::Format(kStructureBlockBad[blk], static_cast<int>(ShownSocket(dut, SocketShown::Ordinal))).c_str());
      end |= !m_FlashProgAPI_p->DUTFailReport(AlgorithmTypes::DEV_OP_DEVICE, static_cast<u8>(1u << dut), 0, 0);
    }
  }
  return end;
}
