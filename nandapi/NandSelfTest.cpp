// Power-on self tests of the accelerated FPGAs: the data-path registers and the block RAMs.
#include <cstdio>

#include "SourcePos.h"
#include "hw/ByteOrder.h"
#include "nandapi/NANDHardwareAPI.h"
#include "ose/Ose.h"

namespace {
constexpr char kSrcFile[] = "..\\nandhardwareapi.cpp";

constexpr int kTestedRegs = 7;
constexpr int kPatternCount = 11;
constexpr u16 kInitialPatterns[kPatternCount] = {0x1234, 0x0000, 0xFFFF, 0x5555, 0xAA55, 0x55AA,
                                                 0x00FF, 0xFF00, 0xABCD, 0xDEAD, 0xBEEF};
constexpr int kRegisterRounds = 1000;
constexpr int kShiftsPerRound = 4;

constexpr u32 kBRAMWords = 2048;
constexpr u32 kQXWords = QX_PAGE_RAM_SIZE / 4;
constexpr u32 kAddrBlockWords = 16;
// The pattern covers the larger of both block RAMs together and the streaming FPGA's page RAM.
constexpr u32 kPatternWords = 2 * kBRAMWords > kQXWords ? 2 * kBRAMWords : kQXWords;
constexpr u32 kBasePatterns[8] = {0x12345678, 0x00000000, 0xFFFFFFFF, 0x55555555,
                                  0xAAAAAAAA, 0x55AA55AA, 0x00FF00FF, 0xFF00FF00};
constexpr u32 kAddressRounds = 1000;
constexpr u32 kDataRounds = 100;

// The patterns only need to vary from round to round; a generator of our own keeps runs repeatable.
class PatternNoise {
 public:
  u32 Next() {
    m_state = m_state * 1103515245u + 12345u;
    return (m_state >> 16) & 0x7FFF;
  }

 private:
  u32 m_state = 1;
};

// A mismatch anywhere in the window.
bool WindowDiffers(const hw::Mem32& window, u32 words, const u8* expected) {
  bool differs = false;
  for (u32 j = 0; j < words; ++j)
    if (window.Get(j) != hw::LoadBE32(expected + 4 * j)) differs = true;
  return differs;
}

void WindowWrite(const hw::Mem32& window, u32 words, const u8* values) {
  for (u32 j = 0; j < words; ++j) window.Set(j, hw::LoadBE32(values + 4 * j));
}

bool RampDiffers(const hw::Mem32& window, u32 words, u32 factor) {
  for (u32 j = 0; j < words; ++j) window.Set(j, j * factor);
  bool differs = false;
  for (u32 j = 0; j < words; ++j)
    if (window.Get(j) != j * factor) differs = true;
  return differs;
}
}  // namespace

void NANDHardwareAPI::FPGARegisterTest() {
  ose::dbgprintf("FPGARegisterTest\n");
  const hw::Reg16 regs[kTestedRegs] = {m_pComparePort,    m_pDutDataPort[0],    m_pDutDataPort[1], m_pDutDataPort[2],
                                       m_pDutDataPort[3], m_pDutWriteEnableReg, m_pPinCtrl2Reg};
  u16 saved[kTestedRegs];
  for (int r = 0; r < kTestedRegs; ++r) saved[r] = regs[r].Get();

  u16 patterns[kPatternCount];
  for (int k = 0; k < kPatternCount; ++k) patterns[k] = kInitialPatterns[k];
  int failure = 0;
  for (int round = 0; round < kRegisterRounds; ++round) {
    for (int k = 0; k < kShiftsPerRound; ++k) {
      // All seven first, so a register that merely echoes the last bus value cannot pass.
      for (int r = 0; r < kTestedRegs; ++r) regs[r].Set(patterns[k + r]);
      for (int r = 0; r < kTestedRegs; ++r) {
        const u16 mask = r == kTestedRegs - 1 ? 0x00FF : 0xFFFF;
        if ((regs[r].Get() & mask) != (patterns[k + r] & mask)) failure = r + 1;
      }
    }
    for (u16& p : patterns) p = static_cast<u16>(p + 1);
  }
  for (int r = 0; r < kTestedRegs; ++r) regs[r].Set(saved[r]);

  if (failure != 0) {
    char text[48];
    std::snprintf(text, sizeof text, "FPGARegisterTest failed - code %d\n", failure);
    ExceptionThrow(ALG_ERR_ASSERT, SRC_POS, text);
  }
  FPGATest_BRAM();
}

