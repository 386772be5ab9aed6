/*
 * Tests six checksum routines against published check values, fixed examples, and empty, short or
 * null input. The last test guards the table-driven CRCs: two plain bitwise registers, one
 * shifting right and one shifting left, recompute the result for lengths 0 to 40. Start value,
 * output byte order and final inversion are added where each routine is compared, so these lines
 * also record the conventions of each CRC.
 */
#include "ecc/Crc.h"

#include <gtest/gtest.h>

#include "EccTestUtil.h"

namespace {

using namespace ecc_test;

const Bytes kDigits = Ascii("123456789");

TEST(CalcCrc, AugmentedFormGivesTheBzip2CheckValue) {
  // The four zero bytes take the place of the CRC field: the message proper is the nine digits.
  const Bytes d = Ascii("123456789", 4);
  EXPECT_EQ(ecc::calc_crc(d.data(), 13), 0xFC891918u);
}

// The last four bytes do not go through the CRC but are xored onto it, so a message that ends with
// its own CRC gives 0.
TEST(CalcCrc, EqualsTheCrcOfTheHeadXorTheTail) {
  Bytes d = Ascii("123456789");
  const Bytes tail = Hex("12 34 56 78");
  d.insert(d.end(), tail.begin(), tail.end());
  EXPECT_EQ(ecc::calc_crc(d.data(), 13), 0xFC891918u ^ 0x12345678u);
}

// With nothing before the last four bytes the CRC part is ~0xFFFFFFFF = 0, which leaves those
// bytes alone.
TEST(CalcCrc, FourBytesComeBackUnchanged) {
  const Bytes d = Hex("DE AD BE EF");
  EXPECT_EQ(ecc::calc_crc(d.data(), 4), 0xDEADBEEFu);
}

TEST(CalcCrc, ShortInputsReturnTheirBytesWithoutReadingFurther) {
  const Bytes d = Hex("AB CD EF");  // exactly the bytes passed, so a read past them is caught by ASan
  // Fewer than four bytes come back as a big-endian number, and a length of zero or below gives 0.
  EXPECT_EQ(ecc::calc_crc(Bytes(d.begin(), d.begin() + 1).data(), 1), 0xABu);
  EXPECT_EQ(ecc::calc_crc(d.data(), 3), 0xABCDEFu);
  EXPECT_EQ(ecc::calc_crc(d.data(), 0), 0u);
  EXPECT_EQ(ecc::calc_crc(d.data(), -5), 0u);
}

TEST(CalcCRC, GivesTheBuypassFormFromItsOwnStart) {
  EXPECT_EQ(ecc::CalcCRC(kDigits.data(), 9), 0x7127);
  // With no data the start value 0x4F4E comes out with its two bytes exchanged.
  EXPECT_EQ(ecc::CalcCRC(kDigits.data(), 0), 0x4E4F);
}

TEST(CalcCRC16, GivesTheMcrf4xxCheckValues) {
  EXPECT_EQ(ecc::CalcCRC16(kDigits.data(), 9), 0x6F91);
  // These two lines compare the low byte of the CRC alone.
  EXPECT_EQ(ecc::CalcCRC16(Filled(512, 0xFF).data(), 512) & 0xFF, 0x96);
  EXPECT_EQ(ecc::CalcCRC16(Filled(512, 0x00).data(), 512) & 0xFF, 0x68);
}

TEST(CalculateEccPage63Crc32, GivesTheCheckValueAndStoresItLittleEndian) {
  Bytes out(4);
  EXPECT_EQ(ecc::CalculateECC_Page63_CRC32(out.data(), kDigits.data(), 9), 0x04FC6C0Au);
  EXPECT_EQ(out, Hex("0A 6C FC 04"));
}

TEST(CalculateEccPage63Crc32, EmptyOrNullDataLeavesTheStartValue) {
  Bytes out(4);
  EXPECT_EQ(ecc::CalculateECC_Page63_CRC32(out.data(), kDigits.data(), 0), 1u);
  EXPECT_EQ(out, Hex("01 00 00 00"));
  out.assign(4, 0xEE);
  // A null pointer counts as no data even with a length of 100: the start value 1 is still stored
  // and returned.
  EXPECT_EQ(ecc::CalculateECC_Page63_CRC32(out.data(), nullptr, 100), 1u);
  EXPECT_EQ(out, Hex("01 00 00 00"));
}

TEST(CalculateEccPage63Crc32, HelperStepsOneByteOfTheSameCrc) {
  u32 reg = 1;
  // No inversion follows the last step, so the register passed from call to call ends as the
  // finished CRC.
  for (u8 b : kDigits) reg = ecc::CRC32Helper(reg, b);
  EXPECT_EQ(reg, 0x04FC6C0Au);
}

TEST(CalculateChecksumI4, GivesTheWorkedExamples) {
  const Bytes digits = Ascii("123456789", 3);
  // The zeros bring nine digits up to 12 bytes, since the sum takes whole groups of four.
  EXPECT_EQ(ecc::CalculateChecksumI4(digits.data(), 12), 0xFFFF6095u);
  EXPECT_EQ(ecc::CalculateChecksumI4(Filled(528, 0x00).data(), 528), 0xFFFFFFFFu);
  EXPECT_EQ(ecc::CalculateChecksumI4(Filled(528, 0xFF).data(), 528), 0xFFFF0000u);
}

TEST(CalculateChecksumI4, IgnoresTheLastPartialGroup) {
  const Bytes d = RandomBytes(15, 1);
  EXPECT_EQ(ecc::CalculateChecksumI4(d.data(), 15), ecc::CalculateChecksumI4(d.data(), 12));
  const Bytes three = Hex("FF FF FF");
  // Three bytes make no full group, so the result is that of no data, whatever their values.
  EXPECT_EQ(ecc::CalculateChecksumI4(three.data(), 3), 0xFFFFFFFFu);
}

TEST(CalcCRC32, GivesTheIsoHdlcCheckValue) { EXPECT_EQ(ecc::CalcCRC32(kDigits.data(), 9), 0xCBF43926u); }

// The table-driven CRCs take several bytes per step; every length must match the register stepped bit by bit.
u32 ReflectedBitwise(u32 reg, u32 constant, const Bytes& d) {
  for (u8 byte : d)
    for (unsigned b = 0; b < 8; ++b) reg = ((reg ^ (byte >> b)) & 1u) ? (reg >> 1) ^ constant : reg >> 1;
  return reg;
}

u32 MsbFirstBitwise(u32 reg, u32 polynomial, unsigned width, const Bytes& d) {
  const u32 top = 1u << (width - 1);
  // Shifting a 32-bit value by 32 is undefined, so the full width has its own case; for 16 the
  // mask is 0xFFFF.
  const u32 mask = width == 32 ? ~0u : (1u << width) - 1;
  for (u8 byte : d)
    for (int b = 7; b >= 0; --b) {
      // The polynomial is applied when the bit shifted out differs from the next data bit, highest
      // bit first.
      const bool feedback = ((reg & top) != 0) != ((byte >> b & 1u) != 0);
      reg = ((reg << 1) ^ (feedback ? polynomial : 0u)) & mask;
    }
  return reg;
}

TEST(Crcs, EveryLengthMatchesTheRegisterSteppedBitByBit) {
  for (std::size_t len = 0; len <= 40; ++len) {
    const Bytes d = RandomBytes(len, 3);
    EXPECT_EQ(ecc::CalcCRC32(d.data(), static_cast<u32>(len)), ~ReflectedBitwise(~0u, 0xEDB88320u, d)) << len;
    EXPECT_EQ(ecc::CalcCRC16(d.data(), static_cast<u32>(len)), ReflectedBitwise(0xFFFFu, 0x8408u, d)) << len;
    u8 stored[4];
    EXPECT_EQ(ecc::CalculateECC_Page63_CRC32(stored, d.data(), static_cast<u32>(len)),
              ReflectedBitwise(1u, 0x84088000u, d))
        << len;
    const u32 buypass = MsbFirstBitwise(0x4F4Eu, 0x8005u, 16, d);
    // The cast drops what the left shift pushes above bit 15, which leaves the two bytes
    // exchanged.
    EXPECT_EQ(ecc::CalcCRC(d.data(), static_cast<u32>(len)), static_cast<u16>(buypass << 8 | buypass >> 8)) << len;
    if (len >= 4) {
      // The augmented form: the register's last four bytes are the message's, so their CRC reads zero.
      const Bytes head(d.begin(), d.end() - 4);
      // The CRC is taken over all but the last four bytes and then stored there, highest byte
      // first, so that the xor with the tail cancels it.
      const u32 crc = ~MsbFirstBitwise(~0u, 0x04C11DB7u, 32, head);
      Bytes withCrc = head;
      for (int k = 3; k >= 0; --k) withCrc.push_back(static_cast<u8>(crc >> (8 * k)));
      EXPECT_EQ(ecc::calc_crc(withCrc.data(), static_cast<int>(len)), 0u) << len;
    }
  }
}

}  // namespace
