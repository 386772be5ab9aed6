// Reads over processor bus cycles: the page read set-up every compare shares, and the read of the master
// device into the host's window.
#include <algorithm>

#include "alg/LM_Phapi.h"
#include "hw/ByteOrder.h"
#include "hw/RegBus.h"
#include "ose/Ose.h"
#include "stdnand/StdNand.h"

namespace {
constexpr u32 kReadPhaseSetup = 1;
constexpr u32 kReadPhaseData = 2;
}  // namespace

// Brings the page to the devices' data output; 1 when a busy wait stopped the operation.
u32 StdNand::PageReadSetup(u32 logBlock, u32* dieBlocks, u32 page, u32 flags) {
  if (!TwoByteReadGet(*m_DevParms_p))
    return BlkAddSet(nand::kCmdRead, true, logBlock, dieBlocks, page, m_read_timeout, false) != 0 ? 1 : 0;
  const bool masked = (flags & READ_SETUP_IRQ_MASK) != 0 && (m_DevParms_p->dwDevFlags & DEVF_VERIFY_READ_IRQ_MASK) != 0;
  const u32 irq = masked ? hw::IrqMask() : 0;
  const bool stopped = BlkAddSet(nand::kCmdRead, false, logBlock, dieBlocks, page, m_read_timeout, false) != 0;
  if (!stopped) CommandCycle(nand::kCmdReadConfirm);
  if (masked) hw::IrqRestore(irq);
  if (stopped) return 1;
  if (BusyWait(static_cast<int>(m_read_timeout), DEV_OP_DEVICE, static_cast<int>(DeviceAddrCompute(logBlock, page)),
               true) != 0)
    return 1;
  CommandCycle(nand::kCmdRead);
  if ((flags & READ_SETUP_CONFIRM_AGAIN) != 0 && (m_DevParms_p->dwCmdFlags & CMDF_READ_CONFIRM_AGAIN) != 0)
    CommandCycle(nand::kCmdReadConfirm);
  hw::Spin(nand::kSpinAfterCommand);
  return 0;
}

u32 StdNand::Read(ImagePageInfo& window) {
  const u32 end = std::min(window.beg_blk + window.num_blks, m_bb_mgr_p->NumBlocksReadGet());
  ose::dbgprintf("StdNand::Read()  blk %d to %d\n", static_cast<int>(window.beg_blk), static_cast<int>(end) - 1);
  m_bReadInPowerCycle = true;
  SwitchToDie(0, nullptr);
  CeSet(PIN_LEVEL_LOW);
  const int master = ReadDut();
  // A socket out of the job answers no read command: what its port shows is not its device's data.
  u32 result = (ActiveDUTMaskGet() & (1u << master)) == 0 ? u32{ALG_RES_READ_FAIL} : u32{ALG_RES_OK};
  // Only the master's own die pass fills the window; the other dies hold other sockets' blocks.
  if (result == ALG_RES_OK)
    result = ForEachBlock(
        window.beg_blk, end, kAllBlocks, kKeepResult,
        [&](u32 block, u32*, u32* dieBlocks) {
          u32 pageResult = ALG_RES_OK;
          for (u32 page = 0; page < m_PagesPerBlock && pageResult == ALG_RES_OK; ++page)
            pageResult = ReadPage(window, block, dieBlocks, page);
          return pageResult;
        },
        WalkScope{false, master});
  if (result == ALG_RES_OK && m_pOTPInfo != nullptr) result = ReadOTP(window);
  m_FlashProgAPI_p->ReadPhaseNotify(kReadPhaseSetup);
  if (ResetDevice() != 0) result = ALG_RES_READ_FAIL;
  m_FlashProgAPI_p->ReadPhaseNotify(kReadPhaseData);
  if (result == ALG_RES_OK) m_bb_mgr_p->NewImageDataNotify();
  return result;
}

// The host names the socket a master device is read from.
int StdNand::ReadDut() {
  u16 dut = 1;
  LM_Phapi::Ready().ActiveReadDUTGet(&dut);
  return dut - 1;
}

u32 StdNand::ReadPage(ImagePageInfo& window, u32 logBlock, u32* dieBlocks, u32 page) {
  const u32 words = m_bb_mgr_p->NumWordsReadPerPageGet(logBlock, page);
  u8* dst = nullptr;
  m_bb_mgr_p->PageDataGetRead(logBlock, page, dst, window);
  if (dst == nullptr) return ALG_RES_OK;
  m_FlashProgAPI_p->ReadPhaseNotify(kReadPhaseSetup);
  if (PageReadSetup(logBlock, dieBlocks, page, READ_SETUP_CONFIRM_AGAIN) != 0) return ALG_RES_READ_FAIL;
  m_FlashProgAPI_p->ReadPhaseNotify(kReadPhaseData);
  DataPortRead(dst, words);
  return ALG_RES_OK;
}

// Words from the master's data port, in the image's byte order.
void StdNand::DataPortRead(u8* dst, u32 words) {
  const bool wide = m_DataWidth == 16;
  for (u32 word = 0; word < words; ++word) {
    const u16 value = m_pNandAPI->m_pReadDataPort.Get();
    if (wide)
      hw::StoreBE16(dst + 2 * word, value);
    else
      dst[word] = static_cast<u8>(value);
  }
}
