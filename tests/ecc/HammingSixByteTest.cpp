/*
 * Tests two routines that make a six-byte Hamming code for 512 bytes by splitting each 16-bit bus
 * word into even and odd data lines, coded as two streams. Fixed examples come first, then
 * properties that tie the word sizes and the two routines together. Finally a table of parity
 * names says what each output bit covers, and single-bit flips are checked against it.
 */
#include "ecc/HammingSixByte.h"

#include <gtest/gtest.h>

#include "EccTestUtil.h"
#include "ParityLayout.h"
#include "hw/ByteOrder.h"

namespace {

using namespace ecc_test;

constexpr std::size_t kSector = 512;

Bytes SixByte(const Bytes& d, u8 wordSize) {
  Bytes out(6);
  ecc::ECC_Monahans_6BYTE(d.data(), out.data(), wordSize);
  return out;
}
Bytes SixByte1(const Bytes& d) { return SixByte(d, 1); }
Bytes SixByte2(const Bytes& d) { return SixByte(d, 2); }

Bytes Imi(const Bytes& d) {
  u16 words[256];
  // Words are loaded big-endian, so the byte at the even address is on the high lines.
  for (int i = 0; i < 256; ++i) words[i] = hw::LoadBE16(&d[2 * i]);
  Bytes out(16);
  ecc::EccGen_IMI6B(words, out.data());
  return out;
}
Bytes ImiCode(const Bytes& d) {
  const Bytes out = Imi(d);
  // The code is bytes 8 to 13 of the 16-byte spare image.
  return Bytes(out.begin() + 8, out.begin() + 14);
}

TEST(EccMonahans6Byte, GivesTheWorkedExamples) {
  EXPECT_EQ(SixByte2(WithByte(kSector, 0, 0x01)), Hex("45 55 15 04 00 00"));
  EXPECT_EQ(SixByte2(WithByte(kSector, 421, 0x40)), Hex("50 14 41 41 10 05"));
  EXPECT_EQ(SixByte1(WithByte(kSector, 0, 0x01)), Hex("55 55 15 00 00 00"));
  EXPECT_EQ(SixByte1(WithByte(kSector, 421, 0x40)), Hex("40 14 41 45 10 05"));
  for (u8 fill : {0x00, 0xFF}) {
    EXPECT_EQ(SixByte1(Filled(kSector, fill)), Filled(6, 0));
    EXPECT_EQ(SixByte2(Filled(kSector, fill)), Filled(6, 0));
  }
}

// Each data line carries the same bit 256 times, and every parity covers an even number of these.
TEST(EccMonahans6Byte, EqualWordsGiveZero) {
  Bytes d(kSector);
  for (std::size_t i = 0; i < kSector; i += 2) {
    d[i] = 0x3A;
    d[i + 1] = 0xC5;
  }
  EXPECT_EQ(SixByte2(d), Filled(6, 0));
}

TEST(EccMonahans6Byte, WordSizesDifferOnlyInTheCp2Parities) {
  const Bytes d = RandomBytes(kSector, 14);
  const Bytes one = SixByte1(d);
  const Bytes two = SixByte2(d);
  // CP2_0 of both streams: out[0] bits 5 and 4; CP2_1: out[3] bits 3 and 2.
  const u8 mask[6] = {0x30, 0x00, 0x00, 0x0C, 0x00, 0x00};
  for (int i = 0; i < 6; ++i) EXPECT_EQ((one[i] ^ two[i]) & ~mask[i], 0) << i;
}

TEST(EccGenImi6B, PutsTheCodeInAnErasedSpareImage) {
  const Bytes d = RandomBytes(kSector, 15);
  const Bytes out = Imi(d);
  for (int i : {0, 1, 2, 3, 4, 5, 6, 7, 14, 15}) EXPECT_EQ(out[i], 0xFF) << i;
  const Bytes code = SixByte1(d);
  // The image holds the same code with the bytes of each 16-bit word exchanged.
  EXPECT_EQ(ImiCode(d), (Bytes{code[1], code[0], code[3], code[2], code[5], code[4]}));
}

// The two streams: 0 takes the even data lines of each bus word, 1 the odd ones.
Covered StreamAddress(std::size_t byte, unsigned bit, bool bigEndian) {
  const bool high = (byte % 2 == 0) == bigEndian;
  const unsigned line = bit + (high ? 8 : 0);
  return {static_cast<int>(line % 2), static_cast<u32>(8 * (byte / 2) + line / 2)};
}
Covered BigEndianStreams(std::size_t byte, unsigned bit) { return StreamAddress(byte, bit, true); }
Covered LittleEndianStreams(std::size_t byte, unsigned bit) { return StreamAddress(byte, bit, false); }

// out[0] to out[5], (O) = stream 1, (E) = stream 0.
const char* const kSixByteLayout[6] = {
    "1:LP0_0 0:LP0_0 1:CP2_0 0:CP2_0 1:CP1_0 0:CP1_0 1:CP0_0 0:CP0_0",
    "1:LP4_0 0:LP4_0 1:LP3_0 0:LP3_0 1:LP2_0 0:LP2_0 1:LP1_0 0:LP1_0",
    "1:CP0_1 0:CP0_1 1:LP7_0 0:LP7_0 1:LP6_0 0:LP6_0 1:LP5_0 0:LP5_0",
    "1:LP1_1 0:LP1_1 1:LP0_1 0:LP0_1 1:CP2_1 0:CP2_1 1:CP1_1 0:CP1_1",
    "1:LP5_1 0:LP5_1 1:LP4_1 0:LP4_1 1:LP3_1 0:LP3_1 1:LP2_1 0:LP2_1",
    "0 0 0 0 1:LP7_1 0:LP7_1 1:LP6_1 0:LP6_1",
};

// Joins the rows in the order in which a routine stores its bytes; EccGen_IMI6B swaps neighbours.
std::string Layout(std::initializer_list<int> order) {
  std::string text;
  for (int i : order) text += std::string(" ") + kSixByteLayout[i];
  return text;
}

TEST(SixByteLayouts, EachFlipTogglesThePairsItsAddressSelects) {
  const ParityCase cases[] = {
      {"ECC_Monahans_6BYTE 2", kSector, SixByte2, Layout({0, 1, 2, 3, 4, 5}), BigEndianStreams},
      {"ECC_Monahans_6BYTE 1", kSector, SixByte1, Layout({0, 1, 2, 3, 4, 5}), LittleEndianStreams},
      {"EccGen_IMI6B", kSector, ImiCode, Layout({1, 0, 3, 2, 5, 4}), LittleEndianStreams},
  };
  for (const auto& c : cases) ExpectFlipsFollowLayout(c);
}

}  // namespace
