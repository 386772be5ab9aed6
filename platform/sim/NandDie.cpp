/*
 * Turns bus cycles into array operations: a command cycle sets a phase, address cycles collect in
 * m_addr until AddressComplete acts on them, and page data passes through one page register in
 * both directions. A read copies an array or OTP page into that register; a program ANDs the
 * register with the stored page and stores the result. Reads, programs, erases and resets end in
 * StartBusy, and busy is measured in polls rather than time: PollReady, reached from R/B# samples
 * and status reads, counts it down and then moves the shared clock. Protocol errors go to the
 * shared log and do not throw.
 */
#include "sim/NandDie.h"

#include <algorithm>
#include <cstdio>

#include "NandCommands.h"
#include "hw/ByteOrder.h"

namespace sim {

namespace {

constexpr u8 kCmdReset = nand::kCmdReset;
constexpr u8 kCmdReadId = nand::kCmdReadId;
constexpr u8 kCmdStatus = nand::kCmdReadStatus;
constexpr u8 kCmdRead = nand::kCmdRead;
constexpr u8 kCmdReadConfirm = nand::kCmdReadConfirm;
constexpr u8 kCmdReadSpare = nand::kCmdReadSpare;
constexpr u8 kCmdProgram = nand::kCmdProgram;
constexpr u8 kCmdProgramConfirm = nand::kCmdProgramConfirm;
constexpr u8 kCmdErase = nand::kCmdEraseSetup;
constexpr u8 kCmdEraseConfirm = nand::kCmdEraseConfirm;

constexpr u16 kStatusNotProtected = 0x80;
constexpr u16 kStatusReady = 0x60;  // ready and array ready
constexpr u16 kStatusFail = 0x01;

std::string Hex(u32 value) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%02X", value);
  return text;
}

}  // namespace

// Past kKept entries only the count grows, so Count can exceed the size of Entries.
void ProtocolLog::Flag(const std::string& what) {
  if (m_entries.size() < kKept) m_entries.push_back(what);
  ++m_count;
}

void ProtocolLog::Clear() {
  m_entries.clear();
  m_count = 0;
}

// The die keeps references to config, pool and state, so all three must outlive it. m_reg points
// into m_register, whose size must therefore stay fixed: the code refills the register and never
// resizes it.
NandDie::NandDie(u32 index, const NandConfig& config, PagePool& pool, PackageState& state)
    : m_index(index),
      m_config(config),
      m_geometry(config.geometry),
      m_pool(pool),
      m_state(state),
      m_firstBlock(index * config.geometry.blocksPerDie),
      m_units(config.geometry.PageUnits()),
      m_pageBytes(config.geometry.PageBytes()),
      m_wide(config.geometry.dataWidth == 16),
      m_pages(static_cast<std::size_t>(config.geometry.blocksPerDie) * config.geometry.pagesPerBlock),
      m_programs(m_pages.size(), 0),
      m_eraseCounts(config.geometry.blocksPerDie, 0),
      m_register(m_pageBytes, 0xFF),
      m_reg(m_register.data()) {
  // OTP pages are keyed by the die's own page index. With 4,096 blocks of 64 pages per die, device
  // block 4097 page 3 belongs to die 1 under key 1 x 64 + 3 = 67. A null reference means not yet
  // programmed.
  for (const NandOtpPage& otp : config.otp.pages)
    if (otp.block / m_geometry.blocksPerDie == index)
      m_otpPages[(otp.block - m_firstBlock) * m_geometry.pagesPerBlock + otp.page] = nullptr;
}

void NandDie::Flag(const std::string& what) { m_state.log.Flag("die " + std::to_string(m_index) + ": " + what); }

// --- commands ---

