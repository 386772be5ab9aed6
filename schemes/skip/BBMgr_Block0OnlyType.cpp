#include "schemes/skip/BBMgr_Block0OnlyType.h"

#include <algorithm>

#include "bbm/SchemeRegistration.h"
#include "bbm/Selection.h"

BB_SCHEME_REGISTRATION(Block0OnlyType, "Block 0 Only", "BBMgr_Block0OnlyType.cpp", BBMgr_Block0OnlyType::kId,
                       BBMgr_Block0OnlyType::Construct)

BBMgr_Block0OnlyType::BBMgr_Block0OnlyType(u32 devBlocks, u32 imgBlocks, u32 pagesPerBlock, u32 blkBadMax,
                                           u32 mainWords, u32 spareWords, FlashProgAPI* api, u8 busBits,
                                           u32 dieAvailStart, u32 dieImgStart, u32 dieAvailEnd, u32 dieImgEnd,
                                           u32 devMaxUserSize, u32 bbmarkOffset)
    : SkipVariant(devBlocks, imgBlocks, pagesPerBlock, blkBadMax, mainWords, spareWords, api, busBits, dieAvailStart,
                  dieImgStart, dieAvailEnd, dieImgEnd, devMaxUserSize, bbmarkOffset) {
  ose::dbgprintf("BBMgr_Block0OnlyType: construct\n");
}

void BBMgr_Block0OnlyType::Initialize() {
  ose::dbgprintf("BBMgr_Block0OnlyType::Initialize ()\n");
  BadBlockMgr::Initialize();
  m_FlashProgAPI_p->BlockEnableSet(BLOCK_OP_PROGRAM, 0, 1);
  if (m_dev_blocks > 2) Selection::BlockRangeEnableSet(*this, BLOCK_OP_PROGRAM, m_dev_blocks - 2, 1, 0);
  m_FlashProgAPI_p->BlockEnableCommit();
}

// Bad blocks are not subtracted: only block 0 is programmed unless the host selects the last one.
u32 BBMgr_Block0OnlyType::NumBlocksProgGet() { return std::min(m_img_blocks, m_dev_blocks); }
