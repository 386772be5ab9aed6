// The bad-block scan: the factory marks of every block of every die on all sockets at once, or the pages and
// tables a scheme names for devices it wrote before.
#include <algorithm>
#include <cstdio>
#include <string>

#include "SourcePos.h"
#include "alg/LM_Phapi.h"
#include "ose/Ose.h"
#include "stdnand/StdNand.h"

namespace {
constexpr char kSrcFile[] = "..\\stdnand.cpp";

constexpr u16 kDutBits = 0xF;
constexpr u32 kScanStartSpin = 5000;
constexpr u32 kReadSpin = 10;
constexpr u16 kMaskLowByteCompared = 0xFF00;
constexpr u16 kMaskHighByteCompared = 0x00FF;

bool IsGoodCode(u16 code) { return (code & 1) != 0; }

// Bits set are not compared.
u16 CompareMaskOfCode(u16 code) {
  switch (code) {
    case SPMARK_BYTE1_FF_GOOD:
    case SPMARK_BYTE1_NOTFF_BAD:
      return kMaskLowByteCompared;
    case SPMARK_BYTE0_FF_GOOD:
    case SPMARK_BYTE0_NOTFF_BAD:
      return kMaskHighByteCompared;
    default:
      return 0;
  }
}
}  // namespace

u32 StdNand::BadBlockMemUpdate(u8* info) {
  const bool lowByteMarks = m_FlashProgAPI_p->OptionGet(OPTION_WORD_BYTE_ORDER);
  m_FlashProgAPI_p->BBScanNotify(0);
  hw::Spin(kScanStartSpin);
  const u32 result = ScanMarks(info, lowByteMarks);
  m_CompareMask_p.Set(m_BusCompMask);
  m_FlashProgAPI_p->BBScanNotify(1);
  return result;
}

u32 StdNand::ScanMarks(u8* info, bool lowByteMarks) {
  if (ResetDevice() != 0) return 1;
  SetChipECC(0);
  m_bb_mgr_p->BB_InitialHandleBBMark();
  bool schemeFilledInfo = false;
  if (m_BBDetection != 0) {
    CeSet(PIN_LEVEL_LOW);
    if (m_BBMarkStyle == BBMARK_TABLE || m_BBMarkStyle == BBMARK_PAGECHECK) {
      if (m_BBMarkStyle == BBMARK_TABLE)
        TablePass();
      else
        PageCheckPass();
      const u32 verdict = SchemePassVerdict(info);
      if (verdict == kSchemePassFailed) return 1;
      schemeFilledInfo = verdict == kSchemePassAccepted;
    }
  }
  u32 result = schemeFilledInfo ? 0 : DefaultScan(info, lowByteMarks);
  if (ResetDevice() != 0) result = 1;
  return result;
}

u32 StdNand::SchemePassVerdict(u8* info) {
  const u32 active = ActiveDUTMaskGet();
  if (active == 0) {
    ose::dbgprintf("No active sockets left!\n");
    return kSchemePassFailed;
  }
  if (m_bb_mgr_p->BB_GetBadBlockInfo(info)) {
    ose::dbgprintf("m_bb_mgr_p->BB_GetBadBlockInfo(BadBlockInfo_p) return TRUE\n");
    return kSchemePassAccepted;
  }
  if (m_BBDetection > 1) {
    Post2EvtLog("Use BBMARK_DEFAULT BB mark style As error met\n");
    return ResetDevice() != 0 ? kSchemePassFailed : kSchemePassRejected;
  }
  Post2EvtLog("BB mark style As error met\n");
  MisCompare(DEV_OP_BAD_BLOCK, static_cast<u8>(active), 0, 0);
  return kSchemePassFailed;
}

// --- the default scan ---

u32 StdNand::DefaultScan(u8* info, bool lowByteMarks) {
  MarkScan scan{lowByteMarks, 0, ScanMarkTable()};
  if (scan.table == nullptr && m_BadBlkmarkOffset >= m_SpareWords)
    FailF(ALG_ERR_SETTING, SRC_POS, "Bad block mark offset %u beyond the spare area of %u words",
          static_cast<unsigned>(m_BadBlkmarkOffset), static_cast<unsigned>(m_SpareWords));
  CeSet(PIN_LEVEL_LOW);
  u32 result = 0;
  for (u32 die = 0; die < DieCount(); ++die) {
    SwitchToDie(die, nullptr);
    const NandDieInfo& range = DieRangeChecked(die);
    for (u32 block = range.dwFirstBlock; block <= range.dwLastBlock && (result & kScanEnded) == 0; ++block)
      result |= ScanBlock(block, info, scan);
    SetDutsState(0xFF);
    if (result & kScanEnded) return 1;
  }
  return result != 0 ? 1 : 0;
}

