#include "bbm/BBMgr_Skip.h"

#include <algorithm>

#include "bbm/SchemeRegistration.h"
#include "bbm/Translation.h"
#include "ose/Ose.h"

namespace {
constexpr u16 kEveryDut = 0xF;
}  // namespace

BB_SCHEME_REGISTRATION(Skip, "Skip Bad Blocks", "BBMgr_Skip.cpp", BBMgr_Skip::kId, BBMgr_Skip::Construct)

BadBlockMgr* BBMgr_Skip::Construct(BB_SCHEME_PARAMS* params) { return ConstructInPool<BBMgr_Skip>(params); }

void BBMgr_Skip::BlockNumTranslate(u32 logBlk, u32 phys[MAX_SOCKET_NUM]) { BlockNumTranslate(logBlk, phys, 0); }

void BBMgr_Skip::BlockNumTranslate(u32 logBlk, u32 phys[MAX_SOCKET_NUM], u32 from) {
  // Inactive sockets too: a translation past the device end is wrong whoever takes part.
  Translation::SkipWalk(*this, logBlk, phys, from, kEveryDut);
}

// Every socket within the allowed number of bad blocks holds every logical block.
u32 BBMgr_Skip::NumBlocksProgGet() { return std::min(m_img_blocks, m_dev_blocks - m_blk_bad_max); }

u32 BBMgr_Skip::NumBlocksReadGet() { return NumBlocksProgGet(); }

BBMgr_Skip::~BBMgr_Skip() { ose::dbgprintf("BBMgr_Skip: dtor\n"); }
