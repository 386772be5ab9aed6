/*
 * Tests a family of Hamming codes that compute much the same line and column parities but differ
 * in message size, order, inversion and filling bits. Wrappers bring the routines to one
 * signature, so that a table of fixed examples can drive them. Further tests compare the shared
 * parity set with a simple model built from bit addresses. Layout strings then name what each
 * output bit covers, and flips of message bits are checked against them, so a new packing needs a
 * wrapper, examples and a layout.
 */
#include "ecc/Hamming.h"

#include <gtest/gtest.h>

#include "EccTestUtil.h"
#include "ParityLayout.h"
#include "hw/ByteOrder.h"

namespace {

using namespace ecc_test;

constexpr std::size_t kSector = 512;

Bytes Gen3(const Bytes& d, bool complement) {
  Bytes out(3);
  ecc::EccGen3(d.data(), complement, out.data());
  return out;
}

Bytes Ecc512(const Bytes& d) {
  Bytes out(3);
  ecc::make_ecc_512(d.data(), out.data());
  return out;
}

Bytes GetEccRfs121(const Bytes& d) {
  Bytes out(4);
  ecc::GetECC_GBBM2_PIA_RFS121(d.data(), out.data());
  return out;
}

Bytes GetEccAdiXsr(const Bytes& d) {
  Bytes out(3);
  ecc::GetECC_ADI_XSR(d.data(), out.data());
  return out;
}

Bytes C256(const Bytes& d) {
  Bytes out(3);
  // Compute256 codes 256 bytes, so the 512-byte examples count with their first half alone.
  ecc::Compute256(d.data(), out.data());
  return out;
}

Bytes Monahans2_3(const Bytes& d) {
  Bytes out(6);
  ecc::ECC_Monahans_2_3BByte(d.data(), out.data());
  return out;
}

// The codes returned as numbers are turned into bytes, highest first, to be compared like the
// others.
Bytes Dcl(const Bytes& d) { return BigEndian(ecc::DclEccGenerate(d.data(), static_cast<u32>(d.size())), 4); }
Bytes MakeEcc512Byte(const Bytes& d) { return BigEndian(ecc::make_ecc_512byte(d.data()), 3); }
Bytes MakeEcc3Byte(const Bytes& d) { return BigEndian(ecc::make_ecc_3byte(d.data()), 2); }

Bytes MakeEcc256Word(const Bytes& d) {
  u16 words[256];
  for (int i = 0; i < 256; ++i) words[i] = hw::LoadBE16(&d[2 * i]);
  return BigEndian(ecc::make_ecc_256word(words), 3);
}

Bytes Complemented(Bytes b) {
  // ~ works on int, so the cast is needed to get back to one byte.
  for (auto& v : b) v = static_cast<u8>(~v);
  return b;
}

struct Golden {
  // Also used as the suffix of the test name, so it must be unique and made of letters, digits and
  // underscores.
  const char* name;
  // A plain function pointer: routines with further arguments need a wrapper that fixes them, as
  // Gen3Plain and Gen3Compl do.
  Bytes (*code)(const Bytes&);
  Bytes message;
  const char* expected;
};

// GoogleTest finds this function by its name and argument type and prints the case name in place
// of the raw bytes of the struct.
void PrintTo(const Golden& g, std::ostream* os) { *os << g.name; }

class HammingGolden : public ::testing::TestWithParam<Golden> {};

TEST_P(HammingGolden, GivesTheWorkedExample) {
  const Golden& g = GetParam();
  EXPECT_EQ(g.code(g.message), Hex(g.expected));
}

Bytes Gen3Plain(const Bytes& d) { return Gen3(d, false); }
Bytes Gen3Compl(const Bytes& d) { return Gen3(d, true); }
Bytes EccGenS(const Bytes& d) {
  Bytes out(3);
  ecc::EccGen_S(d.data(), out.data());
  return out;
}
Bytes LLCalculate(const Bytes& d) {
  Bytes out(3);
  ecc::LLCalculateECC512(d.data(), out.data());
  return out;
}
Bytes CalculateEcc(const Bytes& d) {
  Bytes out(3);
  ecc::Calculate_ECC(d.data(), out.data());
  return out;
}

// Address 0 selects the _0 half of every pair, which gives 01 repeated, or 0x55; the complemented
// codes give 0xAA.
const Bytes kBit0 = WithByte(kSector, 0, 0x01);
// 8 * 421 + 6 = 3,374. The low four bits of 421 are 0101, so the pairs LP3 to LP0 read 01 10 01
// 10, the 0x66 that starts the plain code.
const Bytes kByte421 = WithByte(kSector, 421, 0x40);  // bit address 3374
const Bytes kOnes = Filled(kSector, 0xFF);
const Bytes kZeros = Filled(kSector, 0x00);

Bytes Balanced() {
  Bytes b(kSector);
  // The cast wraps at 256, so each byte value occurs twice, and any half of the sector picked by
  // one address bit has an even number of ones in each column.
  for (std::size_t i = 0; i < kSector; ++i) b[i] = static_cast<u8>(i);
  return b;
}

// Uniform sectors have even parity everywhere, so plain codes give 0x00 and complemented ones
// 0xFF. An erased sector therefore matches an erased spare area under the complemented codes. The
// fourth byte of GetEccRfs121 shows the overall parity: 0xF0 when it is even, 0xA0 for a single
// set bit.
INSTANTIATE_TEST_SUITE_P(
    WorkedExamples, HammingGolden,
    ::testing::Values(
        Golden{"Gen3PlainBit0", Gen3Plain, kBit0, "55 55 55"}, Golden{"Gen3ComplBit0", Gen3Compl, kBit0, "AA AA AA"},
        Golden{"Ecc512Bit0", Ecc512, kBit0, "5A 55 55"}, Golden{"C256Bit0", C256, kBit0, "AA AA AB"},
        Golden{"MakeEcc512ByteBit0", MakeEcc512Byte, kBit0, "AA AA AA"}, Golden{"DclBit0", Dcl, kBit0, "AA AA AA AA"},
        Golden{"Gen3Plain421", Gen3Plain, kByte421, "66 99 A6"},
        Golden{"Gen3Compl421", Gen3Compl, kByte421, "99 66 59"}, Golden{"Ecc512_421", Ecc512, kByte421, "69 99 A6"},
        Golden{"GetEccAdiXsr421", GetEccAdiXsr, kByte421, "9A 65 65"}, Golden{"GetEccRfs121_421", GetEccRfs121, kByte421, "99 66 59 A0"},
        Golden{"Monahans2_3_421", Monahans2_3, kByte421, "FF FF FF 66 9A 5B"},
        Golden{"Dcl421", Dcl, kByte421, "AA 59 A6 56"}, Golden{"MakeEcc512Byte_421", MakeEcc512Byte, kByte421, "56 59 A6"},
        Golden{"MakeEcc256Word421", MakeEcc256Word, kByte421, "96 59 A6"}, Golden{"EccGenS421", EccGenS, kByte421, "99 66 59"},
        Golden{"LLCalculate421", LLCalculate, kByte421, "99 66 59"}, Golden{"CalculateEcc421", CalculateEcc, kByte421, "99 66 59"},
        // Erased and all-zero sectors.
        Golden{"Gen3PlainOnes", Gen3Plain, kOnes, "00 00 00"}, Golden{"Gen3PlainZeros", Gen3Plain, kZeros, "00 00 00"},
        Golden{"Ecc512Ones", Ecc512, kOnes, "00 00 00"}, Golden{"Ecc512Zeros", Ecc512, kZeros, "00 00 00"},
        Golden{"Gen3ComplOnes", Gen3Compl, kOnes, "FF FF FF"}, Golden{"EccGenSOnes", EccGenS, kOnes, "FF FF FF"},
        Golden{"LLCalculateOnes", LLCalculate, kOnes, "FF FF FF"}, Golden{"CalculateEccOnes", CalculateEcc, kOnes, "FF FF FF"},
        Golden{"GetEccRfs121Ones", GetEccRfs121, kOnes, "FF FF FF F0"}, Golden{"GetEccRfs121Zeros", GetEccRfs121, kZeros, "FF FF FF F0"},
        Golden{"GetEccAdiXsrOnes", GetEccAdiXsr, kOnes, "FF FF FF"}, Golden{"C256Ones", C256, kOnes, "FF FF FF"},
        Golden{"Monahans2_3Ones", Monahans2_3, kOnes, "FF FF FF FF FF FF"},
        Golden{"DclOnes", Dcl, kOnes, "FF FF FF FF"}, Golden{"MakeEcc512ByteOnes", MakeEcc512Byte, kOnes, "FF FF FF"},
        Golden{"MakeEcc512ByteZeros", MakeEcc512Byte, kZeros, "FF FF FF"}, Golden{"MakeEcc256WordOnes", MakeEcc256Word, kOnes, "FF FF FF"},
        Golden{"MakeEcc256WordZeros", MakeEcc256Word, kZeros, "FF FF FF"},
        // Every parity of a balanced sector is 0.
        Golden{"Gen3PlainBalanced", Gen3Plain, Balanced(), "00 00 00"},
        Golden{"MakeEcc512ByteBalanced", MakeEcc512Byte, Balanced(), "FF FF FF"},
        // Three-byte messages.
        Golden{"MakeEcc3ByteLastBit", MakeEcc3Byte, Hex("00 00 01"), "02 A9"},
        Golden{"MakeEcc3ByteZeros", MakeEcc3Byte, Hex("00 00 00"), "03 FF"}),
    [](const auto& info) { return std::string(info.param.name); });

// Byte addresses stay below 256, so address bit 8 is 0 throughout: LP8_0 covers the whole message
// and LP8_1 covers nothing.
TEST(DclEccGenerate, A256ByteMessageEndsWithTheLp7Pair) {
  const Bytes odd = WithByte(256, 3, 0x01);
  const Bytes even = Filled(256, 0x00);
  // Bits 22 and 23: ~LP8_0 = ~P and ~LP8_1 = 1.
  EXPECT_EQ(ecc::DclEccGenerate(odd.data(), 256) >> 22 & 3u, 0b10u);
  EXPECT_EQ(ecc::DclEccGenerate(even.data(), 256) >> 22 & 3u, 0b11u);
}

TEST(ParityCode, SplitsTheBitsAndTheirParity) {
  u32 out[9];
  ecc::parity_code(0xA7, out);
  // Bits come lowest first: 0xA7 is 10100111, and its five ones make the ninth entry 1.
  const u32 expected[9] = {1, 1, 1, 0, 0, 1, 0, 1, 1};
  for (int i = 0; i < 9; ++i) EXPECT_EQ(out[i], expected[i]) << i;
}

// A 512-byte sector has 12 address bits with one pair of parities each, and a message bit lies in
// exactly one half of every pair.
TEST(EccLineColumnParity, OneBitFlipsTwelveOfTheTwentyFourParities) {
  const Bytes base = RandomBytes(kSector, 9);
  Bytes flipped = base;
  flipped[300] ^= 0x08;
  const u32 diff = ecc::EccLineColumnParity::OfBytes(base.data(), kSector).Interleaved() ^
                   ecc::EccLineColumnParity::OfBytes(flipped.data(), kSector).Interleaved();
  int count = 0;
  for (int b = 0; b < 24; ++b) count += diff >> b & 1u;
  EXPECT_EQ(count, 12);
}

// The set read whole words at a time: for every length (whole blocks, partial ones, none) the odd word is still
// the exclusive-or of the bit addresses of the 1 bits, and the columns the exclusive-or of the units.
struct AddressModel {
  // Bit k is the parity of the message bits whose address has bit k set: ones at addresses 0 and
  // 15 give 15.
  u32 odd = 0;
  // Bit b is the parity of column b, taken over the units.
  u32 columns = 0;
};
AddressModel ModelOf(const std::vector<u32>& units, unsigned unitBits) {
  AddressModel m;
  for (std::size_t i = 0; i < units.size(); ++i) {
    m.columns ^= units[i];
    for (unsigned b = 0; b < unitBits; ++b)
      if (units[i] >> b & 1u) m.odd ^= static_cast<u32>(i * unitBits + b);
  }
  // The comparison is with Odd(16). The largest address here is 999 * 16 + 15 = 15,999, so the
  // mask drops nothing.
  m.odd &= 0xFFFFu;
  return m;
}

TEST(EccLineColumnParity, EveryLengthMatchesTheBitAddressModel) {
  // The counts sit on and beside powers of two, where a block-wise reader changes from full blocks
  // to a remainder; 0 must give an empty set.
  for (std::size_t count : {0, 1, 7, 8, 31, 32, 63, 64, 65, 127, 200, 255, 256, 257, 511, 512, 513, 1000}) {
    const Bytes d = RandomBytes(2 * count, 11);
    // The byte form uses the first half of the random data, the word form all of it.
    const std::vector<u32> bytes(d.begin(), d.begin() + static_cast<std::ptrdiff_t>(count));
    std::vector<u16> words(count);
    std::vector<u32> wordValues(count);
    for (std::size_t i = 0; i < count; ++i) wordValues[i] = words[i] = hw::LoadBE16(&d[2 * i]);
    const auto ofBytes = ecc::EccLineColumnParity::OfBytes(d.data(), count);
    const auto ofWords = ecc::EccLineColumnParity::OfWords(words.data(), count);
    const AddressModel byteModel = ModelOf(bytes, 8);
    const AddressModel wordModel = ModelOf(wordValues, 16);
    EXPECT_EQ(ofBytes.Odd(16), byteModel.odd) << count;
    EXPECT_EQ(ofBytes.Columns(), byteModel.columns) << count;
    EXPECT_EQ(ofWords.Odd(16), wordModel.odd) << count;
    EXPECT_EQ(ofWords.Columns(), wordModel.columns) << count;
  }
}

// One name per output bit, highest bit first. LPk looks at bit k of the byte address and CPk at
// bit k of the bit number; _1 covers the positions where that bit is set and _0 the others. A ~
// marks an inverted parity, and a bare 0 or 1 a constant bit.
const std::string kGen3Layout =
    "LP3_1 LP3_0 LP2_1 LP2_0 LP1_1 LP1_0 LP0_1 LP0_0 "
    "LP7_1 LP7_0 LP6_1 LP6_0 LP5_1 LP5_0 LP4_1 LP4_0 "
    "CP2_1 CP2_0 CP1_1 CP1_0 CP0_1 CP0_0 LP8_1 LP8_0";
const std::string kCompute256Layout =
    "~LP7_1 ~LP7_0 ~LP6_1 ~LP6_0 ~LP5_1 ~LP5_0 ~LP4_1 ~LP4_0 "
    "~LP3_1 ~LP3_0 ~LP2_1 ~LP2_0 ~LP1_1 ~LP1_0 ~LP0_1 ~LP0_0 "
    "~CP2_1 ~CP2_0 ~CP1_1 ~CP1_0 ~CP0_1 ~CP0_0 1 1";

std::string WithSet(const std::string& layout, const std::string& set) {
  std::string text;
  // Constants belong to no set and keep their bare form: "~LP7_1" becomes "0:~LP7_1", while "1"
  // stays "1".
  for (const auto& w : Words(layout)) text += " " + (w == "0" || w == "1" ? w : set + w);
  return text;
}

std::string DclLayout() {
  std::string text;
  // 13 line pairs and 3 column pairs make 32 bits, with LPk_0 at bit 6 + 2k.
  for (int k = 12; k >= 0; --k) text += " ~LP" + std::to_string(k) + "_1 ~LP" + std::to_string(k) + "_0";
  return text + " ~CP2_1 ~CP2_0 ~CP1_1 ~CP1_0 ~CP0_1 ~CP0_0";
}

Covered PairsExchangedInHalves(std::size_t byte, unsigned bit) {
  // Each half has its own code, with neighbouring bytes exchanged: byte 421 is byte 165 of half 1
  // and takes address 164, which gives the 66 9A 5B of the example.
  return {static_cast<int>(byte / 256), static_cast<u32>(8 * ((byte % 256) ^ 1u) + bit)};
}

Covered BigEndianWordAddress(std::size_t byte, unsigned bit) {
  return {0, static_cast<u32>(16 * (byte / 2) + (byte % 2 == 0 ? 8 : 0) + bit)};
}

TEST(HammingLayouts, EachFlipTogglesThePairsItsAddressSelects) {
  // Each case pairs a routine with its layout and with the function that turns a message bit into
  // a set and an address. make_ecc_512 stores the halves of LP1 and LP0 in reverse order.
  // make_ecc_256word codes 16-bit units and so has a fourth column pair, CP3, for which its case
  // ends with 4.
  const ParityCase cases[] = {
      {"EccGen3 plain", kSector, Gen3Plain, kGen3Layout, ByteAddress},
      {"EccGen3 complemented", kSector, Gen3Compl, kGen3Layout, ByteAddress},
      {"make_ecc_512", kSector, Ecc512,
       "LP3_1 LP3_0 LP2_1 LP2_0 LP1_0 LP1_1 LP0_0 LP0_1 " + kGen3Layout.substr(kGen3Layout.find("LP7_1")),
       ByteAddress},
      {"Calculate_ECC", kSector, CalculateEcc, kGen3Layout, ByteAddress},
      {"GetECC RFS121", kSector, GetEccRfs121, kGen3Layout + " 1 ~P 1 ~P 0 0 0 0", ByteAddress},
      {"GetECC ADI XSR", kSector, GetEccAdiXsr,
       "~LP6_1 ~LP6_0 ~LP5_1 ~LP5_0 ~LP4_1 ~LP4_0 ~LP3_1 ~LP3_0 "
       "~CP1_1 ~CP1_0 ~CP0_1 ~CP0_0 ~LP8_1 ~LP8_0 ~LP7_1 ~LP7_0 "
       "~LP2_1 ~LP2_0 ~LP1_1 ~LP1_0 ~LP0_1 ~LP0_0 ~CP2_1 ~CP2_0",
       ByteAddress},
      {"Compute256", 256, C256, kCompute256Layout, ByteAddress},
      {"ECC_Monahans_2_3BByte", kSector, Monahans2_3, WithSet(kCompute256Layout, "0:") + WithSet(kCompute256Layout, "1:"),
       PairsExchangedInHalves},
      {"DclEccGenerate", kSector, Dcl, DclLayout(), ByteAddress},
      {"make_ecc_512byte", kSector, MakeEcc512Byte,
       "~LP0_1 ~LP0_0 ~CP2_1 ~CP2_0 ~CP1_1 ~CP1_0 ~CP0_1 ~CP0_0 "
       "~LP8_1 ~LP8_0 ~LP7_1 ~LP7_0 ~LP6_1 ~LP6_0 ~LP5_1 ~LP5_0 "
       "~LP4_1 ~LP4_0 ~LP3_1 ~LP3_0 ~LP2_1 ~LP2_0 ~LP1_1 ~LP1_0",
       ByteAddress},
      {"make_ecc_3byte", 3, MakeEcc3Byte,
       "0 0 0 0 0 0 ~LP0_1 ~LP0_0 ~CP2_1 ~CP2_0 ~CP1_1 ~CP1_0 ~CP0_1 ~CP0_0 ~LP1_1 ~LP1_0", ByteAddress},
      {"make_ecc_256word", kSector, MakeEcc256Word,
       "~CP3_1 ~CP3_0 ~CP2_1 ~CP2_0 ~CP1_1 ~CP1_0 ~CP0_1 ~CP0_0 "
       "~LP7_1 ~LP7_0 ~LP6_1 ~LP6_0 ~LP5_1 ~LP5_0 ~LP4_1 ~LP4_0 "
       "~LP3_1 ~LP3_0 ~LP2_1 ~LP2_0 ~LP1_1 ~LP1_0 ~LP0_1 ~LP0_0",
       BigEndianWordAddress, 4},
  };
  for (const auto& c : cases) ExpectFlipsFollowLayout(c);
}

TEST(HammingLayouts, ComplementedPackingsAreThePlainOnesInverted) {
  const Bytes d = RandomBytes(kSector, 5);
  EXPECT_EQ(Gen3Compl(d), Complemented(Gen3Plain(d)));
}

}  // namespace