// The die table indexes the info arrays, which hold m_DevBlocks entries.
const NandDieInfo& StdNand::DieRangeChecked(u32 die) {
  const NandDieInfo& range = m_pDieInfo[die];
  if (range.dwFirstBlock > range.dwLastBlock || range.dwLastBlock >= m_DevBlocks)
    FailF(ALG_ERR_ASSERT, SRC_POS, "assert failed: die %u blocks %u-%u within m_DevBlocks", static_cast<unsigned>(die),
          static_cast<unsigned>(range.dwFirstBlock), static_cast<unsigned>(range.dwLastBlock));
  return range;
}

const u16* StdNand::ScanMarkTable() {
  if (m_bb_mgr_p->HasSpecialBBmark()) return m_bb_mgr_p->GetSpecialBBmark();
  if (IsSmallPage16()) return default_BBmark_16bitsmallpage;
  return nullptr;
}

u16 StdNand::MarkWordCompareMask(bool lowByteMarks) const {
  if (m_DataWidth == 16 && m_bUse8BitBadBlockMarking) return lowByteMarks ? kMaskLowByteCompared : kMaskHighByteCompared;
  return m_BBMarkCompMask;
}

// 0, kScanFailed (this block's marks could not all be read) or kScanEnded (the host ended the scan).
u32 StdNand::ScanBlock(u32 block, u8* info, MarkScan& scan) {
  if (!SafetyIdRead(block, false, &scan.badFindings)) return kScanEnded;
  u32 dieBlocks[MAX_SOCKET_NUM];
  BlockNumTranslate(block, nullptr, dieBlocks, nullptr);
  u32 result = 0;
  u16 bad = 0;
  const int pages = GetBBMarkPages(static_cast<int>(block));
  for (int n = 0; n < pages; ++n) {
    const u32 page = static_cast<u32>(GetRealBBMarkPage(static_cast<int>(block), n));
    const u32 status = OpenMarkColumn(dieBlocks, page, scan.table != nullptr);
    if (status == kScanEnded) return kScanEnded;
    if (status == kScanFailed) {
      result = kScanFailed;
      break;
    }
    m_CompareMask_p.Set(MarkWordCompareMask(scan.lowByteMarks));
    m_CompareValue_p.Set(nand::kErasedWord);
    m_pNandAPI->SetDataPins(nand::kErasedWord, true);
    const u16 pageBad = scan.table != nullptr ? SpecialBBmarkCompare(scan.table) : GangReadCycle();
    m_CompareMask_p.Set(m_BusCompMask);
    bad |= pageBad;
    NoteBadReadBack(block, page, pageBad, scan);
  }
  if (m_bFill00InitialBB && bad != 0 && FillMarkPagesWithZeros(block, dieBlocks, bad) != 0) result = kScanFailed;
  info[block] = static_cast<u8>(bad);
  return result;
}

// Positions every socket at the mark column of the page's spare area.
u32 StdNand::OpenMarkColumn(const u32* dieBlocks, u32 page, bool fromSpareStart) {
  const bool twoCycle = TwoByteReadGet(*m_DevParms_p);
  const u32 column = (fromSpareStart ? 0 : m_BadBlkmarkOffset) + (twoCycle ? m_MainWords : 0);
  if (m_DevParms_p->dwResetFlags & RSTF_BEFORE_MARK_READ) {
    CePulse();
    CommandCycle(nand::kCmdReset);
    if (BusyWait(static_cast<int>(m_reset_timeout), DEV_OP_DEVICE, 0, true) != 0) return kScanEnded;
  }
  const DutAddress addr = PageAddress(dieBlocks, page, column);
  CommandCycle(twoCycle ? nand::kCmdRead : nand::kCmdReadSpare);
  if (m_DevParms_p->dwCmdFlags & CMDF_CE_PULSE_AFTER_CMD) CePulse();
  AddressCycles(addr, 0);
  if (twoCycle) CommandCycle(nand::kCmdReadConfirm);
  const u32 address = DeviceAddrCompute(dieBlocks[0], page);
  if (BusyWait(static_cast<int>(m_read_timeout), DEV_OP_DEVICE, static_cast<int>(address), true) != 0)
    return kScanFailed;
  hw::Spin(kReadSpin);
  if (twoCycle) {
    CommandCycle(nand::kCmdRead);
    if (m_DevParms_p->dwCmdFlags & CMDF_READ_CONFIRM_AGAIN) CommandCycle(nand::kCmdReadConfirm);
  } else {
    CommandCycle(nand::kCmdReadSpare);
  }
  return 0;
}

