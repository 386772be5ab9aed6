/*
 * Implements the scheme that ignores bad blocks: a logical block has the same number on every
 * socket. The device and image sizes alone decide how many blocks are programmed or read.
 */
#include "bbm/BBMgr_None.h"

#include <algorithm>

#include "bbm/MarkTables.h"
#include "bbm/SchemeRegistration.h"
#include "ose/Ose.h"

namespace {
constexpr u32 kLargePageMainWords = 2048;
constexpr BadBlockMgr::MarkTables::MarkOffsetRule kMarkOffsets[] = {{1, 48}};
}  // namespace

BB_SCHEME_REGISTRATION(None, "None", "BBMgr_None.cpp", BBMgr_None::kId, BBMgr_None::Construct)

BBMgr_None::BBMgr_None(u32 devBlocks, u32 imgBlocks, u32 pagesPerBlock, u32 blkBadMax, u32 mainWords, u32 spareWords,
                       FlashProgAPI* api, u8 busBits, u32 dieAvailStart, u32 dieImgStart, u32 dieAvailEnd,
                       u32 dieImgEnd, u32 devMaxUserSize, u32 bbmarkOffset)
    : BadBlockMgr(devBlocks, imgBlocks, pagesPerBlock, blkBadMax, mainWords, spareWords, api, busBits, dieAvailStart,
                  dieImgStart, dieAvailEnd, dieImgEnd, devMaxUserSize, bbmarkOffset) {
  MarkTables::MarkOffsetOverride(*this, kLargePageMainWords, kMarkOffsets, 1);
}

BadBlockMgr* BBMgr_None::Construct(BB_SCHEME_PARAMS* params) { return ConstructInPool<BBMgr_None>(params); }

// Fills the entries of all sockets, active or not, and does not check the number against the
// device size.
void BBMgr_None::BlockNumTranslate(u32 logBlk, u32 phys[MAX_SOCKET_NUM]) { std::fill_n(phys, MAX_SOCKET_NUM, logBlk); }

// An image of 2000 blocks on a device of 1024 programs 1024; an image of 1000 programs 1000.
u32 BBMgr_None::NumBlocksProgGet() { return std::min(m_dev_blocks, m_img_blocks); }

u32 BBMgr_None::NumBlocksReadGet() { return m_img_blocks; }

bool BBMgr_None::BadBlocksReadNotify() { return false; }

BBMgr_None::~BBMgr_None() { ose::dbgprintf("BBMgr_None: dtor\n"); }
