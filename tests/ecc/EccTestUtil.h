/*
 * Builds the byte vectors that the tests use as messages and expected codes: filled, with one byte
 * set, from text, from hexadecimal or pseudo-random.
 */
#pragma once
// Message builders shared by the code tests.
#include <cstddef>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "Types.h"

namespace ecc_test {

using Bytes = std::vector<u8>;

inline Bytes Filled(std::size_t count, u8 value) { return Bytes(count, value); }

inline Bytes WithByte(std::size_t count, std::size_t index, u8 value, u8 fill = 0x00) {
  Bytes b(count, fill);
  // The index is not checked and must be below count.
  b[index] = value;
  return b;
}

inline Bytes Ascii(const std::string& text, std::size_t zeros = 0) {
  Bytes b(text.begin(), text.end());
  b.resize(text.size() + zeros, 0);
  return b;
}

// "AA BB CC" -> bytes.
inline Bytes Hex(const std::string& text) {
  // Bytes must be separated by white space; std::stoul throws on text that is not hexadecimal.
  std::istringstream in(text);
  Bytes b;
  std::string byte;
  while (in >> byte) b.push_back(static_cast<u8>(std::stoul(byte, nullptr, 16)));
  return b;
}

inline Bytes RandomBytes(std::size_t count, unsigned stream) {
  // A stream number repeats its bytes on every run, but the distribution's mapping may differ
  // between standard libraries, so no expected value should depend on them.
  std::mt19937 rng(0x5EC7u + stream);
  std::uniform_int_distribution<int> byte(0, 255);
  Bytes b(count);
  for (auto& v : b) v = static_cast<u8>(byte(rng));
  return b;
}

inline Bytes Slice(const u8* p, std::size_t count) { return Bytes(p, p + count); }

}  // namespace ecc_test