void StdNand::NoteBadReadBack(u32 block, u32 page, u16 bad, MarkScan& scan) {
  for (int dut = 0; dut < MAX_SOCKET_NUM; ++dut) {
    if ((bad & (1u << dut)) == 0) continue;
    u16 value = m_pDutReadReg[dut].Get();
    if (m_DataWidth == 8) value &= 0xFF;
    if (value == 0) continue;
    ose::dbgprintf("StdNand::BadBlockMemUpdate(): read 0x%X on blk %d, page %d on DUT%d\n",
                   static_cast<unsigned>(value), static_cast<int>(block), static_cast<int>(page), dut + 1);
    ++scan.badFindings;
  }
}

// Nonzero when a write could not be completed and the host ended the operation.
u32 StdNand::FillMarkPagesWithZeros(u32 block, const u32* dieBlocks, u16 badDuts) {
  const HostBuffer zeros = PageBufferTake(0x00);
  u32 failed = 0;
  const int pages = GetBBMarkPages(static_cast<int>(block));
  for (int dut = 0; dut < MAX_SOCKET_NUM && failed == 0; ++dut) {
    if ((badDuts & (1u << dut)) == 0) continue;
    for (int n = 0; n < pages && failed == 0; ++n)
      failed =
          PageProgramDut(dut, block, dieBlocks, GetRealBBMarkPage(static_cast<int>(block), n), zeros.Get(), m_PageWords);
  }
  return failed;
}

StdNand::HostBuffer StdNand::PageBufferTake(u8 fill) {
  HostBuffer page = HostMemTake<u8>(m_PageBytes, "No enough memory for a page buffer");
  std::fill_n(page.Get(), m_PageBytes, fill);
  return page;
}

bool StdNand::SafetyIdRead(u32 block, bool pageCheck, int* badFindings) {
  if (m_bSafetyIDCheckOff) return true;
  if (badFindings != nullptr && (m_DevParms_p->dwDevFlags & DEVF_REPEAT_CMD) && *badFindings != 0) {
    *badFindings = 0;
    return true;
  }
  if (pageCheck && (m_DevParms_p->dwCmdFlags & CMDF_CE_PULSE_BEFORE_ID)) CePulse();
  ReadIdCommand();
  m_CompareMask_p.Set(m_BusCompMask);
  u16 compared = 0;
  const u16 mismatch = MakerAndDeviceIdMismatch(&compared);
  if (mismatch == 0) return true;
  char lead[96];
  std::snprintf(lead, sizeof lead, "StdNand::BadBlockMemUpdate(): ID read failed at blk=%d on socket(s): ",
                static_cast<int>(block));
  Post2EvtLog(FailedSocketsText(lead, mismatch).c_str());
  return MisCompare(DEV_OP_IDCHECK, static_cast<u8>(mismatch), 0, compared);
}

u32 StdNand::MarkTableEntries(const u16* table, u32 spareWords) {
  return table == default_BBmark_16bitsmallpage ? std::min(spareWords, kDefaultMarkWords + 1) : spareWords;
}

// The walk never reads past the spare area, whatever the table's length.
u16 StdNand::SpecialBBmarkCompare(const u16* table) {
  const u16 entryMask = m_CompareMask_p.Get();
  u16 compareValue = nand::kErasedWord;
  bool flagMarks = false;
  u32 flagType = 0;
  if (m_FlashProgAPI_p->SFValueGet("Bad Block Flag Type", &flagType) && flagType != 0) {
    u32 flag = 0;
    if (!m_FlashProgAPI_p->SFValueGet("Special BB flag", &flag))
      Fail(ALG_ERR_CONFIG, SRC_POS, "Cannot find Special BB mark");
    compareValue = static_cast<u16>(flag);
    flagMarks = true;
  }
  m_CompareValue_p.Set(compareValue);
  const auto differing = [&](u16 code) {
    m_CompareMask_p.Set(static_cast<u16>(CompareMaskOfCode(code) | m_BusCompMask));
    const u16 mismatch = static_cast<u16>(GangReadCycle() & kDutBits);
    return flagMarks ? static_cast<u16>(~mismatch & kDutBits) : mismatch;
  };
  const u32 entries = MarkTableEntries(table, m_SpareWords);
  u32 i = 0;
  while (i < entries && table[i] == SPMARK_NO_CHECK) {
    differing(SPMARK_NO_CHECK);
    ++i;
  }
  u16 result = 0;
  if (i < entries && table[i] != SPMARK_END) {
    result = differing(table[i]);
    const bool endsAtOnce = IsGoodCode(table[i]) && result == 0;
    for (++i; !endsAtOnce && i < entries && table[i] != SPMARK_END; ++i) {
      const u16 code = table[i];
      const u16 found = differing(code);
      if (code == SPMARK_NO_CHECK) continue;
      result = IsGoodCode(code) ? static_cast<u16>(result & found) : static_cast<u16>(result | found);
      if (flagMarks) result &= ActiveDUTMaskGet();
      if (IsGoodCode(code) && result == 0) break;
    }
  }
  m_CompareMask_p.Set(entryMask);
  m_CompareValue_p.Set(nand::kErasedWord);
  return result;
}

