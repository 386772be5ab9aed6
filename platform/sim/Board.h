#pragma once
// The simulated programmer board as the processor sees it: the memory controller of the processor, the
// NAND interface FPGA (ports, registers, block RAMs, state machine), the mass-storage engine with its page
// RAM and the free-running timer, decoded on the process-wide register bus. The board drives up to four
// socket devices, one per DUT.
#include <array>
#include <string>
#include <utility>
#include <vector>

#include "Types.h"
#include "hw/RegBus.h"
#include "sim/SocketDevice.h"

namespace sim {

enum class BoardType { ChipSelect3, ChipSelect0, None };

// The processor's memory controller: base and option registers 0-7 below the internal memory map base.
class MemoryController {
 public:
  static constexpr u32 kImmr = 0xFF000000u;
  static constexpr u32 kFirstReg = kImmr + 0x100;
  static constexpr u32 kRegCount = 16;  // BR0, OR0, ... BR7, OR7

  explicit MemoryController(BoardType type);
  bool Decodes(u32 addr) const { return addr >= kFirstReg && addr < kFirstReg + 4 * kRegCount; }
  u32 Read(u32 addr) const { return m_regs[(addr - kFirstReg) / 4]; }
  void Write(u32 addr, u32 value) { m_regs[(addr - kFirstReg) / 4] = value; }

  u32 BaseReg(int bank) const { return m_regs[2 * bank]; }
  u32 OptionReg(int bank) const { return m_regs[2 * bank + 1]; }
  void SetBaseReg(int bank, u32 value) { m_regs[2 * bank] = value; }
  void SetOptionReg(int bank, u32 value) { m_regs[2 * bank + 1] = value; }
  // The FPGA access wait states of the bank the FPGA sits on.
  static u32 WaitStatesOf(u32 optionReg) { return (optionReg >> 4) & 0xF; }

 private:
  u32 m_regs[kRegCount] = {};
};

// Where the FPGA answers. The host hands the ports and indexed registers out; the algorithm derives the rest.
struct FpgaMap {
  static constexpr u32 kBase = 0xFA400000u;
  static constexpr u32 kGangPort = kBase + 0x0000;
  static constexpr u32 kReadPort = kBase + 0x0004;
  static constexpr u32 kComparePort = kBase + 0x0008;
  static constexpr u32 kScopeReg = kBase + 0x000C;
  static constexpr u32 kCompareMask = kBase + 0x0010;
  static constexpr u32 kIndexedRegs = kBase + 0x0400;
  static constexpr u32 kIndexCount = 32;
  static u32 RegAddr(u32 index) { return index < kIndexCount ? kIndexedRegs + 4 * index : 0; }
  static u32 RegWidth(u32 index);  // 16 or 32; 0 when the FPGA has no such register

  static constexpr u32 kSocketCtrl = 6;
  static constexpr u32 kMode = 5;
  static constexpr u32 kCtrl = 4;
  static constexpr u32 kDutWriteEnable = 7;
  static constexpr u32 kPinCtrl = 8;
  static constexpr u32 kPinCtrl2 = 9;
  static constexpr u32 kVersion = 12;
  static constexpr u32 kFirstReadBack = 13;
  static constexpr u32 kAddrPinFunc = 21;
  static constexpr u32 kNandMode = 26;
  static constexpr u16 kActiveDutShift = 12;
  static constexpr u16 kReadDutShift = 8;  // two bits: the DUT the read-data port reads

  // State machine and block RAMs, relative to the base.
  static constexpr u32 kSMCtrl = kBase + 0x80;
  static constexpr u32 kSMConfig = kBase + 0x84;
  static constexpr u32 kSMCount = kBase + 0x88;
  static constexpr u32 kSMCompQ = kBase + 0x8C;
  static constexpr u32 kSMSwitchMask1 = kBase + 0x90;
  static constexpr u32 kSMPinFunc = kBase + 0xA0;
  static constexpr u32 kSMBitErrors = kBase + 0xA4;
  static constexpr u32 kExtPin = kBase + 0xA8;
  static constexpr u32 kSMBusyWait = kBase + 0xAC;
  static constexpr u32 kSMBramOffset = kBase + 0xB0;
  static constexpr u32 kMSBramAddr = kBase + 0x250;
  static constexpr u32 kBRAM0 = kBase + 0x10000;
  static constexpr u32 kBRAMBytes = 0x2000;
  static constexpr u32 kNandAddr = kBase + 0x12000;
  static constexpr u32 kNandAddrWords = 16;
  static constexpr u32 kBRAM3 = kBase + 0x14000;
  static constexpr u32 kQXPageRam = kBase + 0x18000;

