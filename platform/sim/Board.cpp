#include "sim/Board.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <initializer_list>

#include "hw/ByteOrder.h"

namespace sim {
namespace {
constexpr u32 kBootFlashBase = 0xFE000001u;  // valid bit set
constexpr u32 kBootFlashOption = 0xFE000D34u;
constexpr u32 kFpgaBaseValid = FpgaMap::kBase | 1u;
constexpr u32 kFpgaOptionCs3 = 0xFFFF0734u;  // 3 wait states
constexpr u32 kFpgaOptionCs0 = 0xFFFF0754u;  // 5 wait states

constexpr u32 kFirstAddrPin = 160;
constexpr u32 kPerDutCleBit = 1u << 4;  // A4
constexpr u32 kPerDutAleBit = 1u << 5;  // A5
constexpr u32 kNandPerDutCE = 0x100;
constexpr u32 kNandPerDutCompare = 0x8;
constexpr u32 kPinCtrl2Bits = 0x00FF;

constexpr u32 IndexBits(std::initializer_list<u32> indexes) {
  u32 bits = 0;
  for (const u32 index : indexes) bits |= 1u << index;
  return bits;
}
// Indexed registers whose accesses are plain loads and stores of their cells while nothing is held (see
// OtherRead16 and the others): the control register only while it drives no chip enables.
constexpr u32 kPlainReads16 = IndexBits({0, 1, 2, 3, 5, 6, 7, 9, 13, 14, 15, 16, 26});
constexpr u32 kPlainWrites16 = IndexBits({0, 1, 2, 3, 5, 6, 7});
constexpr u32 kPlainReads32 = IndexBits({FpgaMap::kCtrl, FpgaMap::kPinCtrl, FpgaMap::kVersion, FpgaMap::kAddrPinFunc});
constexpr u32 kPlainWrites32 = IndexBits({FpgaMap::kPinCtrl, FpgaMap::kAddrPinFunc});
// Gang data cycles held back at once: reads fetch ahead from the fewest words up to the most, doubling while
// the processor keeps reading.
constexpr u32 kFewestFetched = 32;
constexpr u32 kMostHeld = 4096;

// An empty socket: nothing answers, the data lines float high and R/B# is pulled up.
class EmptySocket : public SocketDevice {
 public:
  void SetChipEnable(u32, bool) override {}
  void WriteCycle(bool, bool, u16) override {}
  u16 ReadCycle() override { return 0xFFFF; }
  bool Ready() override { return true; }
  void PowerSet(bool) override {}
  u32 PeekData(u16* words, u32 count, u32 stride) override {
    for (u32 k = 0; k < count; ++k) words[k * stride] = 0xFFFF;
    return count;
  }
  bool SettlesBeforeInspection() const override { return true; }  // nothing to inspect
};
EmptySocket g_emptySocket;

std::string Hex(u32 v) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%08X", v);
  return text;
}

bool IsReadOnlyIndex(u32 index) {
  return index == FpgaMap::kVersion || (index >= FpgaMap::kFirstReadBack && index < FpgaMap::kFirstReadBack + 4);
}

// The read-back registers are the board's own: reading them leaves held data cycles held.
bool IsReadBack(u32 addr) {
  return addr >= FpgaMap::RegAddr(FpgaMap::kFirstReadBack) && addr < FpgaMap::RegAddr(FpgaMap::kFirstReadBack + 4) &&
         (addr & 3) == 0;
}
int ReadBackDut(u32 addr) { return static_cast<int>((addr - FpgaMap::RegAddr(FpgaMap::kFirstReadBack)) / 4); }

// The first word from from up to end where two rows differ on the care lines; rows alike on every line are
// the common case and take one memcmp.
u32 FirstDifference(const u16* a, const u16* b, u32 from, u32 end, u16 care) {
  if (from >= end || (care == 0xFFFF && std::memcmp(a + from, b + from, 2 * (end - from)) == 0)) return end;
  const u64 care4 = 0x0001000100010001ull * care;
  u32 k = from;
  for (; k + 4 <= end; k += 4) {
    u64 wordsA, wordsB;
    std::memcpy(&wordsA, a + k, sizeof wordsA);
    std::memcpy(&wordsB, b + k, sizeof wordsB);
    if (((wordsA ^ wordsB) & care4) != 0) break;
  }
  while (k < end && ((a[k] ^ b[k]) & care) == 0) ++k;
  return k;
}
}  // namespace

