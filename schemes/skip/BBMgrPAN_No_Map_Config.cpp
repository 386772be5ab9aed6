#include "schemes/skip/BBMgrPAN_No_Map_Config.h"

#include "bbm/SchemeRegistration.h"

BB_SCHEME_REGISTRATION(PAN_No_Map_Config, "PAN No Map Config style", "BBMgrPAN_No_Map_Config.cpp",
                       BBMgrPAN_No_Map_Config::kId, BBMgrPAN_No_Map_Config::Construct)

void BBMgrPAN_No_Map_Config::Initialize() {
  m_FlashProgAPI_p->SFValueGet("# of Allowable Bad Blocks in Boot Area", &m_dwAllowedBootBad);
  BootAreaReplacement::Initialize();
}

bool BBMgrPAN_No_Map_Config::BootBadBlockCheck(int dut, bool& rejected) {
  const u32 inArea = ListedBelow(dut, m_dwBootBlocks);
  rejected = inArea > m_dwAllowedBootBad;
  return rejected && SocketFailReport(dut, "Too many bad blocks in Boot Storage Area of SKT%d (%d bad blks)",
                                      static_cast<int>(ShownSocket(dut, SocketShown::Reversed)),
                                      static_cast<int>(inArea));
}