  // Mass-storage engine, page RAM window and timer.
  static constexpr u32 kMSCtrl = 0xFA800218u;
  static constexpr u32 kMSFirst = 0xFA800218u;
  static constexpr u32 kMSLast = 0xFA80024Cu;
  static constexpr u32 kMSLength = 0xFA800228u;
  static constexpr u32 kMSLength2 = 0xFA800240u;
  static constexpr u32 kPageRamWindow = 0xFA824000u;
  static constexpr u32 kPageRamBytes = 0x4800;
  static constexpr u32 kTimer = 0xFA20099Cu;
};

// Which FPGA is fitted and how the socket adapter wires the NAND's control lines.
struct FpgaConfig {
  u16 version = 0x0010;
  u8 revision = 0;
  // Control-register bit n is address pin 160 + n.
  u32 alePin = 188;
  u32 clePin = 189;
  // Chip-enable pins driven through the host, and the die each selects in every socket.
  std::vector<std::pair<u32, u32>> cePins = {{8, 0}};

  static FpgaConfig Standard() { return FpgaConfig{}; }
  static FpgaConfig Accelerated(u8 revision = 6);
  static FpgaConfig Streaming(u8 revision = 2);
  bool IsStreaming() const { return version == 0xF112; }
  bool HasSecondBRAM() const { return !IsStreaming() && revision >= 4; }
};

class Board : public hw::RegBus, public CycleHolder {
 public:
  static constexpr int kDuts = 4;

  explicit Board(BoardType type = BoardType::ChipSelect3, const FpgaConfig& fpga = FpgaConfig());
  explicit Board(const FpgaConfig& fpga) : Board(BoardType::ChipSelect3, fpga) {}
  ~Board() override;
  Board(const Board&) = delete;
  Board& operator=(const Board&) = delete;

  u16 Read16(u32 addr) override;
  void Write16(u32 addr, u16 value) override;
  u32 Read32(u32 addr) override;
  void Write32(u32 addr, u32 value) override;
  u32 ReadSpr(u32 spr) override;
  void SettleCycles() override { Settle(); }
  void Forget(const SocketDevice* device) override;

  // --- configuration ---
  void SetFpga(const FpgaConfig& fpga);
  const FpgaConfig& Fpga() const { return m_fpga; }
  // The device in a DUT's socket, owned by the caller; nullptr leaves the socket empty (lines float high).
  void AttachDevice(int dut, SocketDevice* device);
  // Pin levels the host drives; the chip-enable pins of the configuration reach the dies.
  void PinLevelSet(u32 pin, u32 level);
  void SupplySet(bool on);
  // The image the mass-storage engine streams from (owned by the host), and a seek of the stream: the
  // engine has the first 8 KB from there in the current half of the page RAM at once.
  void StreamImage(const std::vector<u8>* image) { m_ms.image = image; }
  void StreamSeek(u64 position);

  // --- faults ---
  // Reads of addr return these bits as 0 (one address at a time; mask 0 removes the fault).
  void SetStuckBits(u32 addr, u32 mask);
  void SetTimer(u16 value, u16 stepPerRead);
  // After each start the state machine or the mass-storage engine reads busy this many times.
  void SetStateMachineBusyReads(u32 reads) { m_sm.busyReadsPerRun = reads; }
  void SetStateMachineStuckBusy(bool stuck) { m_sm.stuckBusy = stuck; }
  void SetMassStorageBusyReads(u32 reads) { m_ms.busyReadsPerLoad = reads; }
  void SetMassStorageErrors(u32 bits) { m_ms.errors = bits; }

  // --- views for the host and for tests; no side effects, no width checks ---
  MemoryController& Mc() { return m_mc; }
  u32 Peek(u32 addr) const;
  void Poke(u32 addr, u32 value);
  u32 PeekReg(u32 index) const { return Peek(FpgaMap::RegAddr(index)); }
  void PokeReg(u32 index, u32 value) { Poke(FpgaMap::RegAddr(index), value); }
  u8 ActiveDuts() const { return static_cast<u8>((m_reg[FpgaMap::kSocketCtrl] >> FpgaMap::kActiveDutShift) & 0xF); }
  void SetDutActive(int dut, bool active);
  // The socket the host reads a master device from.
  void SetReadDut(int dut);
  u64 BusAccesses() const;
  u32 StateMachineRuns() const { return m_sm.runs; }
  u64 StreamPosition() const { return m_ms.streamPos; }

