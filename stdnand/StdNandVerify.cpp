// Verify over processor bus cycles: the verify dispatcher and block loop, the gang and per-socket page
// compares with their bit-error allowances.
#include <algorithm>
#include <bitset>

#include "SourcePos.h"
#include "alg/LM_Phapi.h"
#include "hw/ByteOrder.h"
#include "hw/RegBus.h"
#include "ose/Ose.h"
#include "stdnand/StdNand.h"

namespace {
constexpr char kSrcFile[] = "..\\stdnand.cpp";

// ORed into the mode register by PerDutCompareWord for a single read cycle and taken out again
// right after it.
constexpr u16 kNandModePerDutCompare = 0x8;
// A block budget at or above this value counts as no budget. The base scheme answers -1, which as
// u32 is 0xFFFFFFFF and so passes the test in VerifyBlock_Std.
constexpr u32 kNoBlockBudget = 0x0FFFFFFF;
}  // namespace

// --- Verify ---

u32 StdNand::Verify(ImagePageInfo& window) {
  SwitchToDie(0, nullptr);
  return OnDataPath(window,
                    {&StdNand::Verify_Std, &StdNand::Verify_SM, DEV_OP_VERIFY, &StdNand::VerifyOTP, ALG_RES_VERIFY_FAIL});
}

// A read-back job verifies what the scheme reads, any other job what it programs.
u32 StdNand::VerifyBound() {
  const HOST_OP_INFO* op = m_FlashProgAPI_p->CurOperationGet();
  return op != nullptr && op->dwOperation == HOST_OP_READ_VERIFY ? m_bb_mgr_p->NumBlocksReadGet()
                                                                 : m_bb_mgr_p->NumBlocksProgGet();
}

u32 StdNand::Verify_Std(ImagePageInfo& window) {
  ose::dbgprintf("StdNand::Verify() blk %d to %d\n", static_cast<int>(window.beg_blk),
                 static_cast<int>(window.beg_blk + window.num_blks - 1));
  // The end is exclusive and is cut to what the job covers: a window of 8 blocks from block 10
  // with a bound of 15 compares blocks 10 to 14, although the debug line above shows 10 to 17.
  const u32 end = std::min(window.beg_blk + window.num_blks, VerifyBound());
  CeSet(PIN_LEVEL_LOW);
  u32 result = ForEachBlock(window.beg_blk, end, BLOCK_OP_PROGRAM, ALG_RES_VERIFY_FAIL,
                            [&](u32 block, u32*, u32* dieBlocks) { return VerifyBlock_Std(window, block, dieBlocks); });
  // The reset also runs after a failed compare, and a failing reset replaces whatever result the
  // blocks gave.
  if (ResetDevice() != 0) result = ALG_RES_VERIFY_FAIL;
  return result;
}

// The scheme's per-page allowance (all ones from the base scheme) against the job's.
void StdNand::BlockAllowancesSet(u32 logBlock) {
  const u32 scheme = static_cast<u32>(m_bb_mgr_p->ErrorBitsAllowedPerSector(static_cast<int>(logBlock)));
  // The smaller limit wins: 4 from the scheme and 2 from the job give 2. A zero on either side
  // makes PageVerifyGang take the exact compare without bit counting.
  m_ErrBitsAllowed = std::min(scheme, m_ErrBitsAllowedSF);
}

u32 StdNand::VerifyBlock_Std(ImagePageInfo& window, u32 logBlock, u32* dieBlocks) {
  // Has to come before the page loop, because the page compares and BitErrorJudge read
  // m_ErrBitsAllowed.
  BlockAllowancesSet(logBlock);
  if (static_cast<u32>(m_bb_mgr_p->TotallyErrorBitsAllowedInBlock(static_cast<int>(logBlock))) < kNoBlockBudget) {
    ose::dbgprintf("TotallyErrorBitsAllowedInBlock needs to run with FPGA.\n");
    m_FlashProgAPI_p->ExceptionThrow(ALG_ERR_CONFIG, SRC_POS, "TotallyErrorBitsAllowedInBlock not supported on VRI");
  }
  // The device corrects its own data with on-chip ECC, so its spare area is not compared.
  const u32 excluded = QueryExpOnChipECCState(static_cast<int>(logBlock)) != 0 ? m_SpareWords : 0;
  u32 result = ALG_RES_OK;
  // Stops at the first page that does not return OK. A miscompare the host chose to go on from
  // comes back as OK, so the loop then carries on with the next page.
  for (u32 page = 0; page < m_PagesPerBlock && result == ALG_RES_OK; ++page)
    result = VerifyPage_Std(window, logBlock, dieBlocks, page, excluded);
  // Done only for a block that passed; a reset that fails turns the pass into a verify failure.
  if (result == ALG_RES_OK && (m_DevParms_p->dwResetFlags & RSTF_AFTER_VERIFY_BLOCK) != 0 && ResetDie() != 0)
    result = ALG_RES_VERIFY_FAIL;
  return result;
}

