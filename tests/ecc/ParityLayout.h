#pragma once
// Checks a parity packing against its written layout: flipping one message bit must toggle exactly the
// parities that the bit's address selects (LPk_1 / CPk_1 where the address bit is 1, LPk_0 / CPk_0 where
// it is 0, P always) and nothing else.
#include <gtest/gtest.h>

#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "EccTestUtil.h"

namespace ecc_test {

struct Covered {
  int set;  // which parity set of the code the bit belongs to; -1 for none
  u32 address;
};

struct ParityCase {
  std::string name;
  std::size_t messageBytes;
  std::function<Bytes(const Bytes&)> code;
  // One name per code bit, byte 0 bit 7 first: "LPk_1", "CPk_0", "P", optionally complemented ("~LP0_1")
  // and prefixed with the set ("1:CP2_0"); "0" and "1" are constant bits, "*" is not checked here.
  std::string layout;
  std::function<Covered(std::size_t byte, unsigned bit)> address;
  unsigned columnBits = 3;  // log2 of the unit's width
};

inline Covered ByteAddress(std::size_t byte, unsigned bit) { return {0, static_cast<u32>(8 * byte + bit)}; }

inline std::vector<std::string> Words(const std::string& text) {
  std::istringstream in(text);
  std::vector<std::string> words;
  for (std::string w; in >> w;) words.push_back(w);
  return words;
}

// Whether a flip of the covered bit toggles the named code bit; *checked is false for "*".
inline bool Toggles(std::string name, const Covered& bit, unsigned columnBits, bool* checked) {
  *checked = name != "*";
  if (name == "*" || name == "0" || name == "1") return false;
  int set = 0;
  if (name.size() > 2 && name[1] == ':') {
    set = name[0] - '0';
    name = name.substr(2);
  }
  if (name[0] == '~') name = name.substr(1);
  if (set != bit.set) return false;
  if (name == "P") return true;
  const std::size_t underscore = name.find('_');
  const unsigned k = static_cast<unsigned>(std::stoul(name.substr(2, underscore - 2)));
  const unsigned q = name[0] == 'L' ? columnBits + k : k;
  const unsigned value = name[underscore + 1] == '1' ? 1u : 0u;
  return (bit.address >> q & 1u) == value;
}

inline std::vector<std::pair<std::size_t, unsigned>> FlipPositions(std::size_t bytes) {
  std::vector<std::pair<std::size_t, unsigned>> positions;
  auto addByte = [&](std::size_t i) {
    for (unsigned b = 0; b < 8; ++b) positions.emplace_back(i, b);
  };
  if (bytes <= 64) {
    for (std::size_t i = 0; i < bytes; ++i) addByte(i);
    return positions;
  }
  for (std::size_t i : {std::size_t{0}, std::size_t{1}, bytes / 2, bytes - 2, bytes - 1}) addByte(i);
  std::mt19937 rng(77);
  for (int n = 0; n < 300; ++n) positions.emplace_back(rng() % bytes, rng() % 8);
  return positions;
}

inline void ExpectFlipsFollowLayout(const ParityCase& c) {
  SCOPED_TRACE(c.name);
  const std::vector<std::string> layout = Words(c.layout);
  const Bytes base = RandomBytes(c.messageBytes, 3);
  const Bytes baseCode = c.code(base);
  ASSERT_EQ(layout.size(), 8 * baseCode.size());
  for (const auto& [byte, bit] : FlipPositions(c.messageBytes)) {
    Bytes flipped = base;
    flipped[byte] ^= static_cast<u8>(1u << bit);
    const Bytes code = c.code(flipped);
    const Covered covered = c.address(byte, bit);
    for (std::size_t j = 0; j < layout.size(); ++j) {
      const bool toggled = ((code[j / 8] ^ baseCode[j / 8]) >> (7 - j % 8) & 1u) != 0;
      bool checked = true;
      const bool expected = Toggles(layout[j], covered, c.columnBits, &checked);
      if (checked && toggled != expected) {
        ADD_FAILURE() << "byte " << byte << " bit " << bit << ": code bit " << layout[j] << " (byte " << j / 8
                      << " bit " << 7 - j % 8 << ") " << (toggled ? "toggled" : "did not toggle");
        return;
      }
    }
  }
}

inline Bytes BigEndian(u64 value, unsigned bytes) {
  Bytes b(bytes);
  for (unsigned i = 0; i < bytes; ++i) b[i] = static_cast<u8>(value >> (8 * (bytes - 1 - i)));
  return b;
}

// Names of bits hi down to lo of an even ("_0") or odd ("_1") word over bit addresses.
inline std::string WordBits(char kind, unsigned hi, unsigned lo, unsigned columnBits = 3) {
  std::string text;
  for (unsigned q = hi + 1; q-- > lo;) {
    const bool line = q >= columnBits;
    text += std::string(" ") + (line ? "LP" : "CP") + std::to_string(line ? q - columnBits : q) + "_" + kind;
  }
  return text;
}

inline std::string WordLayout(char kind, unsigned width) { return WordBits(kind, width - 1, 0); }

inline std::string Zeros(unsigned count) {
  std::string text;
  for (unsigned i = 0; i < count; ++i) text += " 0";
  return text;
}

}  // namespace ecc_test