// --- the scheme's passes ---

// Opens a page for reading on every socket; false (with the debug text) when a wait inside stopped.
bool StdNand::OpenPageForScan(u32 block, const u32* dieBlocks, u32 page, const char* twoCycleFailText,
                              const char* oneCycleFailText) {
  if (!TwoByteReadGet(*m_DevParms_p)) {
    if (BlkAddSet(nand::kCmdRead, true, block, dieBlocks, page, m_read_timeout, false) == 0) return true;
    ose::dbgprintf("%s", oneCycleFailText);
    return false;
  }
  if (BlkAddSet(nand::kCmdRead, false, block, dieBlocks, page, m_read_timeout, false) != 0) {
    ose::dbgprintf("%s", twoCycleFailText);
    return false;
  }
  CommandCycle(nand::kCmdReadConfirm);
  const u32 address = DeviceAddrCompute(block, page);
  if (BusyWait(static_cast<int>(m_read_timeout), DEV_OP_DEVICE, static_cast<int>(address), true) != 0) {
    ose::dbgprintf("BusyWait(m_read_timeout, READ, addr) != 0\n");
    return false;
  }
  CommandCycle(nand::kCmdRead);
  hw::Spin(kReadSpin);
  return true;
}

HostMem<u16> StdNand::ScanBufferTake(const char* refusal) { return HostMemTake<u16>(m_PageWords, refusal); }

// A scheme answers 1 for each page its table has; any other answer ends the table.
void StdNand::TablePass() {
  HostMem<u16> buffers[MAX_SOCKET_NUM];
  u16* pages[MAX_SOCKET_NUM];
  for (int dut = 0; dut < MAX_SOCKET_NUM; ++dut) {
    buffers[dut] = ScanBufferTake("No enough memory allocated\n");
    pages[dut] = buffers[dut].Get();
  }
  const u64 limit = u64{m_PagesPerBlock} * m_DevBlocks;
  const int tablePages = m_bb_mgr_p->BB_TableGetNumPages();
  for (int i = 0; i < tablePages && static_cast<u64>(i) < limit; ++i) {
    int block = 0;
    int page = 0;
    if (m_bb_mgr_p->BB_TableQueryPage(i, block, page) != 1) break;
    u32 dieBlocks[MAX_SOCKET_NUM];
    u32 dieIdx[MAX_SOCKET_NUM];
    BlockNumTranslate(static_cast<u32>(block), nullptr, dieBlocks, dieIdx);
    SwitchToDie(dieIdx[0], nullptr);
    if (!SafetyIdRead(static_cast<u32>(block), false, nullptr)) break;
    SwitchToDie(dieIdx[0], nullptr);
    if (!OpenPageForScan(static_cast<u32>(block), dieBlocks, static_cast<u32>(page),
                         "BBMARK_TABLE BlkAddSet(READ_MAIN_ARRAY, false, usBlkCnt, dieblocks, checkpageindex, "
                         "m_read_timeout) != 0\n",
                         "BlkAddSet(READ_MAIN_ARRAY, true, usBlkCnt, dieblocks, checkpage, m_read_timeout) != 0\n"))
      break;
    for (u32 w = 0; w < m_PageWords; ++w) {
      m_pNandAPI->SetDataPins(nand::kErasedWord, true);
      GangReadCycle();
      for (int dut = 0; dut < MAX_SOCKET_NUM; ++dut) pages[dut][w] = m_pDutReadReg[dut].Get();
    }
    if (m_bb_mgr_p->BB_TableAnalyzeResult(i, pages) == 0) break;
  }
}

