/*
 * Tests the encoders of a BCH code with 104 parity bits over a 13-bit field, and the field and
 * bit-array helpers beside them. Small wrappers run an encoder and return its parity bytes, which
 * are compared with fixed examples. The last test needs no stored answer: codeword builders put
 * message and parity back into one row of coefficients, and TestField evaluates it at the 16
 * roots. A change to a routine's bit order must therefore be matched in its codeword builder.
 */
#include "ecc/Bch13.h"

#include <gtest/gtest.h>

#include "EccTestUtil.h"
#include "TestField.h"
#include "hw/ByteOrder.h"

namespace {

using namespace ecc_test;

// 0x201B is x^13 + x^4 + x^3 + x + 1, so x^13 reduces to 0x001B.
const TestField kField(13, 0x201B);
constexpr unsigned kRoots = 16;  // alpha^1 to alpha^16

Bytes Checks(const Bytes& d) {
  ecc::codeparams cp{};
  ecc::decparams dp{};
  // ASSERT_EQ cannot be used in a function that returns a value, so a failure is recorded and the
  // encoder still runs.
  EXPECT_EQ(ecc::initialize_BCH(&cp, &dp), 0);
  Bytes parity(13);
  ecc::bch_compute_checks(&cp, d.data(), parity.data());
  return parity;
}

Bytes Table13B(const Bytes& d) {
  Bytes out(13);
  ecc::Ecc_13B_BCH(d.data(), out.data());
  return out;
}

Bytes Skip14Byte(const Bytes& d) {
  // The 0xEE fill shows that the routine itself clears bytes 14 and 15.
  Bytes out(16, 0xEE);
  ecc::ECC_Skip_MX51_14BYTE(d.data(), out.data());
  return out;
}

TEST(BchComputeChecks, GivesTheWorkedExamples) {
  EXPECT_EQ(Checks(Filled(512, 0xFF)), Hex("10 AE D1 F6 12 6C 65 3D 68 86 1A DB 4A"));
  // Only the last message bit set: g8 without its x^104 term.
  EXPECT_EQ(Checks(WithByte(512, 511, 0x01)), Hex("15 F9 14 E0 7B 0C 13 87 41 C5 C4 FB 23"));
  EXPECT_EQ(Checks(Filled(512, 0x00)), Filled(13, 0));
}

TEST(InitializeBch, FillsTheEncoderRecord) {
  ecc::codeparams cp{};
  ecc::decparams dp{};
  ASSERT_EQ(ecc::initialize_BCH(&cp, &dp), 0);
  // The sizes hang together: 8 * 13 = 104 parity bits, 4,096 + 104 = 4,200 codeword bits, and 512
  // + 13 = 525 bytes.
  const u32 expected[] = {13, 16, 104, 17, 8, 4096, 4200, 1, 525, 512, 13, 525, 512};
  const u32 actual[] = {cp.m,
                        cp.syndromes,
                        cp.parity_bits,
                        cp.locator_terms,
                        cp.t,
                        cp.message_bits,
                        cp.codeword_bits,
                        cp.codewords,
                        cp.codeword_bytes,
                        cp.message_bytes,
                        cp.parity_bytes,
                        cp.sector_codeword_bytes,
                        cp.sector_message_bytes};
  for (std::size_t i = 0; i < std::size(expected); ++i) EXPECT_EQ(actual[i], expected[i]) << i;
  EXPECT_EQ(Slice(cp.generator, 16), Hex("15 F9 14 E0 7B 0C 13 87 41 C5 C4 FB 23 00 00 00"));
  EXPECT_EQ(cp.table_rows, 256u);
  EXPECT_EQ(cp.row_bytes, 13u);
  EXPECT_EQ(cp.step_bits, 8u);
  EXPECT_EQ(cp.field_order, 8191u);
  ASSERT_NE(cp.table, nullptr);
  // Rows are 13 bytes apart, one per value of a message byte. Byte 1 stands for x^104, whose
  // remainder is the generator without its top term.
  EXPECT_EQ(Slice(cp.table + 13, 13), Slice(cp.generator, 13));  // row 1 is the generator
}

TEST(BchLibrary, FixedFieldRoutines) {
  EXPECT_EQ(ecc::build_gf(13), 0);
  EXPECT_EQ(ecc::build_gf(12), -1);
  EXPECT_EQ(ecc::make_gf_tables(13), 0);
  EXPECT_EQ(ecc::make_gf_explicit(14), -1);
  EXPECT_EQ(ecc::gfmul_explicit(0x1000, 2), 0x001Bu);  // x^13 reduced
  EXPECT_EQ(ecc::gfmul_explicit(0x1234, 0x0ABC), kField.Mul(0x1234, 0x0ABC));
  EXPECT_EQ(ecc::alphapower_explicit(13), 0x001Bu);
  // alpha has order 2^13 - 1 = 8,191, so exponents wrap there: 8,191 + 5 gives alpha^5 = 32.
  EXPECT_EQ(ecc::alphapower_explicit(8191), 1u);
  EXPECT_EQ(ecc::alphapower_explicit(8191 + 5), 32u);
  EXPECT_EQ(ecc::gfpow_explicit(0x0777, 8191 * 2), 1u);
  EXPECT_EQ(ecc::gfpow_explicit(0x0777, 3), kField.Mul(0x0777, kField.Mul(0x0777, 0x0777)));
}

TEST(BchLibrary, ChunkArrays) {
  const Bytes a = Hex("F0 0F 81");
  const Bytes b = Hex("FF 00 01");
  Bytes out(3, 0xEE);
  // 17 bits reach into the third byte, so three bytes are written; with 8 bits the last two keep
  // their 0xEE.
  ecc::xor_chunks_n(a.data(), b.data(), out.data(), 17);
  EXPECT_EQ(out, Hex("0F 0F 80"));
  out.assign(3, 0xEE);
  ecc::xor_chunks_n(a.data(), b.data(), out.data(), 8);
  EXPECT_EQ(out, Hex("0F EE EE"));
  out.assign(3, 0);
  // Byte 0 is the most significant: 0xF00F81 shifted left by 4 and cut to 24 bits is 0x00F810.
  ecc::shift_chunkarray_left(a.data(), 4, out.data(), 24);
  EXPECT_EQ(out, Hex("00 F8 10"));
  ecc::shift_chunkarray_left_limited(a.data(), 12, out.data(), 24);
  EXPECT_EQ(out, Hex("F8 10 00"));
  Bytes inPlace = a;
  ecc::shift_chunkarray_left(inPlace.data(), 0, inPlace.data(), 24);
  EXPECT_EQ(inPlace, a);
  // In place, data moves toward byte 0, so a source byte must be read before it is overwritten.
  ecc::shift_chunkarray_left(inPlace.data(), 9, inPlace.data(), 24);
  EXPECT_EQ(inPlace, Hex("1F 02 00"));
}

TEST(BchSectorRoutines, GiveTheParityOfEachSector) {
  const Bytes page = RandomBytes(2048, 31);
  Bytes out(13);
  ecc::Compute512_ECC_TYPE_18(page.data(), out.data());
  EXPECT_EQ(out, Checks(Slice(page.data(), 512)));
  // After four untouched bytes each sector has a 14-byte slot that starts with its 13 parity
  // bytes: sector 2 is read at 1,024 and stored at 4 + 28 = 32.
  Bytes pageOut(4 + 14 * 4, 0xEE);
  ecc::CalcECC(page.data(), pageOut.data());
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(Slice(pageOut.data() + 4 + 14 * i, 13), Checks(Slice(page.data() + 512 * i, 512))) << i;
  }
  EXPECT_EQ(Slice(pageOut.data(), 4), Filled(4, 0xEE));
}

