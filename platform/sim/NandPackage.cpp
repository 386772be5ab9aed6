/*
 * Joins the dies into one socket: it passes bus cycles to the dies whose chip enable is active,
 * keeps the shared clock and cycle counts, and maps device blocks to a die and its own block for
 * inspection. Bulk transfers first hand a lone selected die the longest plain run, then fall back
 * to single cycles. Inspection reaches the page store directly, after settling held cycles, so it
 * takes no device time and changes no command state.
 */
#include "sim/NandPackage.h"

#include <algorithm>
#include <ostream>
#include <stdexcept>

namespace sim {

namespace {

// Hands its argument through so that it can run in the initializer list, where a bad configuration
// throws before any die is sized from it.
const NandConfig& Checked(const NandConfig& config) {
  const std::string problem = config.Problem();
  if (!problem.empty()) throw std::invalid_argument("NAND configuration: " + problem);
  return config;
}

}  // namespace

NandPackage::NandPackage(NandConfig config, std::shared_ptr<PagePool> pool)
    : m_config(Checked(config)), m_pool(std::move(pool)) {
  // The dies keep references, so they get m_config and not the parameter, which ends with the
  // constructor.
  for (u32 die = 0; die < m_config.geometry.dies; ++die)
    m_dies.push_back(std::make_unique<NandDie>(die, m_config, *m_pool, m_state));
  // Needs the dies in place, since marking looks the block up in m_dies.
  for (u32 block : m_config.factoryBadBlocks) MarkBlockBad(block);
}

// --- the socket's pins ---

void NandPackage::SetChipEnable(u32 die, bool active) {
  if (die >= m_dies.size()) return;  // a line with no die on it
  const u32 bit = 1u << die;
  m_enabledMask = active ? m_enabledMask | bit : m_enabledMask & ~bit;
  // Rebuilt in die order from the mask, so that bus cycles need not scan it. Several dies may be
  // selected together: mask 0b101 selects dies 0 and 2.
  m_selected.clear();
  for (u32 d = 0; d < m_dies.size(); ++d)
    if (m_enabledMask & (1u << d)) m_selected.push_back(m_dies[d].get());
}

void NandPackage::WriteCycle(bool cle, bool ale, u16 data) {
  // Time passes even when nothing answers.
  m_state.nowNs += m_config.timings.cycleNs;
  if (!Answering()) return;
  NandStats& stats = m_state.stats;
  if (cle && ale) {
    m_state.log.Flag("bus: CLE and ALE both high");
  } else if (cle) {
    // Counts bus cycles, not deliveries: a command sent to three selected dies adds one.
    ++stats.commandCycles;
    for (NandDie* die : m_selected) die->Command(static_cast<u8>(data));
  } else if (ale) {
    ++stats.addressCycles;
    for (NandDie* die : m_selected) die->Address(static_cast<u8>(data));
  } else {
    ++stats.dataInCycles;
    for (NandDie* die : m_selected) die->DataIn(data);
  }
}

u16 NandPackage::ReadCycle() {
  m_state.nowNs += m_config.timings.cycleNs;
  if (!Answering() || m_selected.empty()) return Floating();
  ++m_state.stats.dataOutCycles;
  if (m_selected.size() == 1) return m_selected.front()->DataOut();
  m_state.log.Flag("bus: read with " + std::to_string(m_selected.size()) + " dies selected");
  // Several dies driving the bus are modelled as a wired AND, and each one still advances its own
  // output. A busy status 0x80 and a ready status 0xE0 read together as 0x80.
  u16 lines = 0xFFFF;
  for (NandDie* die : m_selected) lines &= die->DataOut();
  return lines;
}

// One die selected: the die takes what it can as plain page-register traffic in one go, the rest goes word
// by word, so time, counts and protocol notes come out as they would cycle by cycle.
void NandPackage::WriteData(const u16* words, u32 count) {
  u32 done = 0;
  if (Answering() && m_selected.size() == 1) {
    done = m_selected.front()->DataInRun(words, count);
    // The die does not touch the clock or the cycle counts for a run, so they are added here; the
    // remaining words must not be included.
    m_state.nowNs += u64{done} * m_config.timings.cycleNs;
    m_state.stats.dataInCycles += done;
  }
  SocketDevice::WriteData(words + done, count - done);
}

void NandPackage::ReadData(u16* words, u32 count) { TakeData(words, count); }

void NandPackage::SkipData(u32 count) { TakeData(nullptr, count); }

// Shared by reading and skipping, so both cost the same time and move the die's column equally; a
// null words only drops the values.
void NandPackage::TakeData(u16* words, u32 count) {
  u32 done = 0;
  if (Answering() && m_selected.size() == 1) {
    done = m_selected.front()->DataOutRun(words, count);
    m_state.nowNs += u64{done} * m_config.timings.cycleNs;
    m_state.stats.dataOutCycles += done;
  }
  for (; done < count; ++done) {
    // Called even when the word is dropped, since the cycle itself has effects: it may count as a
    // status poll or add a protocol note.
    const u16 word = ReadCycle();
    if (words != nullptr) words[done] = word;
  }
}

// A package with no die answering reads floating lines; a lone die hands out its plain data output.
u32 NandPackage::PeekData(u16* words, u32 count, u32 stride) {
  if (!Answering() || m_selected.empty()) {
    for (u32 k = 0; k < count; ++k) words[k * stride] = Floating();
    return count;
  }
  // Returns 0 with several dies selected, as their combined output exists only through ReadCycle.
  // No clock, count or column changes here.
  return m_selected.size() == 1 ? m_selected.front()->PeekOutRun(words, count, stride) : 0;
}

bool NandPackage::Ready() {
  if (!Answering()) return true;
  bool ready = true;
  // No early exit: each selected die must see its poll, or the later ones would stay busy for
  // longer. With none selected the result is ready.
  for (NandDie* die : m_selected)
    if (!die->PollReady()) ready = false;
  return ready;
}

void NandPackage::PowerSet(bool on) {
  if (!on)
    for (auto& die : m_dies) die->PowerOff();
  m_powered = on;
}

// --- inspection ---

u32 NandPackage::DieIndex(u32 block, u32 page) const {
  const NandGeometry& g = m_config.geometry;
  if (block >= g.Blocks() || page >= g.pagesPerBlock)
    throw std::out_of_range("no page " + std::to_string(page) + " in block " + std::to_string(block));
  return block / g.blocksPerDie;
}

namespace {

std::vector<u8> Bytes(const PageRef& content, u32 size) {
  if (!content) return std::vector<u8>(size, 0xFF);
  return std::vector<u8>(content->Bytes(), content->Bytes() + size);
}

}  // namespace

// Shows the stored content, without the injected bit flips a bus read would return.
std::vector<u8> NandPackage::ReadPageRaw(u32 block, u32 page) const {
  SettleHeldCycles();
  return Bytes(m_dies[DieIndex(block, page)]->Page(DieBlock(block), page), m_config.geometry.PageBytes());
}

void NandPackage::WritePageRaw(u32 block, u32 page, const std::vector<u8>& bytes) {
  SettleHeldCycles();
  const u32 size = m_config.geometry.PageBytes();
  if (bytes.size() > size) throw std::out_of_range("more bytes than a page holds");
  // Shorter input is padded with 0xFF. The page is replaced outright, so unlike a program this can
  // turn 0 bits back to 1.
  std::vector<u8> content(size, 0xFF);
  std::copy(bytes.begin(), bytes.end(), content.begin());
  m_dies[DieIndex(block, page)]->PutPage(DieBlock(block), page, m_pool->Intern(content.data(), size), true);
}

bool NandPackage::IsPageErased(u32 block, u32 page) const {
  SettleHeldCycles();
  // Decided by the missing page reference, not by comparing bytes.
  return !m_dies[DieIndex(block, page)]->Page(DieBlock(block), page);
}

bool NandPackage::IsBlockErased(u32 block) const {
  // A bad-block mark is stored content too, so a marked block does not count as erased.
  for (u32 page = 0; page < m_config.geometry.pagesPerBlock; ++page)
    if (!IsPageErased(block, page)) return false;
  return true;
}

std::vector<PageId> NandPackage::NonErasedPages() const {
  std::vector<PageId> pages;
  const NandGeometry& g = m_config.geometry;
  for (u32 block = 0; block < g.Blocks(); ++block)
    for (u32 page = 0; page < g.pagesPerBlock; ++page)
      if (!IsPageErased(block, page)) pages.push_back({block, page});
  return pages;
}

void NandPackage::DumpRaw(std::ostream& out) const {
  SettleHeldCycles();
  const NandGeometry& g = m_config.geometry;
  // One shared 0xFF page stands in for each erased one, so the output has no gaps and offsets can
  // be computed. In the default geometry block 1 page 0 starts at 64 x 2,112 = 135,168.
  const std::vector<char> erased(g.PageBytes(), static_cast<char>(0xFF));
  for (u32 block = 0; block < g.Blocks(); ++block) {
    for (u32 page = 0; page < g.pagesPerBlock; ++page) {
      const PageRef& content = m_dies[DieIndex(block, page)]->Page(DieBlock(block), page);
      const char* bytes = content ? reinterpret_cast<const char*>(content->Bytes()) : erased.data();
      out.write(bytes, static_cast<std::streamsize>(g.PageBytes()));
    }
  }
}

std::vector<u8> NandPackage::ReadOtpRaw(u32 block, u32 page) const {
  SettleHeldCycles();
  const NandDie& die = *m_dies[DieIndex(block, page)];
  // Asked first so that a page without OTP gets this message. The die need not be in OTP mode.
  if (!die.HasOtpPage(DieBlock(block), page))
    throw std::out_of_range("no OTP page " + std::to_string(page) + " in block " + std::to_string(block));
  return Bytes(die.OtpPage(DieBlock(block), page), m_config.geometry.PageBytes());
}

void NandPackage::MarkBlockBad(u32 block) {
  SettleHeldCycles();
  // Page 0 only serves to find the die and check the block's range; the mark configuration decides
  // which pages change.
  m_dies[DieIndex(block, 0)]->ApplyBadMark(DieBlock(block));
}

}  // namespace sim