void StdNand::PageCheckPass() {
  const HostMem<u16> dataBuffer = ScanBufferTake("NO enough memory for pcompdata\n");
  u16* const data = dataBuffer.Get();
  const HostMem<u16> maskBuffer = ScanBufferTake("NO enough memory for pcompmask\n");
  u16* const mask = maskBuffer.Get();
  const HostMem<u16> resultBuffer = ScanBufferTake("NO enough memory for pcompresult\n");
  u16* const result = resultBuffer.Get();
  int badFindings = 0;
  bool goOn = true;
  for (u32 die = 0; die < DieCount() && goOn; ++die) {
    SwitchToDie(die, nullptr);
    const NandDieInfo& range = DieRangeChecked(die);
    for (u32 block = range.dwFirstBlock; block <= range.dwLastBlock && goOn; ++block)
      goOn = PageCheckBlock(block, data, mask, result, badFindings);
  }
}

// False when the pass ends.
bool StdNand::PageCheckBlock(u32 block, u16* data, u16* mask, u16* result, int& badFindings) {
  if (!SafetyIdRead(block, true, &badFindings)) return false;
  u32 dieBlocks[MAX_SOCKET_NUM];
  BlockNumTranslate(block, nullptr, dieBlocks, nullptr);
  const int checks = m_bb_mgr_p->BB_MarkGetNumPages(static_cast<int>(block));
  for (int j = 0; j < checks && static_cast<u32>(j) < m_PagesPerBlock; ++j) {
    int page = 0;
    m_bb_mgr_p->BB_MarkQueryPage(j, static_cast<int>(block), page, data, mask);
    if (!OpenPageForScan(block, dieBlocks, static_cast<u32>(page),
                         "BlkAddSet(READ_MAIN_ARRAY, false, usBlkCnt, dieblocks, checkpageindex, m_read_timeout) != 0\n",
                         "BlkAddSet(READ_MAIN_ARRAY, true, usBlkCnt, dieblocks, checkpageindex, m_read_timeout) != 0\n"))
      break;
    for (u32 k = 0; k < m_PageWords; ++k) {
      m_CompareMask_p.Set(mask[k]);
      m_CompareValue_p.Set(data[k]);
      m_pNandAPI->SetDataPins(nand::kErasedWord, true);
      result[k] = GangReadCycle();
    }
    const u16 verdict = m_bb_mgr_p->BB_MarkAnalyzePageResult(j, static_cast<int>(block), result);
    if (verdict & 0xFF) ++badFindings;
    if ((verdict >> 8) & ActiveDUTMaskGet()) return false;
  }
  return true;
}

// --- mark pages and the power-up info ---

int StdNand::GetBBMarkPages(int) {
  if (s_nBBMarkPages < 0) s_nBBMarkPages = static_cast<int>(BBMarkPageCountGet(*m_DevParms_p));
  return s_nBBMarkPages;
}

int StdNand::GetRealBBMarkPage(int, int n) {
  return static_cast<int>(BBMarkPageGet(*m_DevParms_p, m_PagesPerBlock, static_cast<u32>(n)));
}

bool StdNand::IsBlockBad(u32 dut, u32 block) {
  if (block >= m_DevBlocks) Fail(ALG_ERR_ASSERT, SRC_POS, "assert failed: nBlockNum<m_DevBlocks");
  if (dut >= MAX_SOCKET_NUM) Fail(ALG_ERR_ASSERT, SRC_POS, "assert failed: nDUT<MAX_SOCKET_NUM");
  return (m_PrimaryBadBlockInfo_p[block] >> dut) & 1;
}

void StdNand::AddNewBadBlocksToTable(u8* info) {
  const u32 active = ActiveDUTMaskGet();
  for (int dut = 0; dut < MAX_SOCKET_NUM; ++dut) {
    if ((active & (1u << dut)) == 0) continue;
    for (int k = 0; k < m_NumBlocksToMark[dut]; ++k) {
      const u32 block = SchemeBlockToMark(dut, k);
      info[block] = static_cast<u8>(info[block] | (1u << dut));
    }
  }
}

// The scheme's lists index the info arrays: a block past the device is the scheme's fault, not a write.
u32 StdNand::SchemeBlockToMark(int dut, int index) {
  if (m_BlocksToMark[dut] == nullptr)
    FailF(ALG_ERR_ASSERT, SRC_POS, "assert failed: no list of blocks to mark for DUT%d", dut + 1);
  const u32 block = m_BlocksToMark[dut][index];
  if (block >= m_DevBlocks)
    FailF(ALG_ERR_ASSERT, SRC_POS, "assert failed: block to mark %u on DUT%d < m_DevBlocks %u",
          static_cast<unsigned>(block), dut + 1, static_cast<unsigned>(m_DevBlocks));
  return block;
}
