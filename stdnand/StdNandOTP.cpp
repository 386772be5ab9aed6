// The one-time-programmable pages a device record describes: entered with extra commands before each page,
// their data held in sectors of the image, handled over processor bus cycles after the main array.
#include "SourcePos.h"
#include "hw/ByteOrder.h"
#include "ose/Ose.h"
#include "stdnand/StdNand.h"

namespace {
constexpr char kSrcFile[] = "..\\stdnand.cpp";

constexpr u32 kMaxEntryCommands = 14;
constexpr u8 kOtpReadConfirm = 0x01;
constexpr u8 kOtpProgramConfirm = 0x02;
constexpr u32 kFirstAccessWaitUs = 50000;
constexpr u32 kPageDoneWaitMs = 5;
}  // namespace

u32 StdNand::ProgramOTP(ImagePageInfo& window) { return OtpPages(&window, OtpOp::Program); }
u32 StdNand::VerifyOTP(ImagePageInfo& window) { return OtpPages(&window, OtpOp::Verify); }
u32 StdNand::ReadOTP(ImagePageInfo& window) { return OtpPages(&window, OtpOp::Read); }

u32 StdNand::BlankCheckOTP() {
  ose::dbgprintf("StdNand::BlankCheckOTP()\n");
  const u32 result = OtpPages(nullptr, OtpOp::BlankCheck);
  ose::dbgprintf("StdNand::BlankCheck()  BlankCheck OTP pages finished\n");
  return result;
}

u32 StdNand::OtpPages(ImagePageInfo* window, OtpOp op) {
  const NAND_OTP_Info& otp = *m_pOTPInfo;
  if (otp.dwNumEntries < 1) return ALG_RES_OK;
  if (otp.pEntries == nullptr) Fail(ALG_ERR_CONFIG, SRC_POS, "OTP description without entries");
  if (otp.aucCmd[0] > kMaxEntryCommands)
    FailF(ALG_ERR_CONFIG, SRC_POS, "OTP description with %u entry commands (at most %u)", otp.aucCmd[0],
          kMaxEntryCommands);
  static const char* const kEntryTexts[] = {"StdNand::ProgramOTP() sector #%d\n",
                                            "StdNand_MT29FOTP::VerifyOTP() sector #%d\n",
                                            "StdNand::ReadOTP() sector #%d\n", nullptr};
  bool firstAccessWait = op == OtpOp::Read;
  u32 result = ALG_RES_OK;
  for (s32 i = 0; i < otp.dwNumEntries && result == ALG_RES_OK; ++i) {
    const NAND_OTP_ENTRY& entry = otp.pEntries[i];
    if (!OtpEntryTaken(window, entry)) continue;
    const char* text = kEntryTexts[static_cast<int>(op)];
    if (text != nullptr) ose::dbgprintf(text, static_cast<int>(i));
    const OtpData place = OtpDataOf(window, entry, static_cast<u32>(i));
    const bool wait = firstAccessWait && i == 0;
    result = ForEachDieOf(entry.dwBlock, nullptr,
                          [&](u32* dieBlocks) { return OtpPage(op, entry, dieBlocks, place, wait); });
    firstAccessWait = false;
  }
  return result;
}

// With a window only the entries whose sector it holds; the blank check has none.
bool StdNand::OtpEntryTaken(const ImagePageInfo* window, const NAND_OTP_ENTRY& entry) {
  if (window != nullptr && (entry.dwSector < window->beg_blk || entry.dwSector - window->beg_blk >= window->num_blks))
    return false;
  const bool selected = m_FlashProgAPI_p->BlockEnableGet(BLOCK_OP_PROGRAM, entry.dwSector);
  return window != nullptr ? selected : selected || m_bForceOTPBlankCheck;
}

// The sector's first address and length in bus words, from the sector table the device file gives.
// Where the entry's data lie, checked against the sector table, the window and the device's page: a
// description that would reach past any of them is refused before the first bus cycle.
StdNand::OtpData StdNand::OtpDataOf(const ImagePageInfo* window, const NAND_OTP_ENTRY& entry, u32 index) {
  OtpData place{};
  u64 start = 0, words = 0;
  if (!SectorSpan(entry.dwSector, start, words))
    FailF(ALG_ERR_CONFIG, SRC_POS, "OTP entry %u: sector %u outside the sector table", index, entry.dwSector);
  if (entry.dwBlock >= m_DevBlocks || entry.dwPage >= m_PagesPerBlock ||
      u64{entry.dwColumn} + words > m_MainWords + m_SpareWords)
    FailF(ALG_ERR_CONFIG, SRC_POS, "OTP entry %u: page outside the device (block %u, page %u, column %u)", index,
          entry.dwBlock, entry.dwPage, entry.dwColumn);
  place.words = static_cast<u32>(words);
  if (window == nullptr) return place;
  u64 windowStart = 0, firstWords = 0;
  const u64 busBytes = m_DataWidth / 8u;
  const u64 windowBytes = static_cast<u64>(window->end_data_p - window->beg_data_p) + 1;
  if (!SectorSpan(window->beg_blk, windowStart, firstWords) || start < windowStart ||
      (start - windowStart + words) * busBytes > windowBytes)
    FailF(ALG_ERR_CONFIG, SRC_POS, "OTP entry %u: sector %u outside the window", index, entry.dwSector);
  place.data = window->beg_data_p + (start - windowStart) * busBytes;
  return place;
}

