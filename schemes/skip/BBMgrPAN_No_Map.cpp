#include "schemes/skip/BBMgrPAN_No_Map.h"

#include "bbm/SchemeRegistration.h"

BB_SCHEME_REGISTRATION(PAN_No_Map, "PAN No Map style", "BBMgrPAN_No_Map.cpp", BBMgrPAN_No_Map::kId,
                       BBMgrPAN_No_Map::Construct)

bool BBMgrPAN_No_Map::BootBadBlockCheck(int dut, bool& rejected) {
  rejected = m_usBadBlkFound[dut] > m_dwBootReserve;
  return rejected && SocketFailReport(dut, "Too many bad blocks in SKT%d (%d bad blks)",
                                      static_cast<int>(ShownSocket(dut, SocketShown::Reversed)),
                                      static_cast<int>(m_usBadBlkFound[dut]));
}
