#pragma once
// The processor's view of memory-mapped hardware. Whoever owns the board installs one bus for the process;
// every register access of the algorithm goes through it, so the board can decode and check each one.
#include <algorithm>
#include <cstddef>
#include <stdexcept>
#include <string>

#include "Types.h"
#include "hw/ByteOrder.h"

namespace hw {

// An access nothing decodes, or with the wrong width: a real board would take a machine check.
class BusFault : public std::runtime_error {
 public:
  explicit BusFault(const std::string& what) : std::runtime_error(what) {}
};

// Bulk data moves through a few addresses: a gang data port and the compare port beside it, and block RAMs;
// and between the runs, plain registers set and read around every command. A bus may open a window on them
// that the inline accessors below serve with no virtual call; the bus keeps every other part of the access
// (what the sockets see, device time) to itself. A closed window (the default) serves nothing.
struct FastWindow {
  // The gang data port: reads return the sockets whose word differs from the compare register on the
  // compared lines, for words every held socket reads alike; writes are held for the sockets.
  u32 dataPort = 0;
  u32 comparePort = 0;  // served only while reads are
  u32 compare = 0;      // the compare register, which the bus keeps here
  const u16* readNext = nullptr;
  const u16* readEnd = nullptr;
  u16* writeNext = nullptr;
  u16* writeEnd = nullptr;
  u16 care = 0;
  u16 duts = 0;
  // RAMs of big-endian 32-bit words.
  struct Ram {
    u8* bytes = nullptr;
    u32 base = 0, size = 0;
  };
  Ram ram[2];
  // Registers whose access is a load or store of their cell and nothing more: one bit per register index.
  struct Cells {
    u32* cells = nullptr;
    u32 base = 0;
    u32 read16 = 0, write16 = 0, read32 = 0, write32 = 0;
  };
  static constexpr u32 kCells = 32;
  Cells regs;
  // Served accesses the cursors do not show. Counters of their own: one shared count would chain every
  // access of a data loop on the one before.
  u64 compareWrites = 0;
  u64 ramAccesses = 0;
  u64 regAccesses = 0;

  bool Read16(u32 addr, u16& value) {
    if (addr == dataPort && readNext < readEnd) {
      value = ((*readNext++ ^ compare) & care) != 0 ? duts : 0;
    } else if (const u32* cell = CellAt(addr, regs.read16)) {
      value = static_cast<u16>(*cell);
      ++regAccesses;
    } else {
      return false;
    }
    return true;
  }
  bool Write16(u32 addr, u16 value) {
    if (addr == dataPort && writeNext < writeEnd) {
      *writeNext++ = value;
    } else if (addr == comparePort && readNext < readEnd) {
      compare = value;
      ++compareWrites;
    } else if (u32* cell = CellAt(addr, regs.write16)) {
      *cell = value;
      ++regAccesses;
    } else {
      return false;
    }
    return true;
  }
  // How many of the next words written to addr the window takes at once, up to most.
  u32 WritesOpen(u32 addr, u32 most) const {
    if (addr != dataPort || !(writeNext < writeEnd)) return 0;
    return static_cast<u32>(std::min<std::ptrdiff_t>(most, writeEnd - writeNext));
  }
  // How many of the next compare-then-read pairs on these ports the window takes at once, up to most.
  u32 ComparesOpen(u32 compareAddr, u32 dataAddr, u32 most) const {
    if (compareAddr != comparePort || dataAddr != dataPort || !(readNext < readEnd)) return 0;
    return static_cast<u32>(std::min<std::ptrdiff_t>(most, readEnd - readNext));
  }
  u32* CellAt(u32 addr, u32 plain) const {
    const u32 offset = addr - regs.base;
    if (offset >= 4 * kCells || (offset & 3) != 0 || ((plain >> offset / 4) & 1) == 0) return nullptr;
    return regs.cells + offset / 4;
  }
  u8* RamAt(u32 addr) {
    for (const Ram& r : ram) {
      const u32 offset = addr - r.base;
      if (offset < r.size && (offset & 3) == 0) return r.bytes + offset;
    }
    return nullptr;
  }
  bool Read32(u32 addr, u32& value) {
    if (const u8* at = RamAt(addr)) {
      value = LoadBE32(at);
      ++ramAccesses;
    } else if (const u32* cell = CellAt(addr, regs.read32)) {
      value = *cell;
      ++regAccesses;
    } else {
      return false;
    }
    return true;
  }
  bool Write32(u32 addr, u32 value) {
    if (u8* at = RamAt(addr)) {
      StoreBE32(at, value);
      ++ramAccesses;
    } else if (u32* cell = CellAt(addr, regs.write32)) {
      *cell = value;
      ++regAccesses;
    } else {
      return false;
    }
    return true;
  }
};

class RegBus {
 public:
  virtual ~RegBus() = default;
  virtual u16 Read16(u32 addr) = 0;
  virtual void Write16(u32 addr, u16 value) = 0;
  virtual u32 Read32(u32 addr) = 0;
  virtual void Write32(u32 addr, u32 value) = 0;
  // Special-purpose register of the processor (mfspr).
  virtual u32 ReadSpr(u32 spr) = 0;
  // Seen by the board so it can model time passing in busy loops.
  virtual void OnSpin(u32 rounds) { (void)rounds; }
  FastWindow& Window() { return m_window; }
  const FastWindow& Window() const { return m_window; }