MemoryController::MemoryController(BoardType type) {
  switch (type) {
    case BoardType::ChipSelect3:
      SetBaseReg(0, kBootFlashBase);
      SetOptionReg(0, kBootFlashOption);
      SetBaseReg(3, kFpgaBaseValid);
      SetOptionReg(3, kFpgaOptionCs3);
      break;
    case BoardType::ChipSelect0:
      SetBaseReg(0, kFpgaBaseValid);
      SetOptionReg(0, kFpgaOptionCs0);
      break;
    case BoardType::None:
      SetBaseReg(0, kBootFlashBase);
      SetOptionReg(0, kBootFlashOption);
      break;
  }
}

u32 FpgaMap::RegWidth(u32 index) {
  switch (index) {
    case 0: case 1: case 2: case 3: case 5: case 6: case 7: case 9:
    case 13: case 14: case 15: case 16: case 26:
      return 16;
    case 4: case 8: case 12: case 21:
      return 32;
    default:
      return 0;
  }
}

FpgaConfig FpgaConfig::Accelerated(u8 revision) {
  FpgaConfig config;
  config.version = 0xF111;
  config.revision = revision;
  return config;
}

FpgaConfig FpgaConfig::Streaming(u8 revision) {
  FpgaConfig config;
  config.version = 0xF112;
  config.revision = revision;
  return config;
}

Board::Board(BoardType type, const FpgaConfig& fpga)
    : m_mc(type),
      m_bram0(FpgaMap::kBRAMBytes),
      m_bram3(FpgaMap::kBRAMBytes),
      m_nandAddr(4 * FpgaMap::kNandAddrWords),
      m_pageRam(FpgaMap::kPageRamBytes),
      m_holdable(0xF) {
  m_dev.fill(&g_emptySocket);
  m_held.nextFetch = kFewestFetched;
  m_held.writes.resize(kMostHeld);
  m_held.reads.resize(kDuts * kMostHeld);
  hw::FastWindow& window = Window();
  window.dataPort = FpgaMap::kGangPort;
  window.comparePort = FpgaMap::kComparePort;
  window.regs.cells = m_reg;
  window.regs.base = FpgaMap::kIndexedRegs;
  SetFpga(fpga);
}

Board::~Board() {
  for (SocketDevice* dev : m_dev)
    if (dev != &g_emptySocket) dev->HeldBy(nullptr);
}

void Board::SetFpga(const FpgaConfig& fpga) {
  Settle();
  m_fpga = fpga;
  if (fpga.IsStreaming()) {
    m_direct[0] = {m_pageRam.data(), FpgaMap::kQXPageRam, FpgaMap::kPageRamBytes};
    m_direct[1] = {m_pageRam.data(), FpgaMap::kPageRamWindow, FpgaMap::kPageRamBytes};
  } else {
    m_direct[0] = {m_bram0.data(), FpgaMap::kBRAM0, FpgaMap::kBRAMBytes};
    m_direct[1] = {m_bram3.data(), FpgaMap::kBRAM3, fpga.HasSecondBRAM() ? FpgaMap::kBRAMBytes : 0};
  }
  m_reg[FpgaMap::kVersion] = static_cast<u32>(fpga.revision) << 24 | fpga.version;
  UpdateLineMasks();
  RefreshWindow();
}

void Board::AttachDevice(int dut, SocketDevice* device) {
  Settle();
  SocketDevice*& slot = m_dev.at(dut);
  if (slot != &g_emptySocket) slot->HeldBy(nullptr);
  slot = device != nullptr ? device : &g_emptySocket;
  if (slot != &g_emptySocket) slot->HeldBy(this);
  const u8 bit = static_cast<u8>(1u << dut);
  m_holdable = slot->SettlesBeforeInspection() ? m_holdable | bit : m_holdable & ~bit;
}

// A device going away takes its held cycles with it; nothing can look at them any more.
void Board::Forget(const SocketDevice* device) {
  for (int dut = 0; dut < kDuts; ++dut) {
    if (m_dev[dut] != device) continue;
    PublishReadBacks();
    m_held.duts &= static_cast<u8>(~(1u << dut));
    m_dev[dut] = &g_emptySocket;
    m_holdable |= static_cast<u8>(1u << dut);
    RefreshWindow();
  }
}