u32 StdNand::VerifyPage_Std(ImagePageInfo& window, u32 logBlock, u32* dieBlocks, u32 page, u32 excludedWords) {
  PageData p = PageDataFetch(window, logBlock, page);
  // A page that no socket takes counts as verified, with no bus cycle spent on it.
  if (p.sockets == 0) return ALG_RES_OK;
  const u32 compared = ComparedWords(p, excludedWords, logBlock, page);
  return WithPageSockets(p, [&] {
    // The read setup must precede either compare, since both take their words from the read cycles
    // that follow it. An error here ends the page before anything is compared.
    if (PageReadSetup(logBlock, dieBlocks, page, READ_SETUP_IRQ_MASK | READ_SETUP_CONFIRM_AGAIN) != 0)
      return u32{ALG_RES_ADDR_FAIL};
    // In gang mode the first pointer serves all sockets; in set mode the whole pointer array goes
    // on, because each socket has its own expected data.
    if (p.mode == DATA_MODE_E::DATA_MODE_GANG) return PageVerifyGang(logBlock, page, p.data[0], compared);
    if (p.mode == DATA_MODE_E::DATA_MODE_SET) return PageVerifySet(logBlock, page, p.data, compared);
    return u32{ALG_RES_OK};
  });
}

// --- page compares ---

u32 StdNand::PageVerifyGang(u32 logBlock, u32 page, const u8* expected, u32 words) {
  m_CompareMask_p.Set(m_BusCompMask);
  const bool wide = m_DataWidth == 16;
  u32 out[MAX_SOCKET_NUM] = {};
  u16 mask = 0;
  if (m_ErrBitsAllowed == 0) {
    mask = wide ? m_pNandAPI->DataCompareBuff16(expected, words) : m_pNandAPI->DataCompareBuff8(expected, words);
  } else {
    const int allowed = static_cast<int>(m_ErrBitsAllowed);
    // With an allowance the compare also fills out[]: the top 8 bits hold a socket's bit-error
    // count, the low 24 bits a byte position. For example 0x03000210 reads as 3 errors up to byte
    // 528.
    mask = wide ? m_pNandAPI->DataCompareBuff16(expected, words, allowed, out)
                : m_pNandAPI->DataCompareBuff8(expected, words, allowed, out);
    int counts[MAX_SOCKET_NUM] = {};
    for (int dut = 0; dut < MAX_SOCKET_NUM; ++dut)
      if (mask & (1u << dut)) counts[dut] = static_cast<int>(out[dut] >> 24);
    // Counts are set only for sockets already in mask, so the returned mask is not needed; the
    // call charges the errors to m_ErrBitsLeft and logs them.
    ProcessVerifyBitFail(logBlock, page, 0, counts);
  }
  if (mask == 0) return ALG_RES_OK;
  // The host decides here. If it goes on, the page returns OK despite the mismatch, so the return
  // value alone does not tell whether the page matched.
  const bool goOn = MisCompare(DEV_OP_VERIFY, static_cast<u8>(mask & 0xFF), DeviceAddrCompute(logBlock, page),
                               m_CompareValue_p.Get());
  // Skipped for the exact compare, which leaves out[] at zero and so has no counts to show.
  for (int dut = 0; dut < MAX_SOCKET_NUM && m_ErrBitsAllowed > 0; ++dut)
    if (mask & (1u << dut))
      EvtLogF("Dut#%d found ErrorBits#%d till byte#%d (in one page), block=#%d, page=#%d\n", dut,
               static_cast<int>(out[dut] >> 24), static_cast<int>(out[dut] & 0xFFFFFF), static_cast<int>(logBlock),
               static_cast<int>(page));
  return goOn ? ALG_RES_OK : ALG_RES_VERIFY_FAIL;
}

namespace {
// On a 16-bit bus word n is bytes 2n and 2n+1, high byte first, so bytes 0x12 0x34 give 0x1234. On
// an 8-bit bus a word is one byte.
u16 ExpectedWord(const u8* buffer, u32 word, bool wide) {
  return wide ? hw::LoadBE16(buffer + 2 * word) : buffer[word];
}
}  // namespace

// Each socket's read cycle against its own expected word; a socket without data takes no part.
u16 StdNand::PerDutCompareWord(u8* const* expected, u32 word) {
  const bool wide = m_DataWidth == 16;
  u16 taking = 0;
  for (int dut = 0; dut < MAX_SOCKET_NUM; ++dut) {
    if (expected[dut] == nullptr) continue;
    taking |= static_cast<u16>(1u << dut);
    m_pNandAPI->m_pDutDataPort[dut].Set(ExpectedWord(expected[dut], word, wide));
  }
  const u16 mode = m_pNandAPI->m_pNandModeReg.Get();
  // The expected words must be in the ports before the read cycle. The per-socket bit is set
  // around that one cycle, and the saved mode is written back afterwards so that later cycles
  // compare as before.
  m_pNandAPI->m_pNandModeReg.Set(static_cast<u16>(mode | kNandModePerDutCompare));
  const u16 mismatch = GangReadCycle();
  m_pNandAPI->m_pNandModeReg.Set(mode);
  for (const hw::Reg16& port : m_pNandAPI->m_pDutDataPort) port.Set(0);
  // Sockets without data still see the cycle, and their mismatch bits are dropped here.
  return mismatch & taking;
}

