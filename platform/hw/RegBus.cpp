#include "hw/RegBus.h"

#include <atomic>

namespace hw {
namespace detail {
RegBus* g_bus = nullptr;

void NoBusInstalled() { throw BusFault("register access with no board installed"); }
}  // namespace detail

namespace {
std::atomic<u32> g_irqDepth{0};
}  // namespace

void InstallBus(RegBus* bus) { detail::g_bus = bus; }

u32 ReadSpr(u32 spr) { return Bus().ReadSpr(spr); }

void Spin(u32 rounds) {
  volatile u32 counter = 0;
  for (u32 i = 0; i < rounds; ++i) counter = counter + 1;
  if (detail::g_bus != nullptr) detail::g_bus->OnSpin(rounds);
}

u32 IrqMask() { return g_irqDepth.fetch_add(1); }
void IrqRestore(u32 previous) { g_irqDepth.store(previous); }
u32 IrqDepth() { return g_irqDepth.load(); }

}  // namespace hw