 private:
  FastWindow m_window;
};

void InstallBus(RegBus* bus);  // nullptr uninstalls

namespace detail {
extern RegBus* g_bus;  // never null: with no board installed, a bus whose every access is a BusFault
}  // namespace detail

// Inline: every register access of the algorithm comes through here.
inline RegBus& Bus() { return *detail::g_bus; }

u32 ReadSpr(u32 spr);
constexpr u32 kSprImmr = 638;  // internal memory map base

// A busy loop of the given number of rounds; never an empty loop the compiler may drop.
void Spin(u32 rounds);

// External interrupt masking, nested. IrqMask returns the previous depth for IrqRestore.
u32 IrqMask();
void IrqRestore(u32 previous);
u32 IrqDepth();

// One access: what the bus's window serves, else the bus itself.
inline u16 Read16(u32 addr) {
  RegBus& bus = Bus();
  u16 value;
  return bus.Window().Read16(addr, value) ? value : bus.Read16(addr);
}
inline void Write16(u32 addr, u16 value) {
  RegBus& bus = Bus();
  if (!bus.Window().Write16(addr, value)) bus.Write16(addr, value);
}
inline u32 Read32(u32 addr) {
  RegBus& bus = Bus();
  u32 value;
  return bus.Window().Read32(addr, value) ? value : bus.Read32(addr);
}
inline void Write32(u32 addr, u32 value) {
  RegBus& bus = Bus();
  if (!bus.Window().Write32(addr, value)) bus.Write32(addr, value);
}

class Reg16 {
 public:
  Reg16() = default;
  explicit Reg16(u32 addr) : m_addr(addr) {}
  u32 Addr() const { return m_addr; }
  bool IsNull() const { return m_addr == 0; }
  u16 Get() const { return Read16(m_addr); }
  void Set(u16 v) const { Write16(m_addr, v); }
  void SetBits(u16 bits) const { Set(static_cast<u16>(Get() | bits)); }
  void ClrBits(u16 bits) const { Set(static_cast<u16>(Get() & ~bits)); }
  // count writes of the big-endian words at bytes, the same as that many Set calls; what the window takes
  // goes in one copy.
  void SetEachBE16(const u8* bytes, u32 count) const {
    for (u32 k = 0; k < count;) {
      FastWindow& window = Bus().Window();
      if (const u32 run = window.WritesOpen(m_addr, count - k)) {
        LoadBE16Run(bytes + 2 * k, window.writeNext, run);
        window.writeNext += run;
        k += run;
      } else {
        Set(LoadBE16(bytes + 2 * k++));
      }
    }
  }

 private:
  u32 m_addr = 0;
};

class Reg32 {
 public:
  Reg32() = default;
  explicit Reg32(u32 addr) : m_addr(addr) {}
  u32 Addr() const { return m_addr; }
  bool IsNull() const { return m_addr == 0; }
  u32 Get() const { return Read32(m_addr); }
  void Set(u32 v) const { Write32(m_addr, v); }
  void SetBits(u32 bits) const { Set(Get() | bits); }
  void ClrBits(u32 bits) const { Set(Get() & ~bits); }

 private:
  u32 m_addr = 0;
};

// Each big-endian word at bytes written to compare, then data read: the reads ORed together, the same as
// count pairs of Set and Get; what the window takes runs in one loop.
inline u16 CompareEachBE16(const Reg16& compare, const Reg16& data, const u8* bytes, u32 count) {
  u16 mismatch = 0;
  for (u32 k = 0; k < count;) {
    FastWindow& window = Bus().Window();
    if (const u32 run = window.ComparesOpen(compare.Addr(), data.Addr(), count - k)) {
      for (u32 j = 0; j < run; ++j) {
        const u16 expected = LoadBE16(bytes + 2 * (k + j));
        if ((window.readNext[j] ^ expected) & window.care) mismatch |= window.duts;
      }
      window.compare = LoadBE16(bytes + 2 * (k + run - 1));
      window.compareWrites += run;
      window.readNext += run;
      k += run;
    } else {
      compare.Set(LoadBE16(bytes + 2 * k++));
      mismatch |= data.Get();
    }
  }
  return mismatch;
}

// A window of 32-bit words (block RAM, page RAM, address sets).
class Mem32 {
 public:
  Mem32() = default;
  explicit Mem32(u32 base) : m_base(base) {}
  u32 Addr() const { return m_base; }
  bool IsNull() const { return m_base == 0; }
  u32 Get(u32 index) const { return Read32(m_base + 4 * index); }
  void Set(u32 index, u32 v) const { Write32(m_base + 4 * index, v); }

 private:
  u32 m_base = 0;
};

}  // namespace hw
