/*
 * Tests two encoders of one BCH code with 240 parity bits over a 15-bit field: a routine that
 * codes a 2,080-byte message into 30 bytes, and a class that works on one int per coefficient. The
 * generator written out in kG15 is the reference for both. Random messages then tie the two
 * encoders together, and the last test checks the routine's codewords at the 32 roots.
 */
#include "ecc/Bch15.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "EccTestUtil.h"
#include "TestField.h"

namespace {

using namespace ecc_test;

constexpr int kMessageBytes = 2080;
// 61 digits: the leading 1 is x^240 and the other 60 hold the 240 lower coefficients.
const char* const kG15 = "1464A5F88435B6FF6EB11FABF673F6AE2F02BF3ECBE322A13B6F3E9EE7741";

Bytes BootRom(const Bytes& d) {
  Bytes out(30);
  ecc::CalBootRomEcc(d.data(), out.data());
  return out;
}

// Coefficient k of g15 from its hexadecimal form.
int G15Coefficient(int k) {
  const std::string hex = kG15;
  // Digits count from the right: k = 6 is bit 2 of the second last digit, 4, which gives 1. The
  // largest k used, 240, reaches hex[0].
  const char digit = hex[hex.size() - 1 - k / 4];
  const int value = digit <= '9' ? digit - '0' : digit - 'A' + 10;
  return value >> (k % 4) & 1;
}

// The object is built on the first call and then shared by the tests, which can only read it.
const ecc::BCH& Code() {
  static const auto code = std::make_unique<ecc::BCH>();
  return *code;
}

TEST(CalBootRomEcc, GivesTheWorkedExamples) {
  EXPECT_EQ(BootRom(Filled(kMessageBytes, 0xFF)),
            Hex("FC 87 5C 7F 5D A4 ED 53 9F 01 99 E8 14 12 E8 CF D7 1B 5D 58 12 3E F8 C1 6F 6C BE 08 C4 ED"));
  EXPECT_EQ(BootRom(Filled(kMessageBytes, 0x00)), Filled(30, 0));
}

TEST(CalBootRomEcc, TheX240TermGivesTheGeneratorsLowerTerms) {
  const Bytes out = BootRom(WithByte(kMessageBytes, 2079, 0x80));
  EXPECT_EQ(out[0] >> 7, 1);
  // Coefficient k is stored from the top bit of each byte down, so the generator's low byte 0x41
  // appears reversed as out[0] = 0x82.
  for (int k = 0; k < 240; ++k) EXPECT_EQ(out[k / 8] >> (7 - k % 8) & 1, G15Coefficient(k)) << k;
}

TEST(CalBootRomEcc, ASecondCallGivesTheSameBytes) {
  const Bytes d = RandomBytes(kMessageBytes, 60);
  EXPECT_EQ(BootRom(d), BootRom(d));
}

TEST(BchClass, BuildsTheGeneratorFromItsRoots) {
  const int* g = Code().generator();
  for (int k = 0; k <= 240; ++k) EXPECT_EQ(g[k], G15Coefficient(k)) << k;
}

// A field element is held as its exponent of alpha: 0 means 1, and kZero stands for the zero
// element, which has no exponent. Products add exponents modulo 32,767, so 32,000 and 800 give 33.
TEST(BchClass, ExponentFormArithmetic) {
  const ecc::BCH& code = Code();
  EXPECT_EQ(ecc::BCH::multiply(ecc::BCH::kZero, 5), ecc::BCH::kZero);
  EXPECT_EQ(ecc::BCH::multiply(32000, 800), (32000 + 800) % 32767);
  EXPECT_EQ(code.add(3, 3), ecc::BCH::kZero);
  EXPECT_EQ(code.add(7, ecc::BCH::kZero), 7);
  EXPECT_EQ(code.add(0, 1), 15);  // 1 + x = x^15 in x^15 + x + 1
  const int p[2] = {0, 0};        // x + 1
  int square[3];
  code.polyMult(p, 1, p, 1, square);
  EXPECT_EQ(square[0], 0);
  // The middle term is x + x, which cancels in characteristic 2.
  EXPECT_EQ(square[1], ecc::BCH::kZero);
  EXPECT_EQ(square[2], 0);
}

TEST(BchClass, EncodeMatchesTheSectorRoutine) {
  const Bytes d = RandomBytes(kMessageBytes, 61);
  std::vector<int> message(ecc::BCH::kMessageDegree + 1, 1);  // the low 240 terms get cleared
  for (int i = 0; i < kMessageBytes; ++i) {
    // Bit 0 of a byte has the highest degree of its eight; the last message term, bit 7 of byte
    // 2,079, lands on x^240, just above the parity.
    for (int j = 0; j < 8; ++j) message[ecc::BCH::kMessageDegree - 8 * i - j] = d[i] >> j & 1;
  }
  std::vector<int> parity(240);
  Code().encode(message.data(), parity.data());
  const Bytes out = BootRom(d);
  for (int k = 0; k < 240; ++k) EXPECT_EQ(parity[k], out[k / 8] >> (7 - k % 8) & 1) << k;
  // encode writes to its message argument, so a caller cannot count on the low 240 entries it
  // passed in.
  for (int k = 0; k < 240; ++k) ASSERT_EQ(message[k], 0) << k;
}

TEST(BootRomCodewords, VanishAtAlpha1To32) {
  const TestField field(15, 0x8003);
  for (unsigned stream = 0; stream < 2; ++stream) {
    const Bytes d = RandomBytes(kMessageBytes, 62 + stream);
    std::vector<u32> bits;
    for (u8 b : d) AppendLsbFirst(bits, b, 8);
    const Bytes out = BootRom(d);
    for (int k = 239; k >= 0; --k) bits.push_back(out[k / 8] >> (7 - k % 8) & 1u);
    EXPECT_TRUE(field.NonRoots(bits, 1, 32).empty());
  }
}

}  // namespace
