#include "schemes/partition/BBMgr_PalmMP.h"

#include <algorithm>
#include <string>

#include "SourcePos.h"
#include "bbm/BbmText.h"
#include "bbm/SchemeRegistration.h"
#include "bbm/Selection.h"
#include "bbm/Translation.h"
#include "ose/Ose.h"

namespace {
constexpr char kSrcFile[] = "..\\bbmgr_palm_multipartition.cpp";
}  // namespace

BB_SCHEME_REGISTRATION(PalmMP, "Palm MultiPartition", "BBMgr_Palm_MultiPartition.cpp", BBMgr_PalmMP::kId,
                       BBMgr_PalmMP::Construct)

BBMgr_PalmMP::BBMgr_PalmMP(u32 devBlocks, u32 imgBlocks, u32 pagesPerBlock, u32 blkBadMax, u32 mainWords,
                           u32 spareWords, FlashProgAPI* api, u8 busBits, u32 dieAvailStart, u32 dieImgStart,
                           u32 dieAvailEnd, u32 dieImgEnd, u32 devMaxUserSize, u32 bbmarkOffset)
    : BadBlockMgr(devBlocks, imgBlocks, pagesPerBlock, blkBadMax, mainWords, spareWords, api, busBits, dieAvailStart,
                  dieImgStart, dieAvailEnd, dieImgEnd, devMaxUserSize, bbmarkOffset) {
  ose::dbgprintf("BBMgr_PalmMP: contruct\n");
}

BadBlockMgr* BBMgr_PalmMP::Construct(BB_SCHEME_PARAMS* params) { return ConstructInPool<BBMgr_PalmMP>(params); }

BBMgr_PalmMP::~BBMgr_PalmMP() { ose::dbgprintf("BBMgr_PalmMP: dtor\n"); }

void BBMgr_PalmMP::Initialize() {
  BadBlockMgr::Initialize();
  ReadSettings();
  CheckSettings();
  DisableReserves();
  ose::dbgprintf("BBMgr_PalmMP::Initialize ()\n");
  ose::dbgprintf("BCPMAXBB=#%u, TPMAXBB=#%u,TPBS=#%u,OPBS=#%u\n", m_dwBootCodeMaxBB, m_dwTokensMaxBB,
                 m_dwTokensPhyStartBlock, m_dwOSImagePhyStartBlock);
}

void BBMgr_PalmMP::ReadSettings() {
  const struct {
    const char* name;
    u32* member;
    const char* missing;
  } settings[] = {
      {"PMP: BootCode Parition MaxBB", &m_dwBootCodeMaxBB, "Missed Special Feature 'PMP: BootCode Parition MaxBB'"},
      {"PMP: Tokens Parition MaxBB", &m_dwTokensMaxBB, "Missed Special Feature 'PMP: Tokens Parition MaxBB'"},
      {"PMP: Tokens Parition Physical Block starts", &m_dwTokensPhyStartBlock,
       "Missed PMP: Tokens Parition Physical Block starts'"},
      {"PMP: OS Image Parition Physical Block starts", &m_dwOSImagePhyStartBlock,
       "Missed PMP: OS Image Parition Physical Block starts'"},
  };
  for (const auto& setting : settings)
    if (!m_FlashProgAPI_p->SFValueGet(setting.name, setting.member)) Fail(ALG_ERR_SETTING, SRC_POS, setting.missing);
}

void BBMgr_PalmMP::CheckSettings() const {
  if (m_dwTokensPhyStartBlock < m_dwBootCodeMaxBB)
    Fail(ALG_ERR_SETTING, SRC_POS, "ERROR: m_dwBootCodeMaxBB>m_dwTokensPhyStartBlock");
  // The partitions follow one another inside the device; else the tokens size below wraps and the reserve
  // lies past the device.
  if (m_dwOSImagePhyStartBlock <= m_dwTokensPhyStartBlock || m_dwOSImagePhyStartBlock >= m_dev_blocks)
    FailF(ALG_ERR_SETTING, SRC_POS, "ERROR: the OS image partition start %u must lie above the tokens start %u "
          "and below the device's %u blocks", m_dwOSImagePhyStartBlock, m_dwTokensPhyStartBlock, m_dev_blocks);
  if (m_dwTokensMaxBB >= m_dwOSImagePhyStartBlock - m_dwTokensPhyStartBlock)
    Fail(ALG_ERR_SETTING, SRC_POS, "ERROR: m_dwTokensMaxBB>=m_dwOSImagePhyStartBlock-m_dwTokensPhyStartBlock");
}

void BBMgr_PalmMP::DisableReserves() {
  if (m_dwBootCodeMaxBB != 0)
    Selection::BlockRangeEnableSet(*this, BLOCK_OP_PROGRAM, m_dwTokensPhyStartBlock - 1,
                                   m_dwTokensPhyStartBlock - m_dwBootCodeMaxBB, 0);
  if (m_dwTokensMaxBB != 0)
    Selection::BlockRangeEnableSet(*this, BLOCK_OP_PROGRAM, m_dwOSImagePhyStartBlock - 1,
                                   m_dwOSImagePhyStartBlock - m_dwTokensMaxBB, 0);
  m_FlashProgAPI_p->BlockEnableCommit();
}

