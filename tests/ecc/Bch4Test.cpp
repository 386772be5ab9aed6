/*
 * Tests several encoders of BCH codes with eight consecutive roots alpha^1 to alpha^8, which
 * differ in field polynomial, bit order, inversion and place of the parity. Wrappers give fixed
 * examples and edge cases a common form. For random messages, one codeword builder per routine
 * lists the coefficients from the highest degree down, and TestField checks them at the roots. The
 * page routine comes last, because its chunks depend on parity written for earlier ones.
 */
#include "ecc/Bch4.h"

#include <gtest/gtest.h>

#include "EccTestUtil.h"
#include "TestField.h"
#include "hw/ByteOrder.h"

namespace {

using namespace ecc_test;

// The three polynomials give different fields, so a codeword has to be checked in the field of its
// own routine.
const TestField kField201B(13, 0x201B);
const TestField kField2E91(13, 0x2E91);
const TestField kField25AF(13, 0x25AF);

Bytes Skip8Byte(const Bytes& d) {
  Bytes out(8);
  ecc::ECC_Skip_iMX51_8BYTE(d.data(), out.data());
  return out;
}

Bytes Bch4m13(const Bytes& d) {
  Bytes out(8);
  // The last argument is the number of output bytes; 52 parity bits and 12 zero bits fill the
  // eight asked for here.
  ecc::BCH_4bits_m13(d.data(), out.data(), static_cast<int>(d.size()), 8);
  return out;
}

Bytes EncRegCode(const Bytes& d) {
  Bytes out(7);
  ecc::enc_reg(static_cast<int>(d.size()), d.data(), out.data());
  return out;
}

std::pair<u32, u32> Parity(const Bytes& d, int len) {
  u32 out[2] = {};
  ecc::CalculateParity(d.data(), len, out);
  return {out[0], out[1]};
}

TEST(EccSkipImx518Byte, GivesTheWorkedExamples) {
  EXPECT_EQ(Skip8Byte(Filled(520, 0x00)), Hex("FB 9B 27 E6 89 1E FF CF"));
  EXPECT_EQ(Skip8Byte(Filled(520, 0xFF)), Filled(8, 0xFF));
}

TEST(Bch4BitsM13, GivesTheWorkedExamples) {
  EXPECT_EQ(Bch4m13(Filled(512, 0xFF)), Hex("E6 AB A8 AE 6F 98 90 00"));
  // This message is the single term x^52, so the output is the generator without its top term,
  // 0x381A10BDA2D8F, moved to the top of 64 bits.
  EXPECT_EQ(Bch4m13(WithByte(512, 511, 0x01)), Hex("38 1A 10 BD A2 D8 F0 00"));
  EXPECT_EQ(Bch4m13(Filled(512, 0x00)), Filled(8, 0));
}

TEST(Bch4BitsM13, WritesNoMoreThanTheOutputBytesAsked) {
  const Bytes d = Filled(512, 0xFF);
  Bytes out(8, 0xEE);
  ecc::BCH_4bits_m13(d.data(), out.data(), 512, 3);
  EXPECT_EQ(out, Hex("E6 AB A8 EE EE EE EE EE"));
}

TEST(MakeEcc5124BitV31, GivesTheWorkedExampleAndKeepsTheRest) {
  Bytes sector = Filled(528, 0xFF);
  ecc::make_ecc_512_4bit_v31(sector.data());
  // The 52 parity bits end in the low half of byte 526. Its high half and byte 527 keep their old
  // value: here 0xFC holds parity C under the old F.
  EXPECT_EQ(Slice(sector.data() + 520, 8), Hex("26 20 98 1B 87 6E FC FF"));
  EXPECT_EQ(Slice(sector.data(), 520), Filled(520, 0xFF));

  Bytes zeros = Filled(528, 0x00);
  zeros[526] = 0xA0;
  zeros[527] = 0x5C;
  ecc::make_ecc_512_4bit_v31(zeros.data());
  EXPECT_EQ(Slice(zeros.data() + 520, 8), Hex("00 00 00 00 00 00 A0 5C"));
}

TEST(CalculateParity, GivesTheWorkedExamples) {
  EXPECT_EQ(Parity(Filled(528, 0xFF), 528), std::make_pair(0x9E481FF8u, 0x000C77F8u));
  EXPECT_EQ(Parity(Filled(520, 0xFF), 520), std::make_pair(0x123D1FB5u, 0x00054C0Au));
}

// Words are big-endian but coded from bit 0 up, so the two missing bytes are not at the end of the
// message: their zeros come before d[5] and d[4].
TEST(CalculateParity, APartialLastWordReadsItsMissingBytesAsZero) {
  const Bytes d = RandomBytes(6, 40);  // exactly six bytes, so a read past them is caught by ASan
  Bytes padded = d;
  padded.resize(8, 0x00);
  EXPECT_EQ(Parity(d, 6), Parity(padded, 8));
}

// The limit is 8,191 - 52 = 8,139 bits, the longest message the 13-bit field allows with 52 parity
// bits. 254 * 32 = 8,128, so bits 0 to 10 of word 254 still count.
TEST(CalculateParity, TakesAtMost8139MessageBits) {
  Bytes d = RandomBytes(1100, 41);
  const auto full = Parity(d, 1100);
  // Bits past 8,139 (bit 11 onward of word 254, and the words after it) take no part.
  d[254 * 4 + 2] ^= 0x10;  // bit 12 of word 254
  d[1050] ^= 0xFF;
  EXPECT_EQ(Parity(d, 1100), full);
  d[254 * 4 + 3] ^= 0x01;  // bit 0 of word 254
  EXPECT_NE(Parity(d, 1100), full);
}

// The extra factor x + 1 makes 53 parity bits; they fill the seven bytes from the top and leave
// the last three bits 0.
TEST(EncReg, GivesTheWorkedExample) {
  EXPECT_EQ(EncRegCode(Filled(512, 0xFF)), Hex("D7 EC 33 C6 69 53 80"));
  EXPECT_EQ(EncRegCode(Filled(512, 0x00)), Filled(7, 0));
}

TEST(EncMult, IsTheRemainderOfOneByte) {
  for (unsigned v : {1u, 0x80u, 0xA5u}) {
    Bytes row(7);
    ecc::enc_mult(static_cast<u8>(v), row.data());
    EXPECT_EQ(row, EncRegCode(Bytes{static_cast<u8>(v)})) << v;
  }
  Bytes row(7);
  ecc::enc_mult(1, row.data());
  EXPECT_EQ(row, Hex("E7 B2 86 27 E4 5F E8"));  // (x + 1) g4 without x^53, times 8
}

// Codewords, message bits then parity bits, highest degree first.
std::vector<u32> Skip8ByteCodeword(const Bytes& d) {
  std::vector<u32> bits;
  // Words are little-endian, inverted and taken from the top bit, so the first coefficient is the
  // inverse of bit 7 of d[1].
  for (int i = 0; i < 260; ++i) AppendMsbFirst(bits, ~hw::LoadLE16(&d[2 * i]) & 0xFFFFu, 16);
  const Bytes out = Skip8Byte(d);
  std::vector<u32> v;
  for (int k = 0; k < 4; ++k) AppendMsbFirst(v, hw::LoadLE16(&out[2 * k]), 16);
  for (int k = 0; k < 52; ++k) bits.push_back(v[k] ^ 1u);
  // 64 output bits minus 52 of parity leave twelve ones: in the all-zero example the last word is
  // 0xCFFF, where C is parity and FFF is filling.
  for (int k = 52; k < 64; ++k) EXPECT_EQ(v[k], 1u);
  return bits;
}

std::vector<u32> Bch4m13Codeword(const Bytes& d) {
  std::vector<u32> bits;
  for (u8 b : d) AppendMsbFirst(bits, b, 8);
  // The temporary vector lives until the end of this statement, long enough for the load to read
  // it.
  const u64 r = hw::LoadBE64(Bch4m13(d).data());
  EXPECT_EQ(r & 0xFFFu, 0u);
  // The parity is the top 52 bits, appended as 20 and then 32; the second cast drops the 20 bits
  // already taken.
  AppendMsbFirst(bits, static_cast<u32>(r >> 44), 20);
  AppendMsbFirst(bits, static_cast<u32>(r >> 12), 32);
  return bits;
}

std::vector<u32> V31Codeword(const Bytes& d) {
  Bytes sector = d;
  ecc::make_ecc_512_4bit_v31(sector.data());
  std::vector<u32> bits;
  // The coded part is 520 bytes, so the eight bytes where the parity goes have no influence on it.
  for (int i = 0; i < 520; ++i) AppendLsbFirst(bits, sector[i], 8);
  for (int n = 0; n < 52; ++n) bits.push_back(sector[520 + n / 8] >> (n % 8) & 1u);
  return bits;
}

std::vector<u32> CalculateParityCodeword(const Bytes& d) {
  std::vector<u32> bits;
  // Four bytes are loaded at each step, so the size of d must be a multiple of 4.
  for (std::size_t i = 0; i < d.size(); i += 4) AppendLsbFirst(bits, hw::LoadBE32(&d[i]), 32);
  const auto [low, high] = Parity(d, static_cast<int>(d.size()));
  AppendLsbFirst(bits, low, 32);
  AppendLsbFirst(bits, high, 20);
  return bits;
}

std::vector<u32> EncRegCodeCodeword(const Bytes& d) {
  std::vector<u32> bits;
  for (u8 b : d) AppendMsbFirst(bits, b, 8);
  const Bytes out = EncRegCode(d);
  // Parity starts at the top bit of out[0] and ends at bit 3 of out[6].
  for (int k = 0; k < 53; ++k) bits.push_back(out[k / 8] >> (7 - k % 8) & 1u);
  EXPECT_EQ(out[6] & 0x07, 0);
  return bits;
}

TEST(Bch4Codewords, VanishAtTheRootsOfTheirGenerators) {
  for (unsigned stream = 0; stream < 3; ++stream) {
    EXPECT_TRUE(kField201B.NonRoots(Skip8ByteCodeword(RandomBytes(520, stream)), 1, 8).empty());
    EXPECT_TRUE(kField2E91.NonRoots(Bch4m13Codeword(RandomBytes(512, stream)), 1, 8).empty());
    EXPECT_TRUE(kField201B.NonRoots(V31Codeword(RandomBytes(528, stream)), 1, 8).empty());
    EXPECT_TRUE(kField25AF.NonRoots(CalculateParityCodeword(RandomBytes(528, stream)), 1, 8).empty());
    // (x + 1) g4 adds the root alpha^0.
    EXPECT_TRUE(kField201B.NonRoots(EncRegCodeCodeword(RandomBytes(512, stream)), 0, 8).empty());
  }
}

// Word steps take eight bytes at a time: every length of tail must still give a codeword.
TEST(Bch4Codewords, VanishForEveryMessageLength) {
  // Lengths 0 to 40 meet each remainder modulo 8 at least five times. At length 0 the codeword is
  // parity alone, too short to be a nonzero multiple of the generator, so it passes only if it is
  // zero.
  for (std::size_t len = 0; len <= 40; ++len) {
    EXPECT_TRUE(kField2E91.NonRoots(Bch4m13Codeword(RandomBytes(len, 7)), 1, 8).empty()) << len;
    EXPECT_TRUE(kField201B.NonRoots(EncRegCodeCodeword(RandomBytes(len, 7)), 0, 8).empty()) << len;
  }
}

// Chunk i of a page as the 8-bit view sees it: its bytes, then its eight parity bytes as a bit stream.
std::vector<u32> ChunkCodeword(const Bytes& view, u32 mainBytes, u32 i, u32 len) {
  std::vector<u32> bits;
  for (u32 k = 0; k < len; ++k) AppendLsbFirst(bits, view[528 * i + k], 8);
  // Spare memory is split into 16-byte slots, and the parity of chunk i takes the second half of
  // slot i, lowest bit first.
  for (u32 n = 0; n < 52; ++n) bits.push_back(view[mainBytes + 16 * i + 8 + n / 8] >> (n % 8) & 1u);
  return bits;
}

Bytes PairsExchanged(Bytes b) {
  for (std::size_t i = 0; i + 1 < b.size(); i += 2) std::swap(b[i], b[i + 1]);
  return b;
}

// The parameter is the word size in bytes passed to Calculate4bitECC.
class Calculate4bitEcc : public ::testing::TestWithParam<u8> {};

TEST_P(Calculate4bitEcc, CodesEveryChunkInOrderAndTouchesOnlyTheParity) {
  const u8 wordSize = GetParam();
  const Bytes before = RandomBytes(2112, 50);
  Bytes page = before;
  EXPECT_EQ(ecc::Calculate4bitECC(page.data(), 2112, 2048, wordSize), 0);
  // With 2-byte words the routine sees the bytes of each pair exchanged, so the page is put in
  // that order before the checks.
  const Bytes view = wordSize == 2 ? PairsExchanged(page) : page;
  for (u32 i = 0; i < 4; ++i) {
    // Chunks run on into the spare area: chunk 3 covers bytes 1,584 to 2,103, which include the
    // parity of chunks 0 to 2. Those must be written first, and a later change to them would break
    // chunk 3.
    const u32 len = i == 3 ? 520 : 528;
    EXPECT_TRUE(kField25AF.NonRoots(ChunkCodeword(view, 2048, i, len), 1, 8).empty()) << i;
    // The last 12 of the 64 parity bits are 0.
    EXPECT_EQ(view[2048 + 16 * i + 14] & 0xF0, 0);
    EXPECT_EQ(view[2048 + 16 * i + 15], 0);
  }
  for (std::size_t k = 0; k < page.size(); ++k) {
    // k ^ 1 is the partner in the byte pair, so page byte 2,057 is byte 2,056 in the view and
    // counts as parity.
    const std::size_t inView = wordSize == 2 ? k ^ 1u : k;
    const bool parityByte = inView >= 2048 && (inView - 2048) % 16 >= 8;
    if (!parityByte) {
      EXPECT_EQ(page[k], before[k]) << k;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(WordSizes, Calculate4bitEcc, ::testing::Values(u8{1}, u8{2}));

}  // namespace
