#pragma once
// One die of a simulated NAND package: the command state machine behind its chip enable, its page register,
// its array (sparse, shared page buffers) and its OTP pages.
#include <map>
#include <string>
#include <vector>

#include "Types.h"
#include "hw/ByteOrder.h"
#include "sim/NandDevice.h"
#include "sim/PageStore.h"

namespace sim {

// What a real device would reject, kept for the tests (the first entries in full, all of them counted).
class ProtocolLog {
 public:
  void Flag(const std::string& what);
  const std::vector<std::string>& Entries() const { return m_entries; }
  u64 Count() const { return m_count; }
  void Clear();

 private:
  static constexpr std::size_t kKept = 256;
  std::vector<std::string> m_entries;
  u64 m_count = 0;
};

struct NandStats {
  u64 commandCycles = 0;
  u64 addressCycles = 0;
  u64 dataInCycles = 0;
  u64 dataOutCycles = 0;
  u64 resets = 0;
  u64 pageReads = 0;
  u64 pagePrograms = 0;
  u64 blockErases = 0;
};

// Shared by the dies of one package.
struct PackageState {
  u64 nowNs = 0;  // device time: bus cycles, and each array operation up to the poll that sees it end
  NandStats stats;
  ProtocolLog log;
};

class NandDie {
 public:
  NandDie(u32 index, const NandConfig& config, PagePool& pool, PackageState& state);
  NandDie(const NandDie&) = delete;
  NandDie& operator=(const NandDie&) = delete;

  void Command(u8 cmd);
  void Address(u8 value);
  // Data cycles are the bulk of the traffic: the plain cases stay inline.
  void DataIn(u16 value) {
    if (!PlainDataIn()) return DataInOther();
    StoreUnit(m_column++, value);
  }
  u16 DataOut() {
    if (!PlainDataOut()) return DataOutOther();
    return NextWord();
  }
  // The leading words of a run that are plain page-register traffic (the cases above): taken at once, their
  // count returned; the caller takes the rest word by word.
  u32 DataInRun(const u16* words, u32 count);
  u32 DataOutRun(u16* words, u32 count);  // words null: the run is taken and its words dropped
  // The words DataOutRun would take, left in the page register.
  u32 PeekOutRun(u16* words, u32 count, u32 stride = 1) const;  // to every stride-th element of words
  // One sample of R/B#: true when ready.
  bool PollReady();
  void PowerOff();

  // Inspection, by the die's own block numbers.
  const PageRef& Page(u32 block, u32 page) const { return m_pages[block * m_geometry.pagesPerBlock + page]; }
  // Content put there from outside the bus; `programmed` counts it as the page's program since its erase.
  void PutPage(u32 block, u32 page, PageRef content, bool programmed);
  void ApplyBadMark(u32 block);
  bool HasOtpPage(u32 block, u32 page) const;
  PageRef OtpPage(u32 block, u32 page) const;

 private:
  enum class Phase : u8 { Idle, IdAddress, ReadAddress, ProgramAddress, ProgramData, EraseAddress };
  enum class Output : u8 { None, Status, Id, Data };
  struct Target {
    bool valid = false;
    u32 block = 0;  // the die's own block
    u32 page = 0;
    u32 column = 0;
  };

  void Flag(const std::string& what);
  bool TakeOtpEntry(u8 cmd);
  bool IsBasicCommand(u8 cmd) const;
  void Begin(Phase phase, u32 cycles);
  void BeginRead(bool spareArea);
  void BeginProgram();
  void AddressComplete();
  Target Decode(bool withColumn);
  bool DecodeRow(u32 row, Target& target);
  u32 TargetIndex() const { return m_target.block * m_geometry.pagesPerBlock + m_target.page; }
  PageRef* TargetSlot();  // the array or OTP page addressed; null when there is none
  void ReadConfirm();
  void LoadPage();
  void ProgramConfirm();
  void CommitProgram();
  void StoreProgram(PageRef& slot, u8* programs);  // programs: null for an OTP page
  static void CountProgram(u8& programs);
  void EraseConfirm();
  void EraseBlock(u32 block);
  void Reset();
  void StartBusy(NandOp op, u32 block, u32 polls, u32 ns);
  void EndBusy();
  bool Busy() const { return m_stuck || m_busyPolls > 0; }
  void DataInOther();
  u16 DataOutOther();
  bool PlainDataIn() const { return m_phase == Phase::ProgramData && m_column < m_units; }
  u32 PlainOutRun(u32 count) const;  // how many of count words are plain data output
  bool PlainDataOut() const {
    return m_output == Output::Data && m_column < m_units && !Busy() && m_phase == Phase::Idle;
  }
  void StoreUnit(u32 column, u16 value) {
    if (m_wide)
      hw::StoreBE16(m_reg + 2 * column, value);
    else
      m_reg[column] = static_cast<u8>(value);
  }
  u16 WordAt(u32 column) const { return m_wide ? hw::LoadBE16(m_reg + 2 * column) : m_reg[column]; }
  u16 NextWord() { return WordAt(m_column++); }
  u16 StatusByte(bool ready) const;
  u16 IdByte();
  u32 DeviceBlock(u32 block) const { return m_firstBlock + block; }
  bool ProgramFails(u32 block, u32 page) const;
  bool EraseFails(u32 block) const;
  bool StuckAfter(NandOp op, u32 block) const;
  void ApplyBitFlips(u32 block, u32 page);
  void CountErase(u32 block);

  const u32 m_index;
  const NandConfig& m_config;
  const NandGeometry& m_geometry;
  PagePool& m_pool;
  PackageState& m_state;
  const u32 m_firstBlock;
  const u32 m_units;      // columns of a page
  const u32 m_pageBytes;  // main then spare
  const bool m_wide;      // 16-bit bus

  std::vector<PageRef> m_pages;    // null: erased
  std::vector<u8> m_programs;      // programs of each page since its erase
  std::vector<u32> m_eraseCounts;  // per block, since creation
  std::map<u32, PageRef> m_otpPages;

  Phase m_phase = Phase::Idle;
  Output m_output = Output::None;
  u32 m_addrNeeded = 0;
  u32 m_addrCount = 0;
  u8 m_addr[5] = {};
  bool m_spareArea = false;  // read with 0x50: the column counts from the spare area
  Target m_target;
  std::vector<u8> m_register;
  u8* const m_reg;  // m_register's bytes
  u32 m_column = 0;
  bool m_overrun = false;  // data input went past the page end

  u32 m_idIndex = 0;
  bool m_idInverted = false;
  u32 m_idReads = 0;

  bool m_otp = false;
  u32 m_otpProgress = 0;

  u32 m_busyPolls = 0;
  bool m_stuck = false;
  u64 m_busyUntilNs = 0;
  bool m_failed = false;
};

}  // namespace sim