TEST(Ecc13BBch, GivesTheWorkedExamples) {
  EXPECT_EQ(Table13B(Filled(515, 0xFF)), Hex("C5 27 B4 B1 FF F9 D5 AA 7B F6 F9 83 43"));
  EXPECT_EQ(Table13B(Filled(515, 0x00)), Filled(13, 0));
}

TEST(Ecc13BBch, ExchangingTheBytesOfAWordChangesTheParity) {
  Bytes d = Filled(515, 0x00);
  d[0] = 0x12;
  d[1] = 0x34;
  Bytes swapped = d;
  std::swap(swapped[0], swapped[1]);
  EXPECT_NE(Table13B(d), Table13B(swapped));
}

TEST(EccSkipMx5114Byte, GivesTheWorkedExamples) {
  EXPECT_EQ(Skip14Byte(Filled(524, 0x00)), Hex("34 C6 10 DA 92 29 EC 4C 8F FE A0 EC FF 1D 00 00"));
  // Message and parity are both inverted, so an erased message counts as all zeros and its zero
  // parity is stored as ones.
  EXPECT_EQ(Skip14Byte(Filled(524, 0xFF)), Hex("FF FF FF FF FF FF FF FF FF FF FF FF FF FF 00 00"));
}

// Codewords, message bits then parity bits, highest degree first, as each routine orders them.
std::vector<u32> ChecksCodeword(const Bytes& d) {
  std::vector<u32> bits;
  for (u8 b : d) AppendMsbFirst(bits, b, 8);
  for (u8 p : Checks(d)) AppendMsbFirst(bits, p, 8);
  return bits;
}