void Board::PinLevelSet(u32 pin, u32 level) {
  Settle();
  for (const auto& [cePin, die] : m_fpga.cePins)
    if (cePin == pin)
      for (SocketDevice* dev : m_dev) dev->SetChipEnable(die, level == 0);
}

void Board::SupplySet(bool on) {
  Settle();
  for (SocketDevice* dev : m_dev) dev->PowerSet(on);
}

void Board::SetStuckBits(u32 addr, u32 mask) {
  m_stuckAddr = mask != 0 ? addr : 0;
  m_stuckMask = mask;
  RefreshWindow();
}

void Board::SetTimer(u16 value, u16 stepPerRead) {
  m_timer = value;
  m_timerStep = stepPerRead;
}

void Board::SetDutActive(int dut, bool active) {
  Settle();
  const u32 bit = 1u << (FpgaMap::kActiveDutShift + dut);
  u32& ctrl = m_reg[FpgaMap::kSocketCtrl];
  ctrl = active ? (ctrl | bit) : (ctrl & ~bit);
}

void Board::SetReadDut(int dut) {
  Settle();
  u32& ctrl = m_reg[FpgaMap::kSocketCtrl];
  ctrl = (ctrl & ~(3u << FpgaMap::kReadDutShift)) | (static_cast<u32>(dut) & 3) << FpgaMap::kReadDutShift;
}

// In per-DUT chip-enable mode the adapter's CLE and ALE sit on fixed address pins.
void Board::UpdateLineMasks() {
  const bool perDut = (m_reg[FpgaMap::kNandMode] & kNandPerDutCE) != 0;
  m_cleBit = perDut ? kPerDutCleBit : 1u << ((m_fpga.clePin - kFirstAddrPin) & 31);
  m_aleBit = perDut ? kPerDutAleBit : 1u << ((m_fpga.alePin - kFirstAddrPin) & 31);
}

void Board::Fault(const char* access, u32 addr) { throw hw::BusFault(std::string(access) + " of " + Hex(addr)); }

// --- bus cycles ---

void Board::DutWrite(u8 duts, bool cle, bool ale, u16 value) {
  for (int dut = 0; dut < kDuts; ++dut)
    if (duts & (1u << dut)) m_dev[dut]->WriteCycle(cle, ale, value);
}

void Board::GangWrite(u16 value) {
  m_gangLast = value;
  if (m_held.kind == HeldRun::Kind::Write) return HoldWrite(value);
  Settle();
  const u32 ctrl = m_reg[FpgaMap::kCtrl];
  const bool cle = (ctrl & m_cleBit) != 0;
  const bool ale = (ctrl & m_aleBit) != 0;
  const u32 ownData = m_reg[FpgaMap::kDutWriteEnable];
  const u8 active = ActiveDuts();
  if (!cle && !ale && active != 0 && (active & (ownData | ~m_holdable)) == 0) {
    m_held.kind = HeldRun::Kind::Write;
    m_held.duts = active;
    Window().writeNext = m_held.writes.data();
    m_held.windowedFrom = m_held.writes.data();
    RefreshWindow();
    return HoldWrite(value);
  }
  for (int dut = 0; dut < kDuts; ++dut)
    if (active & (1u << dut))
      m_dev[dut]->WriteCycle(cle, ale, (ownData & (1u << dut)) ? static_cast<u16>(m_reg[dut]) : value);
}

// The words the bus window leaves to the board: the last slot of a held write, and of a held read the words
// the held DUTs read differently, those compared against their own registers, and the run's last.
void Board::HoldWrite(u16 value) {
  *Window().writeNext++ = value;
  ++m_held.windowedFrom;
  if (Written() == kMostHeld) DeliverHeld();
}

u16 Board::TakeHeldRead() {
  const u32 k = Taken();
  ++Window().readNext;
  ++m_held.windowedFrom;
  u16 values[kDuts];
  for (int dut = 0; dut < kDuts; ++dut) values[dut] = HeldReads(dut)[k];
  return Mismatch(m_held.duts, values);
}

u16 Board::GangRead() {
  if (m_held.kind != HeldRun::Kind::Read && !StartHeldRead()) return GangReadCycle();
  const u16 mismatch = TakeHeldRead();
  if (Taken() == m_held.fetched)
    DeliverHeld();
  else
    RefreshWindow();
  return mismatch;
}