void NandDie::Command(u8 cmd) {
  // This comes before the busy check, so the command that commits the data already meets a busy
  // die. With 2 program polls a status read still gets through, while a read command is flagged
  // and dropped.
  if (m_phase == Phase::ProgramData && m_otp && !m_config.otp.programConfirm) CommitProgram();
  if (Busy() && cmd != kCmdStatus && cmd != kCmdReset) {
    Flag("command " + Hex(cmd) + " while busy");
    return;
  }
  // Commands dropped as busy never get here, so they do not advance the OTP entry sequence.
  if (TakeOtpEntry(cmd)) return;
  switch (cmd) {
    case kCmdReset:
      Reset();
      return;
    case kCmdStatus:
      // A status read also ends a pending address or data phase; a bare read command afterwards
      // switches the output back to the page register.
      m_phase = Phase::Idle;
      m_output = Output::Status;
      return;
    case kCmdReadId:
      Begin(Phase::IdAddress, 1);
      return;
    case kCmdRead:
      BeginRead(false);
      return;
    case kCmdProgram:
      BeginProgram();
      return;
    case kCmdErase:
      Begin(Phase::EraseAddress, m_geometry.rowCycles);
      return;
    case kCmdEraseConfirm:
      EraseConfirm();
      return;
    default:
      break;
  }
  // The confirm codes depend on the mode: in OTP mode they come from the OTP configuration, so a
  // confirm that works on the array may be an unknown command there.
  const NandOtp& otp = m_config.otp;
  if (cmd == kCmdReadSpare && !m_geometry.twoCycleRead)
    BeginRead(true);
  else if (m_otp ? otp.readConfirm && cmd == otp.readConfirmCmd : m_geometry.twoCycleRead && cmd == kCmdReadConfirm)
    ReadConfirm();
  else if (m_otp ? otp.programConfirm && cmd == otp.programConfirmCmd : cmd == kCmdProgramConfirm)
    ProgramConfirm();
  else
    Flag("unknown command " + Hex(cmd));
}

// Tells TakeOtpEntry whether a step of the entry sequence also has a meaning of its own and must
// still be carried out.
bool NandDie::IsBasicCommand(u8 cmd) const {
  switch (cmd) {
    case kCmdReset:
    case kCmdReadId:
    case kCmdStatus:
    case kCmdRead:
    case kCmdProgram:
    case kCmdProgramConfirm:
    case kCmdErase:
    case kCmdEraseConfirm:
      return true;
    case kCmdReadConfirm:
      return m_geometry.twoCycleRead;
    case kCmdReadSpare:
      return !m_geometry.twoCycleRead;
    default:
      return false;
  }
}

// Follows the OTP entry sequence; true when the command was only a step of it.
bool NandDie::TakeOtpEntry(u8 cmd) {
  const std::vector<u8>& entry = m_config.otp.entryCommands;
  if (entry.empty()) return false;
  // A mismatch may itself be the first step of a new attempt. For a sequence a, b, c of distinct
  // codes, the input a, a, b, c still enters OTP mode, because the second a sets the progress back
  // to 1 instead of 0.
  if (cmd == entry[m_otpProgress])
    ++m_otpProgress;
  else
    m_otpProgress = cmd == entry[0] ? 1 : 0;
  if (m_otpProgress == 0) return false;
  // Going back to 0 on completion also keeps the index into entry within range for the next
  // command.
  if (m_otpProgress == entry.size()) {
    m_otpProgress = 0;
    m_otp = true;
  }
  return !IsBasicCommand(cmd);
}

void NandDie::Begin(Phase phase, u32 cycles) {
  m_phase = phase;
  m_addrNeeded = cycles;
  m_addrCount = 0;
}

// A bare read command (no address following) returns to data output where it left off.
void NandDie::BeginRead(bool spareArea) {
  Begin(Phase::ReadAddress, m_geometry.columnCycles + m_geometry.rowCycles);
  m_spareArea = spareArea;
  // Output is selected but the phase is still ReadAddress, so the first data cycle after a bare
  // read command goes through DataOutOther, which restores Idle. m_column is not touched here;
  // that is how output resumes at the old position.
  m_output = Output::Data;
}

void NandDie::BeginProgram() {
  Begin(Phase::ProgramAddress, m_geometry.columnCycles + m_geometry.rowCycles);
  // A spare-area read may have left this set, and Decode would then shift the program's column by
  // the main area.
  m_spareArea = false;
  // Columns that receive no data stay 0xFF, which changes no bits when StoreProgram ANDs the
  // register with the page.
  std::fill(m_register.begin(), m_register.end(), 0xFF);
  m_overrun = false;
}

// --- address ---

void NandDie::Address(u8 value) {
  if (Busy()) {
    Flag("address cycle while busy");
    return;
  }
  const bool takesAddress = m_phase == Phase::IdAddress || m_phase == Phase::ReadAddress ||
                            m_phase == Phase::ProgramAddress || m_phase == Phase::EraseAddress;
  // The count is checked as well as the phase because a read awaiting its confirm and an erase
  // set-up keep their phase after the last address cycle. A further cycle would otherwise write
  // past the needed bytes of m_addr, which holds five.
  if (!takesAddress || m_addrCount >= m_addrNeeded) {
    Flag("address cycle " + Hex(value) + " without a command that takes one");
    return;
  }
  m_addr[m_addrCount++] = value;
  if (m_addrCount == m_addrNeeded) AddressComplete();
}

