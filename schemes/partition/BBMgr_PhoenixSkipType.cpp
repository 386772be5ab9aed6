#include "schemes/partition/BBMgr_PhoenixSkipType.h"

#include <algorithm>
#include <cstring>

#include "SourcePos.h"
#include "bbm/SchemeRegistration.h"
#include "ose/Ose.h"

namespace {
constexpr char kSrcFile[] = "..\\bbmgr_phoenixskiptype.cpp";
constexpr char kWordBusWarning[] =
    "Warning: Mixed style for 16bit device has not been implemented yet. Only support remapping function under "
    "16bit mode.\n";
}  // namespace

BB_SCHEME_REGISTRATION(PhoenixSkipType, "Mixed style Multiple Partition", "BBMgr_PhoenixSkipType.cpp",
                       BBMgr_PhoenixSkipType::kId, BBMgr_PhoenixSkipType::Construct)

const PartitionSchemeForm BBMgr_PhoenixSkipType::kForm = {Selection::UnusedBlockOrder::TailsOnly, nullptr,
                                                          "Not enough blocks in partition %d on skt %d \n"};

BBMgr_PhoenixSkipType::BBMgr_PhoenixSkipType(u32 devBlocks, u32 imgBlocks, u32 pagesPerBlock, u32 blkBadMax,
                                             u32 mainWords, u32 spareWords, FlashProgAPI* api, u8 busBits,
                                             u32 dieAvailStart, u32 dieImgStart, u32 dieAvailEnd, u32 dieImgEnd,
                                             u32 devMaxUserSize, u32 bbmarkOffset)
    : PartitionSkipScheme(devBlocks, imgBlocks, pagesPerBlock, blkBadMax, mainWords, spareWords, api, busBits,
                          dieAvailStart, dieImgStart, dieAvailEnd, dieImgEnd, devMaxUserSize, bbmarkOffset) {
  ose::dbgprintf("BBMgr_PhoenixSkipType: construct\n");
}

BBMgr_PhoenixSkipType::~BBMgr_PhoenixSkipType() { ose::dbgprintf("BBMgr_PhoenixSkipType: dtor\n"); }

void BBMgr_PhoenixSkipType::Initialize() {
  PartitionSkipScheme::Initialize();
  if (m_dev_word_size == 2) MgrLogMsg(kWordBusWarning, static_cast<int>(std::strlen(kWordBusWarning)));
}

u32 BBMgr_PhoenixSkipType::FileSystemLength() const {
  const s64 blocksFromStart = s64{m_dev_blocks} - kFileSystemStart;
  u32 length = 0;
  if (m_FlashProgAPI_p->SFValueGet("Phoenix FileSystem Partition Length", &length)) {
    // A longer area would wrap its spare count and select blocks past the device.
    if (length > blocksFromStart)
      FailF(ALG_ERR_SETTING, SRC_POS, "Phoenix FileSystem Partition Length %u is more than the %lld blocks from block %u.",
            length, static_cast<long long>(blocksFromStart), kFileSystemStart);
    return length;
  }
  if (m_blk_bad_max >= blocksFromStart)
    FailF(ALG_ERR_SETTING, SRC_POS, "The bad-block limit %u leaves no file-system blocks from block %u of %u.",
          m_blk_bad_max, kFileSystemStart, m_dev_blocks);
  return m_dev_blocks - m_blk_bad_max - kFileSystemStart;
}

u32 BBMgr_PhoenixSkipType::ReadPartitions() {
  m_parts.start[kBootArea] = 0;
  m_parts.end[kBootArea] = kFileSystemStart - 1;
  m_parts.length[kBootArea] = kBootImageBlocks;
  m_dwLogicalStart[kBootArea] = 0;
  m_dwPartMaxBad[kBootArea] = kBootImageBlocks;
  m_parts.start[kFileSystemArea] = kFileSystemStart;
  m_parts.end[kFileSystemArea] = m_dev_blocks - 1;
  m_parts.length[kFileSystemArea] = FileSystemLength();
  m_dwLogicalStart[kFileSystemArea] = kFileSystemStart - kBootImageBlocks;
  const u32 spare = m_dev_blocks - kFileSystemStart - m_parts.length[kFileSystemArea];
  m_dwPartMaxBad[kFileSystemArea] = spare < kOwnAllowanceBelow ? spare : m_blk_bad_max;
  m_maps.StartLogicalAt(m_dwLogicalStart);
  m_maps.LimitBadBlocks(m_dwPartMaxBad);
  m_maps.AssertTexts("assert failed: endPart < m_dev_blocks", "assert failed: logBlock >= 0");
  return kPartitions;
}

void BBMgr_PhoenixSkipType::SelectBlocks() {
  const u32 dataEnd = kBootImageBlocks + m_parts.length[kFileSystemArea];
  Selection::BlockRangeEnableSet(*this, BLOCK_OP_PROGRAM, dataEnd - 1, 0, 1);
  Selection::BlockRangeEnableSet(*this, BLOCK_OP_PROGRAM, m_dev_blocks - 1, dataEnd, 0);
  m_FlashProgAPI_p->BlockEnableCommit();
}

u32 BBMgr_PhoenixSkipType::NumBlocksProgGet() { return std::min(m_dev_blocks, m_img_blocks); }

u32 BBMgr_PhoenixSkipType::NumBlocksReadGet() { return NumBlocksProgGet(); }