// Why the window: nearly every bus access of a job moves data through the gang port or a block RAM, or sets
// a plain register around a command, and the inline accessors take those with no virtual call and no decode.
// It opens on the block RAMs and the plain registers while nothing is held, and on the held run's words as
// far as the board has nothing to add: reads every held DUT makes alike against the shared compare register,
// writes short of the run's last slot. With stuck bits set it stays shut, so every read is checked.
void Board::RefreshWindow() {
  hw::FastWindow& window = Window();
  const bool checked = m_stuckMask != 0;
  const bool plain = m_held.kind == HeldRun::Kind::None && !checked;
  for (int k = 0; k < 2; ++k) {
    window.ram[k] = m_direct[k];
    if (!plain) window.ram[k].size = 0;
  }
  const bool drivesChipEnables = (m_reg[FpgaMap::kNandMode] & kNandPerDutCE) != 0;
  window.regs.read16 = plain ? kPlainReads16 : 0;
  window.regs.write16 = plain ? kPlainWrites16 : 0;
  window.regs.read32 = plain ? kPlainReads32 : 0;
  window.regs.write32 = plain ? kPlainWrites32 | (drivesChipEnables ? 0 : IndexBits({FpgaMap::kCtrl})) : 0;
  if (m_held.kind == HeldRun::Kind::Write)
    window.writeEnd = m_held.writes.data() + kMostHeld - 1;
  else
    window.writeNext = window.writeEnd = nullptr;
  if (m_held.kind != HeldRun::Kind::Read) {
    window.readNext = window.readEnd = nullptr;
    return;
  }
  const u32 from = Taken();
  const bool perDutCompare = (m_reg[FpgaMap::kNandMode] & kNandPerDutCompare) != 0;
  window.readEnd = HeldReads(m_held.first) + (perDutCompare || checked ? from : AgreeingUntil(from));
  window.care = static_cast<u16>(~m_compareMask);
  window.duts = m_held.duts;
}

// The held words from from on, short of the run's last, that every held DUT reads alike on the compared lines.
u32 Board::AgreeingUntil(u32 from) const {
  const u16 care = static_cast<u16>(~m_compareMask);
  u32 end = m_held.fetched - 1;
  for (int dut = 0; dut < kDuts; ++dut)
    if ((m_held.duts & (1u << dut)) && dut != m_held.first)
      end = FirstDifference(HeldReads(m_held.first), HeldReads(dut), from, end, care);
  return end;
}

const u16* Board::HeldReads(int dut) const { return m_held.reads.data() + kMostHeld * dut; }

// Kept out of the held path, which carries nearly every gang read.
[[gnu::noinline]] bool Board::StartHeldRead() {
  Settle();
  return FetchAhead(ActiveDuts());
}

[[gnu::noinline]] u16 Board::GangReadCycle() {
  const u8 active = ActiveDuts();
  u16 values[kDuts] = {};
  for (int dut = 0; dut < kDuts; ++dut)
    if (active & (1u << dut)) values[dut] = m_dev[dut]->ReadCycle();
  return ReadBackCompare(active, values);
}

// The active sockets' words into their read-back registers; a bit set for each that differs under the mask.
u16 Board::ReadBackCompare(u8 active, const u16 values[kDuts]) {
  for (int dut = 0; dut < kDuts; ++dut)
    if (active & (1u << dut)) m_reg[FpgaMap::kFirstReadBack + dut] = values[dut];
  return Mismatch(active, values);
}

// A bit set for each of duts whose word differs from what it is compared against under the mask.
u16 Board::Mismatch(u8 duts, const u16 values[kDuts]) const {
  const bool perDutCompare = (m_reg[FpgaMap::kNandMode] & kNandPerDutCompare) != 0;
  const u32 care = ~m_compareMask & 0xFFFF;
  u16 mismatch = 0;
  for (int dut = 0; dut < kDuts; ++dut) {
    const u32 expected = perDutCompare ? m_reg[dut] : Window().compare;
    if ((duts & (1u << dut)) && ((values[dut] ^ expected) & care)) mismatch |= static_cast<u16>(1u << dut);
  }
  return mismatch;
}

// The words every active socket has ready as plain data output, as far as they all go.
bool Board::FetchAhead(u8 active) {
  if (active == 0 || (active & ~m_holdable) != 0) return false;
  u32 count = m_held.nextFetch;
  for (int dut = 0; dut < kDuts && count > 0; ++dut)
    if (active & (1u << dut)) count = m_dev[dut]->PeekData(m_held.reads.data() + kMostHeld * dut, count, 1);
  if (count == 0) return false;
  m_held.kind = HeldRun::Kind::Read;
  m_held.duts = active;
  m_held.first = 0;
  while ((active & (1u << m_held.first)) == 0) ++m_held.first;
  m_held.fetched = count;
  Window().readNext = HeldReads(m_held.first);
  m_held.windowedFrom = Window().readNext;
  RefreshWindow();
  return true;
}

