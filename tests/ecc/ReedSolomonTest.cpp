#include "ecc/ReedSolomon.h"

#include <gtest/gtest.h>

#include <memory>

#include "EccTestUtil.h"
#include "TestField.h"
#include "hw/ByteOrder.h"

namespace {

using namespace ecc_test;

Bytes CalcEcc(const Bytes& d) {
  Bytes spare(16, 0xA5);
  EXPECT_EQ(ecc::calc_ecc(d.data(), spare.data()), 0);
  EXPECT_EQ(Slice(spare.data(), 7), Filled(7, 0xA5));
  return Slice(spare.data() + 7, 9);
}

Bytes ShmGen(const Bytes& src) {
  Bytes dst(528, 0xEE);
  ecc::shm_gen_ecc520(src.data(), dst.data());
  return dst;
}

TEST(CalcEcc, GivesTheWorkedExamples) {
  EXPECT_EQ(CalcEcc(Filled(519, 0x00)), Hex("0F BD B0 78 C0 40 41 B5 28"));
  EXPECT_EQ(CalcEcc(Filled(519, 0xFF)), Filled(9, 0xFF));
  EXPECT_EQ(CalcEcc(WithByte(519, 0, 0x01, 0xFF)), Hex("56 EF 3A 01 02 F9 0D 16 5D"));
  Bytes bbt = Filled(512, 0xFF);
  for (u8 b : Hex("42 62 74 30 01 FF FF")) bbt.push_back(b);  // "Bbt0", 1, FF FF
  EXPECT_EQ(CalcEcc(bbt), Hex("C8 7C A1 AC F5 D9 62 B7 EB"));
}

TEST(ComputeNfcEccImx35, IsCalcEccAtTheOffsetWhateverByte519Holds) {
  Bytes page = RandomBytes(1056, 70);
  Bytes first(9);
  Bytes second(9);
  ecc::ComputeNFC_ECC_IMX35(page.data(), first.data(), 0);
  ecc::ComputeNFC_ECC_IMX35(page.data(), second.data(), 528);
  EXPECT_EQ(first, CalcEcc(Slice(page.data(), 519)));
  EXPECT_EQ(second, CalcEcc(Slice(page.data() + 528, 519)));
  page[519] ^= 0xFF;
  ecc::ComputeNFC_ECC_IMX35(page.data(), second.data(), 0);
  EXPECT_EQ(second, first);
}

TEST(ShmGenEcc520, GivesTheWorkedExamples) {
  EXPECT_EQ(Slice(ShmGen(Filled(520, 0xFF)).data() + 520, 8), Hex("0A DD C5 F4 61 41 F2 CB"));
  EXPECT_EQ(Slice(ShmGen(Filled(520, 0x00)).data() + 520, 8), Filled(8, 0));
  EXPECT_EQ(Slice(ShmGen(WithByte(520, 0, 0x01)).data() + 520, 8), Hex("0A D0 81 D5 D0 98 9E 4D"));
}

TEST(ShmGenEcc520, ReversesEveryGroupOfFourBytes) {
  const Bytes src = RandomBytes(520, 71);
  const Bytes dst = ShmGen(src);
  for (int k = 0; k < 130; ++k) {
    for (int j = 0; j < 4; ++j) ASSERT_EQ(dst[4 * k + j], src[4 * k + 3 - j]) << k;
  }
  EXPECT_EQ(dst[520] & 0xF0, 0);
}

u32 Reverse(u32 v, unsigned width) {
  u32 r = 0;
  for (unsigned k = 0; k < width; ++k) r |= (v >> k & 1u) << (width - 1 - k);
  return r;
}

// Bits least significant first, cut into symbols of `width` bits (a short last one as it is).
std::vector<u32> Symbols(const std::vector<u32>& bits, unsigned width) {
  std::vector<u32> symbols;
  for (std::size_t i = 0; i < bits.size(); i += width) {
    u32 s = 0;
    for (unsigned k = 0; k < width && i + k < bits.size(); ++k) s |= bits[i + k] << k;
    symbols.push_back(s);
  }
  return symbols;
}

std::vector<u32> CalcEccCodeword(const Bytes& d) {
  std::vector<u32> bits;
  for (u8 b : d) AppendLsbFirst(bits, static_cast<u8>(~b), 8);
  std::vector<u32> symbols = Symbols(bits, 9);
  EXPECT_EQ(symbols.size(), 462u);
  std::vector<u32> parityBits;
  for (u8 b : CalcEcc(d)) AppendLsbFirst(parityBits, static_cast<u8>(~b), 8);
  for (u32 p : Symbols(parityBits, 9)) symbols.push_back(p);
  return symbols;
}

std::vector<u32> ShmGenCodeword(const Bytes& src) {
  const Bytes dst = ShmGen(src);
  std::vector<u32> symbols;
  for (int i = 0; i < 520; ++i) symbols.push_back(Reverse(dst[i], 8) << 2);
  const u64 stream = hw::LoadBE64(&dst[520]);
  for (int j = 0; j < 6; ++j) {
    u32 s = 0;
    for (int q = 0; q < 10; ++q) s |= static_cast<u32>(stream >> (59 - 10 * j - q) & 1u) << q;
    symbols.push_back(s);
  }
  return symbols;
}

TEST(ReedSolomonCodewords, VanishAtTheGeneratorsRoots) {
  const TestField gf9(9, 0x211);
  const TestField gf10(10, 0x409);
  for (unsigned stream = 0; stream < 3; ++stream) {
    EXPECT_TRUE(gf9.NonRoots(CalcEccCodeword(RandomBytes(519, stream)), 1, 8).empty());
    EXPECT_TRUE(gf10.NonRoots(ShmGenCodeword(RandomBytes(520, stream)), 0, 5).empty());
  }
}

Bytes BbmapParity(const Bytes& data) {
  Bytes parity(10, 0xEE);
  ecc::BbmapSectorParity(data.data(), parity.data());
  return parity;
}

// The data bytes as symbols, highest degree first, then the parity's 80 bits unpacked from bit 0: P7 ... P0.
std::vector<u32> BbmapCodeword(const Bytes& data) {
  std::vector<u32> symbols(data.begin(), data.end());
  std::vector<u32> bits;
  for (u8 b : BbmapParity(data)) AppendLsbFirst(bits, b, 8);
  const std::vector<u32> parity = Symbols(bits, 10);
  EXPECT_EQ(parity.size(), 8u);
  symbols.insert(symbols.end(), parity.rbegin(), parity.rend());
  return symbols;
}

TEST(BbmapSectorParity, CodewordsVanishAtAlphaToAlpha8AndNowhereElseNearby) {
  const TestField gf10(10, 0x409);
  for (unsigned stream = 0; stream < 3; ++stream) {
    const std::vector<u32> codeword = BbmapCodeword(RandomBytes(512, 80 + stream));
    EXPECT_TRUE(gf10.NonRoots(codeword, 1, 8).empty()) << stream;
    EXPECT_EQ(gf10.NonRoots(codeword, 0, 0).size(), 1u);
    EXPECT_EQ(gf10.NonRoots(codeword, 9, 9).size(), 1u);
  }
  EXPECT_TRUE(gf10.NonRoots(BbmapCodeword(Filled(512, 0xFF)), 1, 8).empty());
}

TEST(BbmapSectorParity, TablesOfAllGoodAndOfOneBadBlock) {
  EXPECT_EQ(BbmapParity(Filled(512, 0x00)), Filled(10, 0x00));
  // Worked out apart from the encoder, by long division of D(x) x^8.
  EXPECT_EQ(BbmapParity(Filled(512, 0xFF)), Hex("3F 27 56 F5 29 D8 61 D9 9D 14"));
  EXPECT_EQ(BbmapParity(WithByte(512, 0, 0xFC, 0xFF)), Hex("DB E7 BD 62 62 64 6D AA 1B 80"));
  EXPECT_EQ(BbmapParity(WithByte(512, 0, 0x01)), Hex("5C 5C D9 72 C7 93 07 A1 BD 73"));
}

std::unique_ptr<ecc::BinaryGaloisField> Gf1024() {
  auto field = std::make_unique<ecc::BinaryGaloisField>();
  field->polynomial = 1033;
  field->generator = 2;
  field->size = 1024;
  u32 v = 1;
  for (u32 i = 0; i < 1023; ++i) {
    field->numbers[i] = static_cast<u16>(i);
    field->antilog[i] = static_cast<u16>(v);
    field->logTable[v] = static_cast<u16>(i);
    v = field->Multiply(v, field->generator);
  }
  field->numbers[1023] = 1023;
  return field;
}

TEST(BinaryGaloisField, MultipliesModuloItsPolynomial) {
  const auto field = Gf1024();
  const TestField reference(10, 0x409);
  EXPECT_EQ(field->Multiply(0x200, 2), 0x009u);
  EXPECT_EQ(field->Multiply(0x3A5, 0x1C7), reference.Mul(0x3A5, 0x1C7));
  EXPECT_EQ(field->Multiply(0x12345, 3), field->Multiply(0x2345, 3));  // bits 16 and up ignored
  EXPECT_EQ(field->Multiply(0x10000, 0x10000), 0u);
}

TEST(BinaryGaloisField, AlphaFromIndexWrapsAtTheOrder) {
  const auto field = Gf1024();
  EXPECT_EQ(field->AlphaFromIndex(0), 1);
  EXPECT_EQ(field->AlphaFromIndex(10), 0x009);
  EXPECT_EQ(field->AlphaFromIndex(1023 + 10), 0x009);
  const ecc::BinaryGaloisField copy(*field);
  EXPECT_EQ(copy.AlphaFromIndex(500), field->AlphaFromIndex(500));
  EXPECT_EQ(copy.logTable, field->logTable);
}

TEST(BinaryGaloisField, OrderIsTheHighestSetBit) {
  EXPECT_EQ(ecc::BinaryGaloisField::Order(0), 0u);
  EXPECT_EQ(ecc::BinaryGaloisField::Order(1), 0u);
  EXPECT_EQ(ecc::BinaryGaloisField::Order(1033), 10u);
  EXPECT_EQ(ecc::BinaryGaloisField::Order(0x80000000u), 31u);
}

TEST(BinaryGaloisField, DegenerateFieldsStillEnd) {
  ecc::BinaryGaloisField field;
  field.polynomial = 1;
  EXPECT_EQ(field.Multiply(0x1234, 0x77), 0u);
  field.polynomial = 0;
  EXPECT_EQ(field.Multiply(0x3, 0x3), 0x5u);
  field.size = 0;
  EXPECT_EQ(field.AlphaFromIndex(12345), field.antilog[0]);
}

}  // namespace
