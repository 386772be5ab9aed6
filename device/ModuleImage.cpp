/*
 * Builds the load-module header and the signature block as byte vectors of fixed size. Both start
 * zero-filled; binary fields are stored big-endian and texts are copied in at fixed offsets, so
 * unused room stays zero. The texts are KEY=value lines joined by one helper. For the signature
 * block of the running build, the compiler name and the reformatted build date are gathered first
 * and then passed to the general builder.
 */
#include "device/ModuleImage.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <initializer_list>

#include "device/ModuleConfig.h"
#include "hw/ByteOrder.h"

namespace {

constexpr u32 LM_NAME_OFFSET = 36;
constexpr u32 LM_NAME_SIZE = 32;
// 36 + 32 = 68, and 68 + 4,096 gives the 4,164-byte header that the assertion checks.
constexpr u32 LM_CONFIG_AREA_OFFSET = LM_NAME_OFFSET + LM_NAME_SIZE;
constexpr char LM_NAME[] = "OSE load module";
static_assert(LM_CONFIG_AREA_OFFSET + LM_CONFIG_AREA_SIZE == LM_HEADER_SIZE, "header fields and text area");

constexpr u32 ALG_BANNER_SIZE = 40;
constexpr char ALG_BANNER[] = "Orvelant Corporation Algorithm";

// Text longer than its room is cut, and no terminator is added; a shorter text ends at the zeros
// already in the buffer. The caller must keep offset + room inside the vector.
void TextPut(std::vector<u8>& out, u32 offset, u32 room, const std::string& text) {
  const size_t len = std::min<size_t>(text.size(), room);
  std::copy_n(text.begin(), len, out.begin() + offset);
}

std::string LinesJoin(std::initializer_list<std::string> lines) {
  std::string text;
  for (const auto& line : lines) text += line + "\n";
  return text;
}

std::string SignatureHex() {
  std::string hex;
  for (u8 b : ALG_SIGNATURE_PLACEHOLDER) {
    // Two digits and the terminator that snprintf writes.
    char digits[3];
    std::snprintf(digits, sizeof digits, "%02X", b);
    hex += digits;
  }
  return hex;
}

}  // namespace

std::string LoadModuleConfigText() {
  const std::string identity = MODULE_IDENTITY;
  return LinesJoin({
      "OSE_LM_IDENTITY=" + identity,
      "OSE_LM_STACK_SIZES=64,128,256,512,0x400,0x800,0x1000,0x2000",
      "OSE_LM_SIGNAL_SIZES=8,16,32,64,128,0x100,0x400,0x1000",
      "OSE_LM_POOL_SIZE=0x8000",
      "OSE_LM_SUPERVISOR_MODE=YES",
      "OSE_LM_MAIN_NAME=" + identity,
      "OSE_LM_MAIN_STACK_SIZE=0x1000",
      "OSE_LM_MAIN_PRIORITY=20",
  });
}

std::vector<u8> LoadModuleHeaderBuild(u32 loadAddress) {
  const std::string text = LoadModuleConfigText();
  std::vector<u8> header(LM_HEADER_SIZE, 0);
  hw::StoreBE32(&header[0], LM_HEADER_MAGIC);
  hw::StoreBE32(&header[4], LM_CONFIG_AREA_SIZE);
  // This is the length of the whole text, taken before TextPut could cut it, so the text has to
  // fit the configuration area.
  hw::StoreBE32(&header[8], static_cast<u32>(text.size()));
  hw::StoreBE32(&header[20], loadAddress);
  TextPut(header, LM_NAME_OFFSET, LM_NAME_SIZE, LM_NAME);
  TextPut(header, LM_CONFIG_AREA_OFFSET, LM_CONFIG_AREA_SIZE, text);
  return header;
}

std::vector<u8> AlgSignatureBlockBuild(const std::string& compiler, const std::string& buildDate) {
  const std::string text = LinesJoin({
      "OS=OSE 4.3.1",
      "Compiler=" + compiler,
      "Builddate=" + buildDate,
      "Encryption=1",
      "Signature=" + SignatureHex(),
  });
  std::vector<u8> block(ALG_SIGNATURE_BLOCK_SIZE, 0);
  TextPut(block, 0, ALG_BANNER_SIZE, ALG_BANNER);
  // The lines start at byte 40 whatever the banner's length, which leaves them 1,012 bytes.
  TextPut(block, ALG_BANNER_SIZE, ALG_SIGNATURE_BLOCK_SIZE - ALG_BANNER_SIZE, text);
  return block;
}

// Clang defines __GNUC__ as well, so it has to be tested first or it would be reported as GCC.
std::string CompilerTextGet() {
#if defined(__clang__)
  return "Clang " + std::to_string(__clang_major__) + "." + std::to_string(__clang_minor__) + "." +
         std::to_string(__clang_patchlevel__);
#elif defined(__GNUC__)
  return "GCC " + std::to_string(__GNUC__) + "." + std::to_string(__GNUC_MINOR__) + "." +
         std::to_string(__GNUC_PATCHLEVEL__);
#else
  return "C++ compiler";
#endif
}

std::string BuildDateTextMake(const std::string& date, const std::string& time) {
  // __DATE__ abbreviates a month to the first three letters of its name.
  static const std::array<std::string, 12> months = {"January", "February", "March",     "April",   "May",
                                                     "June",    "July",     "August",    "September",
                                                     "October", "November", "December"};
  unsigned day = 0;
  unsigned year = 0;
  char month[4] = {};
  // The conversion skips the padding blank before a one-digit day, so "Mar  5 2024" yields 5. Text
  // that does not parse, or has an unknown month, is returned unchanged with the time appended.
  if (std::sscanf(date.c_str(), "%3s %u %u", month, &day, &year) != 3) return date + " " + time;
  const auto it = std::find_if(months.begin(), months.end(),
                               [&](const std::string& name) { return name.compare(0, 3, month) == 0; });
  if (it == months.end()) return date + " " + time;
  return *it + " " + std::to_string(day) + ", " + std::to_string(year) + " " + time;
}

std::vector<u8> AlgSignatureBlockOfBuild() {
  return AlgSignatureBlockBuild(CompilerTextGet(), BuildDateTextMake(__DATE__, __TIME__));
}