 private:
  struct StateMachine {
    u32 ctrl = 0, config = 0, count = 0, compQ = 0, bitErrors = 0, pinFunc = 0, busyWait = 0, bramOffset = 0;
    u32 switchMask[3] = {};
    u32 busyReadsLeft = 0, busyReadsPerRun = 0, runs = 0;
    bool stuckBusy = false;
  };
  struct MassStorage {
    u32 regs[(FpgaMap::kMSLast - FpgaMap::kMSFirst) / 4 + 1] = {};
    u32 bramAddrReg = 0;
    u32 loadAddr = 0;
    u32 busyReadsLeft = 0, busyReadsPerLoad = 0, errors = 0;
    const std::vector<u8>* image = nullptr;
    u64 streamPos = 0;
  };
  // Gang data cycles held back so each socket takes them in one call: data writes the processor made, or the
  // words the sockets would read next, fetched ahead and handed out as the processor reads. Settled before
  // any other access reaches a socket and before a device is inspected, so every device's time, counts and
  // contents are as they would be cycle by cycle.
  // A held read keeps each socket's words in a row of their own; the read-back registers take the last word
  // read when looked at. The run's cursors are the bus window's: the processor's reads and writes of the data
  // port move them inline, and the board serves the words the window leaves to it (see RefreshWindow).
  struct HeldRun {
    enum class Kind : u8 { None, Write, Read };
    Kind kind = Kind::None;
    u8 duts = 0;
    int first = 0;    // read: the DUT whose row the window walks
    u32 fetched = 0;  // read: words fetched ahead
    u32 nextFetch = 0;
    std::vector<u16> writes;
    std::vector<u16> reads;  // read: word k of DUT d at kMostHeld * d + k
    const u16* windowedFrom = nullptr;  // the run's start plus the words the board served: the cursor's lead
                                        // on it is the words the window served
  };
  void Settle() {
    if (m_held.kind != HeldRun::Kind::None) DeliverHeld();
  }
  void DeliverHeld();
  const u16* HeldReads(int dut) const;
  u32 Taken() const { return static_cast<u32>(Window().readNext - HeldReads(m_held.first)); }
  u32 Written() const { return static_cast<u32>(Window().writeNext - m_held.writes.data()); }
  u64 WindowedData() const;
  void RefreshWindow();
  u32 AgreeingUntil(u32 from) const;
  void HoldWrite(u16 value);
  u16 TakeHeldRead();
  u16 OtherRead16(u32 addr);
  void OtherWrite16(u32 addr, u16 value);
  bool FetchAhead(u8 active);
  u32 ReadBackValue(int dut) const;
  u32 GangLast() const;
  void PublishReadBacks();

  // Where a 32-bit RAM access lands: the byte array and the offset in it, or nullptr.
  u8* RamAt(u32 addr);
  u32 OtherRead32(u32 addr);
  void OtherWrite32(u32 addr, u32 value);
  const u8* RamAt(u32 addr) const { return const_cast<Board*>(this)->RamAt(addr); }
  u32* CellAt(u32 addr, u32* width);
  u32 Checked(u32 addr, u32 value) const { return addr == m_stuckAddr ? value & ~m_stuckMask : value; }
  [[noreturn]] static void Fault(const char* access, u32 addr);
  void UpdateLineMasks();

  // Bus cycles on the sockets.
  u16 GangRead();
  bool StartHeldRead();
  u16 GangReadCycle();
  u16 ReadBackCompare(u8 active, const u16 values[kDuts]);
  u16 Mismatch(u8 duts, const u16 values[kDuts]) const;
  void GangWrite(u16 value);
  u16 SingleRead();
  void ControlWrite(u32 value);
  void DutWrite(u8 duts, bool cle, bool ale, u16 value);

  // The state machine and the mass-storage engine.
  u32 SmControlRead();
  void SmControlWrite(u32 value);
  void SmReset();
  void SmRun(bool program);
  void SmLoadRunData(bool wide, bool buffer1);
  void SmAddressCycles(u8 duts, bool set1);
  u8 SmWaitReady(u8 duts);
  u8 SmProgramStatusFailed(u8 duts);
  u8 SmCompare(u8 duts, bool set1, bool wide, u32 bitErrors[kDuts]);
  u32 MsRead(u32 addr);
  void MsWrite(u32 addr, u32 value);
  void MsLoad(u32 pages);
  void StreamInto(u32 at, u32 count);
  void DutWriteRun(u8 duts);
  u32 RunBitErrors(u32 care) const;

  MemoryController m_mc;
  FpgaConfig m_fpga;
  std::array<SocketDevice*, kDuts> m_dev{};
  u32 m_reg[FpgaMap::kIndexCount] = {};
  u32 m_gangLast = 0, m_readPort = 0, m_scope = 0, m_compareMask = 0;  // the compare register is the window's
  u32 m_cleBit = 0, m_aleBit = 0;
  u32 m_extPin = 0;
  StateMachine m_sm;
  MassStorage m_ms;
  std::vector<u8> m_bram0, m_bram3, m_nandAddr, m_pageRam;
  std::vector<u16> m_runWords, m_readWords;
  u16 m_timer = 0, m_timerStep = 1;
  u32 m_stuckAddr = 0, m_stuckMask = 0;
  u64 m_accesses = 0;
  u8 m_holdable = 0;  // DUTs whose device settles held cycles before it is inspected
  HeldRun m_held;
  // The RAMs nearly every 32-bit access reaches (the block RAMs, or the streaming FPGA's page RAM through
  // both its windows), served by the bus window while no data cycles are held.
  hw::FastWindow::Ram m_direct[2];
};

// Installs the board on the register bus for the lifetime of the guard.
class BusInstall {
 public:
  explicit BusInstall(hw::RegBus& bus) { hw::InstallBus(&bus); }
  ~BusInstall() { hw::InstallBus(nullptr); }
  BusInstall(const BusInstall&) = delete;
  BusInstall& operator=(const BusInstall&) = delete;
};

}  // namespace sim
