/*
 * Keeps the one bus that register accesses go through, with a default that throws BusFault until a
 * board is installed, plus the busy loop and the interrupt mask depth.
 */
#include "hw/RegBus.h"

#include <atomic>

namespace hw {
namespace {
[[noreturn]] void NoBusInstalled() { throw BusFault("register access with no board installed"); }

class NoBus : public RegBus {
 public:
  u16 Read16(u32) override { NoBusInstalled(); }
  void Write16(u32, u16) override { NoBusInstalled(); }
  u32 Read32(u32) override { NoBusInstalled(); }
  void Write32(u32, u32) override { NoBusInstalled(); }
  u32 ReadSpr(u32) override { NoBusInstalled(); }
};
NoBus g_noBus;

std::atomic<u32> g_irqDepth{0};
}  // namespace

namespace detail {
RegBus* g_bus = &g_noBus;
}  // namespace detail

void InstallBus(RegBus* bus) { detail::g_bus = bus != nullptr ? bus : &g_noBus; }

u32 ReadSpr(u32 spr) { return Bus().ReadSpr(spr); }

void Spin(u32 rounds) {
  volatile u32 counter = 0;
  for (u32 i = 0; i < rounds; ++i) counter = counter + 1;
  detail::g_bus->OnSpin(rounds);
}

u32 IrqMask() { return g_irqDepth.fetch_add(1); }
// Puts back the saved depth rather than counting down, so nested masks must be restored innermost
// first.
void IrqRestore(u32 previous) { g_irqDepth.store(previous); }
u32 IrqDepth() { return g_irqDepth.load(); }

}  // namespace hw
