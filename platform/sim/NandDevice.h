#pragma once
// What a simulated NAND package is: its geometry, IDs, timings, OTP area, factory bad blocks and the faults a
// test injects. Blocks are device blocks throughout: block b lives on die b / blocksPerDie.
#include <optional>
#include <string>
#include <vector>

#include "Types.h"

namespace sim {

constexpr u32 kAnyBlock = 0xFFFFFFFFu;
constexpr u32 kAnyPage = 0xFFFFFFFFu;

struct NandGeometry {
  u32 dataWidth = 16;  // bits: 8 or 16
  u32 mainBytes = 2048;
  u32 spareBytes = 64;
  u32 pagesPerBlock = 64;
  u32 blocksPerDie = 4096;
  u32 dies = 1;          // 1 to 16, each with its own chip enable
  u32 columnCycles = 2;  // 1 or 2
  u32 rowCycles = 3;     // 2 or 3
  // Page read confirmed by 0x30 (large-page devices); false: the read starts after the last address cycle and
  // 0x50 opens the spare area, as on the older command set.
  bool twoCycleRead = true;
  // Each die decodes its blocks from 0; false: die d answers the rows of device blocks d x blocksPerDie on.
  bool dieRelativeRows = true;

  u32 BusBytes() const { return dataWidth / 8; }
  u32 PageBytes() const { return mainBytes + spareBytes; }
  u32 PageUnits() const { return PageBytes() / BusBytes(); }  // columns: words on a 16-bit bus
  u32 MainUnits() const { return mainBytes / BusBytes(); }
  u32 Blocks() const { return blocksPerDie * dies; }
};

// Time the real device would take, for the device-time model.
struct NandTimings {
  u32 cycleNs = 25;  // one command, address or data cycle
  u32 readNs = 25000;
  u32 programNs = 300000;
  u32 eraseNs = 2000000;
  u32 resetNs = 5000;
};

// How many polls (status reads or ready samples) see a die busy before it turns ready.
struct NandBusyPolls {
  u32 reset = 1;
  u32 read = 1;
  u32 program = 2;
  u32 erase = 3;
};

struct NandOtpPage {
  u32 block;
  u32 page;
};

// The one-time-programmable pages. Entered by the entry commands; a reset or a power cycle leaves OTP mode.
// In OTP mode 0x00 and 0x80 with an OTP page's address reach that page instead of the array.
struct NandOtp {
  std::vector<u8> entryCommands;  // empty: the device has no OTP area
  std::vector<NandOtpPage> pages;
  bool readConfirm = false;  // the read starts on readConfirmCmd; else right after the address
  u8 readConfirmCmd = 0x30;
  bool programConfirm = true;  // the data is committed on programConfirmCmd; else by the next command
  u8 programConfirmCmd = 0x10;
};

// How a bad block is marked: the bytes set to 0x00 in each mark page. The default (first two and last two
// pages, data and spare) is seen by every mark rule a scheme uses.
struct BadBlockMark {
  u32 firstPages = 2;
  u32 lastPages = 2;
  bool wholePage = true;
  u32 spareOffset = 0;  // with wholePage false: `length` bytes from this byte of the spare area
  u32 length = 0;

  // Only `length` bytes at `spareOffset` of the spare area of page 0.
  static BadBlockMark InSpare(u32 spareOffset, u32 length);
};

enum class NandOp : u8 { Reset, Read, Program, Erase };

struct ProgramFault {
  u32 block;
  u32 page = kAnyPage;
};

struct BitFlip {
  u32 block;
  u32 page;
  u32 byteOffset;  // into the page, main area then spare
  u32 bit;         // 0-7
};

// The die sticks busy at the first operation of `op` (any operation when none) that addresses the block, or
// the page: an erase addresses every page of its block.
struct StuckBusy {
  u32 die;
  std::optional<NandOp> op;
  u32 block = kAnyBlock;
  u32 page = kAnyPage;
};

// A block whose marks appear once it has been erased `afterErases` times (the erase itself succeeds).
struct GrowBad {
  u32 block;
  u32 afterErases = 1;
};

struct NandFaults {
  bool missing = false;        // an empty socket: the lines float, R/B# stays ready
  std::vector<u8> wrongId;     // not empty: answered instead of the device's ID bytes
  u32 unstableIdPeriod = 0;    // n > 0: every n-th read-ID command (counted from creation) answers inverted bytes
  std::vector<ProgramFault> programFails;
  std::vector<u32> eraseFails;  // blocks
  std::vector<StuckBusy> stuckBusy;
  std::vector<BitFlip> bitFlips;  // every read of the page returns the bit inverted
  std::vector<GrowBad> growBad;
};

struct NandConfig {
  NandGeometry geometry;
  std::vector<u8> idBytes;  // maker, device, then the extra ID bytes
  NandTimings timings;
  NandBusyPolls busyPolls;
  u32 programsPerPage = 4;  // partial programs a page takes between erases; one more is a protocol violation
  NandOtp otp;
  std::vector<u32> factoryBadBlocks;
  BadBlockMark badMark;
  NandFaults faults;

  // This build's device: IDs 0xAD 0xBC, 16-bit bus, 4,096 blocks of 64 pages of 1,024 + 32 words, one die,
  // two column and three row cycles.
  static NandConfig Default();
  // Empty when the configuration describes a device; else what is wrong with it.
  std::string Problem() const;
};

}  // namespace sim
