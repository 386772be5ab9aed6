/*
 * Decodes the packed position, delay and flag words of DEVPARMS into values the algorithm can use
 * directly. The functions keep no state and read the record at each call, so they follow later
 * changes to it. The bad-block mark pages come from a count and an index lookup that must agree,
 * and BBMarkPagesGet joins the two.
 */
#include "DeviceFlags.h"

#include <bitset>

namespace {

constexpr u32 BBMARK_POS_EXPLICIT = 0x8000u;
constexpr u32 BBMARK_POS_OFFSET_MASK = 0x7FFFu;
constexpr u16 MARK_MASK_8BIT_BUS = 0xFF00u;  // upper data lines of an 8-bit device are not driven
constexpr u32 DEVF_MARK_PAGE_BITS = DEVF_MARK_FIRST_PAGE | DEVF_MARK_PENULT_PAGE | DEVF_MARK_LAST_PAGE;
constexpr u32 DEFAULT_MARK_PAGES = 2;
constexpr u32 BUSY_POLL_UNIT_US = 50;
constexpr u16 STATUS_READY_DEFAULT = 0x40u;

u32 Nibble8(u32 word) { return (word >> 8) & 0xFu; }

bool IsEightBitBus(const DEVPARMS& parms) { return parms.ucDataWidth == 8; }

}  // namespace

BBMarkRule BBMarkRuleGet(const DEVPARMS& parms, bool eightBitMarksOn16) {
  const u16 mask = IsEightBitBus(parms) ? MARK_MASK_8BIT_BUS : 0;
  // The explicit bit tells a real offset 0 (0x8000) from a field left at 0, which selects the
  // bus-width default.
  if (parms.dwBBMarkPos & BBMARK_POS_EXPLICIT) return {parms.dwBBMarkPos & BBMARK_POS_OFFSET_MASK, mask};
  if (IsEightBitBus(parms)) return {5, mask};
  return {eightBitMarksOn16 ? 2u : 0u, mask};
}

u32 BusyPollDelayUsGet(const DEVPARMS& parms) {
  const u32 code = Nibble8(parms.dwResetFlags);
  // Code 0 gives no delay, code 3 gives 50 x 7 = 350 us.
  return BUSY_POLL_UNIT_US * ((1u << code) - 1);
}

u32 BBMarkPageCountGet(const DEVPARMS& parms) {
  const u32 bits = parms.dwDevFlags & DEVF_MARK_PAGE_BITS;
  if (bits == 0) return DEFAULT_MARK_PAGES;
  return static_cast<u32>(std::bitset<32>(bits).count());
}

// With all three page flags and 64 pages, n = 0, 1, 2 gives pages 0, 62, 63; with none, n = 0, 1
// gives pages 0, 1.
u32 BBMarkPageGet(const DEVPARMS& parms, u32 pagesPerBlock, u32 n) {
  const u32 flags = parms.dwDevFlags;
  if ((flags & DEVF_MARK_PAGE_BITS) == 0) return n;
  if (n == 0 && (flags & DEVF_MARK_FIRST_PAGE)) return 0;
  if (n == BBMarkPageCountGet(parms) - 1 && (flags & DEVF_MARK_LAST_PAGE)) return pagesPerBlock - 1;
  if (flags & DEVF_MARK_PENULT_PAGE) return pagesPerBlock - 2;
  return n;
}

std::vector<u32> BBMarkPagesGet(const DEVPARMS& parms, u32 pagesPerBlock) {
  std::vector<u32> pages;
  for (u32 n = 0; n < BBMarkPageCountGet(parms); ++n) pages.push_back(BBMarkPageGet(parms, pagesPerBlock, n));
  return pages;
}

u32 DieCountGet(const DEVPARMS& parms) { return Nibble8(parms.dwDevFlags) + 1; }

u16 ReadyBitMaskGet(const DEVPARMS& parms) {
  if ((parms.dwCmdFlags & CMDF_READY_BIT_SEL) == 0) return STATUS_READY_DEFAULT;
  // Bits 20 to 22 hold a bit number; 6 gives 0x40, the same as the default.
  return static_cast<u16>(1u << ((parms.dwCmdFlags >> 20) & 0x7u));
}

bool TwoByteReadGet(const DEVPARMS& parms) {
  return (parms.dwCmdFlags & (CMDF_READ_CONFIRM | CMDF_READ_CONFIRM_AGAIN)) != 0;
}
