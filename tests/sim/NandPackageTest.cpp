/*
 * Exercises a simulated NAND flash package through its bus pins and compares what it returns,
 * stores and records with expected values. Pins turns page operations into single command, address
 * and data cycles; a test builds a config, creates a device on a page pool, drives it through Pins
 * and then checks read words, status bytes, raw page contents and the list of protocol violations.
 * The chip-enable state lives in the device, so the selected die stays in force between calls.
 * Busy time passes as the device is polled, so a started operation has to be waited for before the
 * next ordinary command.
 */
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "sim/NandPackage.h"

namespace {

using sim::NandConfig;
using sim::NandPackage;

// 8 blocks of 4 pages of 8 + 2 words: small enough to look at every byte.
NandConfig SmallConfig(u32 width = 16) {
  // With the 16-bit default a page holds 20 bytes or 10 words: columns 0-7 are the main area and
  // 8-9 the spare area. With width 8 the same page has 20 columns. Rows run from 0 to 31 on one
  // die.
  NandConfig config = NandConfig::Default();
  config.geometry.dataWidth = width;
  config.geometry.mainBytes = 16;
  config.geometry.spareBytes = 4;
  config.geometry.pagesPerBlock = 4;
  config.geometry.blocksPerDie = 8;
  return config;
}

// Drives the socket's pins the way the FPGA does.
class Pins {
 public:
  // Selects the die at once, so a second Pins on the same device changes the selection for the
  // first one too.
  explicit Pins(NandPackage& device, u32 die = 0) : m_device(device) { Select(die); }

  // Drives all 16 enables, so at most one die is left selected. A number no die has, such as 16,
  // deselects the whole package; tests use that to see the floating bus.
  void Select(u32 die) {
    for (u32 d = 0; d < 16; ++d) m_device.SetChipEnable(d, d == die);
  }
  // The two flags are the command and address latches. With both low the cycle carries data, which
  // is how Cmd, Addr and Data differ.
  void Cmd(u8 cmd) { m_device.WriteCycle(true, false, cmd); }
  void Addr(u8 value) { m_device.WriteCycle(false, true, value); }
  void Data(u16 value) { m_device.WriteCycle(false, false, value); }
  u16 Read() { return m_device.ReadCycle(); }

  // Column then row cycles, low byte first, as the device's geometry takes them.
  void PageAddress(u32 column, u32 row) {
    // The column counts bus units, not bytes: on a 16-bit device column 8 is byte 16. The number
    // of cycles comes from the geometry, so column 1 with two column cycles is sent as 0x01, 0x00.
    const sim::NandGeometry& g = m_device.Config().geometry;
    for (u32 i = 0; i < g.columnCycles; ++i) Addr(static_cast<u8>(column >> (8 * i)));
    RowAddress(row);
  }
  // Also used alone by Erase, which sends no column.
  void RowAddress(u32 row) {
    for (u32 i = 0; i < m_device.Config().geometry.rowCycles; ++i) Addr(static_cast<u8>(row >> (8 * i)));
  }
  // Blocks and pages form one running row number: with 4 pages per block, block 3 page 2 is row
  // 14.
  u32 Row(u32 block, u32 page) const { return block * m_device.Config().geometry.pagesPerBlock + page; }

  // Status polls until ready; the status byte that showed it.
  u16 WaitReady() {
    // The status command switches the outputs to status and leaves them there. To get page data
    // after a wait, the caller has to send 0x00 first, as ReadPage does.
    Cmd(0x70);
    // The limit ends the loop for a die that is stuck busy. Normal operations in these tests need
    // at most three busy polls.
    for (int poll = 0; poll < 100; ++poll) {
      const u16 status = Read();
      // Bit 0x40 means ready and bit 0x01 means the operation failed, so a finished operation
      // gives 0xE0 on a pass and 0xE1 on a fail, while a busy die gives 0x80.
      if (status & 0x40) return status;
    }
    // Zero can't be mistaken for a ready status, since those have bit 0x40 set. Tests compare with
    // 0 to detect a stuck die.
    return 0;
  }
  // Sends as many words as given, starting at the column. Positions not sent keep their stored
  // value, so a short vector programs part of a page.
  u16 Program(u32 block, u32 page, const std::vector<u16>& words, u32 column = 0) {
    Cmd(0x80);
    PageAddress(column, Row(block, page));
    for (u16 word : words) Data(word);
    Cmd(0x10);
    return WaitReady();
  }
  // The page read into the page register; the status that showed it done.
  u16 OpenPage(u32 block, u32 page, u32 column = 0) {
    Cmd(0x00);
    PageAddress(column, Row(block, page));
    Cmd(0x30);
    return WaitReady();
  }
  // The status of OpenPage is dropped, so a test that cares about it calls OpenPage itself. A
  // count of 0 still opens the page, which is enough to provoke an address violation.
  std::vector<u16> ReadPage(u32 block, u32 page, u32 count, u32 column = 0) {
    OpenPage(block, page, column);
    // Returns the outputs from status to the page register; without it the loop would collect
    // status bytes.
    Cmd(0x00);
    std::vector<u16> words;
    for (u32 i = 0; i < count; ++i) words.push_back(Read());
    return words;
  }
  // The page goes into the row address but does not change what is erased; the parameter exists to
  // show exactly that.
  u16 Erase(u32 block, u32 page = 0) {
    Cmd(0x60);
    RowAddress(Row(block, page));
    Cmd(0xD0);
    return WaitReady();
  }
  std::vector<u16> ReadId(u32 count) {
    Cmd(0x90);
    Addr(0x00);
    std::vector<u16> bytes;
    for (u32 i = 0; i < count; ++i) bytes.push_back(Read());
    return bytes;
  }