bool BBMgr_PalmMP::InReserve(u32 blk) const {
  return (blk < m_dwTokensPhyStartBlock && blk >= m_dwTokensPhyStartBlock - m_dwBootCodeMaxBB) ||
         (blk < m_dwOSImagePhyStartBlock && blk >= m_dwOSImagePhyStartBlock - m_dwTokensMaxBB);
}

u32 BBMgr_PalmMP::HighestCommonGoodBlock() const {
  for (u32 blk = m_dev_blocks; blk-- > 0;) {
    bool good = true;
    for (int dut = 0; dut < MAX_SOCKET_NUM && good; ++dut) good = !Translation::Listed(*this, dut, blk);
    if (good) return blk;
  }
  return 0;
}

void BBMgr_PalmMP::BlockNumTranslate(u32 logBlk, u32 phys[MAX_SOCKET_NUM]) {
  if (InReserve(logBlk)) {
    const u32 blk = HighestCommonGoodBlock();
    if (NumBlocksProgGet() > blk) Fail(ALG_ERR_SETTING, SRC_POS, "Too many BadBlocks ERROR: Please use another chip to load!");
    std::fill_n(phys, MAX_SOCKET_NUM, blk);
    return;
  }
  const u32 first = logBlk < m_dwTokensPhyStartBlock   ? 0
                    : logBlk < m_dwOSImagePhyStartBlock ? m_dwTokensPhyStartBlock
                                                        : m_dwOSImagePhyStartBlock;
  // A socket rejected at power-up is out of the job: its walk does not end the others'.
  BlockNumTranslate_Skip(logBlk, phys, first);
}

u32 BBMgr_PalmMP::NumBlocksProgGet() {
  const u64 room = u64{m_dev_blocks} + m_dwTokensMaxBB + m_dwBootCodeMaxBB;
  return static_cast<u32>(std::min<u64>(m_img_blocks, room > m_blk_bad_max ? room - m_blk_bad_max : 0));
}

u32 BBMgr_PalmMP::NumBlocksReadGet() { return NumBlocksProgGet(); }

u32 BBMgr_PalmMP::ListedIn(int dut, u64 first, u64 last) const {
  const BadBlkTable* list = m_pBadBlkTable[dut].get();
  return static_cast<u32>(std::count_if(list, list + m_usBadBlkFound[dut], [first, last](const BadBlkTable& e) {
    return e.dwBlkNum >= first && e.dwBlkNum <= last;
  }));
}

std::string BBMgr_PalmMP::SocketFault(int dut) {
  const int shown = static_cast<int>(ShownSocket(dut, SocketShown::Reversed));
  if (m_usBadBlkFound[dut] > m_blk_bad_max)
    return bbm::Format("Found too many bad blocks: %u, on DUT%d, max allowed is %u \n", m_usBadBlkFound[dut], shown,
                       m_blk_bad_max);
  const u32 boot = ListedIn(dut, 0, m_dwTokensPhyStartBlock);
  if (boot > m_dwBootCodeMaxBB)
    return bbm::Format("There are too many bad blocks#%u in bootcode partition on DUT%d \n", boot, dut);
  const u32 tokens = ListedIn(dut, u64{m_dwTokensPhyStartBlock} + 1, m_dwOSImagePhyStartBlock);
  if (tokens > m_dwTokensMaxBB)
    return bbm::Format("There are too many bad blocks#%u in tokens partition on DUT%d \n", tokens, dut);
  // The count above leaves out the partition's first block: with it bad as well, the last tokens block would
  // share the OS image partition's first block.
  const u32 tokensBlocks = ListedIn(dut, m_dwTokensPhyStartBlock, m_dwOSImagePhyStartBlock - 1);
  if (tokensBlocks > m_dwTokensMaxBB)
    return bbm::Format("There are too many bad blocks#%u in tokens partition on DUT%d \n", tokensBlocks, dut);
  // The OS image data run to the last logical block: a socket without room for them would stop the job.
  const u32 osData = NumBlocksProgGet() > m_dwOSImagePhyStartBlock ? NumBlocksProgGet() - m_dwOSImagePhyStartBlock : 0;
  const u32 os = ListedIn(dut, m_dwOSImagePhyStartBlock, m_dev_blocks - 1);
  if (osData > m_dev_blocks - m_dwOSImagePhyStartBlock - os)
    return bbm::Format("There are too many bad blocks#%u in OS image partition on DUT%d \n", os, dut);
  return std::string();
}

bool BBMgr_PalmMP::BadBlocksReadNotify() {
  if (BadBlockMgr::BadBlocksReadNotify()) return true;
  bool end = false;
  for (int dut = 0; dut < MAX_SOCKET_NUM; ++dut) {
    const std::string fault = SocketFault(dut);
    if (!fault.empty()) end |= SocketFailReport(dut, "%s", fault.c_str());
  }
  return end;
}
