#pragma once
// The simulated programmer board as the processor sees it: the memory controller of the processor and the
// FPGA's registers, decoded on the process-wide register bus.
#include <map>
#include <string>

#include "Types.h"
#include "hw/RegBus.h"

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

// Where the FPGA answers. The host hands these addresses out; the algorithm derives the rest from them.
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
  static constexpr u32 kVersion = 12;
  static constexpr u32 kNandMode = 26;
  static constexpr u16 kActiveDutShift = 12;
};

class Board : public hw::RegBus {
 public:
  explicit Board(BoardType type = BoardType::ChipSelect3);

  u16 Read16(u32 addr) override;
  void Write16(u32 addr, u16 value) override;
  u32 Read32(u32 addr) override;
  void Write32(u32 addr, u32 value) override;
  u32 ReadSpr(u32 spr) override;

  MemoryController& Mc() { return m_mc; }
  // Direct access for the host and for tests; bypasses the bus checks of width only.
  u32 Peek(u32 addr) const;
  void Poke(u32 addr, u32 value);
  u32 PeekReg(u32 index) const { return Peek(FpgaMap::RegAddr(index)); }
  void PokeReg(u32 index, u32 value) { Poke(FpgaMap::RegAddr(index), value); }

  u8 ActiveDuts() const;
  void SetDutActive(int dut, bool active);
  u32 BusAccesses() const { return m_accesses; }

 private:
  struct Cell {
    u32 width;
    u32 value;
  };
  Cell& CellAt(u32 addr, u32 width, const char* access);
  void AddCell(u32 addr, u32 width, u32 value = 0);

  MemoryController m_mc;
  std::map<u32, Cell> m_cells;
  u32 m_accesses = 0;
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
