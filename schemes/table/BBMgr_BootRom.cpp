#include "schemes/table/BBMgr_BootRom.h"

#include "bbm/SchemeRegistration.h"
#include "ose/Ose.h"

BB_SCHEME_REGISTRATION(BootRom, "Boot Rom", "BBMgr_BootRom.cpp", BBMgr_BootRom::kId, BBMgr_BootRom::Construct)

const RelocationTableForm BBMgr_BootRom::kForm = {"BBMgr_BootRom", "..\\bbmgr_bootrom.cpp", true, true};

void BBMgr_BootRom::ReadPoolSettings() {
  ReserveCountRead(m_spec_func_RBA_size);
  TableSpaceCheck();
  ose::dbgprintf("Number of Reserved blocks=#%d\n", static_cast<int>(m_reserved_blocks));
  u32 direction = 0;
  m_reserve_downward = m_FlashProgAPI_p->SFValueGet("Reserved block direction", &direction) && direction == 1;
  u32 start = 0;
  if (!m_FlashProgAPI_p->SFValueGet(m_spec_func_RBA_start, &start)) return;
  m_rba_start = start;
  if (u64{start} + m_reserved_blocks < m_dev_blocks) m_reserved_end = start + m_reserved_blocks;
}

BBMgr_BootRom::PoolWalk BBMgr_BootRom::PoolWalkGet() const {
  if (m_reserve_downward != 0) {
    PoolWalk walk = RelocationTableScheme::PoolWalkGet();
    walk.setting = m_spec_func_RBA_start;
    walk.settingValue = m_rba_start;
    return walk;
  }
  return {m_rba_start,           Translation::PoolDirection::Upward,
          m_rba_start,           s64{m_rba_start} + m_reserved_blocks,
          m_spec_func_RBA_start, m_rba_start};
}