void NandDie::AddressComplete() {
  switch (m_phase) {
    case Phase::IdAddress:
      // Another address is only noted; the ID bytes are output all the same.
      if (m_addr[0] != 0x00) Flag("read ID address " + Hex(m_addr[0]) + " not supported");
      m_phase = Phase::Idle;
      m_output = Output::Id;
      m_idIndex = 0;
      ++m_idReads;
      // With a period of 3, the 3rd, 6th and 9th ID reads answer inverted.
      m_idInverted = m_config.faults.unstableIdPeriod != 0 && m_idReads % m_config.faults.unstableIdPeriod == 0;
      return;
    case Phase::ReadAddress:
      m_target = Decode(true);
      // Without a confirm the read starts here. With one, the phase stays ReadAddress with a full
      // address count, the state ReadConfirm looks for.
      if (!(m_otp ? m_config.otp.readConfirm : m_geometry.twoCycleRead)) LoadPage();
      return;
    case Phase::ProgramAddress:
      m_target = Decode(true);
      m_column = m_target.column;
      m_phase = Phase::ProgramData;
      return;
    default:  // the erase waits for its confirm
      return;
  }
}

// Address bytes arrive low byte first, column before row. In the default geometry column bytes
// 0x00, 0x04 give 1,024, the first spare word, and row bytes 0x42, 0x01, 0x00 give row 322, which
// is block 5, page 2. An out-of-range address yields an invalid target, so the operation still
// goes busy but touches no page.
NandDie::Target NandDie::Decode(bool withColumn) {
  Target target;
  u32 at = 0;
  if (withColumn) {
    for (u32 i = 0; i < m_geometry.columnCycles; ++i) target.column |= static_cast<u32>(m_addr[at++]) << (8 * i);
    if (m_spareArea) target.column += m_geometry.MainUnits();
  }
  u32 row = 0;
  for (u32 i = 0; i < m_geometry.rowCycles; ++i) row |= static_cast<u32>(m_addr[at++]) << (8 * i);
  target.valid = DecodeRow(row, target);
  if (target.column >= m_units) {
    Flag("column " + std::to_string(target.column) + " out of range");
    target.valid = false;
  }
  return target;
}

bool NandDie::DecodeRow(u32 row, Target& target) {
  u32 block = row / m_geometry.pagesPerBlock;
  target.page = row % m_geometry.pagesPerBlock;
  // When rows count across the package, a block below this die's first one is mapped to
  // blocksPerDie, which fails the range check below. For die 1 with 4,096 blocks per die, block
  // 4100 becomes 4 and block 10 becomes 4,096.
  if (!m_geometry.dieRelativeRows) block = block >= m_firstBlock ? block - m_firstBlock : m_geometry.blocksPerDie;
  target.block = block;
  const bool inRange = m_otp ? HasOtpPage(block, target.page) : block < m_geometry.blocksPerDie;
  if (!inRange) Flag(m_otp ? "no OTP page at row " + Hex(row) : "row " + Hex(row) + " out of range");
  return inRange;
}

PageRef* NandDie::TargetSlot() {
  if (!m_target.valid) return nullptr;
  // The result of find is used unchecked, so m_target must have been decoded in the mode now in
  // force: in OTP mode DecodeRow marks a row valid only if HasOtpPage finds it.
  return m_otp ? &m_otpPages.find(TargetIndex())->second : &m_pages[TargetIndex()];
}

// --- read ---

void NandDie::ReadConfirm() {
  if (m_phase != Phase::ReadAddress || (m_addrCount != 0 && m_addrCount != m_addrNeeded)) {
    Flag("read confirm without a read address");
    return;
  }
  // Right after a bare read command the page register already holds the page: nothing to load.
  if (m_addrCount == m_addrNeeded) LoadPage();
  m_phase = Phase::Idle;
}

// A null slot, whether from an erased page or an invalid target, loads as all 0xFF. Loading also
// clears the fail bit of an earlier program or erase.
void NandDie::LoadPage() {
  m_phase = Phase::Idle;
  m_output = Output::Data;
  m_column = m_target.column;
  m_failed = false;
  const PageRef* slot = TargetSlot();
  if (slot && *slot)
    std::copy((*slot)->Bytes(), (*slot)->Bytes() + m_pageBytes, m_register.begin());
  else
    std::fill(m_register.begin(), m_register.end(), 0xFF);
  // The flips go into the register, not the stored page, so each load starts from the true content
  // and shows the same errors. OTP reads are left out.
  if (m_target.valid && !m_otp) ApplyBitFlips(m_target.block, m_target.page);
  ++m_state.stats.pageReads;
  StartBusy(NandOp::Read, m_target.block, m_config.busyPolls.read, m_config.timings.readNs);
}

