#pragma once
// Decoders of the DEVPARMS mark position and flag words.
#include <vector>

#include "DeviceRecords.h"

// Where the factory bad-block mark sits in the spare area and which bits of it are ignored.
struct BBMarkRule {
  u32 offset;        // spare-area column in bus words
  u16 compareMask;   // bus-compare mask for the mark word
};

// eightBitMarksOn16: the factory flag for 16-bit devices carrying 8-bit marks.
BBMarkRule BBMarkRuleGet(const DEVPARMS& parms, bool eightBitMarksOn16);

// Delay before busy polling, in microseconds.
u32 BusyPollDelayUsGet(const DEVPARMS& parms);

u32 BBMarkPageCountGet(const DEVPARMS& parms);
// Page of mark n (0 <= n < BBMarkPageCountGet) within a block.
u32 BBMarkPageGet(const DEVPARMS& parms, u32 pagesPerBlock, u32 n);
std::vector<u32> BBMarkPagesGet(const DEVPARMS& parms, u32 pagesPerBlock);

u32 DieCountGet(const DEVPARMS& parms);

// Bit of the status byte that reports ready.
u16 ReadyBitMaskGet(const DEVPARMS& parms);

// Page read with the 0x00 ... 0x30 command pair.
bool TwoByteReadGet(const DEVPARMS& parms);