// A DUT's read-back register: during a held read, the last word the processor read from its socket.
u32 Board::ReadBackValue(int dut) const {
  const bool held = m_held.kind == HeldRun::Kind::Read && Taken() > 0 && (m_held.duts & (1u << dut)) != 0;
  return held ? HeldReads(dut)[Taken() - 1] : m_reg[FpgaMap::kFirstReadBack + dut];
}

// The gang port's register: during a held write, the last word held.
u32 Board::GangLast() const {
  const bool held = m_held.kind == HeldRun::Kind::Write && Written() > 0;
  return held ? m_held.writes[Written() - 1] : m_gangLast;
}

void Board::PublishReadBacks() {
  for (int dut = 0; dut < kDuts; ++dut) m_reg[FpgaMap::kFirstReadBack + dut] = ReadBackValue(dut);
}

// The sockets take the held cycles: the writes, or as many reads as the processor made.
void Board::DeliverHeld() {
  const HeldRun::Kind kind = m_held.kind;
  if (kind == HeldRun::Kind::Read) PublishReadBacks();
  const u32 taken = kind == HeldRun::Kind::Read ? Taken() : 0;
  const u32 written = kind == HeldRun::Kind::Write ? Written() : 0;
  if (written > 0) m_gangLast = m_held.writes[written - 1];
  m_accesses += WindowedData();
  m_held.kind = HeldRun::Kind::None;
  RefreshWindow();
  for (int dut = 0; dut < kDuts; ++dut) {
    if ((m_held.duts & (1u << dut)) == 0) continue;
    if (kind == HeldRun::Kind::Write)
      m_dev[dut]->WriteData(m_held.writes.data(), written);
    else if (taken > 0)
      m_dev[dut]->SkipData(taken);
  }
  if (kind == HeldRun::Kind::Read) m_held.nextFetch = std::clamp(2 * taken, kFewestFetched, kMostHeld);
}

u16 Board::SingleRead() { return m_dev[(m_reg[FpgaMap::kSocketCtrl] >> FpgaMap::kReadDutShift) & 3]->ReadCycle(); }

void Board::ControlWrite(u32 value) {
  const u32 before = m_reg[FpgaMap::kCtrl];
  m_reg[FpgaMap::kCtrl] = value;
  if ((m_reg[FpgaMap::kNandMode] & kNandPerDutCE) == 0) return;
  for (int dut = 0; dut < kDuts; ++dut)
    if ((before ^ value) & (1u << dut)) m_dev[dut]->SetChipEnable(0, (value & (1u << dut)) == 0);
}

// --- the register bus; the data ports come first, they carry every data cycle ---

// The data words the window served: how far its cursor moved past the board's last move.
u64 Board::WindowedData() const {
  const hw::FastWindow& window = Window();
  if (m_held.kind == HeldRun::Kind::Read) return static_cast<u64>(window.readNext - m_held.windowedFrom);
  if (m_held.kind == HeldRun::Kind::Write) return static_cast<u64>(window.writeNext - m_held.windowedFrom);
  return 0;
}

u64 Board::BusAccesses() const {
  const hw::FastWindow& window = Window();
  return m_accesses + WindowedData() + window.compareWrites + window.ramAccesses + window.regAccesses;
}

// Accesses the window serves are counted there.
u16 Board::Read16(u32 addr) {
  u16 value;
  if (Window().Read16(addr, value)) return value;
  ++m_accesses;
  return OtherRead16(addr);
}

[[gnu::noinline]] u16 Board::OtherRead16(u32 addr) {
  if (addr == FpgaMap::kGangPort) return static_cast<u16>(Checked(addr, GangRead()));
  if (IsReadBack(addr)) return static_cast<u16>(Checked(addr, ReadBackValue(ReadBackDut(addr))));
  Settle();
  if (addr == FpgaMap::kReadPort) return static_cast<u16>(Checked(addr, SingleRead()));
  if (addr == FpgaMap::kTimer) {
    const u16 now = m_timer;
    m_timer = static_cast<u16>(m_timer + m_timerStep);
    return now;
  }
  u32 width = 0;
  const u32* cell = CellAt(addr, &width);
  if (cell == nullptr || width != 16) Fault("16-bit read", addr);
  return static_cast<u16>(Checked(addr, *cell));
}

