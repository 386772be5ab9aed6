/*
 * Checks the decoders of the device flags, the byte image of a DEVPARMS, the device tables of this
 * build and the blocks of the module file. The decoder tests start from a zeroed record and set
 * just the fields under test, so a wrong result points at one rule. The table tests compare
 * records with fixed values and with each other, and the module tests read the built bytes back at
 * fixed offsets. The tests share no state and need no host.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "DeviceFlags.h"
#include "device/DeviceFile.h"
#include "device/ModuleConfig.h"
#include "device/ModuleImage.h"
#include "hw/ByteOrder.h"

namespace {

// Fields that are not given stay zero, so the rule under test sees only the width and the mark
// position.
DEVPARMS Parms(u8 dataWidth, u32 markPos = 0) {
  DEVPARMS parms{};
  parms.ucDataWidth = dataWidth;
  parms.dwBBMarkPos = markPos;
  return parms;
}

// Keeps zero bytes in the result, so a caller can compare a padded field at its full width. Offset
// plus length must not pass the end of the bytes.
std::string TextAt(const std::vector<u8>& bytes, size_t offset, size_t length) {
  return std::string(bytes.begin() + offset, bytes.begin() + offset + length);
}

// An offset equal to the size leaves an empty range, which counts as all zero.
bool AllZeroFrom(const std::vector<u8>& bytes, size_t offset) {
  return std::all_of(bytes.begin() + offset, bytes.end(), [](u8 b) { return b == 0; });
}

// ---- flag decoders ----

struct MarkRuleCase {
  u8 width;
  u32 markPos;
  bool eightBitMarks;
  u32 offset;
  u16 mask;
};

// Bit 15 of the position makes the low 15 bits the offset, whatever the factory flag says: 0x8007
// gives 7 and 0xFFFF gives 0x7FFF. With position 0 the offset is 5 for width 8, and for width 16
// it is 2 or 0 by the flag. The mask follows the width alone: 0xFF00 for 8 and 0 for 16.
TEST(DeviceFlags, BBMarkRuleFollowsPositionWidthAndFactoryFlag) {
  const MarkRuleCase cases[] = {
      {16, 0x8000, false, 0, 0},      {16, 0x8007, true, 7, 0},    {16, 0xFFFF, false, 0x7FFF, 0},
      {8, 0x8003, false, 3, 0xFF00},  {8, 0, false, 5, 0xFF00},    {8, 0, true, 5, 0xFF00},
      {16, 0, true, 2, 0},            {16, 0, false, 0, 0},
  };
  for (const auto& c : cases) {
    const BBMarkRule rule = BBMarkRuleGet(Parms(c.width, c.markPos), c.eightBitMarks);
    // The cast makes the width print as a number; a u8 would be streamed as a character.
    EXPECT_EQ(rule.offset, c.offset) << "width " << int(c.width) << " pos " << std::hex << c.markPos;
    EXPECT_EQ(rule.compareMask, c.mask) << "width " << int(c.width) << " pos " << std::hex << c.markPos;
  }
}

// With n in bits 8 to 11 the delay is 50 * (2^n - 1) microseconds: 2 gives 150, 3 gives 350 and 15
// gives 50 * 32767 = 1638350. The values 0xF0FF and 0x1F1 show that the bits on either side do not
// count.
TEST(DeviceFlags, BusyPollDelayFromResetFlagsBits8To11) {
  const std::pair<u32, u32> cases[] = {
      {0x000, 0}, {0x100, 50}, {0x200, 150}, {0x300, 350}, {0xF00, 1638350}, {0xF0FF, 0}, {0x1F1, 50},
  };
  for (const auto& [flags, us] : cases) {
    DEVPARMS parms{};
    parms.dwResetFlags = flags;
    EXPECT_EQ(BusyPollDelayUsGet(parms), us) << std::hex << flags;
  }
}

// Bit 6 selects page 0, bit 5 the last page but one and bit 4 the last page, listed in rising
// order; 0x60 with 64 pages gives 0 and 62. With none of the three set the answer is pages 0 and
// 1, as 0xFF0F shows with its other bits set.
TEST(DeviceFlags, MarkPagesOfEveryCombination) {
  constexpr u32 P = 64;
  const std::pair<u32, std::vector<u32>> cases[] = {
      {0x00, {0, 1}},         {0x70, {0, P - 2, P - 1}}, {0x40, {0}},         {0x20, {P - 2}},
      {0x10, {P - 1}},        {0x60, {0, P - 2}},        {0x50, {0, P - 1}},  {0x30, {P - 2, P - 1}},
      {0xFF0F, {0, 1}},
  };
  for (const auto& [flags, pages] : cases) {
    DEVPARMS parms{};
    parms.dwDevFlags = flags;
    // Count and list are decoded by separate functions, so both are held to the same expected
    // pages.
    EXPECT_EQ(BBMarkPageCountGet(parms), pages.size()) << std::hex << flags;
    EXPECT_EQ(BBMarkPagesGet(parms, P), pages) << std::hex << flags;
  }
}

// The field holds the number of dies less one: 0x3FF has 3 in bits 8 to 11 and gives 4. The flag
// for die-relative blocks leaves the count alone.
TEST(DeviceFlags, DieCountFromDevFlagsBits8To11) {
  const std::pair<u32, u32> cases[] = {{0, 1}, {0x100, 2}, {0xF00, 16}, {DEVF_DIE_RELATIVE_BLOCKS | 0x3FF, 4}};
  for (const auto& [flags, dies] : cases) {
    DEVPARMS parms{};
    parms.dwDevFlags = flags;
    EXPECT_EQ(DieCountGet(parms), dies) << std::hex << flags;
  }
}

// Bits 20 to 22 hold the bit number, but only while CMDF_READY_BIT_SEL is set: 5 there gives 1 <<
// 5 = 0x20. Without the flag 0x700000 is ignored and the mask stays 0x40.
TEST(DeviceFlags, ReadyBitIsBit6UnlessSelected) {
  const std::pair<u32, u16> cases[] = {
      {0, 0x40}, {0x700000, 0x40}, {CMDF_READY_BIT_SEL, 0x01}, {CMDF_READY_BIT_SEL | 5u << 20, 0x20},
      {CMDF_READY_BIT_SEL | 7u << 20, 0x80},
  };
  for (const auto& [flags, mask] : cases) {
    DEVPARMS parms{};
    parms.dwCmdFlags = flags;
    EXPECT_EQ(ReadyBitMaskGet(parms), mask) << std::hex << flags;
  }
}

// Bit 0 or bit 4 is enough. 0xFFFFFFEE sets every bit except these two and must still answer
// false.
TEST(DeviceFlags, TwoByteReadWithEitherConfirmBit) {
  const std::pair<u32, bool> cases[] = {
      {0, false}, {0x1, true}, {0x10, true}, {0x11, true}, {0x100, false}, {0xFFFFFFEE, false},
  };
  for (const auto& [flags, twoByte] : cases) {
    DEVPARMS parms{};
    parms.dwCmdFlags = flags;
    EXPECT_EQ(TwoByteReadGet(parms), twoByte) << std::hex << flags;
  }
}

// ---- DEVPARMS image ----

TEST(DeviceRecords, DevParmsImageOfThisBuild) {
  // Numbers are stored with the high byte first, whatever the byte order of the machine that runs
  // the test. The supplies, for example, read 0x00B9, 0x0320 and 0x00B9, which are 185, 800 and
  // 185.
  const std::array<u8, DEVPARMS_IMAGE_SIZE> expected = {
      0x00, 0x00, 0x00, 0x01,  // dwHostOnly1
      0x00, 0x00, 0x03, 0xE8,  // dwAdapter (1000)
      0x64, 0x00, 0x00, 0xAD, 0x00, 0xBC, 16, 0,
      0x10, 0x80, 0x00, 0x00,  // dwDevSize
      0x00, 0x00, 0x10, 0x00,  // dwNumSectors
      0x00, 0x82, 0x00, 0xB9, 0x03, 0x20, 0x00, 0xB9,
      0x00, 0x00, 0x00, 0x00,  // dwHostOnly4
      0x00, 0x00, 0x75, 0x30,  // dwEraseTimeout
      0x00, 0x00, 0x02, 0xEE,  // dwProgTimeout
      0x00, 0x00, 0x00, 0x03,  // dwHostOnly5
      0x00, 0x00, 0x80, 0x00,  // dwBBMarkPos
      0x00, 0x00, 0x00, 0x01,  // dwCmdFlags
      0, 0, 0, 0, 0, 0, 0, 0,  // dwResetFlags, dwDevFlags
      0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
  };
  // The expected bytes spell out adapter 1000, so a build for another adapter stops here with a
  // clear reason and not with a mismatch of whole arrays.
  ASSERT_EQ(ADAPTER_THIS_BUILD, 1000u);
  std::array<u8, DEVPARMS_IMAGE_SIZE> image{};
  DevParmsToBytes(DeviceFileParms(), image.data());
  EXPECT_EQ(image, expected);
}

// Gives each byte of the record its own value, so a swapped field, a wrong width or a wrong byte
// order shows up at its exact offset.
TEST(DeviceRecords, DevParmsImageOffsets) {
  DEVPARMS p{};
  p.dwHostOnly1 = 0x01020304;
  p.dwAdapter = 0x05060708;
  p.usHostOnly2 = 0x090A;
  p.usMakerId = 0x0B0C;
  p.usDeviceId = 0x0D0E;
  p.ucDataWidth = 0x0F;
  p.ucHostOnly3 = 0x10;
  p.dwDevSize = 0x11121314;
  p.dwNumSectors = 0x15161718;
  p.usNumPins = 0x191A;
  p.usSupply1 = 0x1B1C;
  p.usSupply2 = 0x1D1E;
  p.usSupply3 = 0x1F20;
  p.dwHostOnly4 = 0x21222324;
  p.dwEraseTimeout = 0x25262728;
  p.dwProgTimeout = 0x292A2B2C;
  p.dwHostOnly5 = 0x2D2E2F30;
  p.dwBBMarkPos = 0x31323334;
  p.dwCmdFlags = 0x35363738;
  p.dwResetFlags = 0x393A3B3C;
  p.dwDevFlags = 0x3D3E3F40;
  // Each step adds 4 to all four bytes, so the run goes on from 0x41424344 to 0x45464748 and ends
  // with 0x54, which is 84, in the last byte.
  for (u32 i = 0; i < 5; ++i) p.adwHostOnly6[i] = 0x41424344 + i * 0x04040404;
  std::array<u8, DEVPARMS_IMAGE_SIZE> image{};
  DevParmsToBytes(p, image.data());
  // Every byte k of the image holds k + 1, so each field sits at its offset and none overlaps another.
  for (u32 k = 0; k < DEVPARMS_IMAGE_SIZE; ++k) EXPECT_EQ(image[k], k + 1) << "offset " << k;
}

// ---- tables of this build ----

TEST(DeviceFile, SectorTableCoversTheDeviceBlockByBlock) {
  const DEVPARMS& parms = DeviceFileParms();
  const DEVSECTORS* sectors = DeviceFileSectors();
  // An assertion that stops the test, because the loop below indexes the table up to this count.
  ASSERT_EQ(parms.dwNumSectors, 4096u);
  EXPECT_EQ(sectors[0].dwStart, 0u);
  // The end is inclusive. A block takes 64 pages of 1024 + 32 words, which is 67584 or 0x10800, so
  // the first one ends at 0x107FF.
  EXPECT_EQ(sectors[0].dwEnd, 0x107FFu);
  EXPECT_EQ(sectors[1].dwStart, 0x10800u);
  for (u32 i = 1; i < parms.dwNumSectors; ++i) {
    // Each block must start right after the one before, which rules out gaps and overlaps;
    // together with the fixed length and the last check this covers the whole device.
    ASSERT_EQ(sectors[i].dwStart, sectors[i - 1].dwEnd + 1) << i;
    ASSERT_EQ(sectors[i].dwEnd - sectors[i].dwStart, 0x107FFu) << i;
  }
  EXPECT_EQ(sectors[parms.dwNumSectors - 1].dwEnd + 1, parms.dwDevSize);
}

TEST(DeviceFile, PinTableHoldsTheAdapterPinsAndUnusedEntries) {
  // Each entry holds the pin index, the expected name and the expected kind, in that order.
  const std::array<std::array<u32, 3>, 26> used = {{
      {2, 187, 1},   {3, 189, 1},   {4, 1, 10},    {5, 8, 1},     {6, 10, 1},    {12, 12, 1},   {13, 188, 1},
      {14, 3, 11},   {104, 35, 4},  {105, 37, 4},  {106, 102, 4}, {107, 39, 4},  {110, 32, 4},  {111, 33, 4},
      {112, 34, 4},  {113, 98, 4},  {114, 1, 10},  {115, 38, 4},  {116, 101, 4}, {117, 103, 4}, {121, 96, 4},
      {122, 97, 4},  {123, 99, 4},  {124, 100, 4}, {125, 3, 11},  {126, 36, 4},
  }};
  const DEVPINS* pins = DeviceFilePins();
  ASSERT_EQ(DeviceFileParms().usNumPins, 130u);
  for (u32 i = 0; i < 130; ++i) {
    const auto entry = std::find_if(used.begin(), used.end(), [i](const auto& e) { return e[0] == i; });
    // A pin missing from the list must hold name 31 and kind 0, so a stray entry anywhere in the
    // table fails too.
    const u32 name = entry == used.end() ? 31 : (*entry)[1];
    const u32 kind = entry == used.end() ? 0 : (*entry)[2];
    EXPECT_EQ(pins[i].dwPinName, name) << i;
    EXPECT_EQ(pins[i].dwPinKind, kind) << i;
  }
}

TEST(DeviceFile, NandParamsOfThisBuild) {
  const StdNandParamsPins& n = DeviceFileNandParams();
  const std::array<u32, 17> values = {n.dwDevBlocks,   n.dwImgBlocks,    n.dwPagesPerBlock, n.dwBlkBadMax,
                                      n.dwMainWords,   n.dwSpareWords,   n.dwAleStyle,      n.dwReadTimeout,
                                      n.dwResetTimeout, n.dwPinWE,       n.dwPinOE,         n.dwPinALE,
                                      n.dwPinCLE,      n.dwPinCE,        n.dwPinSE,         n.dwBlockSelOffset,
                                      n.ucWaitStates};
  const std::array<u32, 17> expected = {4096, 4096, 64, 80, 1024, 32, 3, 30, 500, 10, 187, 188, 189, 8, 0, 0, 0};
  EXPECT_EQ(values, expected);
  EXPECT_EQ(n.pBBSchemeSFName, nullptr);
}

TEST(DeviceFile, GeometryAgreesAcrossRecords) {
  const DEVPARMS& parms = DeviceFileParms();
  const StdNandParamsPins& n = DeviceFileNandParams();
  EXPECT_EQ(parms.dwNumSectors, n.dwDevBlocks);
  // 4096 blocks of 64 pages of 1056 words give 0x10800000, the size in the DEVPARMS record. The
  // two records are separate, so a change of geometry has to be made in both.
  EXPECT_EQ(parms.dwDevSize, n.dwDevBlocks * n.dwPagesPerBlock * (n.dwMainWords + n.dwSpareWords));
  // The position is 0x8000: bit 15 is set and the low bits are zero, so offset 0 is chosen by the
  // record and not by the default rule.
  EXPECT_EQ(BBMarkRuleGet(parms, false).offset, 0u);
  EXPECT_TRUE(TwoByteReadGet(parms));
  EXPECT_EQ(DieCountGet(parms), 1u);
}

TEST(ModuleConfig, ThisBuildAdapterIsInNoConfiguredSet) {
  // This build has no SE pin and drives A19, so its adapter must be a plain one.
  EXPECT_NE(DeviceFileParms().dwAdapter, ADAPTER_SE_A9);
  EXPECT_NE(DeviceFileParms().dwAdapter, ADAPTER_A19_UNDRIVEN);
  // An adapter in this set would be treated as one with a chip enable per socket, so this build
  // must not appear in it.
  EXPECT_EQ(std::count(ADAPTERS_PER_SOCKET_CE.begin(), ADAPTERS_PER_SOCKET_CE.end(), DeviceFileParms().dwAdapter),
            0);
}

// ---- module file blocks ----

TEST(ModuleImage, ConfigTextIs270Bytes) {
  const std::string expected =
      "OSE_LM_IDENTITY=4E414E44\n"
      "OSE_LM_STACK_SIZES=64,128,256,512,0x400,0x800,0x1000,0x2000\n"
      "OSE_LM_SIGNAL_SIZES=8,16,32,64,128,0x100,0x400,0x1000\n"
      "OSE_LM_POOL_SIZE=0x8000\n"
      "OSE_LM_SUPERVISOR_MODE=YES\n"
      "OSE_LM_MAIN_NAME=4E414E44\n"
      "OSE_LM_MAIN_STACK_SIZE=0x1000\n"
      "OSE_LM_MAIN_PRIORITY=20\n";
  EXPECT_EQ(LoadModuleConfigText(), expected);
  // The header stores this length as a number, so a changed line in the text also changes the
  // header.
  EXPECT_EQ(LoadModuleConfigText().size(), 270u);
}

TEST(ModuleImage, HeaderLayout) {
  const std::vector<u8> h = LoadModuleHeaderBuild(0x00123400);
  // A fixed part of 68 bytes is followed by an area of 4096 bytes for the configuration text.
  ASSERT_EQ(h.size(), 4164u);
  const std::array<u32, 9> words = {hw::LoadBE32(&h[0]),  hw::LoadBE32(&h[4]),  hw::LoadBE32(&h[8]),
                                    hw::LoadBE32(&h[12]), hw::LoadBE32(&h[16]), hw::LoadBE32(&h[20]),
                                    hw::LoadBE32(&h[24]), hw::LoadBE32(&h[28]), hw::LoadBE32(&h[32])};
  // The third word is the length of the configuration text and the sixth is the argument passed
  // in; the words are read with the high byte first.
  const std::array<u32, 9> expected = {0x2BAD4ADA, 0x1000, 270, 0, 0, 0x00123400, 0, 0, 0};
  EXPECT_EQ(words, expected);
  // The name has 15 characters, so 17 zero bytes fill its field of 32.
  EXPECT_EQ(TextAt(h, 36, 32), std::string("OSE load module") + std::string(17, '\0'));
  EXPECT_EQ(TextAt(h, 68, 270), LoadModuleConfigText());
  // What the 270 bytes of text leave free in the block must be zero.
  EXPECT_TRUE(AllZeroFrom(h, 68 + 270));
}

TEST(ModuleImage, SignatureBlockLayout) {
  const std::vector<u8> b = AlgSignatureBlockBuild("GCC 12.2.0", "March 5, 2024 14:03:22");
  // A name field of 40 bytes and a text area of 1012 bytes make up the block.
  ASSERT_EQ(b.size(), 1052u);
  EXPECT_EQ(TextAt(b, 0, 40), std::string("Orvelant Corporation Algorithm") + std::string(10, '\0'));
  const std::string text =
      "OS=OSE 4.3.1\n"
      "Compiler=GCC 12.2.0\n"
      "Builddate=March 5, 2024 14:03:22\n"
      "Encryption=1\n"
      "Signature=00112233445566778899AABBCCDDEEFF001122334455\n";
  EXPECT_EQ(TextAt(b, 40, text.size()), text);
  EXPECT_TRUE(AllZeroFrom(b, 40 + text.size()));
}

TEST(ModuleImage, SignatureCarriesThePlaceholderBytes) {
  const std::vector<u8> b = AlgSignatureBlockBuild("c", "d");
  const std::string text(b.begin() + 40, b.end());
  const size_t at = text.find("Signature=");
  ASSERT_NE(at, std::string::npos);
  // Ten characters of key are skipped, then 44 hex digits stand for 22 bytes at two digits each.
  const std::string hex = text.substr(at + 10, 44);
  for (size_t i = 0; i < ALG_SIGNATURE_PLACEHOLDER.size(); ++i) {
    EXPECT_EQ(std::stoul(hex.substr(2 * i, 2), nullptr, 16), ALG_SIGNATURE_PLACEHOLDER[i]) << i;
  }
  // A line break straight after the digits shows that no further bytes follow.
  EXPECT_EQ(text[at + 10 + 44], '\n');
}

// The compiler text alone is longer than the block, so the text has to be cut while the block
// keeps its size. The 22 characters checked are those in front of the long text.
TEST(ModuleImage, OverlongCompilerTextStaysInsideTheBlock) {
  const std::vector<u8> b = AlgSignatureBlockBuild(std::string(2000, 'x'), "d");
  EXPECT_EQ(b.size(), 1052u);
  EXPECT_EQ(TextAt(b, 40, 22), "OS=OSE 4.3.1\nCompiler=");
}

// The compiler pads a day below 10 with a space, so "Mar  5 2024" must become "March 5, 2024" with
// one space. A date with no known month is passed on unchanged, followed by the time.
TEST(ModuleImage, BuildDateFromCompilerForm) {
  const std::array<std::array<const char*, 3>, 4> cases = {{
      {"Mar  5 2024", "14:03:22", "March 5, 2024 14:03:22"},
      {"Dec 31 1999", "23:59:59", "December 31, 1999 23:59:59"},
      {"Sep 10 2030", "00:00:00", "September 10, 2030 00:00:00"},
      {"??? ?? ????", "??:??:??", "??? ?? ???? ??:??:??"},
  }};
  for (const auto& c : cases) EXPECT_EQ(BuildDateTextMake(c[0], c[1]), c[2]) << c[0];
}

TEST(ModuleImage, BlockOfThisBuildNamesItsCompiler) {
  const std::vector<u8> b = AlgSignatureBlockOfBuild();
  const std::string text(b.begin() + 40, b.end());
  // The line break on each side proves that the compiler text fills its whole line and was not
  // cut.
  EXPECT_NE(text.find("\nCompiler=" + CompilerTextGet() + "\nBuilddate="), std::string::npos);
}

}  // namespace