void NandDie::ApplyBitFlips(u32 block, u32 page) {
  // Two identical entries cancel each other, since the bit is toggled.
  for (const BitFlip& flip : m_config.faults.bitFlips)
    if (flip.block == DeviceBlock(block) && flip.page == page) m_register[flip.byteOffset] ^= 1u << flip.bit;
}

// --- program ---

u32 NandDie::DataInRun(const u16* words, u32 count) {
  // This check also guarantees m_column < m_units, so the subtraction below cannot wrap. With
  // 1,056 columns, column 1,000 and 100 words offered, 56 are taken.
  if (!PlainDataIn()) return 0;
  const u32 run = std::min(count, m_units - m_column);
  u8* const at = m_reg + (m_wide ? 2 : 1) * m_column;
  if (m_wide)
    hw::StoreBE16Run(at, words, run);
  else
    for (u32 k = 0; k < run; ++k) at[k] = static_cast<u8>(words[k]);
  m_column += run;
  return run;
}

// Data input past the page end, or a data cycle nothing takes (ignored, as a device does).
void NandDie::DataInOther() {
  if (m_phase != Phase::ProgramData) return;
  // One note per program: m_overrun stays set until BeginProgram clears it.
  if (!m_overrun) Flag("data input past the page end");
  m_overrun = true;
}

void NandDie::ProgramConfirm() {
  if (m_phase != Phase::ProgramData) {
    Flag("program confirm without a program set-up");
    return;
  }
  CommitProgram();
}

void NandDie::CommitProgram() {
  m_phase = Phase::Idle;
  // Cleared before the store, which sets it again if the program fails.
  m_failed = false;
  if (PageRef* slot = TargetSlot()) StoreProgram(*slot, m_otp ? nullptr : &m_programs[TargetIndex()]);
  ++m_state.stats.pagePrograms;
  StartBusy(NandOp::Program, m_target.block, m_config.busyPolls.program, m_config.timings.programNs);
}

// Bits only go from 1 to 0. A failing program leaves the page partly programmed: the first byte that should
// have changed keeps its old value, so a verify finds it.
void NandDie::StoreProgram(PageRef& slot, u8* programs) {
  if (programs) {
    // The count includes the current program, so with a limit of 4 the fifth one is flagged. It is
    // still carried out.
    CountProgram(*programs);
    if (*programs > m_config.programsPerPage)
      Flag("block " + std::to_string(m_target.block) + " page " + std::to_string(m_target.page) + " programmed " +
           std::to_string(*programs) + " times since its erase");
  }
  // old points into the buffer that slot refers to, so slot must be replaced last.
  const u8* old = slot ? slot->Bytes() : nullptr;
  if (old)
    for (u32 i = 0; i < m_pageBytes; ++i) m_register[i] &= old[i];
  if (!m_otp && ProgramFails(m_target.block, m_target.page)) {
    m_failed = true;
    for (u32 i = 0; i < m_pageBytes; ++i) {
      // On an erased page with data starting 0x12, 0x34, byte 0 stays 0xFF and byte 1 becomes
      // 0x34. If the data would change nothing, only the status shows the failure.
      const u8 before = old ? old[i] : 0xFF;
      if (m_register[i] != before) {
        m_register[i] = before;
        break;
      }
    }
  }
  // Page buffers are shared, so the result is interned as new content instead of being written
  // over the old buffer.
  slot = m_pool.Intern(m_register.data(), m_pageBytes);
}

void NandDie::CountProgram(u8& programs) {
  // Stops at 255; wrapping to 0 would make an overprogrammed page look fresh.
  if (programs < 0xFF) ++programs;
}

bool NandDie::ProgramFails(u32 block, u32 page) const {
  for (const ProgramFault& fault : m_config.faults.programFails)
    if (fault.block == DeviceBlock(block) && (fault.page == kAnyPage || fault.page == page)) return true;
  return false;
}

// --- erase ---

