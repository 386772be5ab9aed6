// The FPGA's state machine (page program and compare runs over all active sockets) and the mass-storage
// engine that streams the image into the streaming FPGA's page RAM.
#include <algorithm>
#include <bitset>
#include <cstring>

#include "NandCommands.h"
#include "hw/ByteOrder.h"
#include "sim/Board.h"

namespace sim {
namespace {
constexpr u32 kSmBusy = 0x1;
constexpr u32 kSmTimeoutShift = 4;
constexpr u32 kSmStatus = 0xF1;
constexpr u32 kSmStarts = 0x700;
constexpr u32 kSmProgram = 0x100;
constexpr u32 kSmCompares = 0x600;
constexpr u32 kSmReset = 0x10000;

constexpr u32 kCfgAddrCycles = 0x7;
constexpr u32 kCfgTwoByteRead = 0x10;
constexpr u32 kCfgInterleavedVerify = 0x20;
constexpr u32 kCfgBus16 = 0x400;
constexpr u32 kCountWords = 0xFFFF;
constexpr u32 kCountBuffer1 = 0x20000000;
constexpr u32 kBuf1InBRAM0 = 0x1000;
constexpr u32 kAddrSetWords = 8;
// A device still busy after this many samples of R/B# has timed out.
constexpr u32 kReadyPolls = 1u << 20;
constexpr u8 kStatusFail = 0x01;

constexpr u8 kCmdRead = nand::kCmdRead, kCmdReadConfirm = nand::kCmdReadConfirm, kCmdProgram = nand::kCmdProgram,
             kCmdProgramConfirm = nand::kCmdProgramConfirm, kCmdStatus = nand::kCmdReadStatus;

constexpr u32 kMsBusy = 0x400;
constexpr u32 kMsErrors = 0x3800;
constexpr u32 kMsStart = 0x20000;
constexpr u32 kMsPagesShift = 24;
constexpr u32 kMsPagesField = 0x3F;
constexpr u32 kMsUnit = 512;
constexpr u32 kMsPrefetch = 0x2000;
constexpr u32 kMsBuffer = 0x4000;
}  // namespace

u32 Board::SmControlRead() {
  u32 ctrl = m_sm.ctrl;
  if (m_sm.stuckBusy) return ctrl | kSmBusy;
  if (m_sm.busyReadsLeft > 0) {
    --m_sm.busyReadsLeft;
    ctrl |= kSmBusy;
  }
  return ctrl;
}

// Busy and the time-out bits are status: a read-modify-write of the control bits leaves them alone.
void Board::SmControlWrite(u32 value) {
  m_sm.ctrl = (m_sm.ctrl & kSmStatus) | (value & ~(kSmStatus | kSmStarts));
  if (value & kSmReset) return SmReset();
  if (value & kSmProgram) return SmRun(true);
  if (value & kSmCompares) return SmRun(false);
}

void Board::SmReset() {
  m_sm.ctrl &= ~kSmStatus;
  m_sm.compQ = 0;
  m_sm.bitErrors = 0;
  m_sm.busyReadsLeft = 0;
}

// The run's page as bus words: from block RAM buffer 0 or 1, or on the streaming FPGA from the page RAM at
// the run's offset. Buffer 1 is picked by the count register's buffer bit alone.
void Board::SmLoadRunData(bool wide, bool buffer1) {
  const u32 words = m_sm.count & kCountWords;
  const u8* ram = nullptr;
  u32 size = 0, start = 0;
  if (m_fpga.IsStreaming()) {
    ram = m_pageRam.data();
    size = FpgaMap::kPageRamBytes;
    start = (m_sm.bramOffset * (wide ? 2 : 1)) % size;
  } else if (buffer1 && m_fpga.HasSecondBRAM()) {
    ram = m_bram3.data();
    size = FpgaMap::kBRAMBytes;
  } else {
    ram = m_bram0.data();
    size = FpgaMap::kBRAMBytes;
    start = buffer1 ? kBuf1InBRAM0 : 0;
  }
  m_runWords.resize(words);
  const u32 step = wide ? 2 : 1;
  const auto wordAt = [&](u32 at) { return wide ? static_cast<u16>(ram[at] << 8 | ram[(at + 1) % size]) : ram[at]; };
  if (start + step * words < size) {
    if (wide)
      hw::LoadBE16Run(ram + start, m_runWords.data(), words);
    else
      std::copy(ram + start, ram + start + words, m_runWords.begin());
    return;
  }
  for (u32 k = 0; k < words; ++k) m_runWords[k] = wordAt((start + step * k) % size);
}

// Each socket takes the run in one call.
void Board::DutWriteRun(u8 duts) {
  for (int dut = 0; dut < kDuts; ++dut)
    if (duts & (1u << dut)) m_dev[dut]->WriteData(m_runWords.data(), static_cast<u32>(m_runWords.size()));
}

// Bits that differ under care between the words a socket read back and the run's words.
u32 Board::RunBitErrors(u32 care) const {
  u32 any = 0;
  for (std::size_t k = 0; k < m_runWords.size(); ++k) any |= (m_readWords[k] ^ m_runWords[k]) & care;
  if (any == 0) return 0;
  u32 errors = 0;
  for (std::size_t k = 0; k < m_runWords.size(); ++k)
    errors += static_cast<u32>(std::bitset<16>((m_readWords[k] ^ m_runWords[k]) & care).count());
  return errors;
}

void Board::SmAddressCycles(u8 duts, bool set1) {
  const u32 cycles = m_sm.config & kCfgAddrCycles;
  const u32 first = set1 ? kAddrSetWords : 0;
  for (u32 k = 0; k < cycles; ++k) {
    const u32 word = hw::LoadBE32(&m_nandAddr[4 * (first + k)]);
    for (int dut = 0; dut < kDuts; ++dut)
      if (duts & (1u << dut)) m_dev[dut]->WriteCycle(false, true, static_cast<u16>((word >> (8 * dut)) & 0xFF));
  }
}

u8 Board::SmWaitReady(u8 duts) {
  u8 timedOut = 0;
  for (int dut = 0; dut < kDuts; ++dut) {
    if ((duts & (1u << dut)) == 0) continue;
    u32 polls = 0;
    while (polls < kReadyPolls && !m_dev[dut]->Ready()) ++polls;
    if (polls == kReadyPolls) timedOut |= static_cast<u8>(1u << dut);
  }
  return timedOut;
}

u8 Board::SmProgramStatusFailed(u8 duts) {
  DutWrite(duts, true, false, kCmdStatus);
  u8 failed = 0;
  for (int dut = 0; dut < kDuts; ++dut)
    if ((duts & (1u << dut)) && (m_dev[dut]->ReadCycle() & kStatusFail)) failed |= static_cast<u8>(1u << dut);
  return failed;
}

// Reads the page back from every socket in duts and compares it with the run's data under the compare mask.
u8 Board::SmCompare(u8 duts, bool set1, bool wide, u32 bitErrors[kDuts]) {
  DutWrite(duts, true, false, kCmdRead);
  SmAddressCycles(duts, set1);
  if (m_sm.config & kCfgTwoByteRead) DutWrite(duts, true, false, kCmdReadConfirm);
  const u8 timedOut = SmWaitReady(duts);
  const u8 reading = duts & ~timedOut;
  const u32 care = ~m_compareMask & (wide ? 0xFFFFu : 0xFFu);
  u8 mismatch = 0;
  m_readWords.resize(m_runWords.size());
  for (int dut = 0; dut < kDuts; ++dut) {
    if ((reading & (1u << dut)) == 0) continue;
    m_dev[dut]->ReadData(m_readWords.data(), static_cast<u32>(m_readWords.size()));
    const u32 errors = RunBitErrors(care);
    if (errors == 0) continue;
    mismatch |= static_cast<u8>(1u << dut);
    bitErrors[dut] += errors;
  }
  m_sm.compQ |= mismatch;
  return timedOut;
}

void Board::SmRun(bool program) {
  ++m_sm.runs;
  m_sm.ctrl &= ~kSmStatus;
  const bool buffer1 = (m_sm.count & kCountBuffer1) != 0;
  const bool wide = (m_sm.config & kCfgBus16) != 0;
  const u8 duts = ActiveDuts();
  SmLoadRunData(wide, buffer1);
  u32 bitErrors[kDuts] = {};
  u8 failed = 0;
  if (program) {
    DutWrite(duts, true, false, kCmdProgram);
    SmAddressCycles(duts, buffer1);
    DutWriteRun(duts);
    DutWrite(duts, true, false, kCmdProgramConfirm);
    failed = SmWaitReady(duts);
    failed |= SmProgramStatusFailed(duts & ~failed);
    if (m_sm.config & kCfgInterleavedVerify) {
      const u32 before = m_sm.compQ;
      m_sm.compQ = 0;
      failed |= SmCompare(duts & ~failed, buffer1, wide, bitErrors);
      failed |= static_cast<u8>(m_sm.compQ);
      m_sm.compQ = before;
    }
  } else {
    failed = SmCompare(duts, buffer1, wide, bitErrors);
    m_sm.bitErrors = 0;
    for (int dut = 0; dut < kDuts; ++dut)
      m_sm.bitErrors |= (bitErrors[dut] > 15 ? 15u : bitErrors[dut]) << (4 * dut);
  }
  m_sm.ctrl |= static_cast<u32>(failed) << kSmTimeoutShift;
  m_sm.busyReadsLeft = m_sm.busyReadsPerRun;
}

// --- mass storage ---

u32 Board::MsRead(u32 addr) {
  u32 value = m_ms.regs[(addr - FpgaMap::kMSFirst) / 4];
  if (addr != FpgaMap::kMSCtrl) return value;
  if (m_ms.busyReadsLeft > 0) {
    --m_ms.busyReadsLeft;
    value |= kMsBusy;
  }
  return value | m_ms.errors;
}

void Board::MsWrite(u32 addr, u32 value) {
  if (addr != FpgaMap::kMSCtrl) {
    m_ms.regs[(addr - FpgaMap::kMSFirst) / 4] = value;
    return;
  }
  m_ms.regs[0] = value & ~(kMsBusy | kMsErrors | kMsStart);
  if (value & kMsStart) MsLoad(((value >> kMsPagesShift) & kMsPagesField) + 1);
}

// The next count bytes of the stream into the page RAM from `at`; past the image's end the stream reads 0xFF.
void Board::StreamInto(u32 at, u32 count) {
  const u64 size = m_ms.image != nullptr ? m_ms.image->size() : 0;
  const u64 from = std::min(m_ms.streamPos, size);
  const u32 present = static_cast<u32>(std::min<u64>(count, size - from));
  if (present > 0) std::memcpy(&m_pageRam[at], m_ms.image->data() + from, present);
  std::fill(m_pageRam.begin() + at + present, m_pageRam.begin() + at + count, 0xFF);
  m_ms.streamPos += count;
}

void Board::MsLoad(u32 pages) {
  m_ms.loadAddr %= FpgaMap::kPageRamBytes;
  for (u32 left = pages * kMsUnit; left > 0;) {
    const u32 chunk = std::min(left, FpgaMap::kPageRamBytes - m_ms.loadAddr);
    StreamInto(m_ms.loadAddr, chunk);
    m_ms.loadAddr = (m_ms.loadAddr + chunk) % FpgaMap::kPageRamBytes;
    left -= chunk;
  }
  m_ms.busyReadsLeft = m_ms.busyReadsPerLoad;
}

void Board::StreamSeek(u64 position) {
  m_ms.streamPos = position;
  StreamInto((m_ms.regs[0] & kMsBuffer) ? kMsPrefetch : 0, kMsPrefetch);
}

}  // namespace sim
