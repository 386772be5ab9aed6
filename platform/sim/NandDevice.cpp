/*
 * Builds NAND device configurations and checks them for consistency. Problem() returns the first
 * fault it finds as text, or an empty string when the configuration holds together. It checks
 * geometry first, because the later spare-area, block and page limits are taken from those
 * figures.
 */
#include "sim/NandDevice.h"

namespace sim {

// The mark is confined to a byte range of the spare area; with wholePage false, Problem() checks
// that range against the spare size.
BadBlockMark BadBlockMark::InSpare(u32 spareOffset, u32 length) {
  BadBlockMark mark;
  mark.firstPages = 1;
  mark.lastPages = 0;
  mark.wholePage = false;
  mark.spareOffset = spareOffset;
  mark.length = length;
  return mark;
}

NandConfig NandConfig::Default() {
  NandConfig config;
  config.idBytes = {0xAD, 0xBC, 0x10, 0x95, 0x44};
  return config;
}

namespace {

std::string GeometryProblem(const NandGeometry& g) {
  if (g.dataWidth != 8 && g.dataWidth != 16) return "data width must be 8 or 16";
  // The width test above must come first, as the bus word size divides here. A spare area of zero
  // bytes passes, an empty main area does not.
  if (g.mainBytes == 0 || g.mainBytes % g.BusBytes() != 0 || g.spareBytes % g.BusBytes() != 0)
    return "page areas must be whole bus words";
  if (g.pagesPerBlock == 0 || g.blocksPerDie == 0) return "a die needs blocks and pages";
  if (g.dies < 1 || g.dies > 16) return "a package has 1 to 16 dies";
  if (g.columnCycles < 1 || g.columnCycles > 2 || g.rowCycles < 2 || g.rowCycles > 3)
    return "1-2 column and 2-3 row cycles";
  // Two row cycles address 65536 pages: 64 pages in each of 1024 blocks just fits, 1025 blocks is
  // refused. The product is widened to 64 bits before multiplying so that it cannot wrap.
  if (static_cast<u64>(g.pagesPerBlock) * g.Blocks() > (1ull << (8 * g.rowCycles)))
    return "the row cycles cannot reach every page";
  return "";
}

bool BlockInRange(u32 block, const NandGeometry& g) { return block < g.Blocks(); }

std::string FaultProblem(const NandConfig& c) {
  const NandGeometry& g = c.geometry;
  for (u32 block : c.factoryBadBlocks)
    if (!BlockInRange(block, g)) return "factory bad block out of range";
  for (const ProgramFault& f : c.faults.programFails)
    if (!BlockInRange(f.block, g)) return "program fault out of range";
  for (u32 block : c.faults.eraseFails)
    if (!BlockInRange(block, g)) return "erase fault out of range";
  for (const BitFlip& f : c.faults.bitFlips)
    if (!BlockInRange(f.block, g) || f.page >= g.pagesPerBlock || f.byteOffset >= g.PageBytes() || f.bit > 7)
      return "bit flip out of range";
  // The wildcards are exempt from the range tests, but the die must always be a real one.
  for (const StuckBusy& f : c.faults.stuckBusy)
    if (f.die >= g.dies || (f.block != kAnyBlock && !BlockInRange(f.block, g)) ||
        (f.page != kAnyPage && f.page >= g.pagesPerBlock))
      return "stuck-busy fault out of range";
  for (const GrowBad& f : c.faults.growBad)
    if (!BlockInRange(f.block, g)) return "grow-bad block out of range";
  for (const NandOtpPage& p : c.otp.pages)
    if (!BlockInRange(p.block, g) || p.page >= g.pagesPerBlock) return "OTP page out of range";
  return "";
}

}  // namespace

std::string NandConfig::Problem() const {
  std::string problem = GeometryProblem(geometry);
  if (!problem.empty()) return problem;
  if (idBytes.size() < 2) return "a device answers at least maker and device ID";
  if (programsPerPage == 0) return "a page takes at least one program";
  // A mark may end exactly at the last spare byte.
  if (!badMark.wholePage && badMark.spareOffset + badMark.length > geometry.spareBytes)
    return "bad-block mark outside the spare area";
  return FaultProblem(*this);
}

}  // namespace sim