std::vector<u32> Table13BCodeword(const Bytes& d) {
  std::vector<u32> bits;
  // Each pair is a big-endian word taken from its lowest bit, so bit 0 of d[1] is the first
  // coefficient.
  for (int i = 0; i < 256; ++i) AppendLsbFirst(bits, hw::LoadBE16(&d[2 * i]), 16);
  AppendLsbFirst(bits, static_cast<u32>(d[512]) << 16 | d[513] << 8 | d[514], 24);
  const Bytes out = Table13B(d);
  // The coefficient of x^k is bit k % 8 of byte k / 8, so x^103 is bit 7 of out[12].
  for (int k = 103; k >= 0; --k) bits.push_back(out[k / 8] >> (k % 8) & 1u);
  return bits;
}

std::vector<u32> Skip14ByteCodeword(const Bytes& d) {
  std::vector<u32> bits;
  for (int i = 0; i < 262; ++i) AppendMsbFirst(bits, ~hw::LoadLE16(&d[2 * i]) & 0xFFFFu, 16);
  const Bytes out = Skip14Byte(d);
  std::vector<u32> v;
  for (int k = 0; k < 7; ++k) AppendMsbFirst(v, hw::LoadLE16(&out[2 * k]), 16);
  for (int k = 0; k < 104; ++k) bits.push_back(v[k] ^ 1u);
  // Seven words hold 112 bits and the parity takes 104; the eight left over, which are out[12],
  // must be ones.
  for (int k = 104; k < 112; ++k) EXPECT_EQ(v[k], 1u);
  EXPECT_EQ(out[14], 0);
  EXPECT_EQ(out[15], 0);
  return bits;
}

// A codeword is a multiple of the generator exactly when it is zero at all of the generator's
// roots, so an empty list proves the parity for that message.
TEST(Bch8Codewords, VanishAtTheRootsOfG8) {
  for (unsigned stream = 0; stream < 3; ++stream) {
    EXPECT_TRUE(kField.NonRoots(ChecksCodeword(RandomBytes(512, stream)), 1, kRoots).empty());
    EXPECT_TRUE(kField.NonRoots(Table13BCodeword(RandomBytes(515, stream)), 1, kRoots).empty());
    EXPECT_TRUE(kField.NonRoots(Skip14ByteCodeword(RandomBytes(524, stream)), 1, kRoots).empty());
  }
}

}  // namespace