void NandDie::EraseConfirm() {
  if (m_phase != Phase::EraseAddress || m_addrCount != m_addrNeeded) {
    Flag("erase confirm without an erase set-up");
    return;
  }
  m_phase = Phase::Idle;
  m_failed = false;
  // Only the row is sent for an erase, and its page part is ignored: row 322 erases all 64 pages
  // of block 5. The result stays local, leaving m_target as it was.
  const Target target = Decode(false);
  if (m_otp)
    Flag("erase in OTP mode");
  else if (target.valid)
    EraseBlock(target.block);
  // A rejected erase is counted and goes busy too.
  ++m_state.stats.blockErases;
  StartBusy(NandOp::Erase, target.block, m_config.busyPolls.erase, m_config.timings.eraseNs);
}

// A failing erase leaves the block as it was.
void NandDie::EraseBlock(u32 block) {
  if (EraseFails(block)) {
    m_failed = true;
    return;
  }
  const u32 first = block * m_geometry.pagesPerBlock;
  // Null references stand for erased pages, and zeroed program counts allow the full number of
  // partial programs again.
  std::fill(m_pages.begin() + first, m_pages.begin() + first + m_geometry.pagesPerBlock, nullptr);
  std::fill(m_programs.begin() + first, m_programs.begin() + first + m_geometry.pagesPerBlock, 0);
  // Must follow the clearing above, which would wipe the marks that CountErase may set.
  CountErase(block);
}

void NandDie::CountErase(u32 block) {
  ++m_eraseCounts[block];
  // The test is "at least", so with afterErases 2 the marks appear after the second erase and are
  // put back after each later one.
  for (const GrowBad& grow : m_config.faults.growBad)
    if (grow.block == DeviceBlock(block) && m_eraseCounts[block] >= grow.afterErases) ApplyBadMark(block);
}

bool NandDie::EraseFails(u32 block) const {
  const std::vector<u32>& fails = m_config.faults.eraseFails;
  return std::find(fails.begin(), fails.end(), DeviceBlock(block)) != fails.end();
}

// --- reset, busy, power ---

void NandDie::Reset() {
  m_phase = Phase::Idle;
  m_output = Output::None;
  m_otp = false;
  m_otpProgress = 0;
  m_failed = false;
  ++m_state.stats.resets;
  StartBusy(NandOp::Reset, kAnyBlock, m_config.busyPolls.reset, m_config.timings.resetNs);
}

// With 2 polls, the first two samples see the die busy and the third sees it ready; the second one
// moves the clock to the end of the operation. With 0 polls no sample would do that, so EndBusy is
// called at once, unless the die is stuck.
void NandDie::StartBusy(NandOp op, u32 block, u32 polls, u32 ns) {
  m_busyPolls = polls;
  m_busyUntilNs = m_state.nowNs + ns;
  m_stuck = m_stuck || StuckAfter(op, block);
  if (polls == 0 && !m_stuck) EndBusy();
}

// Bus cycles may already have carried the clock past the end of the operation, and it must not run
// backwards.
void NandDie::EndBusy() { m_state.nowNs = std::max(m_state.nowNs, m_busyUntilNs); }

// Reads and programs address m_target's page; an erase the whole block.
bool NandDie::StuckAfter(NandOp op, u32 block) const {
  const bool pageAddressed = op == NandOp::Read || op == NandOp::Program;
  for (const StuckBusy& stuck : m_config.faults.stuckBusy) {
    // A reset passes kAnyBlock and matches only faults without a block. The extra test keeps
    // DeviceBlock from wrapping: on die 1 with 4,096 blocks per die, 4,096 + 0xFFFFFFFF would come
    // out as block 4095.
    const bool blockHit = stuck.block == kAnyBlock || (block != kAnyBlock && stuck.block == DeviceBlock(block));
    const bool pageHit = stuck.page == kAnyPage || op == NandOp::Erase || (pageAddressed && stuck.page == m_target.page);
    if (stuck.die == m_index && (!stuck.op || *stuck.op == op) && blockHit && pageHit) return true;
  }
  return false;
}

bool NandDie::PollReady() {
  if (m_stuck) return false;
  if (m_busyPolls == 0) return true;
  if (--m_busyPolls == 0) EndBusy();
  return false;
}

// Drops volatile state only and is the one place that frees a stuck die. The array, OTP pages,
// program and erase counts and the ID read counter survive.
void NandDie::PowerOff() {
  m_phase = Phase::Idle;
  m_output = Output::None;
  m_otp = false;
  m_otpProgress = 0;
  m_busyPolls = 0;
  m_stuck = false;
  m_failed = false;
  std::fill(m_register.begin(), m_register.end(), 0xFF);
}

// --- data output ---

