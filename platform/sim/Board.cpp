#include "sim/Board.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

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

// A held read's 64-bit word: one 16-bit lane per DUT, in memory order.
constexpr u64 kEveryLane = 0x0001000100010001ull;
constexpr u32 LaneShift(int dut) {
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
  return 16u * static_cast<u32>(Board::kDuts - 1 - dut);
#else
  return 16u * static_cast<u32>(dut);
#endif
}
u64 LanesOf(u8 duts) {
  u64 lanes = 0;
  for (int dut = 0; dut < Board::kDuts; ++dut)
    if (duts & (1u << dut)) lanes |= u64{0xFFFF} << LaneShift(dut);
  return lanes;
}
u16 LanesSet(u64 word) {
  u16 bits = 0;
  for (int dut = 0; dut < Board::kDuts; ++dut)
    if (static_cast<u16>(word >> LaneShift(dut)) != 0) bits |= static_cast<u16>(1u << dut);
  return bits;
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
    m_held.care &= ~LanesOf(static_cast<u8>(1u << dut));
    m_dev[dut] = &g_emptySocket;
    m_holdable |= static_cast<u8>(1u << dut);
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
    return HoldWrite(value);
  }
  for (int dut = 0; dut < kDuts; ++dut)
    if (active & (1u << dut))
      m_dev[dut]->WriteCycle(cle, ale, (ownData & (1u << dut)) ? static_cast<u16>(m_reg[dut]) : value);
}

void Board::HoldWrite(u16 value) {
  m_held.writes[m_held.written++] = value;
  if (m_held.written == kMostHeld) DeliverHeld();
}

inline u16 Board::TakeHeldRead() {
  const u64 expected = m_held.ownExpected | m_held.sharedLanes * m_compare;
  u64 words;
  std::memcpy(&words, &m_held.reads[kDuts * m_held.taken++], sizeof words);
  const u64 differs = (words ^ expected) & m_held.care;
  return differs == 0 ? 0 : LanesSet(differs);
}

u16 Board::GangRead() {
  if (m_held.kind != HeldRun::Kind::Read && !StartHeldRead()) return GangReadCycle();
  const u16 mismatch = TakeHeldRead();
  if (m_held.taken == m_held.fetched) DeliverHeld();
  return mismatch;
}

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
  const bool perDutCompare = (m_reg[FpgaMap::kNandMode] & kNandPerDutCompare) != 0;
  const u32 care = ~m_compareMask & 0xFFFF;
  u16 mismatch = 0;
  for (int dut = 0; dut < kDuts; ++dut) {
    if ((active & (1u << dut)) == 0) continue;
    m_reg[FpgaMap::kFirstReadBack + dut] = values[dut];
    const u32 expected = perDutCompare ? m_reg[dut] : m_compare;
    if ((values[dut] ^ expected) & care) mismatch |= static_cast<u16>(1u << dut);
  }
  return mismatch;
}

// The words every active socket has ready as plain data output, as far as they all go.
bool Board::FetchAhead(u8 active) {
  if (active == 0 || (active & ~m_holdable) != 0) return false;
  u32 count = m_held.nextFetch;
  for (int dut = 0; dut < kDuts && count > 0; ++dut)
    if (active & (1u << dut)) count = m_dev[dut]->PeekData(&m_held.reads[dut], count, kDuts);
  if (count == 0) return false;
  m_held.kind = HeldRun::Kind::Read;
  m_held.duts = active;
  m_held.taken = 0;
  m_held.fetched = count;
  SetHeldCompare();
  return true;
}

// The compare mask, the mode and the per-DUT expected words only change through accesses that settle first.
void Board::SetHeldCompare() {
  const bool perDutCompare = (m_reg[FpgaMap::kNandMode] & kNandPerDutCompare) != 0;
  const u64 held = LanesOf(m_held.duts);
  u64 own = 0;
  for (int dut = 0; dut < kDuts; ++dut) own |= u64{static_cast<u16>(m_reg[dut])} << LaneShift(dut);
  m_held.care = held & (kEveryLane * (~m_compareMask & 0xFFFF));
  m_held.ownExpected = perDutCompare ? own & held : 0;
  m_held.sharedLanes = perDutCompare ? 0 : kEveryLane;
}

// A DUT's read-back register: during a held read, the last word the processor read from its socket.
u32 Board::ReadBackValue(int dut) const {
  const bool held = m_held.kind == HeldRun::Kind::Read && m_held.taken > 0 && (m_held.duts & (1u << dut)) != 0;
  return held ? m_held.reads[kDuts * (m_held.taken - 1) + dut] : m_reg[FpgaMap::kFirstReadBack + dut];
}

void Board::PublishReadBacks() {
  for (int dut = 0; dut < kDuts; ++dut) m_reg[FpgaMap::kFirstReadBack + dut] = ReadBackValue(dut);
}

// The sockets take the held cycles: the writes, or as many reads as the processor made.
void Board::DeliverHeld() {
  const HeldRun::Kind kind = m_held.kind;
  if (kind == HeldRun::Kind::Read) PublishReadBacks();
  m_held.kind = HeldRun::Kind::None;
  for (int dut = 0; dut < kDuts; ++dut) {
    if ((m_held.duts & (1u << dut)) == 0) continue;
    if (kind == HeldRun::Kind::Write)
      m_dev[dut]->WriteData(m_held.writes.data(), m_held.written);
    else if (m_held.taken > 0)
      m_dev[dut]->SkipData(m_held.taken);
  }
  if (kind == HeldRun::Kind::Read) m_held.nextFetch = std::clamp(2 * m_held.taken, kFewestFetched, kMostHeld);
  m_held.written = 0;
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

// Held gang cycles short of a run's end come first and make no call: they carry nearly every data cycle.
u16 Board::Read16(u32 addr) {
  ++m_accesses;
  if (addr == FpgaMap::kGangPort && m_held.kind == HeldRun::Kind::Read && m_held.taken + 1 < m_held.fetched)
    return static_cast<u16>(Checked(addr, TakeHeldRead()));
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
  ++m_accesses;
  if (addr == FpgaMap::kComparePort) {  // written before every word of a compare
    m_compare = value;
    return;
  }
  if (addr == FpgaMap::kGangPort && m_held.kind == HeldRun::Kind::Write && m_held.written + 1 < kMostHeld) {
    m_gangLast = value;
    m_held.writes[m_held.written++] = value;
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
  if (cell == &m_reg[FpgaMap::kNandMode]) UpdateLineMasks();
}

u32 Board::Read32(u32 addr) {
  ++m_accesses;
  if (m_held.kind == HeldRun::Kind::None)
    if (const u8* ram = DirectRamAt(addr)) return Checked(addr, hw::LoadBE32(ram));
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
  ++m_accesses;
  if (m_held.kind == HeldRun::Kind::None)
    if (u8* ram = DirectRamAt(addr)) return hw::StoreBE32(ram, value);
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
    case FpgaMap::kComparePort: return &m_compare;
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
  if (cell == &m_reg[FpgaMap::kNandMode]) UpdateLineMasks();
}

}  // namespace sim
