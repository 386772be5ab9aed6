#include "schemes/table/BBMgr_SG_BBT.h"

#include "bbm/SchemeRegistration.h"
#include "bbm/Selection.h"
#include "ose/Ose.h"

BB_SCHEME_REGISTRATION(SG_BBT, "Skip_SG_BBT", "BBMgr_Skip_SG_BBT.cpp", BBMgr_SG_BBT::kId, BBMgr_SG_BBT::Construct)

namespace {
constexpr u32 kTableBlocks = 2;
}  // namespace

u32 BBMgr_SG_BBT::ReserveStart() const {
  return m_blk_bad_max < m_dev_blocks ? m_dev_blocks - m_blk_bad_max : 0;
}

void BBMgr_SG_BBT::SelectImageBlocks() {
  // The reserve has no block on any socket: image data there would land on whatever block has its number.
  const u32 reserveEnd = m_dev_blocks - kTableBlocks;
  if (ReserveStart() < reserveEnd)
    Selection::BlockRangeEnableSet(*this, BLOCK_OP_PROGRAM, reserveEnd - 1, ReserveStart(), 0);
}

void BBMgr_SG_BBT::MapImageBlocks() {
  u32 phys[MAX_SOCKET_NUM];
  for (u32 logBlk = 0; logBlk < ReserveStart(); ++logBlk) {
    BBMgr_Skip::BlockNumTranslate(logBlk, phys, 0);
    for (int dut = 0; dut < MAX_SOCKET_NUM; ++dut) Map(dut)[logBlk] = phys[dut];
  }
}

BBMgr_SG_BBT::~BBMgr_SG_BBT() { ose::dbgprintf("BBMgr_SG_BBT: dtor\n"); }
