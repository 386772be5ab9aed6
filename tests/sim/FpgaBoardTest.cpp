#include <gtest/gtest.h>

#include <vector>

#include "RecordingDevice.h"
#include "sim/Board.h"

namespace {
using sim::FpgaMap;

class FpgaBoardTest : public ::testing::Test {
 protected:
  FpgaBoardTest() : board(sim::FpgaConfig::Accelerated(6)), bus(board) {
    for (int dut = 0; dut < 4; ++dut) {
      board.AttachDevice(dut, &devices[dut]);
      board.SetDutActive(dut, true);
    }
  }
  void W16(u32 addr, u16 v) { hw::Bus().Write16(addr, v); }
  u16 R16(u32 addr) { return hw::Bus().Read16(addr); }
  void W32(u32 addr, u32 v) { hw::Bus().Write32(addr, v); }
  u32 R32(u32 addr) { return hw::Bus().Read32(addr); }
  static u32 Reg(u32 index) { return FpgaMap::RegAddr(index); }
  // Address set 0 with five cycles: DUT d gets 0x10 * k + d in cycle k.
  void FiveAddressCycles(u32 config) {
    for (u32 k = 0; k < 5; ++k) W32(FpgaMap::kNandAddr + 4 * k, 0x03020100u + 0x10101010u * k);
    W32(FpgaMap::kSMConfig, config);
  }

