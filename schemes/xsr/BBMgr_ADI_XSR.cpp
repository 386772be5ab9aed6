#include "schemes/xsr/BBMgr_ADI_XSR.h"

#include <algorithm>
#include <string>

#include "bbm/BbmText.h"
#include "bbm/SchemeChecks.h"
#include "bbm/SchemeRegistration.h"
#include "ecc/Hamming.h"
#include "ose/Ose.h"

BB_SCHEME_REGISTRATION(ADI_XSR, "XSR with ADI solution", "BBMgr_ADI_XSR.cpp", BBMgr_ADI_XSR::kId,
                       BBMgr_ADI_XSR::Construct)

#define SCHEME_POS static_cast<u16>(__LINE__), SchemeForm().srcFile

namespace {
constexpr u32 kBootAreaBlocks = 8;
constexpr u32 kEccAt = 8;
// What the boot-area message names as the padding needed.
constexpr int kPaddingShown = 2;
}  // namespace

BadBlockMgr* BBMgr_ADI_XSR::Construct(BB_SCHEME_PARAMS* params) { return ConstructInPool<BBMgr_ADI_XSR>(params); }

const XsrPiaScheme::Form& BBMgr_ADI_XSR::SchemeForm() const {
  static const Form kForm = {"..\\bbmgr_adi_xsr.cpp", 0x00010000, kSecondLpcb, false, true};
  return kForm;
}

void BBMgr_ADI_XSR::Initialize() {
  InitializePartInfo();
  ReadLimitSettings(kStructureBlocks);
  BadBlockMgr::Initialize();
  PageBuffersAllocate();
  SFValueGetPrivate(m_spec_func_RBA_start, &m_usRBAStartNo, SCHEME_POS);
  SFValueGetPrivate(m_spec_func_RBA_size, &m_usRBABlkAmount, SCHEME_POS);
  SFValueGetPrivate("BootCode SizeBlock", &m_dwBootLoaderBlks, SCHEME_POS);
  // Large values, not yet checked, may take the line past an event-log line.
  const std::string areas = bbm::Format("m_usRBAStartNo=%d, m_usRBABlkAmount=%d m_dwBootLoaderBlks = %d",
                                        static_cast<int>(m_usRBAStartNo), static_cast<int>(m_usRBABlkAmount),
                                        static_cast<int>(m_dwBootLoaderBlks));
  MgrLogMsg(areas.c_str(), static_cast<int>(areas.size()));
  PostUnlockedStart();
  AreasCheck();
  m_LockedAreaStartBlk = kBootAreaBlocks;
  m_usUBABlkAmount = m_img_blocks - m_usRBABlkAmount;
  ProgramSelect(m_dwBootLoaderBlks, kBootAreaBlocks, 0);
  ProgramSelect(m_usRBAStartNo, m_usRBAStartNo + kStructureBlocks, 1);
  ProgramSelect(m_usRBAStartNo + kStructureBlocks, m_dev_blocks, 0);
  m_FlashProgAPI_p->BlockEnableCommit();
}

void BBMgr_ADI_XSR::AreasCheck() const {
  using Checks = SchemeChecks;
  Checks::RBA_UBA_Check(*this, {m_usRBAStartNo, m_usRBABlkAmount, kBootAreaBlocks, m_UnlockedAreaStartBlk},
                        Checks::RBA_UBA_IMAGE_IN_DEVICE | Checks::RBA_UBA_RBA_IN_DEVICE |
                            Checks::RBA_UBA_SECOND_ABOVE_UBA | Checks::RBA_UBA_SECOND_BELOW_RBA);
  if (m_dwBootLoaderBlks >= kBootAreaBlocks)
    Fail(ALG_ERR_SETTING, SCHEME_POS, "bootloader block size overlaps with XSR area");
  // The structure blocks are programmed where the image's blocks in front of the reserved area end.
  if (u64{m_usRBAStartNo} + m_usRBABlkAmount != m_img_blocks)
    FailF(ALG_ERR_SETTING, SCHEME_POS, "Image of %u blocks does not end where the RBA area (%u + %u blocks) ends",
          m_img_blocks, m_usRBAStartNo, m_usRBABlkAmount);
}

void BBMgr_ADI_XSR::ProgramSelect(u32 first, u32 end, u32 enable) {
  for (u32 b = first; b < end; ++b) m_FlashProgAPI_p->BlockEnableSet(BLOCK_OP_PROGRAM, b, enable);
}

u32 BBMgr_ADI_XSR::BootAreaBadBlocks(int dut) const {
  const BadBlkTable* list = m_pBadBlkTable[dut].get();
  return static_cast<u32>(std::count_if(list, list + m_usBadBlkFound[dut],
                                        [](const BadBlkTable& e) { return e.dwBlkNum < kBootAreaBlocks; }));
}

bool BBMgr_ADI_XSR::SocketChecks() {
  bool end = false;
  for (int dut = 0; dut < MAX_SOCKET_NUM; ++dut) {
    const int shown = static_cast<int>(SocketNumChange(static_cast<u32>(dut) + 1));
    const u32 n = m_usBadBlkFound[dut];
    if (n > m_blk_bad_max) {
      m_socketSkipped[dut] = true;
      end |= SocketFailReport(dut, "Found too many bad blocks: %d, on DUT%d, max allowed is %d \n",
                              static_cast<int>(n), shown, static_cast<int>(m_blk_bad_max));
    } else if (BootAreaBadBlocks(dut) > kBootAreaBlocks - m_dwBootLoaderBlks) {
      m_socketSkipped[dut] = true;
      end |= SocketFailReport(
          dut, "There are too many bad blocks in BootLoader Area on the device need:%d blocks of padding on DUT%d \n",
          kPaddingShown, shown);
    }
  }
  return end;
}

void BBMgr_ADI_XSR::BlockNumTranslate(u32 logBlk, u32 phys[MAX_SOCKET_NUM]) {
  if (logBlk >= NumBlocksProgGet()) Fail(ALG_ERR_ADDRESS, SCHEME_POS, "");
  if (logBlk < kBootAreaBlocks) {
    // Block 0 is never counted: a bad block 0 has taken its socket out already.
    BlockNumTranslate_Skip(logBlk, phys, 1);
  } else if (logBlk < m_usRBAStartNo) {
    UserBlockTranslate(logBlk, phys);
  } else {
    for (int dut = 0; dut < MAX_SOCKET_NUM; ++dut) phys[dut] = m_structureBlk[logBlk - m_usRBAStartNo][dut];
  }
}

void BBMgr_ADI_XSR::LargeSpareWrite(const u8* page, u8* spare) {
  XsrPiaScheme::LargeSpareWrite(page, spare);
  ecc::GetECC_ADI_XSR(page, spare + kEccAt);
}

BBMgr_ADI_XSR::~BBMgr_ADI_XSR() { ose::dbgprintf("BBMgr_ADI_XSR: dtor\n"); }
