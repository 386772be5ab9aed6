#pragma once
#include "schemes/table/RelocationTableScheme.h"

// The relocation table for a boot ROM: the reserved area comes from the "RBA area" settings and is walked
// upward from its start unless "Reserved block direction" asks for downward; the table page always carries
// the boot ROM's BCH code.
class BBMgr_BootRom : public RelocationTableSchemeOf<BBMgr_BootRom> {
 public:
  static constexpr u32 kId = 225;
  static const RelocationTableForm kForm;

  template <class... Args>
  explicit BBMgr_BootRom(Args... args) : RelocationTableSchemeOf(args...) {
    m_reserved_blocks = kReservePercent * m_dev_blocks / 100;
    m_rba_start = m_dev_blocks - m_reserved_blocks;
  }

 protected:
  void ReadPoolSettings() override;
  SpareCode SpareCodeGet() const override { return SpareCode::BootRomBch; }
  PoolWalk PoolWalkGet() const override;

 private:
  static constexpr u32 kReservePercent = 2;
  u32 m_rba_start = 0;
  u8 m_reserve_downward = 1;
};
