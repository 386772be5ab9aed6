// The interface and the board together over real device models: one page programmed into four sockets and
// compared, by processor bus cycles and by the state machine, with one flipped bit in one socket.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "HostFixture.h"
#include "hw/ByteOrder.h"
#include "nandapi/NANDHardwareAPI.h"
#include "sim/NandPackage.h"

namespace {
constexpr u32 kPagesPerBlock = 4;
constexpr u32 kWords = (2048 + 64) / 2;
constexpr u32 kBlock = 3;
constexpr u32 kPage = 1;
constexpr int kFlippedDut = 2;
constexpr u32 kFlippedByte = 10;  // bus word 5

sim::NandConfig SmallDevice(bool flipped) {
  sim::NandConfig config = sim::NandConfig::Default();
  config.geometry.pagesPerBlock = kPagesPerBlock;
  config.geometry.blocksPerDie = 8;
  if (flipped) config.faults.bitFlips.push_back({kBlock, kPage, kFlippedByte, 3});
  return config;
}

class GangJobTest : public HostFixture {
 protected:
  GangJobTest() {
    board.SetFpga(sim::FpgaConfig::Accelerated(6));
    for (int dut = 0; dut < 4; ++dut) {
      packages.push_back(std::make_unique<sim::NandPackage>(SmallDevice(dut == kFlippedDut)));
      board.AttachDevice(dut, packages.back().get());
    }
    for (u32 i = 0; i < page.size(); ++i) page[i] = static_cast<u8>(i * 7 + 1);
    Register();
    api = NANDHardwareAPI::CreateObj();
    api->Initialize(&host, false);
    const NAND_API_PARMS parms{kWords, 5, 16, 0, 1, 0};
    api->SetFPGADefaults();
    api->SM_InitNandParameters(&parms);
    api->InitPins(PIN_CE, static_cast<PIN_NAME_E>(10), static_cast<PIN_NAME_E>(187), static_cast<PIN_NAME_E>(188),
                  static_cast<PIN_NAME_E>(189));
    api->PinSet(PIN_CE, PIN_LEVEL_LOW);
  }
  ~GangJobTest() override { api->DeleteObj(); }

  void Command(u16 c) {
    api->SetCLE(true);
    api->m_pDataPort.Set(c);
    api->SetCLE(false);
  }
  void Address(u32 row) {
    const u8 bytes[5] = {0, 0, static_cast<u8>(row), static_cast<u8>(row >> 8), static_cast<u8>(row >> 16)};
    for (u8 b : bytes) {
      const u16 perDut[4] = {b, b, b, b};
      api->AddrWriteSet(perDut);
    }
  }
  // Status polls until every socket is ready; the mask of those still busy.
  u16 WaitReady() {
    Command(0x70);
    hw::Reg16(host.CompareMaskAddrGet()).Set(static_cast<u16>(~0x40));
    api->m_pComparePort.Set(0x40);
    u16 busy = 0;
    for (int poll = 0; poll < 100; ++poll)
      if ((busy = api->m_pDataPort.Get()) == 0) break;
    hw::Reg16(host.CompareMaskAddrGet()).Set(0);
    return busy;
  }
  static u32 Row() { return kBlock * kPagesPerBlock + kPage; }
  // The test page into every socket, the program confirmed and waited for.
  void ProgramPage() {
    Command(0x80);
    Address(Row());
    api->DataWriteBuff16(page.data(), kWords);
    ConfirmProgram();
  }
  void ConfirmProgram() {
    Command(0x10);
    ASSERT_EQ(WaitReady(), 0);
  }
  // The page read into the page registers and their data output started.
  void OpenPageForRead() {
    Command(0x00);
    Address(Row());
    Command(0x30);
    ASSERT_EQ(WaitReady(), 0);
    Command(0x00);
  }
  void GenerateAddress(u32 words[5]) {
    const u32 row = Row();
    for (u32 k = 0; k < 3; ++k) {
      const u32 byte = (row >> (8 * k)) & 0xFF;
      words[2 + k] = byte | byte << 8 | byte << 16 | byte << 24;
    }
  }

