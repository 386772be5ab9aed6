#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "hw/RegBus.h"

namespace {

// Remembers every access so a test can see the read-modify-write.
class FakeBus : public hw::RegBus {
 public:
  u16 Read16(u32 addr) override {
    Note("R16", addr, cells[addr]);
    return static_cast<u16>(cells[addr]);
  }
  void Write16(u32 addr, u16 value) override {
    Note("W16", addr, value);
    cells[addr] = value;
  }
  u32 Read32(u32 addr) override {
    Note("R32", addr, cells[addr]);
    return cells[addr];
  }
  void Write32(u32 addr, u32 value) override {
    Note("W32", addr, value);
    cells[addr] = value;
  }
  u32 ReadSpr(u32 spr) override { return spr == hw::kSprImmr ? 0xFF000000u : 0; }
  void OnSpin(u32 rounds) override { spunRounds += rounds; }

  std::map<u32, u32> cells;
  std::vector<std::string> accesses;
  u64 spunRounds = 0;

 private:
  void Note(const char* kind, u32 addr, u32 value) {
    char line[40];
    std::snprintf(line, sizeof line, "%s %X %X", kind, addr, value);
    accesses.push_back(line);
  }
};

class RegBusTest : public ::testing::Test {
 protected:
  void SetUp() override { hw::InstallBus(&m_bus); }
  void TearDown() override { hw::InstallBus(nullptr); }
  FakeBus m_bus;
};

TEST_F(RegBusTest, Reg16SetAndClearBitsReadModifyWrite) {
  m_bus.cells[0x100] = 0x80F0;
  const hw::Reg16 reg(0x100);
  reg.SetBits(0x0005);
  reg.ClrBits(0x80F0);
  EXPECT_EQ(reg.Get(), 0x0005);
  EXPECT_EQ(m_bus.accesses,
            (std::vector<std::string>{"R16 100 80F0", "W16 100 80F5", "R16 100 80F5", "W16 100 5", "R16 100 5"}));
}

TEST_F(RegBusTest, Reg32SetAndClearBitsReadModifyWrite) {
  m_bus.cells[0x2004] = 0x00010000;
  const hw::Reg32 reg(0x2004);
  reg.SetBits(0x80000001);
  reg.ClrBits(0x00010000);
  EXPECT_EQ(m_bus.cells[0x2004], 0x80000001u);
  EXPECT_EQ(m_bus.accesses, (std::vector<std::string>{"R32 2004 10000", "W32 2004 80010001",
                                                      "R32 2004 80010001", "W32 2004 80000001"}));
}

TEST_F(RegBusTest, Mem32IndexesWords) {
  const hw::Mem32 window(0x4000);
  window.Set(3, 0xCAFE);
  EXPECT_EQ(m_bus.cells[0x400C], 0xCAFEu);
  EXPECT_EQ(window.Get(3), 0xCAFEu);
}

// With no window open, the buffer helpers make their accesses one by one, in order.
TEST_F(RegBusTest, BufferHelpersMakeEachAccessInTurn) {
  const u8 words[4] = {0x12, 0x34, 0xAB, 0xCD};
  const hw::Reg16 data(0x200);
  const hw::Reg16 compare(0x208);
  data.SetEachBE16(words, 2);
  m_bus.cells[0x200] = 0x0004;
  EXPECT_EQ(hw::CompareEachBE16(compare, data, words, 2), 0x0004);
  EXPECT_EQ(m_bus.accesses, (std::vector<std::string>{"W16 200 1234", "W16 200 ABCD", "W16 208 1234", "R16 200 4",
                                                      "W16 208 ABCD", "R16 200 4"}));
}

TEST_F(RegBusTest, AccessWithNoBusIsABusFault) {
  hw::InstallBus(nullptr);
  EXPECT_THROW(hw::Reg16(0x100).Get(), hw::BusFault);
  EXPECT_THROW(hw::Reg32(0x100).Set(1), hw::BusFault);
  EXPECT_THROW(hw::ReadSpr(hw::kSprImmr), hw::BusFault);
  hw::Spin(10);  // a busy loop needs no board
}

TEST_F(RegBusTest, SpinIsSeenByTheBus) {
  hw::Spin(25);
  hw::Spin(0);
  hw::Spin(7);
  EXPECT_EQ(m_bus.spunRounds, 32u);
  EXPECT_EQ(hw::ReadSpr(hw::kSprImmr), 0xFF000000u);
}

TEST_F(RegBusTest, IrqMaskNests) {
  ASSERT_EQ(hw::IrqDepth(), 0u);
  const u32 outer = hw::IrqMask();
  const u32 inner = hw::IrqMask();
  EXPECT_EQ(outer, 0u);
  EXPECT_EQ(inner, 1u);
  EXPECT_EQ(hw::IrqDepth(), 2u);
  hw::IrqRestore(inner);
  EXPECT_EQ(hw::IrqDepth(), 1u);
  hw::IrqRestore(outer);
  EXPECT_EQ(hw::IrqDepth(), 0u);
}

}  // namespace