void Board::Write16(u32 addr, u16 value) {
  if (Window().Write16(addr, value)) return;
  ++m_accesses;
  if (addr == FpgaMap::kComparePort) {  // written before every word of a compare
    Window().compare = value;
    return;
  }
  OtherWrite16(addr, value);
}

[[gnu::noinline]] void Board::OtherWrite16(u32 addr, u16 value) {
  if (addr == FpgaMap::kGangPort) return GangWrite(value);
  Settle();
  u32 width = 0;
  u32* cell = CellAt(addr, &width);
  if (cell == nullptr || width != 16) Fault("16-bit write", addr);
  if (cell == &m_reg[FpgaMap::kPinCtrl2]) value &= kPinCtrl2Bits;
  if (addr >= FpgaMap::kIndexedRegs && IsReadOnlyIndex((addr - FpgaMap::kIndexedRegs) / 4)) return;
  *cell = value;
  if (cell == &m_reg[FpgaMap::kNandMode]) {
    UpdateLineMasks();
    RefreshWindow();
  }
}

u32 Board::Read32(u32 addr) {
  u32 value;
  if (Window().Read32(addr, value)) return value;
  ++m_accesses;
  return OtherRead32(addr);
}

[[gnu::noinline]] u32 Board::OtherRead32(u32 addr) {
  Settle();
  if (const u8* ram = RamAt(addr)) return Checked(addr, hw::LoadBE32(ram));
  if (m_mc.Decodes(addr)) return m_mc.Read(addr);
  if (addr == FpgaMap::kSMCtrl) return Checked(addr, SmControlRead());
  if (addr == FpgaMap::kSMCompQ) {
    const u32 result = m_sm.compQ;
    m_sm.compQ = 0;
    return Checked(addr, result);
  }
  if (addr >= FpgaMap::kMSFirst && addr <= FpgaMap::kMSLast) return Checked(addr, MsRead(addr));
  if (addr == FpgaMap::kMSBramAddr) return Checked(addr, m_ms.bramAddrReg | 0x5);
  u32 width = 0;
  const u32* cell = CellAt(addr, &width);
  if (cell == nullptr || width != 32) Fault("32-bit read", addr);
  return Checked(addr, *cell);
}

void Board::Write32(u32 addr, u32 value) {
  if (Window().Write32(addr, value)) return;
  ++m_accesses;
  OtherWrite32(addr, value);
}

[[gnu::noinline]] void Board::OtherWrite32(u32 addr, u32 value) {
  Settle();
  if (u8* ram = RamAt(addr)) return hw::StoreBE32(ram, value);
  if (m_mc.Decodes(addr)) return m_mc.Write(addr, value);
  if (addr == FpgaMap::kSMCtrl) return SmControlWrite(value);
  if (addr == FpgaMap::RegAddr(FpgaMap::kCtrl)) return ControlWrite(value);
  if (addr >= FpgaMap::kMSFirst && addr <= FpgaMap::kMSLast) return MsWrite(addr, value);
  if (addr == FpgaMap::kMSBramAddr) {
    m_ms.bramAddrReg = value;
    m_ms.loadAddr = value / 2;
    return;
  }
  if (addr == FpgaMap::kSMCompQ || addr == FpgaMap::kSMBitErrors) return;  // results only
  u32 width = 0;
  u32* cell = CellAt(addr, &width);
  if (cell == nullptr || width != 32) Fault("32-bit write", addr);
  if (addr == FpgaMap::RegAddr(FpgaMap::kVersion)) return;
  *cell = value;
}

u32 Board::ReadSpr(u32 spr) {
  if (spr == hw::kSprImmr) return MemoryController::kImmr | 0x0030;  // part number in the low half
  throw hw::BusFault("read of unknown special-purpose register " + std::to_string(spr));
}

