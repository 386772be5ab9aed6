#pragma once
// The processor's view of memory-mapped hardware. Whoever owns the board installs one bus for the process;
// every register access of the algorithm goes through it, so the board can decode and check each one.
#include <stdexcept>
#include <string>

#include "Types.h"

namespace hw {

// An access nothing decodes, or with the wrong width: a real board would take a machine check.
class BusFault : public std::runtime_error {
 public:
  explicit BusFault(const std::string& what) : std::runtime_error(what) {}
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
};

void InstallBus(RegBus* bus);  // nullptr uninstalls

namespace detail {
extern RegBus* g_bus;
[[noreturn]] void NoBusInstalled();
}  // namespace detail

// Inline: every register access of the algorithm comes through here.
inline RegBus& Bus() {  // throws BusFault when none is installed
  if (detail::g_bus == nullptr) detail::NoBusInstalled();
  return *detail::g_bus;
}

u32 ReadSpr(u32 spr);
constexpr u32 kSprImmr = 638;  // internal memory map base

// A busy loop of the given number of rounds; never an empty loop the compiler may drop.
void Spin(u32 rounds);

// External interrupt masking, nested. IrqMask returns the previous depth for IrqRestore.
u32 IrqMask();
void IrqRestore(u32 previous);
u32 IrqDepth();

class Reg16 {
 public:
  Reg16() = default;
  explicit Reg16(u32 addr) : m_addr(addr) {}
  u32 Addr() const { return m_addr; }
  bool IsNull() const { return m_addr == 0; }
  u16 Get() const { return Bus().Read16(m_addr); }
  void Set(u16 v) const { Bus().Write16(m_addr, v); }
  void SetBits(u16 bits) const { Set(static_cast<u16>(Get() | bits)); }
  void ClrBits(u16 bits) const { Set(static_cast<u16>(Get() & ~bits)); }

 private:
  u32 m_addr = 0;
};

class Reg32 {
 public:
  Reg32() = default;
  explicit Reg32(u32 addr) : m_addr(addr) {}
  u32 Addr() const { return m_addr; }
  bool IsNull() const { return m_addr == 0; }
  u32 Get() const { return Bus().Read32(m_addr); }
  void Set(u32 v) const { Bus().Write32(m_addr, v); }
  void SetBits(u32 bits) const { Set(Get() | bits); }
  void ClrBits(u32 bits) const { Set(Get() & ~bits); }

 private:
  u32 m_addr = 0;
};

// A window of 32-bit words (block RAM, page RAM, address sets).
class Mem32 {
 public:
  Mem32() = default;
  explicit Mem32(u32 base) : m_base(base) {}
  u32 Addr() const { return m_base; }
  bool IsNull() const { return m_base == 0; }
  u32 Get(u32 index) const { return Bus().Read32(m_base + 4 * index); }
  void Set(u32 index, u32 v) const { Bus().Write32(m_base + 4 * index, v); }

 private:
  u32 m_base = 0;
};

}  // namespace hw
