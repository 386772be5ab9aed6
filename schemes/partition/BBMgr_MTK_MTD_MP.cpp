#include "schemes/partition/BBMgr_MTK_MTD_MP.h"

#include <algorithm>
#include <string>

#include "SourcePos.h"
#include "alg/LM_Phapi.h"
#include "bbm/BbmText.h"
#include "bbm/SchemeRegistration.h"
#include "bbm/Translation.h"
#include "ose/Ose.h"

namespace {
constexpr char kSrcFile[] = "..\\bbmgr_mtk_mtd_mp.cpp";
}  // namespace

BB_SCHEME_REGISTRATION(MTK_MTD_MP, "MTK_MTD_MP", "BBMgr_MTK_MTD_MP.cpp", BBMgr_MTK_MTD_MP::kId,
                       BBMgr_MTK_MTD_MP::Construct)

BBMgr_MTK_MTD_MP::BBMgr_MTK_MTD_MP(u32 devBlocks, u32 imgBlocks, u32 pagesPerBlock, u32 blkBadMax, u32 mainWords,
                                   u32 spareWords, FlashProgAPI* api, u8 busBits, u32 dieAvailStart, u32 dieImgStart,
                                   u32 dieAvailEnd, u32 dieImgEnd, u32 devMaxUserSize, u32 bbmarkOffset)
    : BadBlockMgr(devBlocks, imgBlocks, pagesPerBlock, blkBadMax, mainWords, spareWords, api, busBits, dieAvailStart,
                  dieImgStart, dieAvailEnd, dieImgEnd, devMaxUserSize, bbmarkOffset) {
  ose::dbgprintf("BBMgr_MTK_MTD_MP: ctor\n");
}

BadBlockMgr* BBMgr_MTK_MTD_MP::Construct(BB_SCHEME_PARAMS* params) {
  return ConstructInPool<BBMgr_MTK_MTD_MP>(params);
}

BBMgr_MTK_MTD_MP::~BBMgr_MTK_MTD_MP() { ose::dbgprintf("BBMgr_MTK_MTD_MP: dtor\n"); }

void BBMgr_MTK_MTD_MP::Initialize() {
  BadBlockMgr::Initialize();
  ose::dbgprintf("BBMgr_MTK_MTD_MP::Initialize()\n");
  ReadPartitions();
  DisableBlocksOutsideData();
  m_FlashProgAPI_p->BlockEnableCommit();
  for (const char* line : {"Please note data blocks should be continuously allocated, NO padding data!!!!\n",
                           "Please note FW >= 5.35.00 required!!!!\n"})
    MgrLogMsg(line, static_cast<int>(std::char_traits<char>::length(line)));
}

void BBMgr_MTK_MTD_MP::ReadPartitions() {
  const u64 blockBytes = u64{m_mainarea_sz_bytes} * m_pages_per_blk;
  for (u32 n = 0; n < kPartitions; ++n) {
    u32 start = 0;
    u32 size = 0;
    m_dwPartPhyStart[n] = m_FlashProgAPI_p->SFValueGet(bbm::Format("Partition %u Physical Start", n).c_str(), &start)
                              ? static_cast<u32>(start / blockBytes)
                              : kPartitionUnused;
    m_dwPartDataBlocks[n] =
        m_FlashProgAPI_p->SFValueGet(bbm::Format("Partition %u Data Size", n).c_str(), &size) ? static_cast<u32>(size / blockBytes) : 0;
    m_dwPartDataStart[n] = n == 0 ? 0 : m_dwPartDataStart[n - 1] + m_dwPartDataBlocks[n - 1];
    if (!IsPartitionUsed(n)) continue;
    // Bad blocks may still push a partition on; its blocks without any are known here.
    if (u64{m_dwPartPhyStart[n]} + m_dwPartDataBlocks[n] > m_dev_blocks)
      FailF(ALG_ERR_SETTING, SRC_POS, "Partition %u (physical start block %u, %u data blocks) runs past the device.",
            n, m_dwPartPhyStart[n], m_dwPartDataBlocks[n]);
    const std::string line = bbm::Format("Partition #%u: PhyStartBlock#%u, DataStartBlock#%u, DataBlocks#%u\n", n,
                                         m_dwPartPhyStart[n], m_dwPartDataStart[n], m_dwPartDataBlocks[n]);
    MgrLogMsg(line.c_str(), static_cast<int>(line.size()));
  }
}

void BBMgr_MTK_MTD_MP::DisableBlocksOutsideData() {
  const u32 blocks = NumBlocksProgGet();
  for (u32 blk = 0; blk < blocks; ++blk)
    if (m_FlashProgAPI_p->BlockEnableGet(BLOCK_OP_PROGRAM, blk) && FindPartition(blk) == kPartitions)
      m_FlashProgAPI_p->BlockEnableSet(BLOCK_OP_PROGRAM, blk, 0);
}

u32 BBMgr_MTK_MTD_MP::FindPartition(u32 blk) const {
  for (u32 n = 0; n < kPartitions; ++n)
    if (IsPartitionUsed(n) && blk >= m_dwPartDataStart[n] && u64{blk} < u64{m_dwPartDataStart[n]} + m_dwPartDataBlocks[n])
      return n;
  return kPartitions;
}

void BBMgr_MTK_MTD_MP::BlockNumTranslate(u32 logBlk, u32 phys[MAX_SOCKET_NUM]) {
  const u32 n = FindPartition(logBlk);
  if (n == kPartitions) {
    ose::dbgprintf("blk = #%u, doesn't belongs to any partition!\n", logBlk);
    Fail(ALG_ERR_ADDRESS, SRC_POS, "");
  }
  Translation::SkipWalk(*this, m_dwPartPhyStart[n] + logBlk - m_dwPartDataStart[n], phys, 0, 0);
  const u16 active = ActiveDUTMaskGet();
  for (int dut = 0; dut < MAX_SOCKET_NUM; ++dut) {
    if ((active & (1u << dut)) == 0 || phys[dut] < m_dev_blocks) continue;
    ose::dbgprintf("blk = #%u, dut = #%d, translated_block_nums#%u OVER RANGE as >= #%u blcks\n", logBlk, dut,
                   phys[dut], m_dev_blocks);
    Fail(ALG_ERR_ADDRESS, SRC_POS, "");
  }
}

u32 BBMgr_MTK_MTD_MP::NumBlocksProgGet() { return std::min(m_dev_blocks, m_img_blocks); }

u32 BBMgr_MTK_MTD_MP::NumBlocksReadGet() { return NumBlocksProgGet(); }