u8* Board::RamAt(u32 addr) {
  if (addr < FpgaMap::kBRAM0 || (addr & 3) != 0) return nullptr;
  if (addr >= FpgaMap::kPageRamWindow && addr < FpgaMap::kPageRamWindow + FpgaMap::kPageRamBytes)
    return m_fpga.IsStreaming() ? &m_pageRam[addr - FpgaMap::kPageRamWindow] : nullptr;
  const u32 nandAddrBytes = 4 * FpgaMap::kNandAddrWords;
  if (addr >= FpgaMap::kNandAddr && addr < FpgaMap::kNandAddr + nandAddrBytes)
    return &m_nandAddr[addr - FpgaMap::kNandAddr];
  if (m_fpga.IsStreaming()) {
    if (addr >= FpgaMap::kQXPageRam && addr < FpgaMap::kQXPageRam + FpgaMap::kPageRamBytes)
      return &m_pageRam[addr - FpgaMap::kQXPageRam];
    return nullptr;
  }
  if (addr < FpgaMap::kBRAM0 + FpgaMap::kBRAMBytes) return &m_bram0[addr - FpgaMap::kBRAM0];
  if (m_fpga.HasSecondBRAM() && addr >= FpgaMap::kBRAM3 && addr < FpgaMap::kBRAM3 + FpgaMap::kBRAMBytes)
    return &m_bram3[addr - FpgaMap::kBRAM3];
  return nullptr;
}

// Plain storage cells; registers with behaviour of their own are decoded before this.
u32* Board::CellAt(u32 addr, u32* width) {
  *width = 16;
  switch (addr) {
    case FpgaMap::kGangPort: return &m_gangLast;
    case FpgaMap::kReadPort: return &m_readPort;
    case FpgaMap::kComparePort: return &Window().compare;
    case FpgaMap::kScopeReg: return &m_scope;
    case FpgaMap::kCompareMask: return &m_compareMask;
    default: break;
  }
  *width = 32;
  switch (addr) {
    case FpgaMap::kSMCtrl: return &m_sm.ctrl;
    case FpgaMap::kSMConfig: return &m_sm.config;
    case FpgaMap::kSMCount: return &m_sm.count;
    case FpgaMap::kSMCompQ: return &m_sm.compQ;
    case FpgaMap::kSMSwitchMask1: return &m_sm.switchMask[0];
    case FpgaMap::kSMSwitchMask1 + 4: return &m_sm.switchMask[1];
    case FpgaMap::kSMSwitchMask1 + 8: return &m_sm.switchMask[2];
    case FpgaMap::kSMPinFunc: return &m_sm.pinFunc;
    case FpgaMap::kSMBitErrors: return &m_sm.bitErrors;
    case FpgaMap::kExtPin: return &m_extPin;
    case FpgaMap::kSMBusyWait: return &m_sm.busyWait;
    case FpgaMap::kSMBramOffset: return &m_sm.bramOffset;
    case FpgaMap::kMSBramAddr: return &m_ms.bramAddrReg;
    default: break;
  }
  if (addr >= FpgaMap::kMSFirst && addr <= FpgaMap::kMSLast && (addr & 3) == 0)
    return &m_ms.regs[(addr - FpgaMap::kMSFirst) / 4];
  if (addr < FpgaMap::kIndexedRegs || (addr - FpgaMap::kIndexedRegs) % 4 != 0) return nullptr;
  const u32 index = (addr - FpgaMap::kIndexedRegs) / 4;
  if (index >= FpgaMap::kIndexCount || FpgaMap::RegWidth(index) == 0) return nullptr;
  *width = FpgaMap::RegWidth(index);
  return &m_reg[index];
}

u32 Board::Peek(u32 addr) const {
  if (m_mc.Decodes(addr)) return m_mc.Read(addr);
  if (IsReadBack(addr)) return ReadBackValue(ReadBackDut(addr));
  if (addr == FpgaMap::kGangPort) return GangLast();
  if (const u8* ram = RamAt(addr)) return hw::LoadBE32(ram);
  u32 width = 0;
  const u32* cell = const_cast<Board*>(this)->CellAt(addr, &width);
  if (cell == nullptr) Fault("peek", addr);
  return *cell;
}

void Board::Poke(u32 addr, u32 value) {
  Settle();
  if (m_mc.Decodes(addr)) return m_mc.Write(addr, value);
  if (u8* ram = RamAt(addr)) return hw::StoreBE32(ram, value);
  u32 width = 0;
  u32* cell = CellAt(addr, &width);
  if (cell == nullptr) Fault("poke", addr);
  *cell = width == 16 ? (value & 0xFFFF) : value;
  if (cell == &m_reg[FpgaMap::kNandMode]) {
    UpdateLineMasks();
    RefreshWindow();
  }
}

}  // namespace sim