u32 StdNand::PageVerifySet(u32 logBlock, u32 page, u8* const* expected, u32 words) {
  m_CompareMask_p.Set(m_BusCompMask);
  const bool wide = m_DataWidth == 16;
  const u16 lines = wide ? 0xFFFF : 0x00FF;
  // Counts add up over the words of the page, so the allowance applies to the page and not to a
  // single word.
  int counts[MAX_SOCKET_NUM] = {};
  for (u32 word = 0; word < words; ++word) {
    const u16 mask = PerDutCompareWord(expected, word);
    if (mask == 0) continue;
    for (int dut = 0; dut < MAX_SOCKET_NUM; ++dut) {
      // A socket already past its allowance is not counted further; its count stays at the value
      // that failed it.
      if ((mask & (1u << dut)) == 0 || static_cast<u32>(counts[dut]) > m_ErrBitsAllowed) continue;
      // The XOR leaves a one for each differing bit: 0x0F read against 0x0B gives 0x04, one error.
      // On an 8-bit bus the upper lines are masked out.
      const u16 diff = (m_pDutReadReg[dut].Get() ^ ExpectedWord(expected[dut], word, wide)) & lines;
      counts[dut] += static_cast<int>(std::bitset<16>(diff).count());
    }
    const u16 failing = ProcessVerifyBitFail(logBlock, page, 0, counts);
    if (failing == 0) continue;
    for (int dut = 0; dut < MAX_SOCKET_NUM && m_ErrBitsAllowed > 0; ++dut)
      if (failing & (1u << dut))
        EvtLogF("Dut#%d found ErrorBits#%d till byte#%d (in one page), block=#%d, page =#%d\n", dut, counts[dut],
                 static_cast<int>(word), static_cast<int>(logBlock), static_cast<int>(page));
    // The address points at the word itself, whereas PageVerifyGang reports the start of the page.
    if (!MisCompare(DEV_OP_VERIFY, static_cast<u8>(failing & 0xFF), DeviceAddrCompute(logBlock, page) + word, 0))
      return ALG_RES_VERIFY_FAIL;
  }
  return ALG_RES_OK;
}

// --- bit-error allowances ---

u16 StdNand::ProcessVerifyBitFail(u32 logBlock, u32 page, u16 failMask, int* counts) {
  u16 result = 0;
  // With counts given, failMask is ignored and the result is built from zero. Without them the
  // counts come from the state machine's register, and failMask is the starting point.
  if (counts != nullptr) {
    for (int dut = 0; dut < MAX_SOCKET_NUM; ++dut)
      if (counts[dut] > 0) result = BitErrorJudge(logBlock, page, dut, static_cast<u32>(counts[dut]), result);
    return result;
  }
  const u32 bitErrors = m_pNandAPI->m_pSMBitErrorReg.Get();
  if (bitErrors == 0) return failMask;
  result = failMask;
  for (int dut = 0; dut < MAX_SOCKET_NUM; ++dut) {
    // A time-out or state error is no count of bits: the socket stays failed.
    if ((failMask & (1u << dut)) == 0 || (failMask & (1u << (dut + 4))) != 0) continue;
    // The register holds four bits per socket: 0x0203 means 3 errors on DUT 0, none on DUT 1 and 2
    // on DUT 2.
    result = BitErrorJudge(logBlock, page, dut, (bitErrors >> (4 * dut)) & 0xF, result);
  }
  return result;
}

u16 StdNand::BitErrorJudge(u32 logBlock, u32 page, int dut, u32 count, u16 result) {
  const int shown = static_cast<int>(HostSocket(dut));
  const u16 bit = static_cast<u16>(1u << dut);
  const int blk = static_cast<int>(logBlock);
  const int pg = static_cast<int>(page);
  const int bits = static_cast<int>(count);
  // Both limits must hold, the page allowance and what is left of the socket's budget. With an
  // allowance of 4 and 3 left, a count of 2 passes and leaves 1; a second count of 2 then fails.
  if (count <= m_ErrBitsAllowed && count <= m_ErrBitsLeft[dut]) {
    result = static_cast<u16>(result & ~bit);
    ose::dbgprintf("Verify blk %d page %d - pass Skt%d (%d bit-errors)", blk, pg, shown, bits);
  } else {
    result = static_cast<u16>(result | bit);
    EvtLogF("Verify blk %d page %d - fail Skt%d (%d bit-errors)", blk, pg, shown, bits);
  }
  // The count is charged whether the page passed or failed. The budget stops at zero, since an
  // unsigned subtraction would wrap to a huge allowance.
  if (m_ErrBitsLeft[dut] >= count) {
    m_ErrBitsLeft[dut] -= count;
  } else {
    EvtLogF("Verify blk %d page %d - fail Skt%d (%d bit-errors, only %d bit-errors left allowed in this block)", blk,
             pg, shown, bits, static_cast<int>(m_ErrBitsLeft[dut]));
    m_ErrBitsLeft[dut] = 0;
  }
  return result;
}
