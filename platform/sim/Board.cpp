#include "sim/Board.h"

#include <cstdio>

namespace sim {
namespace {
constexpr u32 kBootFlashBase = 0xFE000001u;  // valid bit set
constexpr u32 kBootFlashOption = 0xFE000D34u;
constexpr u32 kFpgaBaseValid = FpgaMap::kBase | 1u;
constexpr u32 kFpgaOptionCs3 = 0xFFFF0734u;  // 3 wait states
constexpr u32 kFpgaOptionCs0 = 0xFFFF0754u;  // 5 wait states
constexpr u32 kStandardFpgaVersion = 0x0010;

std::string Hex(u32 v) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%08X", v);
  return text;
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

Board::Board(BoardType type) : m_mc(type) {
  for (u32 addr : {FpgaMap::kGangPort, FpgaMap::kReadPort, FpgaMap::kComparePort, FpgaMap::kScopeReg,
                   FpgaMap::kCompareMask})
    AddCell(addr, 16);
  for (u32 index = 0; index < FpgaMap::kIndexCount; ++index)
    if (FpgaMap::RegWidth(index) != 0) AddCell(FpgaMap::RegAddr(index), FpgaMap::RegWidth(index));
  PokeReg(FpgaMap::kVersion, kStandardFpgaVersion);
}

void Board::AddCell(u32 addr, u32 width, u32 value) { m_cells[addr] = Cell{width, value}; }

Board::Cell& Board::CellAt(u32 addr, u32 width, const char* access) {
  auto it = m_cells.find(addr);
  if (it == m_cells.end()) throw hw::BusFault(std::string(access) + " of undecoded address " + Hex(addr));
  if (it->second.width != width)
    throw hw::BusFault(std::string(access) + " of " + std::to_string(it->second.width) + "-bit register " + Hex(addr));
  ++m_accesses;
  return it->second;
}

u16 Board::Read16(u32 addr) { return static_cast<u16>(CellAt(addr, 16, "16-bit read").value); }
void Board::Write16(u32 addr, u16 value) { CellAt(addr, 16, "16-bit write").value = value; }

u32 Board::Read32(u32 addr) {
  if (m_mc.Decodes(addr)) return m_mc.Read(addr);
  return CellAt(addr, 32, "32-bit read").value;
}

void Board::Write32(u32 addr, u32 value) {
  if (m_mc.Decodes(addr)) return m_mc.Write(addr, value);
  CellAt(addr, 32, "32-bit write").value = value;
}

u32 Board::ReadSpr(u32 spr) {
  if (spr == hw::kSprImmr) return MemoryController::kImmr | 0x0030;  // part number in the low half
  throw hw::BusFault("read of unknown special-purpose register " + std::to_string(spr));
}

u32 Board::Peek(u32 addr) const {
  if (m_mc.Decodes(addr)) return m_mc.Read(addr);
  auto it = m_cells.find(addr);
  if (it == m_cells.end()) throw hw::BusFault("peek of undecoded address " + Hex(addr));
  return it->second.value;
}

void Board::Poke(u32 addr, u32 value) {
  if (m_mc.Decodes(addr)) return m_mc.Write(addr, value);
  auto it = m_cells.find(addr);
  if (it == m_cells.end()) throw hw::BusFault("poke of undecoded address " + Hex(addr));
  it->second.value = it->second.width == 16 ? (value & 0xFFFF) : value;
}

u8 Board::ActiveDuts() const {
  return static_cast<u8>((PeekReg(FpgaMap::kSocketCtrl) >> FpgaMap::kActiveDutShift) & 0xF);
}

void Board::SetDutActive(int dut, bool active) {
  const u32 bit = 1u << (FpgaMap::kActiveDutShift + dut);
  const u32 ctrl = PeekReg(FpgaMap::kSocketCtrl);
  PokeReg(FpgaMap::kSocketCtrl, active ? (ctrl | bit) : (ctrl & ~bit));
}

}  // namespace sim