u32 NandDie::DataOutRun(u16* words, u32 count) {
  // With no destination the words are only counted; the column moves the same distance either way.
  const u32 run = words != nullptr ? PeekOutRun(words, count) : PlainOutRun(count);
  m_column += run;
  return run;
}

u32 NandDie::PlainOutRun(u32 count) const { return PlainDataOut() ? std::min(count, m_units - m_column) : 0; }

u32 NandDie::PeekOutRun(u16* words, u32 count, u32 stride) const {
  const u32 run = PlainOutRun(count);
  const u8* const at = m_reg + (m_wide ? 2 : 1) * m_column;
  if (m_wide && stride == 1)
    hw::LoadBE16Run(at, words, run);
  else if (m_wide)
    hw::LoadBE16Strided(at, words, run, stride);
  else
    for (u32 k = 0; k < run; ++k) words[k * stride] = at[k];
  return run;
}

u16 NandDie::DataOutOther() {
  const u16 floating = m_wide ? 0xFFFF : 0x00FF;
  // Tested before the busy check because status may be read from a busy die, and each such read
  // counts as one poll.
  if (m_output == Output::Status) return StatusByte(PollReady());
  if (m_output == Output::None) return floating;
  if (Busy()) Flag("data read while busy");
  if (m_output == Output::Id) return IdByte();
  if (m_phase == Phase::ReadAddress) {
    // A data cycle after part or all of an address is noted but still returns a register word.
    // With no address cycles the phase becomes Idle, so the following cycles take the inline path.
    if (m_addrCount != 0)
      Flag("data read before the page read started");
    else
      m_phase = Phase::Idle;  // the bare read command returned to data output
  }
  return m_column < m_units ? NextWord() : floating;
}

// Gives 0x80 while busy, 0xE0 when ready and 0xE1 when ready after a failed program or erase.
u16 NandDie::StatusByte(bool ready) const {
  if (!ready) return kStatusNotProtected;
  return kStatusNotProtected | kStatusReady | (m_failed ? kStatusFail : 0);
}

u16 NandDie::IdByte() {
  // wrongId replaces the whole ID and is not filled up from the real one. Reads past the last byte
  // give 0x00, or 0xFF when inverted.
  const std::vector<u8>& id = m_config.faults.wrongId.empty() ? m_config.idBytes : m_config.faults.wrongId;
  const u8 value = m_idIndex < id.size() ? id[m_idIndex] : 0x00;
  ++m_idIndex;
  return static_cast<u8>(m_idInverted ? ~value : value);
}

// --- inspection ---

void NandDie::PutPage(u32 block, u32 page, PageRef content, bool programmed) {
  const u32 index = block * m_geometry.pagesPerBlock + page;
  m_pages[index] = std::move(content);
  if (programmed) CountProgram(m_programs[index]);
}

// Marks are ordinary page content: bytes outside the mark are kept, the program count is
// unchanged, and a later successful erase removes the mark unless a GrowBad entry restores it.
void NandDie::ApplyBadMark(u32 block) {
  const BadBlockMark& mark = m_config.badMark;
  const u32 pages = m_geometry.pagesPerBlock;
  std::vector<u8> bytes(m_pageBytes);
  for (u32 page = 0; page < pages; ++page) {
    // With 64 pages and two mark pages at each end, pages 2 to 61 are skipped, leaving 0, 1, 62
    // and 63.
    if (page >= mark.firstPages && page + mark.lastPages < pages) continue;
    const PageRef& old = Page(block, page);
    if (old)
      std::copy(old->Bytes(), old->Bytes() + m_pageBytes, bytes.begin());
    else
      std::fill(bytes.begin(), bytes.end(), 0xFF);
    const u32 from = mark.wholePage ? 0 : m_geometry.mainBytes + mark.spareOffset;
    const u32 length = mark.wholePage ? m_pageBytes : mark.length;
    std::fill(bytes.begin() + from, bytes.begin() + from + length, 0x00);
    PutPage(block, page, m_pool.Intern(bytes.data(), m_pageBytes), false);
  }
}

bool NandDie::HasOtpPage(u32 block, u32 page) const {
  return block < m_geometry.blocksPerDie && m_otpPages.count(block * m_geometry.pagesPerBlock + page) != 0;
}

PageRef NandDie::OtpPage(u32 block, u32 page) const {
  // at throws for a page that is not an OTP page, so callers ask HasOtpPage first.
  return m_otpPages.at(block * m_geometry.pagesPerBlock + page);
}

}  // namespace sim