 private:
  // Not owned: the device has to outlive the last use of this object.
  NandPackage& m_device;
};

// --- a replayed command sequence gives the expected data, status and busy ---

enum class Step { Cmd, Addr, Data, Read, Ready };
// One bus cycle or one check of a scripted sequence. Cmd, Addr and Data drive the pins, while Read
// and Ready compare.
struct Cycle {
  Step step;
  u16 value;  // written, or expected (Ready: 1 = ready)
};
// twoCycleRead is copied into the geometry: true makes a page read wait for the 0x30 confirm,
// false starts it with the last address cycle.
struct Script {
  const char* name;
  bool twoCycleRead;
  std::vector<Cycle> cycles;
};

// These short builders let a script row read like a bus trace.
constexpr Cycle C(u8 v) { return {Step::Cmd, v}; }
constexpr Cycle A(u8 v) { return {Step::Addr, v}; }
constexpr Cycle D(u16 v) { return {Step::Data, v}; }
constexpr Cycle R(u16 v) { return {Step::Read, v}; }
// Checked through the device's Ready(), which uses up a busy poll just as a status read does. That
// is why a program shows two false results before the true one.
constexpr Cycle Rdy(bool ready) { return {Step::Ready, ready}; }

TEST(NandPackage, ReplayedSequencesGiveDataStatusAndBusy) {
  // Busy lengths here are counted in polls: one for a reset or a page read, two for a program,
  // three for an erase. Page addresses are two column and three row cycles, so A(1), A(0), A(6),
  // A(0), A(0) is column 1 of row 6. In the one-cycle script, 0x50 with column 1 reaches spare
  // word 1, the same word that the program wrote at column 9.
  const std::vector<Script> scripts = {
      {"reset is busy for one poll",
       true,
       {C(0xFF), Rdy(false), Rdy(true), C(0x70), R(0xE0), R(0xE0)}},
      {"read ID with extra bytes, then zeros",
       true,
       {C(0x90), A(0x00), R(0xAD), R(0xBC), R(0x10), R(0x95), R(0x44), R(0x00)}},
      {"program: two busy polls, then ready and pass",
       true,
       {C(0x80), A(0), A(0), A(5), A(0), A(0), D(0x1234), D(0xABCD), C(0x10), C(0x70), R(0x80), R(0x80), R(0xE0)}},
      {"two-cycle read from a column after a program",
       true,
       {C(0x80), A(1), A(0), A(6), A(0), A(0), D(0x1111), D(0x2222), C(0x10), Rdy(false), Rdy(false), Rdy(true),
        C(0x00), A(1), A(0), A(6), A(0), A(0), C(0x30), C(0x70), R(0x80), R(0xE0), C(0x00), R(0x1111), R(0x2222),
        R(0xFFFF)}},
      {"read confirmed again after the return to data output",
       true,
       {C(0x80), A(0), A(0), A(1), A(0), A(0), D(0x0102), C(0x10), Rdy(false), Rdy(false), C(0x00), A(0), A(0),
        A(1), A(0), A(0), C(0x30), Rdy(false), C(0x00), C(0x30), R(0x0102)}},
      {"one-cycle read starts after the address; 0x50 opens the spare area",
       false,
       {C(0x80), A(9), A(0), A(3), A(0), A(0), D(0x7788), C(0x10), Rdy(false), Rdy(false), C(0x00), A(0), A(0),
        A(3), A(0), A(0), C(0x70), R(0x80), R(0xE0), C(0x00), R(0xFFFF), C(0x50), A(1), A(0), A(3), A(0), A(0),
        Rdy(false), C(0x50), R(0x7788)}},
      {"erase is busy for three polls",
       true,
       {C(0x60), A(4), A(0), A(0), C(0xD0), C(0x70), R(0x80), R(0x80), R(0x80), R(0xE0)}},
  };
  for (const Script& script : scripts) {
    SCOPED_TRACE(script.name);
    NandConfig config = SmallConfig();
    config.geometry.twoCycleRead = script.twoCycleRead;
    // A new device and pool for each script, so no array contents or busy state carry over to the
    // next.
    NandPackage device(config, sim::PagePool::Create());
    Pins pins(device);
    for (std::size_t i = 0; i < script.cycles.size(); ++i) {
      const Cycle& cycle = script.cycles[i];
      // Adds the index to a failure message, because many cycles of a script look alike.
      SCOPED_TRACE("cycle " + std::to_string(i));
      switch (cycle.step) {
        case Step::Cmd: pins.Cmd(static_cast<u8>(cycle.value)); break;
        case Step::Addr: pins.Addr(static_cast<u8>(cycle.value)); break;
        case Step::Data: pins.Data(cycle.value); break;
        case Step::Read: EXPECT_EQ(pins.Read(), cycle.value); break;
        case Step::Ready: EXPECT_EQ(device.Ready(), cycle.value != 0); break;
      }
    }
    // The scripts are legal traffic as well, so a right answer with a protocol note still fails.
    EXPECT_EQ(device.Violations(), std::vector<std::string>{});
  }
}

TEST(NandPackage, SpareAreaReadsAtTheMainAreaEnd) {
  NandPackage device(SmallConfig(), sim::PagePool::Create());
  Pins pins(device);
  // Column 8 is the first spare word, as 16 main bytes make 8 words.
  pins.Program(1, 2, {0x5AA5, 0x0F0F}, 8);
  // Starting one word early, at column 7, puts the border inside the read: one untouched main
  // word, then the two spare words.
  EXPECT_EQ(pins.ReadPage(1, 2, 3, 7), (std::vector<u16>{0xFFFF, 0x5AA5, 0x0F0F}));
  // Raw pages are bytes with the high byte of a word first, so 0x5AA5 at column 8 becomes 0x5A,
  // 0xA5 at bytes 16 and 17.
  EXPECT_EQ(device.ReadPageRaw(1, 2),
            (std::vector<u8>{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
                             0xFF, 0x5A, 0xA5, 0x0F, 0x0F}));
}

// --- program and erase ---

TEST(NandPackage, ProgramOnlyClearsBits) {
  // The stored word is the AND of both programs: 0xF0F0 and then 0xFF00 leave 0xF000. The middle
  // case shows that programming ones does not bring zeros back.
  struct Case {
    u16 first, second, stored;
  };
  const Case cases[] = {{0xF0F0, 0xFF00, 0xF000}, {0x0000, 0xFFFF, 0x0000}, {0xFFFF, 0x1234, 0x1234}};
  for (const Case& c : cases) {
    NandConfig config = SmallConfig();
    // The page is programmed twice without an erase, and the checker counts programs per page, so
    // the limit has to admit two.
    config.programsPerPage = 2;
    NandPackage device(config, sim::PagePool::Create());
    Pins pins(device);
    EXPECT_EQ(pins.Program(3, 1, {c.first}), 0xE0);
    EXPECT_EQ(pins.Program(3, 1, {c.second}), 0xE0);
    // The second word was sent by neither program and has to stay erased.
    EXPECT_EQ(pins.ReadPage(3, 1, 2), (std::vector<u16>{c.stored, 0xFFFF}));
    EXPECT_EQ(device.Violations(), std::vector<std::string>{});
  }
}

TEST(NandPackage, EraseClearsTheWholeBlockWhateverPageIsAddressed) {
  NandPackage device(SmallConfig(), sim::PagePool::Create());
  Pins pins(device);
  for (u32 page = 0; page < 4; ++page) pins.Program(2, page, {0x0000});
  pins.Program(3, 0, {0x1234});
  EXPECT_FALSE(device.IsBlockErased(2));
  // Addresses the block's last page, row 11. The status passes, and page 1 is read afterwards to
  // show that the other pages went too.
  EXPECT_EQ(pins.Erase(2, 3), 0xE0);
  EXPECT_TRUE(device.IsBlockErased(2));
  EXPECT_EQ(pins.ReadPage(2, 1, 1), std::vector<u16>{0xFFFF});
  // The neighbouring block keeps its data, which catches an erase that reaches too far.
  EXPECT_EQ(device.NonErasedPages(), (std::vector<sim::PageId>{{3, 0}}));
  pins.Program(2, 1, {0x4321});  // after the erase a page takes a program again
  EXPECT_EQ(device.Violations(), std::vector<std::string>{});
}

// --- factory bad blocks ---

TEST(NandPackage, FactoryBadBlocksCarryTheirMark) {
  // The expected pages are indexed by page number, so a case needs four of them.
  struct Case {
    const char* name;
    sim::BadBlockMark mark;
    std::vector<std::vector<u8>> pages;  // expected pages 0-3 of the bad block
  };
  const std::vector<u8> erased(20, 0xFF);
  const std::vector<u8> zeros(20, 0x00);
  // InSpare(2, 2) marks two bytes from spare offset 2, which are bytes 18 and 19 of the raw page,
  // or spare word 1.
  std::vector<u8> sparePage0 = erased;
  sparePage0[16 + 2] = 0x00;
  sparePage0[16 + 3] = 0x00;
  // With 4 pages per block the default mark covers the whole block, since the first two and last
  // two pages are all there are. DefaultMarkOnTheLargeDevice shows the gap between them.
  const std::vector<Case> cases = {
      {"default: first two and last two pages", sim::BadBlockMark{}, {zeros, zeros, zeros, zeros}},
      {"first page only", sim::BadBlockMark{1, 0, true, 0, 0}, {zeros, erased, erased, erased}},
      {"one spare word of page 0", sim::BadBlockMark::InSpare(2, 2), {sparePage0, erased, erased, erased}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    NandConfig config = SmallConfig();
    config.factoryBadBlocks = {5};
    config.badMark = c.mark;
    NandPackage device(config, sim::PagePool::Create());
    for (u32 page = 0; page < 4; ++page) EXPECT_EQ(device.ReadPageRaw(5, page), c.pages[page]);
    // The block before the bad one must stay unmarked.
    EXPECT_TRUE(device.IsBlockErased(4));
  }
}

TEST(NandPackage, DefaultMarkOnTheLargeDevice) {
  NandConfig config = NandConfig::Default();
  config.factoryBadBlocks = {7};
  NandPackage device(config, sim::PagePool::Create());
  // A block has 64 pages here, so the first two and last two are 0, 1, 62 and 63.
  const std::vector<sim::PageId> marked = {{7, 0}, {7, 1}, {7, 62}, {7, 63}};
  EXPECT_EQ(device.NonErasedPages(), marked);
  EXPECT_EQ(device.ReadPageRaw(7, 63), std::vector<u8>(2112, 0x00));
  Pins pins(device);
  pins.Cmd(0x00);
  // 2048 main bytes on a 16-bit bus are 1024 words, hence the column. The read is spelled out to
  // go through the pins just as a bad-block scan would.
  pins.PageAddress(1024, pins.Row(7, 0));  // the spare area's first word
  pins.Cmd(0x30);
  pins.WaitReady();
  pins.Cmd(0x00);
  EXPECT_EQ(pins.Read(), 0x0000);
}

// --- faults ---

TEST(NandPackage, MissingDeviceFloatsAndIsNeverBusy) {
  NandConfig config = SmallConfig();
  config.faults.missing = true;
  NandPackage device(config, sim::PagePool::Create());
  Pins pins(device);
  // With nothing driving the bus, the 16 lines read as ones.
  EXPECT_EQ(pins.ReadId(2), (std::vector<u16>{0xFFFF, 0xFFFF}));
  pins.Cmd(0xFF);
  // A present device would be busy for one poll after the reset.
  EXPECT_TRUE(device.Ready());
}

TEST(NandPackage, WrongAndUnstableIds) {
  NandConfig wrong = SmallConfig();
  wrong.faults.wrongId = {0xEC, 0xD3};
  NandPackage wrongDevice(wrong, sim::PagePool::Create());
  // The temporary Pins selects die 0, and that selection outlasts it. Beyond the configured bytes
  // the ID reads zero.
  EXPECT_EQ(Pins(wrongDevice).ReadId(3), (std::vector<u16>{0xEC, 0xD3, 0x00}));

  NandConfig unstable = SmallConfig();
  // Every third ID read comes out wrong, so the third and sixth do. The wrong bytes are the good
  // ones inverted: 0xAD becomes 0x52 and 0xBC becomes 0x43.
  unstable.faults.unstableIdPeriod = 3;
  NandPackage device(unstable, sim::PagePool::Create());
  Pins pins(device);
  const std::vector<u16> good = {0xAD, 0xBC};
  const std::vector<u16> bad = {0x52, 0x43};
  const std::vector<std::vector<u16>> expected = {good, good, bad, good, good, bad};
  for (const auto& id : expected) EXPECT_EQ(pins.ReadId(2), id);
}

TEST(NandPackage, FailedProgramReportsFailAndLeavesThePagePartlyProgrammed) {
  NandConfig config = SmallConfig();
  config.faults.programFails = {{4, 2}};
  NandPackage device(config, sim::PagePool::Create());
  Pins pins(device);
  // 0xE1 is ready plus the fail bit. Of the two words sent, the first is left erased and the
  // second is stored, so the page holds neither its old nor its intended contents.
  EXPECT_EQ(pins.Program(4, 2, {0xFF12, 0x3456}), 0xE1);
  EXPECT_EQ(pins.ReadPage(4, 2, 2), (std::vector<u16>{0xFFFF, 0x3456}));
  // Another page of the same block still programs, so the fault is tied to the page and not to the
  // block.
  EXPECT_EQ(pins.Program(4, 1, {0x1111}), 0xE0);
  EXPECT_EQ(pins.WaitReady(), 0xE0);  // the fail bit belongs to one operation
}

TEST(NandPackage, FailedEraseReportsFailAndKeepsTheData) {
  NandConfig config = SmallConfig();
  config.faults.eraseFails = {6};
  NandPackage device(config, sim::PagePool::Create());
  Pins pins(device);
  pins.Program(6, 0, {0x0000});
  EXPECT_EQ(pins.Erase(6), 0xE1);
  // The zeros programmed before are still there, so a failed erase must not be taken for a partial
  // one.
  EXPECT_EQ(pins.ReadPage(6, 0, 1), std::vector<u16>{0x0000});
  // Shows that the fail status of block 6 does not carry over to the next erase.
  EXPECT_EQ(pins.Erase(5), 0xE0);
}

TEST(NandPackage, StuckBusyLastsUntilAPowerCycle) {
  NandConfig config = SmallConfig();
  // The fields are die, operation, block and, optionally, page. Here an erase of block 3 triggers
  // the fault, while the erase of block 2 before it passes.
  config.faults.stuckBusy = {{0, sim::NandOp::Erase, 3}};
  NandPackage device(config, sim::PagePool::Create());
  Pins pins(device);
  EXPECT_EQ(pins.Erase(2), 0xE0);
  EXPECT_EQ(pins.Erase(3), 0);
  // A reset would end a normal busy state, but a stuck die ignores it and the wait runs out again.
  pins.Cmd(0xFF);
  EXPECT_EQ(pins.WaitReady(), 0);
  EXPECT_FALSE(device.Ready());
  device.PowerSet(false);
  device.PowerSet(true);
  EXPECT_TRUE(device.Ready());
  // The fault is still configured after the power cycle, but block 2 does not trigger it.
  EXPECT_EQ(pins.Erase(2), 0xE0);
}

// A stuck die answers busy from the first operation that addresses the fault's page (an erase addresses all
// pages of its block), or with no page from the first operation on its block.
TEST(NandPackage, StuckBusyStartsAtTheFirstOperationOnItsPage) {
  using Op = u16 (*)(Pins&);
  // The passing operations run first on the same device and must finish with a pass; the sticking
  // one must then never become ready.
  struct Case {
    const char* name;
    sim::StuckBusy fault;
    std::vector<Op> passing;
    Op sticking;
  };
  // These lambdas capture nothing, so they convert to the plain function pointer type and can sit
  // in the case table.
  const Op programOtherPage = [](Pins& p) { return p.Program(3, 1, {0x1234}); };
  const Op readOtherPage = [](Pins& p) { return p.OpenPage(3, 3); };
  const Op eraseOtherBlock = [](Pins& p) { return p.Erase(2); };
  const Op programPage = [](Pins& p) { return p.Program(3, 2, {0x1234}); };
  const Op readPage = [](Pins& p) { return p.OpenPage(3, 2); };
  const Op eraseBlock = [](Pins& p) { return p.Erase(3); };
  // An empty operation matches programs, reads and erases alike, and an absent page matches the
  // whole block. In the last case the erase of block 3 and the read of page 2 pass because only a
  // program triggers the fault.
  const Case cases[] = {
      {"program of the page", {0, std::nullopt, 3, 2}, {eraseOtherBlock, programOtherPage, readOtherPage}, programPage},
      {"read of the page", {0, std::nullopt, 3, 2}, {programOtherPage}, readPage},
      {"erase of the page's block", {0, std::nullopt, 3, 2}, {programOtherPage, readOtherPage}, eraseBlock},
      {"no page: the first operation on the block", {0, std::nullopt, 3}, {eraseOtherBlock}, readOtherPage},
      {"only its operation", {0, sim::NandOp::Program, 3, 2}, {eraseBlock, readPage}, programPage},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    NandConfig config = SmallConfig();
    config.faults.stuckBusy = {c.fault};
    NandPackage device(config, sim::PagePool::Create());
    Pins pins(device);
    // OpenPage returns a status like Program and Erase, so reads can be checked with the same
    // value.
    for (Op op : c.passing) EXPECT_EQ(op(pins), 0xE0);
    EXPECT_EQ(c.sticking(pins), 0);
    EXPECT_FALSE(device.Ready());
  }
}

TEST(NandPackage, BitFlipsOnEveryReadButNotInTheArray) {
  NandConfig config = SmallConfig();
  // The fields are block, page, byte and bit. Byte 17 is the low byte of word 8, and clearing its
  // bit 4 turns 0xFFFF into 0xFFEF.
  config.faults.bitFlips = {{1, 3, 17, 4}};
  NandPackage device(config, sim::PagePool::Create());
  Pins pins(device);
  // Reading twice matters: if the flip were written to the array, the second read would turn the
  // bit back and give 0xFFFF.
  for (int read = 0; read < 2; ++read) EXPECT_EQ(pins.ReadPage(1, 3, 10, 0)[8], 0xFFEF);
  EXPECT_EQ(device.ReadPageRaw(1, 3), std::vector<u8>(20, 0xFF));
  EXPECT_EQ(pins.ReadPage(1, 2, 10, 0)[8], 0xFFFF);
}

TEST(NandPackage, BlockGoesBadAfterItsErases) {
  NandConfig config = SmallConfig();
  // Block 3 goes bad with its second erase. The erase itself still reports a pass, so the mark in
  // the spare area is the only sign.
  config.faults.growBad = {{3, 2}};
  config.badMark = sim::BadBlockMark::InSpare(0, 2);
  NandPackage device(config, sim::PagePool::Create());
  Pins pins(device);
  EXPECT_EQ(pins.Erase(3), 0xE0);
  EXPECT_TRUE(device.IsBlockErased(3));
  EXPECT_EQ(pins.Erase(3), 0xE0);
  // InSpare(0, 2) puts the mark in the first two spare bytes, which is word column 8.
  EXPECT_EQ(pins.ReadPage(3, 0, 1, 8), std::vector<u16>{0x0000});
  EXPECT_EQ(pins.Erase(3), 0xE0);  // it stays bad
  EXPECT_FALSE(device.IsBlockErased(3));

  device.MarkBlockBad(5);  // between two scans, from outside
  EXPECT_EQ(pins.ReadPage(5, 0, 1, 8), std::vector<u16>{0x0000});
}

// --- dies and bus width ---

TEST(NandPackage, EachDieAnswersOnItsOwnChipEnable) {
  NandConfig config = SmallConfig();
  config.geometry.dies = 2;
  NandPackage device(config, sim::PagePool::Create());
  Pins pins(device, 1);
  pins.Program(2, 0, {0x1234});  // die 1's block 2 is device block 10
  // Die-relative rows: the package numbers die 1's blocks after the 8 blocks of die 0, so 8 + 2
  // gives 10.
  EXPECT_EQ(device.NonErasedPages(), (std::vector<sim::PageId>{{10, 0}}));
  pins.Select(0);
  // The same block and page on die 0 is a different place and still erased.
  EXPECT_EQ(pins.ReadPage(2, 0, 1), std::vector<u16>{0xFFFF});
  pins.Select(1);
  EXPECT_EQ(pins.ReadPage(2, 0, 1), std::vector<u16>{0x1234});
  pins.Select(16);  // no die
  EXPECT_EQ(pins.Read(), 0xFFFF);
  // With no die selected there is none to be busy, so the package counts as ready.
  EXPECT_TRUE(device.Ready());
  EXPECT_EQ(device.Violations(), std::vector<std::string>{});
}

TEST(NandPackage, DiesDecodingDeviceBlocks) {
  NandConfig config = SmallConfig();
  config.geometry.dies = 2;
  // Now a die compares the full device block number. Die 1 holds blocks 8-15, so block 9 page 1
  // (row 37) is its own.
  config.geometry.dieRelativeRows = false;
  NandPackage device(config, sim::PagePool::Create());
  Pins pins(device, 1);
  pins.Program(9, 1, {0x0001});
  EXPECT_EQ(device.NonErasedPages(), (std::vector<sim::PageId>{{9, 1}}));
  // Block 1 page 1 is row 5, which belongs to die 0; die 1 notes the row as out of range.
  pins.Program(1, 1, {0x0001});
  EXPECT_EQ(device.Violations(), std::vector<std::string>{"die 1: row 0x05 out of range"});
}

TEST(NandPackage, OnlyTheSelectedDieGoesBusy) {
  NandConfig config = SmallConfig();
  config.geometry.dies = 2;
  NandPackage device(config, sim::PagePool::Create());
  Pins pins(device, 0);
  // The erase is started by hand because Pins::Erase would wait for its end, and die 0 has to be
  // still busy when die 1 is selected.
  pins.Cmd(0x60);
  pins.RowAddress(0);
  pins.Cmd(0xD0);
  pins.Select(1);
  EXPECT_EQ(pins.ReadId(1), std::vector<u16>{0xAD});
  EXPECT_TRUE(device.Ready());
  pins.Select(0);
  EXPECT_FALSE(device.Ready());
}

TEST(NandPackage, EightBitDeviceLeavesTheUpperLinesLow) {
  NandPackage device(SmallConfig(8), sim::PagePool::Create());
  Pins pins(device);
  pins.Cmd(0x80);
  pins.PageAddress(0, pins.Row(1, 0));
  // The upper byte is sent on purpose: an 8-bit device has to drop 0xAB and store 0x12.
  pins.Data(0xAB12);
  pins.Data(0xCD34);
  pins.Cmd(0x10);
  EXPECT_EQ(pins.WaitReady(), 0x00E0);
  EXPECT_EQ(pins.ReadPage(1, 0, 3), (std::vector<u16>{0x0012, 0x0034, 0x00FF}));
  EXPECT_EQ(pins.ReadId(2), (std::vector<u16>{0x00AD, 0x00BC}));
  // Even the floating bus has just eight lines on this device, so it reads 0x00FF and not 0xFFFF.
  pins.Select(16);
  EXPECT_EQ(pins.Read(), 0x00FF);
}

// --- protocol checker ---

TEST(NandPackage, ProtocolCheckerFlagsWhatADeviceRejects) {
  // The comparison is with a list of exactly one note, so a script has to stop at its offence or
  // go on without causing a second one.
  struct Case {
    const char* name;
    void (*run)(Pins&);
    std::string violation;
  };
  // Expected numbers follow from the small geometry: block 8 begins at row 32, printed as 0x20,
  // and column 10 is the first one past a 10-word page. Eleven data words overrun the page by one
  // and so give one note.
  const std::vector<Case> cases = {
      {"data read while busy",
       [](Pins& p) {
         // The read follows the confirm at once, with no poll in between, so the page is still
         // loading.
         p.Cmd(0x00);
         p.PageAddress(0, 0);
         p.Cmd(0x30);
         p.Read();
       },
       "die 0: data read while busy"},
      {"command while busy",
       [](Pins& p) {
         p.Cmd(0x60);
         p.RowAddress(0);
         p.Cmd(0xD0);
         p.Cmd(0x80);
       },
       "die 0: command 0x80 while busy"},
      {"address while busy",
       [](Pins& p) {
         p.Cmd(0xFF);
         p.Addr(0);
       },
       "die 0: address cycle while busy"},
      {"block out of range", [](Pins& p) { p.Erase(8); }, "die 0: row 0x20 out of range"},
      {"column out of range", [](Pins& p) { p.ReadPage(0, 0, 0, 10); }, "die 0: column 10 out of range"},
      {"more partial programs than the device takes",
       [](Pins& p) {
         // Each word clears one more bit than the one before. The first four programs are
         // accepted, and the fifth is the one noted.
         for (u16 word : {0xFFFE, 0xFFFC, 0xFFF8, 0xFFF0, 0xFFE0}) p.Program(1, 1, {word});
       },
       "die 0: block 1 page 1 programmed 5 times since its erase"},
      {"data past the page end", [](Pins& p) { p.Program(0, 0, std::vector<u16>(11, 0)); },
       "die 0: data input past the page end"},
      {"unknown command", [](Pins& p) { p.Cmd(0x12); }, "die 0: unknown command 0x12"},
      {"spare read on a large-page device", [](Pins& p) { p.Cmd(0x50); }, "die 0: unknown command 0x50"},
      {"program confirm alone", [](Pins& p) { p.Cmd(0x10); }, "die 0: program confirm without a program set-up"},
      {"erase confirm alone", [](Pins& p) { p.Cmd(0xD0); }, "die 0: erase confirm without an erase set-up"},
      {"read confirm after part of the address",
       [](Pins& p) {
         // One address cycle of five, so the confirm has no complete address to work with.
         p.Cmd(0x00);
         p.Addr(0);
         p.Cmd(0x30);
       },
       "die 0: read confirm without a read address"},
      {"data read before the read confirm",
       [](Pins& p) {
         p.Cmd(0x00);
         p.PageAddress(0, 0);
         p.Read();
       },
       "die 0: data read before the page read started"},
      {"address without a command", [](Pins& p) { p.Addr(0x12); },
       "die 0: address cycle 0x12 without a command that takes one"},
      {"read ID at another address",
       [](Pins& p) {
         p.Cmd(0x90);
         p.Addr(0x20);
       },
       "die 0: read ID address 0x20 not supported"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    NandPackage device(SmallConfig(), sim::PagePool::Create());
    Pins pins(device);
    c.run(pins);
    EXPECT_EQ(device.Violations(), std::vector<std::string>{c.violation});
  }
}

TEST(NandPackage, ReadingSeveralDiesAtOnceIsFlagged) {
  NandConfig config = SmallConfig();
  config.geometry.dies = 2;
  NandPackage device(config, sim::PagePool::Create());
  // Uses the device directly, since Pins::Select cannot enable two dies at a time.
  device.SetChipEnable(0, true);
  device.SetChipEnable(1, true);
  device.WriteCycle(true, false, 0x70);
  // Both dies took the status command. The read still returns a status, but the conflict is noted
  // against the bus and not against a die.
  EXPECT_EQ(device.ReadCycle(), 0xE0);
  EXPECT_EQ(device.Violations(), std::vector<std::string>{"bus: read with 2 dies selected"});
  device.ClearViolations();
  EXPECT_EQ(device.ViolationCount(), 0u);
}

TEST(NandPackage, SequencesTheAlgorithmUsesAreAccepted) {
  NandPackage device(SmallConfig(), sim::PagePool::Create());
  Pins pins(device);
  // Die reset: reset, status, then a read set-up left unconfirmed and cut short by the status command.
  pins.Cmd(0xFF);
  pins.WaitReady();
  pins.Cmd(0x00);
  // No 0x30 follows; WaitReady sends the status command instead, which has to drop the read set-up
  // without a note.
  pins.PageAddress(0, 0);
  pins.WaitReady();
  pins.Cmd(0x00);
  // A program set-up given up before its data, a stray data cycle, a reset while busy.
  pins.Cmd(0x80);
  pins.PageAddress(0, pins.Row(1, 0));
  pins.Cmd(0xFF);
  // No poll comes after the reset, so this data cycle and the second reset arrive in its busy
  // time. They have to be accepted, unlike the 0x80 command or the address cycle in the checker's
  // cases.
  pins.Data(0xFF);
  pins.Cmd(0xFF);
  pins.WaitReady();
  // A full program at the end shows that the abandoned set-up left nothing behind.
  pins.Program(1, 0, {0x0000});
  EXPECT_EQ(device.Violations(), std::vector<std::string>{});
}

// --- OTP pages ---

NandConfig OtpConfig(bool confirm) {
  // OTP pages 2 and 3 of block 0 have the same row numbers as normal pages of the array. The flag
  // sets the read and the program confirm together.
  NandConfig config = SmallConfig();
  config.otp.entryCommands = {0x29, 0x17, 0x04, 0x19};
  config.otp.pages = {{0, 2}, {0, 3}};
  config.otp.readConfirm = confirm;
  config.otp.programConfirm = confirm;
  return config;
}

// The commands must match entryCommands in OtpConfig, in the same order. The reset has to be
// waited for, since a command sent to a busy die is a violation.
void EnterOtp(Pins& pins) {
  pins.Cmd(0xFF);
  pins.WaitReady();
  for (u8 cmd : {0x29, 0x17, 0x04, 0x19}) pins.Cmd(cmd);
}

TEST(NandPackage, OtpPagesAreReachedOnlyInOtpMode) {
  for (bool confirm : {true, false}) {
    SCOPED_TRACE(confirm ? "with confirm commands" : "without confirm commands");
    NandPackage device(OtpConfig(confirm), sim::PagePool::Create());
    Pins pins(device);
    EnterOtp(pins);
    pins.Cmd(0x80);
    pins.PageAddress(0, pins.Row(0, 2));
    pins.Data(0x0123);
    // With a confirm, the reset below comes while the program is still busy, and the data must be
    // stored all the same.
    if (confirm) pins.Cmd(0x10);
    pins.Cmd(0xFF);  // leaves OTP mode (and, without a confirm command, ends the data input)
    pins.WaitReady();
    // Byte 1 is the low byte of the word 0x0123, because raw pages hold the high byte first.
    EXPECT_EQ(device.ReadOtpRaw(0, 2)[1], 0x23);
    EXPECT_TRUE(device.IsBlockErased(0));
    // The same row as the OTP page, but read in normal mode: the array page behind it was never
    // touched.
    EXPECT_EQ(pins.ReadPage(0, 2, 1), std::vector<u16>{0xFFFF});

    EnterOtp(pins);
    pins.Cmd(0x00);
    pins.PageAddress(0, pins.Row(0, 2));
    // Without a confirm command the last address cycle starts the read.
    if (confirm) pins.Cmd(0x30);
    pins.WaitReady();
    pins.Cmd(0x00);
    EXPECT_EQ(pins.Read(), 0x0123);
    EXPECT_EQ(device.Violations(), std::vector<std::string>{});
  }
}

TEST(NandPackage, OtpModeHasOnlyItsPages) {
  NandPackage device(OtpConfig(true), sim::PagePool::Create());
  Pins pins(device);
  EnterOtp(pins);
  pins.Cmd(0x00);
  // Block 1 page 0, row 4, exists in the array but is not in the OTP page list, so OTP mode has to
  // refuse it.
  pins.PageAddress(0, pins.Row(1, 0));
  pins.Cmd(0x30);
  EXPECT_EQ(device.Violations(), std::vector<std::string>{"die 0: no OTP page at row 0x04"});
}

// --- power ---

TEST(NandPackage, PowerOffLosesTheCommandStateNotTheArray) {
  NandPackage device(SmallConfig(), sim::PagePool::Create());
  Pins pins(device);
  pins.Program(2, 2, {0x2222});
  // Leaves the device ready to put out its ID, a state that the power cycle must wipe.
  pins.Cmd(0x90);
  pins.Addr(0x00);
  device.PowerSet(false);
  EXPECT_EQ(pins.Read(), 0xFFFF);
  device.PowerSet(true);
  // An ID byte here would mean that the read ID command had survived. The device has no command
  // after power-up, so the lines float.
  EXPECT_EQ(pins.Read(), 0xFFFF);
  EXPECT_EQ(pins.ReadPage(2, 2, 1), std::vector<u16>{0x2222});
}

// --- device time ---

TEST(NandPackage, DeviceTimeCountsCyclesAndOperationsOverlappingAcrossDies) {
  NandConfig config = SmallConfig();
  config.geometry.dies = 2;
  // The values that matter here are 10 ns per bus cycle, 50,000 for a program and 200,000 for an
  // erase.
  config.timings = {10, 1000, 50000, 200000, 500};
  NandPackage device(config, sim::PagePool::Create());
  Pins pins(device, 0);
  pins.Cmd(0x80);
  pins.PageAddress(0, 0);
  pins.Data(0);
  pins.Cmd(0x10);  // 8 cycles: the program ends at 80 + 50,000
  EXPECT_EQ(device.DeviceTimeNs(), 80u);
  pins.Select(1);
  pins.Cmd(0x60);
  pins.RowAddress(0);
  pins.Cmd(0xD0);  // 5 cycles: the erase ends at 130 + 200,000
  pins.Select(0);
  pins.WaitReady();  // two busy polls: the second sees the program end
  // Polling moves the clock to the end of the program, at 50,080, and the ready status then costs
  // one more cycle of 10.
  EXPECT_EQ(device.DeviceTimeNs(), 50000u + 80 + 10);
  pins.Select(1);
  pins.WaitReady();
  // The erase ran alongside the program, so the total is 200,140; one after the other they would
  // take over 250,000.
  EXPECT_EQ(device.DeviceTimeNs(), 200000u + 130 + 10);
  EXPECT_EQ(device.Stats().pagePrograms, 1u);
  EXPECT_EQ(device.Stats().blockErases, 1u);
}

// A run handed over in one call must leave the device exactly as the same cycles one by one: time, counts,
// protocol notes, contents and the words read, also where the run goes past the page end or meets a busy die.
struct Traffic {
  // What a run leaves behind, gathered so that two runs can be compared field by field.
  std::vector<u16> read;
  u64 timeNs;
  sim::NandStats stats;
  std::vector<std::string> violations;
  std::vector<u8> page;
};

// Plays one fixed script twice over: with runs set, the data goes through WriteData and ReadData,
// otherwise one pin cycle at a time. Commands and addresses take the same path either way.
Traffic Drive(u32 width, bool runs) {
  NandPackage device(SmallConfig(width), sim::PagePool::Create());
  Pins pins(device);
  // 10 units at width 16 and 20 at width 8, so the script meets the page end at both widths.
  const u32 units = device.Config().geometry.PageUnits();
  std::vector<u16> words(units + 3);
  // Masked to the bus width, so the two ways are compared on values that the bus can carry.
  for (u32 i = 0; i < words.size(); ++i) words[i] = static_cast<u16>(0x1234 * (i + 1) & (width == 16 ? 0xFFFF : 0xFF));
  const auto write = [&](const u16* w, u32 n) {
    if (runs) return device.WriteData(w, n);
    for (u32 k = 0; k < n; ++k) pins.Data(w[k]);
  };
  Traffic t;
  // Results are appended to one list, so a difference in any read shows up in the final
  // comparison.
  const auto read = [&](u32 n) {
    std::vector<u16> got(n);
    if (runs)
      device.ReadData(got.data(), n);
    else
      for (u16& w : got) w = pins.Read();
    t.read.insert(t.read.end(), got.begin(), got.end());
  };
  pins.Cmd(0x80);
  pins.PageAddress(2, pins.Row(1, 1));
  // The data starts at column 2, so units - 2 of the units + 3 words fit and five go past the end.
  // Splitting it in two shows that the second run goes on where the first stopped, at column 7.
  write(words.data(), 5);
  write(words.data() + 5, static_cast<u32>(words.size()) - 5);  // past the page end
  pins.Cmd(0x10);
  read(3);  // status: busy, then ready
  pins.Cmd(0x00);
  pins.PageAddress(0, pins.Row(1, 1));
  pins.Cmd(0x30);
  read(4);  // busy at first: data read while busy
  pins.Cmd(0x00);
  read(units + 2);  // past the page end the lines float
  t.timeNs = device.DeviceTimeNs();
  t.stats = device.Stats();
  t.violations = device.Violations();
  t.page = device.ReadPageRaw(1, 1);
  return t;
}

TEST(NandPackage, DataRunsLeaveTheDeviceAsCycleByCycle) {
  // The cycle-by-cycle device is the reference; the width is added to the messages because the
  // loop repeats the checks.
  for (u32 width : {8u, 16u}) {
    const Traffic cycles = Drive(width, false);
    const Traffic runs = Drive(width, true);
    EXPECT_EQ(runs.read, cycles.read) << width;
    EXPECT_EQ(runs.timeNs, cycles.timeNs) << width;
    EXPECT_EQ(runs.stats.dataInCycles, cycles.stats.dataInCycles) << width;
    EXPECT_EQ(runs.stats.dataOutCycles, cycles.stats.dataOutCycles) << width;
    EXPECT_EQ(runs.violations, cycles.violations) << width;
    EXPECT_EQ(runs.page, cycles.page) << width;
    EXPECT_FALSE(cycles.violations.empty()) << width;  // the script does reach the unusual cases
  }
}

// --- storage ---

TEST(NandPackage, SocketsProgrammedAlikeShareOnePageBuffer) {
  const auto pool = sim::PagePool::Create();
  NandConfig config = NandConfig::Default();
  config.geometry.blocksPerDie = 16;
  const u32 pageBytes = config.geometry.PageBytes();
  // 16 blocks of 64 pages, so 1024 rows.
  const u32 pages = 16 * 64;
  {
    // The inner scope destroys the sockets before the final checks, while the pool lives on to be
    // asked for its counts.
    std::vector<std::unique_ptr<NandPackage>> sockets;
    for (int s = 0; s < 4; ++s) sockets.push_back(std::make_unique<NandPackage>(config, pool));
    for (auto& socket : sockets) {
      Pins pins(*socket);
      for (u32 row = 0; row < pages; ++row) {
        // The page is filled with its row number, so the rows differ from one another but are
        // equal across sockets. None is all ones, which would count as erased and take no buffer.
        std::vector<u16> words(1056, static_cast<u16>(row));
        pins.Program(row / 64, row % 64, words);
      }
    }
    // Four sockets with 1024 pages each, yet 1024 buffers in all: equal contents are stored once.
    EXPECT_EQ(pool->LiveBuffers(), pages);
    EXPECT_EQ(pool->LiveBytes(), std::size_t{pages} * pageBytes);

    Pins last(*sockets[3]);  // copy on write: one socket's new data costs only its own pages
    last.Erase(0);
    last.Program(0, 0, {0xBEEF});
    // Erasing block 0 frees no buffer, as the other three sockets still use them; the new page
    // adds one.
    EXPECT_EQ(pool->LiveBuffers(), pages + 1);
    EXPECT_EQ(sockets[0]->ReadPageRaw(0, 0)[1], 0x00);
    EXPECT_EQ(sockets[3]->ReadPageRaw(0, 0)[1], 0xEF);
    for (auto& socket : sockets) EXPECT_EQ(socket->Violations(), std::vector<std::string>{});
  }
  EXPECT_EQ(pool->LiveBuffers(), 0u);
  EXPECT_EQ(pool->LiveBytes(), 0u);
}

TEST(NandPackage, PagesEqualToABackingPageAreViewsOfIt) {
  const auto pool = sim::PagePool::Create();
  NandConfig config = SmallConfig();
  const u32 pageBytes = config.geometry.PageBytes();
  // Two pages: the first stays all ones, and the second holds its byte offsets 0-19.
  auto image = std::make_shared<std::vector<u8>>(2 * pageBytes, 0xFF);
  for (u32 i = 0; i < pageBytes; ++i) (*image)[pageBytes + i] = static_cast<u8>(i);  // page 0 erased
  pool->AddBacking(image, pageBytes);
  // A weak pointer watches the image without keeping it alive, so the test can tell when the last
  // owner lets go.
  const std::weak_ptr<std::vector<u8>> watch = image;
  // Held by pointer so that it can be destroyed before the last check. The Pins object must not be
  // used after that.
  auto device = std::make_unique<NandPackage>(config, pool);
  Pins pins(*device);
  std::vector<u16> words(config.geometry.PageUnits());
  // Builds the image page as words, high byte first: word 1 is 0x0203, giving bytes 2 and 3.
  for (u32 i = 0; i < words.size(); ++i) words[i] = static_cast<u16>((2 * i) << 8 | (2 * i + 1));
  pins.Program(0, 0, words);
  pins.Program(0, 1, {0x0102});  // no page of the image: a copy of its own
  // The view of the image counts as one buffer and the separate copy as the other.
  EXPECT_EQ(pool->LiveBuffers(), 2u);
  // Taken while the image is still owned here. After the reset it stays valid only through the
  // page's view, which is why the check below is an ASSERT that stops the test.
  const u8* imagePage = image->data() + pageBytes;
  image.reset();
  ASSERT_FALSE(watch.expired());  // the programmed page is a view that keeps the bytes alive
  EXPECT_EQ(device->ReadPageRaw(0, 0), std::vector<u8>(imagePage, imagePage + pageBytes));
  EXPECT_EQ(device->ReadPageRaw(0, 1)[1], 0x02);
  EXPECT_EQ(device->Violations(), std::vector<std::string>{});
  device.reset();
  // The pool still exists at this point, so it must not hold the image itself; the programmed page
  // was the last owner.
  EXPECT_TRUE(watch.expired());
}

TEST(NandPackage, ErasedPagesCostNoBuffer) {
  const auto pool = sim::PagePool::Create();
  NandPackage device(SmallConfig(), pool);
  Pins pins(device);
  // Programming all ones clears no bit, so the page stays erased and needs no storage.
  pins.Program(0, 0, std::vector<u16>(10, 0xFFFF));
  EXPECT_EQ(pool->LiveBuffers(), 0u);
  EXPECT_TRUE(device.IsPageErased(0, 0));
}

TEST(NandPackage, RawDumpIsEachPageDataThenSpare) {
  NandConfig config = SmallConfig();
  config.geometry.dies = 2;
  NandPackage device(config, sim::PagePool::Create());
  Pins pins(device, 1);
  std::vector<u16> words = {0x0102, 0x0304, 0, 0, 0, 0, 0, 0, 0xA1A2, 0xB1B2};
  pins.Program(1, 2, words);  // device block 9
  // Shorter than a page: the bytes after it are expected to stay 0xFF.
  device.WritePageRaw(0, 1, {0x77});
  std::ostringstream out;
  device.DumpRaw(out);
  const std::string dump = out.str();
  // Two dies of 8 blocks, 4 pages each, 20 bytes per page: 1280 bytes, erased pages included.
  ASSERT_EQ(dump.size(), std::size_t{16} * 4 * 20);
  std::string expected(dump.size(), '\xFF');
  expected[20] = 0x77;
  // Block 9 page 2 is page 38 of the device, so it starts at byte 760.
  const std::size_t page = (9 * 4 + 2) * 20;
  // The character list keeps the zero bytes, at which a plain string literal would end. Words
  // appear high byte first, with the spare bytes right after the 16 main ones.
  const std::string programmed = {1, 2, 3, 4, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, '\xA1', '\xA2', '\xB1', '\xB2'};
  expected.replace(page, 20, programmed);
  EXPECT_EQ(dump, expected);
}

TEST(NandPackage, RejectsConfigurationsOfNoDevice) {
  NandConfig config = SmallConfig();
  // One more than the 16 chip enables that the package has.
  config.geometry.dies = 17;
  EXPECT_THROW(NandPackage{config}, std::invalid_argument);
  config = SmallConfig();
  config.geometry.dataWidth = 12;
  EXPECT_THROW(NandPackage{config}, std::invalid_argument);
  config = SmallConfig();
  // Block 8 does not exist on this device, so a fault aimed at it is refused at construction and
  // not silently ignored.
  config.faults.bitFlips = {{8, 0, 0, 0}};
  EXPECT_THROW(NandPackage{config}, std::invalid_argument);
  NandPackage device(SmallConfig(), sim::PagePool::Create());
  // Raw access reports a bad address by an exception and not by a violation, as no bus cycle is
  // involved.
  EXPECT_THROW(device.ReadPageRaw(8, 0), std::out_of_range);
  EXPECT_THROW(device.ReadOtpRaw(0, 0), std::out_of_range);
}

}  // namespace