u32 StdNand::OtpPage(OtpOp op, const NAND_OTP_ENTRY& entry, u32* dieBlocks, const OtpData& place,
                     bool firstAccessWait) {
  const NAND_OTP_Info& otp = *m_pOTPInfo;
  CeSet(PIN_LEVEL_LOW);
  if (ResetDie() != 0) return op == OtpOp::Program ? u32{ALG_RES_PROG_FAIL} : u32{ALG_RES_READ_FAIL};
  if (firstAccessWait) m_FlashProgAPI_p->DelayUs(kFirstAccessWaitUs);
  CeSet(PIN_LEVEL_LOW);
  for (u32 k = 1; k <= otp.aucCmd[0]; ++k) CommandCycle(otp.aucCmd[k]);
  CommandCycle(op == OtpOp::Program ? nand::kCmdProgram : nand::kCmdRead);
  if (m_DevParms_p->dwCmdFlags & CMDF_CE_PULSE_AFTER_CMD) CePulse();
  AddressCycles(PageAddress(dieBlocks, entry.dwPage, entry.dwColumn), 0);
  const bool wide = m_DataWidth == 16;
  if (op == OtpOp::Program) {
    CeSet(PIN_LEVEL_LOW);
    if (wide)
      m_pNandAPI->DataWriteBuff16(place.data, place.words);
    else
      m_pNandAPI->DataWriteBuff8(place.data, place.words);
    if (otp.ucFlags & kOtpProgramConfirm) CommandCycle(otp.ucProgConfirmCmd);
  } else if (otp.ucFlags & kOtpReadConfirm) {
    CommandCycle(otp.ucReadConfirmCmd);
  }
  CeSet(PIN_LEVEL_LOW);
  m_FlashProgAPI_p->DelayMs(kPageDoneWaitMs);
  const u32 address = DeviceAddrCompute(dieBlocks[0], entry.dwPage) + entry.dwColumn;
  switch (op) {
    case OtpOp::Program:
      return ALG_RES_OK;
    case OtpOp::Read:
      DataPortRead(place.data, place.words);
      return ALG_RES_OK;
    case OtpOp::Verify:
      return OtpPageCompare(place, address, DEV_OP_VERIFY, ALG_RES_VERIFY_FAIL);
    case OtpOp::BlankCheck:
      return OtpPageCompare(place, address, DEV_OP_BLANKCHECK, ALG_RES_BLANK_FAIL);
  }
  return ALG_RES_OK;
}

// Each word against the image's (the verify) or all ones (the blank check, which has no data).
u32 StdNand::OtpPageCompare(const OtpData& place, u32 address, DEV_OP_E op, u32 failResult) {
  const bool wide = m_DataWidth == 16;
  CompareSet(nand::kErasedWord, m_BusCompMask);
  for (u32 word = 0; word < place.words; ++word) {
    u16 expected = nand::kErasedWord;
    if (place.data != nullptr) {
      expected = wide ? hw::LoadBE16(place.data + 2 * word) : place.data[word];
      m_CompareValue_p.Set(expected);
    }
    const u16 mask = GangReadCycle();
    if (mask != 0 && !MisCompare(op, static_cast<u8>(mask & 0xFF), address + word, expected)) return failResult;
  }
  return ALG_RES_OK;
}

// First address and length in address units of one sector, from the sector table or the sector groups.
bool StdNand::SectorSpan(u32 sector, u64& start, u64& words) {
  if (m_DevSectors_p != nullptr) {
    if (sector >= m_DevParms_p->dwNumSectors) return false;
    start = m_DevSectors_p[sector].dwStart;
    words = u64{m_DevSectors_p[sector].dwEnd} - m_DevSectors_p[sector].dwStart + 1;
    return m_DevSectors_p[sector].dwEnd >= m_DevSectors_p[sector].dwStart;
  }
  u32 first = 0;
  for (const DEVSECTORGROUPS* group = GetDevSectorGroups();
       group != nullptr && group->dwNumSectors != 0 && group->dwSectorSize != 0; ++group) {
    if (sector < first + group->dwNumSectors) {
      start = (u64{group->dwStartHi} << 32 | group->dwStartLo) + u64{sector - first} * group->dwSectorSize;
      words = group->dwSectorSize;
      return true;
    }
    first += group->dwNumSectors;
  }
  return false;
}