void NANDHardwareAPI::FPGATest_BRAM() {
  ose::dbgprintf("FPGATest_BRAM\n");
  auto* pattern = static_cast<u8*>(m_pProgAPI->MemAlloc(kPatternWords * 4));
  if (pattern == nullptr) ExceptionThrow(ALG_ERR_ASSERT, SRC_POS, "FPGATest_BRAM: no memory for the patterns");
  for (u32 j = 0; j < kPatternWords; ++j) hw::StoreBE32(pattern + 4 * j, kBasePatterns[j % 8]);

  u32 failure = 0;
  for (u32 round = 0; round < kAddressRounds && failure == 0; ++round) failure = BRAMAddressTest(round);
  PatternNoise noise;
  for (u32 round = 0; round < kDataRounds && failure == 0; ++round) {
    failure = BRAMDataTest(pattern);
    for (u32 j = 0; j < kPatternWords; ++j) hw::StoreBE32(pattern + 4 * j, hw::LoadBE32(pattern + 4 * j) + noise.Next());
  }
  BRAMClear();
  m_pProgAPI->MemFree(pattern);

  if (failure != 0) {
    char text[48];
    std::snprintf(text, sizeof text, "Reset to solve: BRAM failed - code %d", static_cast<int>(failure));
    ExceptionThrow(ALG_ERR_ASSERT, SRC_POS, text);
  }
}

u32 NANDHardwareAPI::BRAMAddressTest(u32 round) {
  if (IsQXFpga()) return RampDiffers(m_FPGA_BRAM_p, kQXWords, round) ? 2 : 0;
  for (u32 j = 0; j < kBRAMWords; ++j) m_FPGA_BRAM_p.Set(j, j * round);
  if (HasSecondBRAM())
    for (u32 j = 0; j < kBRAMWords; ++j) m_FPGA_BRAM3_p.Set(j, j * (round + 1));
  for (u32 j = 0; j < kBRAMWords; ++j)
    if (m_FPGA_BRAM_p.Get(j) != j * round) return 1;
  if (HasSecondBRAM())
    for (u32 j = 0; j < kBRAMWords; ++j)
      if (m_FPGA_BRAM3_p.Get(j) != j * (round + 1)) return 2;
  return 0;
}

u32 NANDHardwareAPI::BRAMDataTest(const u8* pattern) {
  if (IsQXFpga()) {
    WindowWrite(m_FPGA_BRAM_p, kQXWords, pattern);
    return WindowDiffers(m_FPGA_BRAM_p, kQXWords, pattern) ? 3 : 0;
  }
  WindowWrite(m_FPGA_BRAM_p, kBRAMWords, pattern);
  WindowWrite(m_pSMNandAddr, kAddrBlockWords, pattern);
  if (HasSecondBRAM()) WindowWrite(m_FPGA_BRAM3_p, kBRAMWords, pattern + 4 * kBRAMWords);
  if (WindowDiffers(m_FPGA_BRAM_p, kBRAMWords, pattern)) return 50;
  if (WindowDiffers(m_pSMNandAddr, kAddrBlockWords, pattern)) return 51;
  if (HasSecondBRAM() && WindowDiffers(m_FPGA_BRAM3_p, kBRAMWords, pattern + 4 * kBRAMWords)) return 52;
  return 0;
}

void NANDHardwareAPI::BRAMClear() {
  const u32 words = IsQXFpga() ? kQXWords : kBRAMWords;
  for (u32 j = 0; j < words; ++j) m_FPGA_BRAM_p.Set(j, 0);
  for (u32 j = 0; j < kAddrBlockWords; ++j) m_pSMNandAddr.Set(j, 0);
  if (HasSecondBRAM())
    for (u32 j = 0; j < kBRAMWords; ++j) m_FPGA_BRAM3_p.Set(j, 0);
}