  std::vector<std::unique_ptr<sim::NandPackage>> packages;
  std::vector<u8> page = std::vector<u8>(2 * kWords);
  NANDHardwareAPI* api = nullptr;
};

TEST_F(GangJobTest, ProcessorPathReportsExactlyTheFlippedSocketAndBit) {
  ProgramPage();
  for (const auto& package : packages) EXPECT_EQ(package->ReadPageRaw(kBlock, kPage), page);

  OpenPageForRead();
  u32 out[4] = {};
  EXPECT_EQ(api->DataCompareBuff16(page.data(), kWords, 0, out), 1u << kFlippedDut);
  EXPECT_EQ(out[kFlippedDut], kFlippedByte / 2 | 1u << 24);
  for (const auto& package : packages) EXPECT_EQ(package->ViolationCount(), 0u);
}

TEST_F(GangJobTest, StateMachinePathReportsExactlyTheFlippedSocketAndBit) {
  u32 words[5] = {};
  GenerateAddress(words);
  api->SM_SetSwitchMask(2, 1);
  api->SM_SetNandAddr(words, false);
  api->CopyData2BRAM(page.data(), false, 2 * kWords);
  api->SM_DataWriteBuff8(kWords, false);
  EXPECT_EQ(api->SM_ProgData_GetResult(), 0);
  for (const auto& package : packages) EXPECT_EQ(package->ReadPageRaw(kBlock, kPage), page);

  api->SM_DataCompareBuff8(kWords, false, true);
  EXPECT_EQ(api->SM_VerData_GetResult(), 1u << kFlippedDut);
  EXPECT_EQ(board.Peek(sim::FpgaMap::kSMBitErrors), 1u << (4 * kFlippedDut));
  api->SM_ResetSwitchMask();
  for (const auto& package : packages) EXPECT_EQ(package->ViolationCount(), 0u);
}

// The board hands data cycles to the sockets a run at a time; a device looked at in the middle of a run, with
// no other access in between, shows every cycle the processor has made so far and no more.
TEST_F(GangJobTest, ADeviceLookedAtMidRunShowsEveryDataCycleSoFar) {
  constexpr u32 kWritten = 100;
  constexpr u32 kRead = 3;  // short of the flipped word
  const u64 cycleNs = sim::NandConfig::Default().timings.cycleNs;
  Command(0x80);
  Address(Row());
  const u64 before = packages[0]->DeviceTimeNs();
  api->DataWriteBuff16(page.data(), kWritten);
  EXPECT_EQ(packages[0]->Stats().dataInCycles, kWritten);
  EXPECT_EQ(packages[0]->DeviceTimeNs(), before + kWritten * cycleNs);
  api->DataWriteBuff16(page.data() + 2 * kWritten, kWords - kWritten);
  ConfirmProgram();

  OpenPageForRead();
  const u64 readsBefore = packages[3]->Stats().dataOutCycles;
  EXPECT_EQ(api->DataCompareBuff16(page.data(), kRead), 0u);
  EXPECT_EQ(packages[3]->Stats().dataOutCycles, readsBefore + kRead);
  EXPECT_EQ(api->DataCompareBuff16(page.data() + 2 * kRead, kWords - kRead), 1u << kFlippedDut);
  for (const auto& package : packages) EXPECT_EQ(package->ViolationCount(), 0u);
}

// Whole buffers and single words make the same bus accesses, counted one by one, with the same result.
TEST_F(GangJobTest, BufferRunsCountAndCompareAsWordByWord) {
  Command(0x80);
  Address(Row());
  const u64 beforeWrite = board.BusAccesses();
  api->DataWriteBuff16(page.data(), kWords);
  EXPECT_EQ(board.BusAccesses(), beforeWrite + kWords);
  ConfirmProgram();

  OpenPageForRead();
  const u64 beforeBuffer = board.BusAccesses();
  EXPECT_EQ(api->DataCompareBuff16(page.data(), kWords), 1u << kFlippedDut);
  EXPECT_EQ(board.BusAccesses(), beforeBuffer + 2 * kWords);

  OpenPageForRead();
  const u64 beforeWords = board.BusAccesses();
  u16 mismatch = 0;
  for (u32 k = 0; k < kWords; ++k) {
    api->m_pComparePort.Set(hw::LoadBE16(page.data() + 2 * k));
    mismatch |= api->m_pDataPort.Get();
  }
  EXPECT_EQ(mismatch, 1u << kFlippedDut);
  EXPECT_EQ(board.BusAccesses(), beforeWords + 2 * kWords);
  EXPECT_EQ(board.Peek(sim::FpgaMap::kComparePort), hw::LoadBE16(page.data() + 2 * (kWords - 1)));
  for (const auto& package : packages) EXPECT_EQ(package->ViolationCount(), 0u);
}

// The read-back registers show each socket's last word while the board still holds the run's reads.
TEST_F(GangJobTest, ReadBacksMidRunShowEachSocketsLastWord) {
  constexpr u32 kFlippedWord = kFlippedByte / 2;
  ProgramPage();
  OpenPageForRead();
  const u64 readsBefore = packages[0]->Stats().dataOutCycles;
  EXPECT_EQ(api->DataCompareBuff16(page.data(), kFlippedWord + 1), 1u << kFlippedDut);
  const u16 written = hw::LoadBE16(page.data() + 2 * kFlippedWord);
  for (u32 dut = 0; dut < 4; ++dut) {
    const u16 expected = dut == kFlippedDut ? static_cast<u16>(written ^ 0x0800) : written;
    EXPECT_EQ(board.PeekReg(sim::FpgaMap::kFirstReadBack + dut), expected);
    EXPECT_EQ(hw::Bus().Read16(sim::FpgaMap::RegAddr(sim::FpgaMap::kFirstReadBack + dut)), expected);
  }
  EXPECT_EQ(api->DataCompareBuff16(page.data() + 2 * (kFlippedWord + 1), kWords - kFlippedWord - 1), 0u);
  EXPECT_EQ(packages[0]->Stats().dataOutCycles, readsBefore + kWords);
}

// A device that goes away while the board holds its cycles leaves an empty socket; the others read on.
TEST_F(GangJobTest, ADeviceGoneMidRunLeavesAnEmptySocket) {
  ProgramPage();
  OpenPageForRead();
  EXPECT_EQ(api->DataCompareBuff16(page.data(), 3), 0u);
  packages[1].reset();
  hw::Reg16(host.CompareMaskAddrGet()).Set(0);
  EXPECT_EQ(api->DataCompareBuff16(page.data() + 6, kWords - 3), 1u << 1 | 1u << kFlippedDut);
  EXPECT_EQ(board.PeekReg(sim::FpgaMap::kFirstReadBack + 1), 0xFFFFu);
}

}  // namespace