  sim::Board board;
  sim::BusInstall bus;
  RecordingDevice devices[4];
};

TEST_F(FpgaBoardTest, GangWriteTakesCleAndAleFromTheAdaptersPins) {
  W32(Reg(FpgaMap::kCtrl), 1u << 29);  // CLE on pin 189
  W16(FpgaMap::kGangPort, 0x80);
  W32(Reg(FpgaMap::kCtrl), 1u << 28);  // ALE on pin 188
  W16(FpgaMap::kGangPort, 0x05);
  W32(Reg(FpgaMap::kCtrl), 0);
  W16(FpgaMap::kGangPort, 0x1234);
  for (const RecordingDevice& dev : devices)
    EXPECT_EQ(dev.Writes(), (std::vector<BusCycle>{Cmd(0x80), Addr(0x05), Data(0x1234)}));
}

TEST_F(FpgaBoardTest, WriteEnableGivesEachSocketItsOwnPortAndInactiveSocketsSeeNothing) {
  board.SetDutActive(3, false);
  for (u32 dut = 0; dut < 4; ++dut) W16(Reg(dut), static_cast<u16>(0xA0 + dut));
  W16(Reg(FpgaMap::kDutWriteEnable), 0xFFFF);
  W16(FpgaMap::kGangPort, 0);
  for (int dut = 0; dut < 3; ++dut) EXPECT_EQ(devices[dut].Writes(), (std::vector<BusCycle>{Data(0xA0 + dut)}));
  EXPECT_TRUE(devices[3].Writes().empty());
}

TEST_F(FpgaBoardTest, GangReadFillsReadBacksAndMasksTheCompare) {
  const u16 values[4] = {0x40, 0x41, 0xC0, 0x00};
  for (int dut = 0; dut < 4; ++dut) devices[dut].reads.push_back(values[dut]);
  board.SetDutActive(3, false);
  W16(FpgaMap::kComparePort, 0x40);
  W16(FpgaMap::kCompareMask, static_cast<u16>(~0x41));
  EXPECT_EQ(R16(FpgaMap::kGangPort), 0x2);  // DUT 2 differs only in a masked bit; DUT 3 is out
  for (u32 dut = 0; dut < 3; ++dut) EXPECT_EQ(R16(Reg(FpgaMap::kFirstReadBack + dut)), values[dut]);
  EXPECT_TRUE(devices[3].cycles.empty());
}

TEST_F(FpgaBoardTest, PerDutCompareTakesTheExpectedValuesFromTheDataPorts) {
  for (int dut = 0; dut < 4; ++dut) devices[dut].reads.push_back(static_cast<u16>(dut));
  for (u32 dut = 0; dut < 4; ++dut) W16(Reg(dut), static_cast<u16>(dut == 1 ? 7 : dut));
  W16(Reg(FpgaMap::kNandMode), 0x8);
  EXPECT_EQ(R16(FpgaMap::kGangPort), 0x2);
}

TEST_F(FpgaBoardTest, ReadPortReadsTheReadSocketOnly) {
  devices[2].reads.push_back(0x5A);
  W16(Reg(FpgaMap::kSocketCtrl), 0x0200);
  EXPECT_EQ(R16(FpgaMap::kReadPort), 0x5A);
  EXPECT_TRUE(devices[0].cycles.empty());
}

TEST_F(FpgaBoardTest, ChipEnablePinsReachTheirDies) {
  sim::FpgaConfig fpga = sim::FpgaConfig::Accelerated(6);
  fpga.cePins = {{8, 0}, {9, 1}};
  board.SetFpga(fpga);
  board.PinLevelSet(9, 0);
  board.PinLevelSet(8, 1);
  board.PinLevelSet(12, 0);
  EXPECT_EQ(devices[0].chipEnables,
            (std::vector<RecordingDevice::ChipEnable>{{1, true}, {0, false}}));
}

TEST_F(FpgaBoardTest, PerDutModeDrivesChipEnablesFromControlBits) {
  W16(Reg(FpgaMap::kNandMode), 0x100);
  W32(Reg(FpgaMap::kCtrl), 0xF);
  W32(Reg(FpgaMap::kCtrl), 0xA);
  EXPECT_EQ(devices[0].chipEnables.back(), (RecordingDevice::ChipEnable{0, true}));
  EXPECT_EQ(devices[1].chipEnables.back(), (RecordingDevice::ChipEnable{0, false}));
  W32(Reg(FpgaMap::kCtrl), 0x10);  // CLE on A4 in this mode
  W16(FpgaMap::kGangPort, 0x70);
  EXPECT_EQ(devices[0].Writes().back(), Cmd(0x70));
}

TEST_F(FpgaBoardTest, ProgramRunDrivesEverySocketAndTimesOutFailedOrBusyOnes) {
  FiveAddressCycles(0x405);
  W32(FpgaMap::kBRAM0, 0x11223344);
  W32(FpgaMap::kSMCount, 2);
  devices[1].reads.push_back(0xE1);  // status: fail
  devices[3].stuckBusy = true;
  W32(FpgaMap::kSMCtrl, 0x100);
  EXPECT_EQ(devices[0].Writes(), (std::vector<BusCycle>{Cmd(0x80), Addr(0x00), Addr(0x10), Addr(0x20), Addr(0x30),
                                                        Addr(0x40), Data(0x1122), Data(0x3344), Cmd(0x10), Cmd(0x70)}));
  EXPECT_EQ(devices[2].Writes()[1], Addr(0x02));
  EXPECT_EQ(R32(FpgaMap::kSMCtrl) & 0xFF, 0xA0u);
}

TEST_F(FpgaBoardTest, CompareRunCountsBitErrorsAndItsResultClearsWhenRead) {
  FiveAddressCycles(0x415);
  W32(FpgaMap::kBRAM0, 0x11223344);
  W32(FpgaMap::kSMCount, 2);
  for (RecordingDevice& dev : devices) dev.reads = {0x1122, 0x3344};
  devices[2].reads = {0x1122 ^ 0x0101, 0x3344 ^ 0x8000};
  W32(FpgaMap::kSMCtrl, 0x200);
  EXPECT_EQ(devices[0].Writes()[6], Cmd(0x30));
  EXPECT_EQ(R32(FpgaMap::kSMCtrl) & 0xFF, 0u);
  EXPECT_EQ(R32(FpgaMap::kSMBitErrors), 0x300u);
  EXPECT_EQ(R32(FpgaMap::kSMCompQ), 0x4u);
  EXPECT_EQ(R32(FpgaMap::kSMCompQ), 0u);
}

TEST_F(FpgaBoardTest, InterleavedVerifyTimesOutASocketThatReadsBackWrong) {
  FiveAddressCycles(0x425);
  W32(FpgaMap::kBRAM0, 0xABCD0000);
  W32(FpgaMap::kSMCount, 1);
  for (RecordingDevice& dev : devices) dev.reads = {0x00, 0xABCD};
  devices[0].reads = {0x00, 0xABCC};
  W32(FpgaMap::kSMCtrl, 0x100);
  EXPECT_EQ(R32(FpgaMap::kSMCtrl) & 0xFF, 0x10u);
  EXPECT_EQ(R32(FpgaMap::kSMCompQ), 0u);
}

TEST_F(FpgaBoardTest, BufferOneIsChosenByTheBufferBitNotTheOffsetField) {
  board.SetFpga(sim::FpgaConfig::Accelerated(3));
  FiveAddressCycles(0x305);
  W32(FpgaMap::kBRAM0 + 0x1000, 0x5A000000);
  W32(FpgaMap::kNandAddr + 4 * 8, 0x77777777);
  W32(FpgaMap::kSMCount, 0x20000000 | 0x0123u << 16 | 1);
  W32(FpgaMap::kSMCtrl, 0x100);
  EXPECT_EQ(devices[0].Writes()[1], Addr(0x77));
  EXPECT_EQ(devices[0].Writes()[6], Data(0x5A));
}

TEST_F(FpgaBoardTest, ResetClearsStatusAndResults) {
  FiveAddressCycles(0x405);
  devices[0].stuckBusy = true;
  W32(FpgaMap::kSMCount, 1);
  W32(FpgaMap::kSMCtrl, 0x100);
  ASSERT_NE(R32(FpgaMap::kSMCtrl) & 0xF0, 0u);
  W32(FpgaMap::kSMCtrl, 0x10000);
  W32(FpgaMap::kSMCtrl, 0);
  EXPECT_EQ(R32(FpgaMap::kSMCtrl), 0u);
}

TEST_F(FpgaBoardTest, UndecodedAddressesAndWrongWidthsAreBusFaults) {
  EXPECT_THROW(R32(FpgaMap::kGangPort), hw::BusFault);
  EXPECT_THROW(R16(Reg(FpgaMap::kCtrl)), hw::BusFault);
  EXPECT_THROW(R32(FpgaMap::kBase + 0x20), hw::BusFault);
  EXPECT_THROW(R32(FpgaMap::kBRAM3 + 0x2000), hw::BusFault);
  EXPECT_THROW(R32(FpgaMap::kPageRamWindow), hw::BusFault);  // no page RAM on this FPGA
}

TEST_F(FpgaBoardTest, TimerRunsOnePerReadAndWraps) {
  board.SetTimer(0xFFFF, 1);
  EXPECT_EQ(R16(FpgaMap::kTimer), 0xFFFF);
  EXPECT_EQ(R16(FpgaMap::kTimer), 0);
}

TEST_F(FpgaBoardTest, VersionRegisterIsReadOnly) {
  W32(Reg(FpgaMap::kVersion), 0);
  EXPECT_EQ(R32(Reg(FpgaMap::kVersion)), 0x0600F111u);
}

TEST_F(FpgaBoardTest, MassStorageStreamsTheImageIntoThePageRam) {
  board.SetFpga(sim::FpgaConfig::Streaming(2));
  std::vector<u8> image(0x3000);
  for (std::size_t i = 0; i < image.size(); ++i) image[i] = static_cast<u8>(i / 512);
  board.StreamImage(&image);
  board.StreamSeek(0x200);
  EXPECT_EQ(R32(FpgaMap::kPageRamWindow), 0x01010101u);
  W32(FpgaMap::kMSBramAddr, 0x2000 * 2);
  W32(FpgaMap::kMSCtrl, 1u << 24 | 0x20000);  // two pages
  EXPECT_EQ(R32(FpgaMap::kPageRamWindow + 0x2000), 0x11111111u);
  EXPECT_EQ(R32(FpgaMap::kPageRamWindow + 0x2200), 0x12121212u);
  EXPECT_EQ(R32(FpgaMap::kQXPageRam + 0x2200), 0x12121212u);
  EXPECT_EQ(board.StreamPosition(), 0x2600u);
  EXPECT_EQ(R32(FpgaMap::kMSBramAddr) & ~7u, 0x4000u);
}

TEST_F(FpgaBoardTest, StreamingRunTakesThePageRamAtTheRunOffset) {
  board.SetFpga(sim::FpgaConfig::Streaming(2));
  FiveAddressCycles(0x305);
  W32(FpgaMap::kPageRamWindow + 0x2400, 0xC3000000);
  W32(FpgaMap::kSMBramOffset, 0x2400);
  W32(FpgaMap::kSMCount, 0x20000001);
  W32(FpgaMap::kSMCtrl, 0x100);
  EXPECT_EQ(devices[0].Writes()[6], Data(0xC3));
}

}  // namespace
