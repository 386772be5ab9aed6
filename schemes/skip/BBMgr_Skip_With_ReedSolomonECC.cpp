#include "schemes/skip/BBMgr_Skip_With_ReedSolomonECC.h"

#include <algorithm>

#include "bbm/SchemeRegistration.h"
#include "ose/Ose.h"

BB_SCHEME_REGISTRATION(Skip_With_ReedSolomonECC, "Skip With ReedSolomonECC", "BBMgr_Skip_With_ReedSolomonECC.cpp",
                       BBMgr_Skip_With_ReedSolomonECC::kId, BBMgr_Skip_With_ReedSolomonECC::Construct)

BadBlockMgr* BBMgr_Skip_With_ReedSolomonECC::Construct(BB_SCHEME_PARAMS* params) {
  return ConstructInPool<BBMgr_Skip_With_ReedSolomonECC>(params);
}

void BBMgr_Skip_With_ReedSolomonECC::Initialize() {
  BadBlockMgr::Initialize();
  ose::dbgprintf("BBMgr_Skip_With_Hamming_ECC::Initialize\n");
}

u32 BBMgr_Skip_With_ReedSolomonECC::NumBlocksProgGet() {
  const u32 usable = m_dev_blocks > m_blk_bad_max ? m_dev_blocks - m_blk_bad_max - 1 : 0;
  return std::min(m_img_blocks, usable) + 1;
}

u32 BBMgr_Skip_With_ReedSolomonECC::NumBlocksReadGet() { return NumBlocksProgGet(); }

bool BBMgr_Skip_With_ReedSolomonECC::BadBlocksReadNotify() { return ScanReported(BadBlockMgr::BadBlocksReadNotify()); }

bool BBMgr_Skip_With_ReedSolomonECC::ScanReported(bool end) {
  m_bSetBBTable = true;
  ose::dbgprintf("m_bSetBBTable = %d\n", m_bSetBBTable ? 1 : 0);
  return end;
}

BBMgr_Skip_With_ReedSolomonECC::~BBMgr_Skip_With_ReedSolomonECC() { ose::dbgprintf("BBMgr_MTK6516: dtor\n"); }
