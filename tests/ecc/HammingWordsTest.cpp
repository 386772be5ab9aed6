#include "ecc/HammingWords.h"

#include <gtest/gtest.h>

#include "EccTestUtil.h"
#include "ParityLayout.h"

namespace {

using namespace ecc_test;

constexpr std::size_t kSector = 512;

Bytes GetEccVal(const Bytes& d) {
  Bytes out(4);
  ecc::GetECCVal(d.data(), out.data());
  return out;
}
Bytes MakeEcc256(const Bytes& d) {
  Bytes out(3);
  ecc::make_ecc_256_ECC2(out.data(), d.data());
  return out;
}
Bytes MakeEcc8(const Bytes& d) {
  Bytes out(2);
  ecc::make_ecc_8_ECC2(out.data(), d.data());
  return out;
}
Bytes Hamming3Byte(const Bytes& d, u8 wordSize) {
  Bytes out(3);
  ecc::ECC_Hamming_3BYTE(d.data(), out.data(), wordSize);
  return out;
}
Bytes Hamming3Byte1(const Bytes& d) { return Hamming3Byte(d, 1); }
Bytes Hamming3Byte2(const Bytes& d) { return Hamming3Byte(d, 2); }
Bytes NandCalcSwEcc(const Bytes& d) { return BigEndian(ecc::NANDCalcSwEcc(d.data(), static_cast<u32>(d.size())), 3); }
Bytes EccAndCrc(const Bytes& d) {
  u32 ecc = 0;
  u8 crc = 0;
  ecc::GenerateECCandCRC_512(d.data(), &ecc, &crc);
  return BigEndian(ecc, 4);
}
Bytes ComputeEccV1Code(const Bytes& d) {
  Bytes out(4);
  ecc::ComputeECC_V1(d.data(), out.data(), 0);
  return out;
}
Bytes SpareArea(const Bytes& d) {
  Bytes out(4);
  ecc::CalculateECC_SpareArea(out.data(), d.data(), static_cast<u32>(d.size()));
  return out;
}
// The 32 code bytes of UpdateECCLargeBlk, in chunk order.
Bytes LargeBlkCodes(const Bytes& d) {
  Bytes spare(64, 0x5A);
  ecc::UpdateECCLargeBlk(d.data(), spare.data());
  Bytes codes;
  for (std::size_t j = 0; j < 8; ++j) {
    const std::size_t at = 16 * (j / 2) + 4 * (j % 2) + 8;
    codes.insert(codes.end(), spare.begin() + at, spare.begin() + at + 4);
  }
  return codes;
}
Bytes Ecc1Codes(const Bytes& d) {
  Bytes out(2 * ((d.size() + 255) / 256));
  ecc::NAND_m_Ecc1Calculate(d.data(), out.data(), static_cast<u32>(d.size()));
  return out;
}
Bytes MphalnandEcc(const Bytes& d) { return BigEndian(ecc::mphalnand_ECCCalculate(d.data(), static_cast<u32>(d.size())), 2); }
Bytes ToolsEcc(const Bytes& d) {
  ecc::ToolsEccStatics statics;
  return BigEndian(ecc::tools_calculate_ecc(d.data(), static_cast<u8>(d.size()), statics), 3);
}

struct Golden {
  const char* name;
  Bytes (*code)(const Bytes&);
  Bytes message;
  const char* expected;
};

void PrintTo(const Golden& g, std::ostream* os) { *os << g.name; }

class HammingWordsGolden : public ::testing::TestWithParam<Golden> {};

TEST_P(HammingWordsGolden, GivesTheWorkedExample) {
  const Golden& g = GetParam();
  EXPECT_EQ(g.code(g.message), Hex(g.expected));
}

const Bytes kByte421 = WithByte(kSector, 421, 0x40);  // bit address 0xD2E

INSTANTIATE_TEST_SUITE_P(
    WorkedExamples, HammingWordsGolden,
    ::testing::Values(
        Golden{"GetEccVal421", GetEccVal, kByte421, "D1 02 2E 0D"}, Golden{"Hamming3Byte1_421", Hamming3Byte1, kByte421, "D1 2E D2"},
        Golden{"Hamming3Byte2_421", Hamming3Byte2, kByte421, "D9 26 D2"}, Golden{"NandCalcSwEcc421", NandCalcSwEcc, kByte421, "2D 1D 2E"},
        Golden{"EccAndCrc421", EccAndCrc, kByte421, "02 D1 0D 2E"}, Golden{"ComputeEccV1Code_421", ComputeEccV1Code, kByte421, "F2 D1 FD 2E"},
        Golden{"MphalnandEcc421", MphalnandEcc, WithByte(528, 421, 0x40), "1A 55"},
        Golden{"SpareArea421", SpareArea, WithByte(2048, 421, 0x40), "D1 F2 2E 0D"},
        Golden{"MakeEcc256_165", MakeEcc256, WithByte(256, 165, 0x40), "52 E2 D1"},
        Golden{"Ecc1_165", Ecc1Codes, WithByte(256, 165, 0x40), "15 2E"},
        Golden{"ToolsEccBit0", ToolsEcc, WithByte(128, 0, 0x01), "15 15 55"},
        Golden{"GetEccValBit0", GetEccVal, WithByte(kSector, 0, 0x01), "FF 0F 00 00"},
        Golden{"MakeEcc256Bit0", MakeEcc256, WithByte(256, 0, 0x01), "00 07 FF"},
        Golden{"MakeEcc8Bit0", MakeEcc8, WithByte(8, 0, 0x01), "00 7F"},
        // All-0xFF and all-0x00 messages.
        Golden{"GetEccValOnes", GetEccVal, Filled(kSector, 0xFF), "00 00 00 00"},
        Golden{"Hamming3ByteZeros", Hamming3Byte1, Filled(kSector, 0x00), "00 00 00"},
        Golden{"Hamming3ByteOnes", Hamming3Byte2, Filled(kSector, 0xFF), "00 00 00"},
        Golden{"NandCalcSwEccOnes", NandCalcSwEcc, Filled(kSector, 0xFF), "00 00 00"},
        Golden{"EccAndCrcOnes", EccAndCrc, Filled(kSector, 0xFF), "00 00 00 00"},
        Golden{"SpareAreaZeros", SpareArea, Filled(2048, 0x00), "00 00 00 00"},
        Golden{"Ecc1Zeros", Ecc1Codes, Filled(kSector, 0x00), "00 00 00 00"},
        Golden{"MphalnandEccOnes", MphalnandEcc, Filled(528, 0xFF), "00 00"},
        Golden{"MakeEcc256Zeros", MakeEcc256, Filled(256, 0x00), "7F F7 FF"},
        Golden{"MakeEcc256Ones", MakeEcc256, Filled(256, 0xFF), "7F F7 FF"},
        Golden{"MakeEcc8Zeros", MakeEcc8, Filled(8, 0x00), "7F 7F"}, Golden{"MakeEcc8Ones", MakeEcc8, Filled(8, 0xFF), "7F 7F"},
        Golden{"ComputeEccV1CodeZeros", ComputeEccV1Code, Filled(kSector, 0x00), "FF FF FF FF"},
        Golden{"ComputeEccV1CodeOnes", ComputeEccV1Code, Filled(kSector, 0xFF), "FF FF FF FF"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(GenerateECCandCRC_512, StoresTheLowByteOfTheCrc) {
  u32 ecc = 0;
  u8 crc = 0;
  ecc::GenerateECCandCRC_512(Filled(kSector, 0xFF).data(), &ecc, &crc);
  EXPECT_EQ(crc, 0x96);
  ecc::GenerateECCandCRC_512(Filled(kSector, 0x00).data(), &ecc, &crc);
  EXPECT_EQ(crc, 0x68);
}

TEST(ToolsCalculateEcc, FillsTheFourStatics) {
  ecc::ToolsEccStatics statics;
  ecc::tools_calculate_ecc(WithByte(128, 0, 0x01).data(), 128, statics);
  EXPECT_EQ(statics.l_uc_c, 0xA8);
  EXPECT_EQ(statics.l_uc_rl, 0xAA);
  EXPECT_EQ(statics.l_uc_rh, 0xA8);
  EXPECT_EQ(statics.l_uc_xor0, 0x01);
}

TEST(ToolsCalculateEcc, FourBytesFormOnlyTheFirstTwoLinePairs) {
  ecc::ToolsEccStatics statics;
  statics.l_uc_rh = 0x55;
  const Bytes d = Hex("3C 01 80 7E");
  ecc::tools_calculate_ecc(d.data(), 4, statics);
  EXPECT_EQ(statics.l_uc_rl & 0x0F, 0);
  EXPECT_EQ(statics.l_uc_rh, 0);
  EXPECT_EQ(statics.l_uc_xor0, 0x3C ^ 0x01 ^ 0x80 ^ 0x7E);
}

TEST(MakeEcc8Ecc2, OddTotalParityClearsBit6OfTheEvenByte) {
  Bytes out(2);
  ecc::make_ecc_8_ECC2(out.data(), Hex("01 00 00 00 00 00 00 00").data());
  EXPECT_EQ(out[0] & 0x40, 0);
  EXPECT_EQ(out[1] & 0x40, 0x40);
  ecc::make_ecc_8_ECC2(out.data(), Hex("03 00 00 00 00 00 00 00").data());
  EXPECT_EQ(out[0] & 0x40, 0x40);
}

TEST(EccHamming3Byte, WordSizesDifferOnlyInTheLp0Parities) {
  const Bytes d = RandomBytes(kSector, 11);
  const Bytes one = Hamming3Byte1(d);
  const Bytes two = Hamming3Byte2(d);
  // LP0_0 is E bit 3, LP0_1 O bit 3 (out[0] and out[1] bit 3).
  EXPECT_EQ(one[0] ^ two[0], (one[0] ^ two[0]) & 0x08);
  EXPECT_EQ(one[1] ^ two[1], (one[1] ^ two[1]) & 0x08);
  EXPECT_EQ(one[2], two[2]);
}

TEST(NandMEcc1Calculate, WritesOneWordPerChunkAndZeroForEqualBytes) {
  Bytes d = RandomBytes(kSector, 2);
  std::fill(d.begin() + 256, d.end(), 0x6B);
  Bytes out(6, 0xEE);
  ecc::NAND_m_Ecc1Calculate(d.data(), out.data(), kSector);
  EXPECT_EQ(out[2], 0);
  EXPECT_EQ(out[3], 0);
  EXPECT_EQ(out[4], 0xEE);
  EXPECT_EQ(out[5], 0xEE);
}

TEST(NandMEcc1Calculate, APartialLastChunkCoversOnlyItsBytes) {
  const Bytes d = RandomBytes(300, 4);
  Bytes padded = d;
  padded.resize(512, 0x00);
  Bytes shortOut(4);
  Bytes paddedOut(4);
  ecc::NAND_m_Ecc1Calculate(d.data(), shortOut.data(), 300);
  ecc::NAND_m_Ecc1Calculate(padded.data(), paddedOut.data(), 512);
  EXPECT_EQ(shortOut, paddedOut);
}

TEST(CalculateEccSpareArea, IgnoresTheBytesAfterTheLastWholeGroup) {
  Bytes d = RandomBytes(2051, 6);
  Bytes whole(4);
  Bytes ragged(4);
  ecc::CalculateECC_SpareArea(whole.data(), d.data(), 2048);
  ecc::CalculateECC_SpareArea(ragged.data(), d.data(), 2051);
  EXPECT_EQ(whole, ragged);
}

TEST(ComputeEccV1, CodesTheSectorAtTheOffset) {
  const Bytes page = RandomBytes(2112, 8);
  Bytes atOffset(4);
  Bytes direct(4);
  ecc::ComputeECC_V1(page.data(), atOffset.data(), 528);
  ecc::ComputeECC_V1(page.data() + 528, direct.data(), 0);
  EXPECT_EQ(atOffset, direct);
}

TEST(UpdateEccLargeBlk, LeavesTheOtherSpareBytes) {
  const Bytes page = RandomBytes(2048, 12);
  Bytes spare(64, 0x5A);
  ecc::UpdateECCLargeBlk(page.data(), spare.data());
  for (std::size_t i = 0; i < 64; ++i) {
    if (i % 16 < 8) {
      EXPECT_EQ(spare[i], 0x5A) << i;
    }
  }
}

Covered PairsExchanged(std::size_t byte, unsigned bit) { return {0, static_cast<u32>(8 * (byte ^ 1u) + bit)}; }
Covered InChunk(std::size_t byte, unsigned bit) {
  return {static_cast<int>(byte / 256), static_cast<u32>(8 * (byte % 256) + bit)};
}

std::string ChunkLayouts(const std::string& perChunk, int chunks) {
  std::string text;
  for (int c = 0; c < chunks; ++c) {
    for (const auto& w : Words(perChunk)) text += " " + (w == "0" || w == "1" || w == "*" ? w : std::to_string(c) + ":" + w);
  }
  return text;
}

TEST(HammingWordLayouts, EachFlipTogglesThePairsItsAddressSelects) {
  const std::string e12 = WordLayout('0', 12);
  const std::string o12 = WordLayout('1', 12);
  const ParityCase cases[] = {
      {"GetECCVal", kSector, GetEccVal, WordBits('0', 7, 0) + Zeros(4) + WordBits('0', 11, 8) + WordBits('1', 7, 0) + Zeros(4) +
           WordBits('1', 11, 8),
       ByteAddress},
      {"make_ecc_256_ECC2", 256, MakeEcc256, " 0" + WordLayout('0', 11) + " 0" + WordLayout('1', 11), ByteAddress},
      {"make_ecc_8_ECC2", 8, MakeEcc8, " 0" + WordLayout('0', 7) + " 0" + WordLayout('1', 7), ByteAddress},
      {"ECC_Hamming_3BYTE 1", kSector, Hamming3Byte1, WordBits('0', 7, 0) + WordBits('1', 7, 0) + WordBits('1', 11, 8) +
           WordBits('0', 11, 8),
       ByteAddress},
      {"ECC_Hamming_3BYTE 2", kSector, Hamming3Byte2, WordBits('0', 7, 0) + WordBits('1', 7, 0) + WordBits('1', 11, 8) +
           WordBits('0', 11, 8),
       PairsExchanged},
      {"NANDCalcSwEcc", kSector, NandCalcSwEcc, e12 + o12, ByteAddress},
      {"GenerateECCandCRC_512", kSector, EccAndCrc, Zeros(4) + e12 + Zeros(4) + o12, ByteAddress},
      {"ComputeECC_V1", kSector, ComputeEccV1Code, " 1 1 1 1" + o12 + " 1 1 1 1" + e12, ByteAddress},
      {"CalculateECC_SpareArea", 2048, SpareArea,
       WordBits('0', 7, 0) + WordBits('0', 15, 8) + WordBits('1', 7, 0) + WordBits('1', 15, 8),
       ByteAddress},
      {"UpdateECCLargeBlk", 2048, LargeBlkCodes,
       ChunkLayouts(WordBits('1', 7, 0) + Zeros(5) + WordBits('1', 10, 8) + WordBits('0', 7, 0) + Zeros(5) +
                        WordBits('0', 10, 8),
                    8),
       InChunk},
      {"NAND_m_Ecc1Calculate", kSector, Ecc1Codes, ChunkLayouts(" * 0 CP1_0 CP0_0 0" + WordLayout('1', 11), 2), InChunk},
      {"mphalnand_ECCCalculate", 528, MphalnandEcc,
       " 0 0 LP9_1 LP8_1 LP7_1 LP6_1 LP5_1 LP4_1 LP3_1 LP2_1 LP1_1 LP0_1 * * * *", ByteAddress},
      {"tools_calculate_ecc", 128, ToolsEcc,
       " 0 0 CP2_1 CP2_0 CP1_1 CP1_0 CP0_1 CP0_0 0 0 LP6_1 LP6_0 LP5_1 LP5_0 LP4_1 LP4_0"
       " LP3_1 LP3_0 LP2_1 LP2_0 LP1_1 LP1_0 LP0_1 LP0_0",
       ByteAddress},
  };
  for (const auto& c : cases) ExpectFlipsFollowLayout(c);
}

TEST(MphalnandEccCalculate, ColumnCodeUsesTheBitSignatures) {
  const u8 signatures[8] = {0xD, 0x7, 0xC, 0xA, 0x6, 0x9, 0x5, 0x3};
  for (unsigned b = 0; b < 8; ++b) {
    const Bytes d = WithByte(528, 0, static_cast<u8>(1u << b));
    EXPECT_EQ(ecc::mphalnand_ECCCalculate(d.data(), 528), signatures[b]) << b;
  }
  const Bytes two = Hex("81 00 00 00");
  EXPECT_EQ(ecc::mphalnand_ECCCalculate(two.data(), 4), 0xDu ^ 0x3u);
}

TEST(NandMEcc1Calculate, TopBitIsTheParityOfBits13And10To1) {
  for (unsigned stream = 0; stream < 8; ++stream) {
    const Bytes d = RandomBytes(256, 20 + stream);
    Bytes out(2);
    ecc::NAND_m_Ecc1Calculate(d.data(), out.data(), 256);
    const unsigned value = out[0] << 8 | out[1];
    unsigned parity = value >> 13 & 1u;
    for (unsigned b = 1; b <= 10; ++b) parity ^= value >> b & 1u;
    EXPECT_EQ(value >> 15, parity);
  }
}

}  // namespace
